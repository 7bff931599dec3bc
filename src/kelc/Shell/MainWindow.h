#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "GroupTable.h"
#include "MoxLogFile.h"
#include "MoxModel.h"
#include "ShellRegistry.h"

#include <QAction>
#include <QDockWidget>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;
class QUrl;

// The one top-level window of a logged-in session: the subsystems' pages
// in a tab widget, the log and monitoring docks, the menus and a status bar
// with the connection, the traffic counters and the file-transfer progress.
// Pages, docks and menu entries follow the MainWindowModel flags and the
// user's rights; a lost session brings the login dialog up over it.
class MainWindow : public QMainWindow, public MoxHandler
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QTabWidget* tabWidget() const { return m_tabWidget; }
    QWidget* page(ShellPage page) const { return m_pages[int(page)]; }
    QDockWidget* monitoringDock() const { return m_trmGridDock; }
    QLabel* connectionLabel() const { return m_connectionLabel; }
    // "Загрузка ..." or "Не отвечает" while the session's replicated tables
    // load or go unanswered; hidden once they came.
    QLabel* tablesLabel() const { return m_tablesLabel; }
    QLabel* txLabel() const { return m_txLabel; }
    QLabel* rxLabel() const { return m_rxLabel; }
    QProgressBar* progressBar() const { return m_progressBar; }

    // (project id, title) pairs offered to the new-terminal dialog.

    // The background of the window and of its form-like pages.
    static QColor backgroundColor();

signals:
    // A login made again after a drop brought another user, or the same
    // user with other rights: menus, pages and docks were built for the
    // previous one, so the owner replaces this window by a fresh one on the
    // session just opened. Sent from the event loop, never from the login
    // reply's own call stack.
    void otherUserLoggedIn();

public slots:
    void mainMenuTriggeredSlot(bool checked = false);
    void aboutTriggeredSlot();
    void historyTriggeredSlot();
    void slot_updateProgress(uint position, uint total);
    void linkClicked(const QUrl& url);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void createAction(QPointer<QAction>& action, const QString& text, const QKeySequence& shortcut);
    QAction* addMenuAction(QMenu* menu, const QString& text, const char* objectName,
                           const QKeySequence& shortcut = QKeySequence());
    void createMenus();
    void updateTabs();
    void updateDocks(bool restoreState);
    void giveDocksTheirRoom();
    void saveDockState();
    void updateConnectionStatus();
    void updateToolActions(quint64 zipBit);
    void onLoginSuccess();
    bool builtForCurrentUser() const;
    void scheduleLoginDialog();
    void updateWindowTitle();
    void connectPages();
    bool pageWanted(ShellPage page) const;
    void openTool(ShellTool tool);
    void finishCloseWait();
    QString tabIndexKey() const;

    MoxLogFile m_log;
    QPointer<QMenu> m_userMenu;
    QPointer<QMenu> m_helpMenu;
    QPointer<QMenu> m_paramsMenu;
    bool m_fitting = false;
    QPointer<QAction> m_systemParamsAction;
    QPointer<QAction> m_zipTypeTableAction;
    QPointer<QAction> m_zipTypeTreeAction;
    QTabWidget* m_tabWidget = nullptr;
    QPointer<QDockWidget> m_trmGridDock;
    QPointer<QWidget> m_pages[ShellPageCount];
    QLabel* m_connectionLabel = nullptr;
    QLabel* m_tablesLabel = nullptr;
    QLabel* m_txLabel = nullptr;
    QLabel* m_rxLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;

    // Who the window was built for: the user and the group's rights masks.
    int m_userId = 0;
    quint64 m_rights[GroupTableRow::MaskCount] = {};
    bool m_otherUser = false;

    // Closing waits for queued uploads without blocking the event loop.
    QTimer* m_closeWaitTimer = nullptr;
    bool m_closeWaitStarted = false;
    bool m_loginDialogPending = false;
    bool m_closeWaitOver = false;
};

#endif // MAINWINDOW_H
