#ifndef USERTRMWIDGET_H
#define USERTRMWIDGET_H

#include "MoxModel.h"

#include <QDialog>
#include <QPointer>
#include <QRect>

class ListLoad;
class QPushButton;
class TipLabel;
class ReplyWaiter;
class RxCommMsg;
class TrmTableWidget;

// The terminals bound to one user, chosen on the terminal list in check
// mode: it asks for the user's terminals (device 20, 1 → 2), checks them,
// and "&ОК" sends only the terminals unticked and ticked since (3 → 4).
// While the change is awaited the dialog is disabled. Run modally.
//
// Until the user's terminals arrive the list says "Загрузка ...", a
// question not answered in time is asked again (ListLoad), then the list
// says "Не отвечает", or "Ошибка %1" for a refusal; opened again, the
// dialog asks anew.
class UserTrmWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    // Columns of the terminal list the dialog does not show: "Проект",
    // "УВР", "Создатель" and "Город".
    static const QList<int> HiddenColumns;

    UserTrmWidget(QWidget* parent, int userId);
    ~UserTrmWidget() override;

    int userId() const { return m_userId; }
    TrmTableWidget* terminalList() const { return m_terminals; }
    QPushButton* okButton() const { return m_okButton; }
    ReplyWaiter* waiter() const { return m_waiter; }
    // Whether the user's terminals have arrived and are checked.
    bool isLoaded() const { return m_loaded; }
    ListLoad* load() const { return m_load; }
    // What the list says of the user's terminals; empty once loaded.
    QString loadTipText() const;

public slots:
    // "&ОК".
    void request();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    // The user's terminals: error 0, this user's id and whole ids only.
    void readReply(RxCommMsg& msg);
    void takeResultCode(int code);
    void stopWaiting();
    void stopListening();

    int m_userId;
    TrmTableWidget* m_terminals = nullptr;
    QPushButton* m_okButton = nullptr;
    ReplyWaiter* m_waiter = nullptr;
    MoxModelPtr m_rxBuf;
    bool m_listening = false;
    bool m_loaded = false;
    ListLoad* m_load = nullptr;
    QPointer<TipLabel> m_loadTip;
};

#endif // USERTRMWIDGET_H
