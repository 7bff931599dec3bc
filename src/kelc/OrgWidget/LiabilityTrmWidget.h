#ifndef LIABILITYTRMWIDGET_H
#define LIABILITYTRMWIDGET_H

#include "TrmCheckDialog.h"

#include <QList>

// "Выбор оборудования": the terminals a service-level term covers, chosen on
// the terminal list of the term's organisation in check mode. It asks for
// the covered terminals (device 17, 7 → 8), ticks them, and "&ОК" sends only
// what was unticked and ticked since (9 → 10). No answer to a change within
// 5000 ms is "Error code: 2". The list is in check mode, nothing ticked,
// from the start; opened again, the dialog asks anew.
//
// A term whose contract or organisation is unknown gets an empty dialog:
// without an organisation the list would offer every terminal.
class LiabilityTrmWidget : public TrmCheckDialog
{
    Q_OBJECT
public:
    // "WDHA", "Состояние", "Активность" and "t°": live state says nothing
    // about which terminals a term covers.
    static const QList<int> HiddenColumns;

    LiabilityTrmWidget(QWidget* parent, int liabilityId);

    int liabilityId() const { return ownerId(); }
    // The term's organisation; 0 when the dialog is empty.
    int orgId() const { return m_orgId; }

    // Asks for the covered terminals again, as a dialog opened anew does,
    // without building its terminal list again: nothing ticked until they
    // come, no change awaited. Nothing for an empty dialog.
    void askAnew();

protected:
    void readList(RxCommMsg& msg) override;
    bool sendListRequest() override;
    bool sendChanges(const CheckIdLists& lists) override;

private:
    int m_orgId = 0;
};

#endif // LIABILITYTRMWIDGET_H
