#ifndef TRMPROPWIDGET_H
#define TRMPROPWIDGET_H

#include "MoxModel.h"
#include "TrmCmdCvdh.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

#include <QAction>
class QMenu;
class QTabWidget;
class QToolBar;
class TableWatch;
class TrmDescripWidget;
class TrmLogWidget;
class TrmStateWidget;
class TrmTaskTableWidget;
class UserOfTrmTableWidget;

// "Карточка оборудования": one terminal's description, its live state and
// log when it has a watchdog unit, its requests and bound users, and the
// actions the user's rights allow. The actions are decided once, when it is
// built; the state panel and the log come with the terminal's row.
class TrmPropWidget : public QMainWindow, public MoxHandler
{
    Q_OBJECT
public:
    TrmPropWidget(QWidget* parent, int trmId);
    ~TrmPropWidget() override;

    int trmId() const { return m_trmId; }

    QTabWidget* tabWidget() const { return m_tabs; }
    TrmDescripWidget* descripWidget() const { return m_descrip; }
    TrmStateWidget* stateWidget() const { return m_state; }
    TrmTaskTableWidget* taskTab() const { return m_taskTab; }
    UserOfTrmTableWidget* usersTab() const { return m_usersTab; }
    TrmLogWidget* logTab() const { return m_logTab; }
    QMenu* actionMenu() const { return m_actionMenu; }
    QToolBar* toolBar() const { return m_toolBar; }
    QAction* newTaskAction() const { return m_newTaskAction; }
    QAction* editAction() const { return m_editAction; }
    QList<QAction*> commandActions() const;
    // The watchdog code an item sends; 0 for any other item.
    TrmCmdCode commandCode(QAction* action) const { return m_commandCodes.value(action, 0); }

    // Questions before a watchdog command; tests answer them.
    void setQuestionAsker(std::function<bool(const QString& text)> asker) { m_asker = std::move(asker); }

public slots:
    void actionTriggeredSlot(bool checked);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void addWatchdogParts();
    void widenToContent();
    void widenForRequestColumns();
    void createMenus();
    bool confirm(const QString& text);
    void sendCommand(QAction* action);
    void editTerminal();

    const int m_trmId;
    std::function<bool(const QString&)> m_asker;

    QTabWidget* m_tabs = nullptr;
    TrmDescripWidget* m_descrip = nullptr;
    TrmStateWidget* m_state = nullptr;
    TrmTaskTableWidget* m_taskTab = nullptr;
    UserOfTrmTableWidget* m_usersTab = nullptr;
    TrmLogWidget* m_logTab = nullptr;
    QWidget* m_statePlace = nullptr;
    TableWatch* m_trmTable = nullptr;
    QMenu* m_actionMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    QPointer<QAction> m_newTaskAction;
    QPointer<QAction> m_editAction;
    // Set while an accepted edit waits for the terminal table to bring it.
    MoxModelPtr m_awaitedTable;
    QHash<QAction*, TrmCmdCode> m_commandCodes;
    QList<QPointer<QAction>> m_commandOrder;
    bool m_fittedToFrame = false;
    // No geometry of the user's: the card opens as wide as its content.
    bool m_widenToContent = false;
};

#endif // TRMPROPWIDGET_H
