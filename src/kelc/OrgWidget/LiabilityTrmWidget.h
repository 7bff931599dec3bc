#ifndef LIABILITYTRMWIDGET_H
#define LIABILITYTRMWIDGET_H

#include "MoxModel.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class ListLoad;
class QPushButton;
class TipLabel;
class ReplyWaiter;
class RxCommMsg;
class TrmTableWidget;

// "Выбор оборудования": the terminals a service-level term covers, chosen on
// the terminal list of the term's organisation in check mode. It asks for
// the covered terminals (device 17, 7 → 8), ticks them, and "&ОК" sends only
// what was unticked and ticked since (9 → 10). While the change is awaited
// the dialog is disabled; a refusal ("Ошибка %1") or no answer within
// 5000 ms ("Error code: 2") enables it again with the ticks kept. Run
// modally.
//
// Until the covered terminals arrive the list says "Загрузка ...", a
// question not answered in time is asked again (ListLoad), then the list
// says "Не отвечает", or "Ошибка %1" for a refusal; opened again, the
// dialog asks anew.
//
// A term whose contract or organisation is unknown gets an empty dialog:
// without an organisation the list would offer every terminal.
class LiabilityTrmWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    // "WDHA", "Состояние", "Активность" and "t°": live state says nothing
    // about which terminals a term covers.
    static const QList<int> HiddenColumns;

    LiabilityTrmWidget(QWidget* parent, int liabilityId);
    ~LiabilityTrmWidget() override;

    int liabilityId() const { return m_liabilityId; }
    // The term's organisation; 0 when the dialog is empty.
    int orgId() const { return m_orgId; }
    TrmTableWidget* terminalList() const { return m_terminals; }
    QPushButton* okButton() const { return m_okButton; }
    ReplyWaiter* waiter() const { return m_waiter; }
    // Whether the covered terminals have arrived and are ticked.
    bool isLoaded() const { return m_loaded; }
    // The load of the covered terminals; null when the dialog is empty.
    ListLoad* load() const { return m_load; }
    // What the list says of the covered terminals; empty once loaded.
    QString loadTipText() const;

    // Asks for the covered terminals again, as a dialog opened anew does,
    // without building its terminal list again: nothing ticked until they
    // come, no change awaited. Nothing for an empty dialog.
    void askAnew();

public slots:
    // "&ОК".
    void request();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void readCovered(RxCommMsg& msg);
    void takeResultCode(int code);
    void stopWaiting();
    void stopListening();

    int m_liabilityId;
    int m_orgId = 0;
    TrmTableWidget* m_terminals = nullptr;
    QPushButton* m_okButton = nullptr;
    ReplyWaiter* m_waiter = nullptr;
    MoxModelPtr m_rxBuf;
    bool m_listening = false;
    bool m_loaded = false;
    ListLoad* m_load = nullptr;
    QPointer<TipLabel> m_loadTip;
};

#endif // LIABILITYTRMWIDGET_H
