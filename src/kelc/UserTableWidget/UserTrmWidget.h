#ifndef USERTRMWIDGET_H
#define USERTRMWIDGET_H

#include "TrmCheckDialog.h"

#include <QList>

// The terminals bound to one user, chosen on the terminal list in check
// mode: it asks for the user's terminals (device 20, 1 → 2), ticks them,
// and "&ОК" sends only the terminals unticked and ticked since (3 → 4),
// waiting the connection's time-out for the answer. The list shows no
// check boxes until the user's terminals arrive.
class UserTrmWidget : public TrmCheckDialog
{
    Q_OBJECT
public:
    // Columns of the terminal list the dialog does not show: "Проект",
    // "УВР", "Создатель" and "Город".
    static const QList<int> HiddenColumns;

    UserTrmWidget(QWidget* parent, int userId);

    int userId() const { return ownerId(); }

protected:
    // The user's terminals: error 0, this user's id and whole ids only.
    void readList(RxCommMsg& msg) override;
    bool sendListRequest() override;
    bool sendChanges(const CheckIdLists& lists) override;
};

#endif // USERTRMWIDGET_H
