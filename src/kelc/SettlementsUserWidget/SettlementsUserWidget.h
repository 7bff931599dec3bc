#ifndef SETTLEMENTSUSERWIDGET_H
#define SETTLEMENTSUSERWIDGET_H

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <memory>

class SettlementsTableWidget;
class Ui_SettlementsUserWidget;
class UserTableWidget;

// The "Пользователи/Взаиморасчеты" tab: the users with a rate per hour on
// the left, the settlement lines on the right. Pressing a user shows that
// user's lines of the checked paid states and the totals of all the user's
// lines; the totals and the rows follow every list that arrives.
class SettlementsUserWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettlementsUserWidget(QWidget* parent = nullptr);
    ~SettlementsUserWidget() override;

    Ui_SettlementsUserWidget* ui() const { return m_ui.get(); }
    // 0 while the lines of all users are shown.
    int selectedUser() const { return m_selectedUser; }

    // Asks for the list again and shows all users' lines.
    void refresh();

public slots:
    void onItemPressed(const QModelIndex& index, int id);
    // "Оплачено" and "Неоплачено": which rows show.
    void checkBox_paid_checked();
    // "Все пользователи": every user, or only those with a rate.
    void checkBox_all_checked();
    // "Все  взаиморасчеты": all users' lines, whatever its state.
    void checkBox_all_rows();

private:
    // Hides the rows of other users and of unchecked paid states, and sums
    // the selected user's lines (all lines when none is selected).
    void applyFilter();
    void forgetSelection();

    QPointer<QWidget> m_focusWidget;
    int m_selectedUser = 0;
    std::unique_ptr<Ui_SettlementsUserWidget> m_ui;
};

#endif // SETTLEMENTSUSERWIDGET_H
