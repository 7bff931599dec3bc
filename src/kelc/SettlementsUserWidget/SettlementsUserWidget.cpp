/*
 * Joins a user list to a settlement list: a pressed user's id is kept in m_selectedUser, and
 * applyFilter() walks the settlement model, hides rows in the view and writes the two totals.
 * Slots that change the selection or the paid states end in applyFilter(). It also runs on
 * modelReset, because hidden rows and sums describe only the lines present when it ran.
 */
#include "SettlementsUserWidget.h"

#include "DropTableView.h"
#include "SettlementsTableWidget.h"
#include "SettlementsUserWidgetForm.h"
#include "SettlementsViewModel.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

SettlementsUserWidget::SettlementsUserWidget(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui_SettlementsUserWidget)
{
    setObjectName(QStringLiteral("SettlementsUserWidget"));
    m_ui->setupUi(this);
    setLayout(m_ui->verticalLayout);

    // "#", "ФИО" and "Оплата в час".
    DropTableView* users = m_ui->widgetUser->view();
    for (int column = UserViewModel::EmailColumn; column <= UserViewModel::CoordinatesColumn; ++column)
        users->setColumnHidden(column, true);
    // Comes after the loop, so the rate stays visible even when its column lies inside the hidden
    // range.
    users->setColumnHidden(UserViewModel::RateColumn, false);
    m_ui->widgetUser->setRateFilter(true);

    m_ui->checkBox_all->setChecked(false);
    m_ui->checkBox_paid->setChecked(true);
    m_ui->checkBox_nopaid->setChecked(true);
    m_ui->checkBox_allSettlements->setChecked(true);
    m_ui->label_paidsum->setText(QString());
    m_ui->label_nopaidsum->setText(QString());

    // clicked comes from the user and not from setChecked(). With toggled, unchecking the box in
    // onItemPressed() would run checkBox_all_rows() and drop the focus widget just stored.
    connect(m_ui->checkBox_paid, &QCheckBox::clicked, this, &SettlementsUserWidget::checkBox_paid_checked);
    connect(m_ui->checkBox_nopaid, &QCheckBox::clicked, this, &SettlementsUserWidget::checkBox_paid_checked);
    connect(m_ui->checkBox_all, &QCheckBox::clicked, this, &SettlementsUserWidget::checkBox_all_checked);
    connect(m_ui->checkBox_allSettlements, &QCheckBox::clicked, this, &SettlementsUserWidget::checkBox_all_rows);
    connect(m_ui->widgetUser, &UserTableWidget::signal_tableClickMouse, this, &SettlementsUserWidget::onItemPressed);

    // A new list replaces every line: the rows to hide and the totals are
    // worked out again, or they would describe the lines that went.
    connect(m_ui->widget_settlements->viewModel(), &QAbstractItemModel::modelReset, this,
            &SettlementsUserWidget::applyFilter);
    // "Обновить всё " shows every row: the selection goes with it, so that
    // the totals say what the rows show.
    connect(m_ui->widget_settlements, &SettlementsTableWidget::refreshRequested, this, [this] {
        forgetSelection();
        applyFilter();
    });
}

SettlementsUserWidget::~SettlementsUserWidget() = default;

// Leaves rows and totals untouched, so callers run applyFilter() afterwards.
void SettlementsUserWidget::forgetSelection()
{
    m_focusWidget.clear();
    m_selectedUser = 0;
    m_ui->checkBox_allSettlements->setChecked(true);
}

void SettlementsUserWidget::refresh()
{
    // Through the list's load: "Загрузка ...", asked again, "Не отвечает".
    m_ui->widget_settlements->viewModel()->refresh();
    forgetSelection();
    // Filters the lines present now; a list that arrives later is filtered through modelReset.
    applyFilter();
}

void SettlementsUserWidget::onItemPressed(const QModelIndex& index, int id)
{
    Q_UNUSED(index)
    m_focusWidget = m_ui->widgetUser->focusWidget();
    m_ui->checkBox_allSettlements->setChecked(false);
    // Set before refresh(), so that a reset during that call already filters by the new user.
    m_selectedUser = id;
    m_ui->widget_settlements->viewModel()->refresh();
    applyFilter();
}

void SettlementsUserWidget::checkBox_paid_checked()
{
    // The click moved the focus to the check box; this returns it to the user list. The QPointer
    // is null if that widget has been destroyed.
    if (m_focusWidget)
        m_focusWidget->setFocus(Qt::OtherFocusReason);
    applyFilter();
}

void SettlementsUserWidget::checkBox_all_rows()
{
    m_focusWidget.clear();
    m_selectedUser = 0;
    applyFilter();
}

void SettlementsUserWidget::checkBox_all_checked()
{
    // Inverted: a checked box means no rate filter.
    m_ui->widgetUser->setRateFilter(!m_ui->checkBox_all->isChecked());
}

void SettlementsUserWidget::applyFilter()
{
    SettlementsTableWidget* table = m_ui->widget_settlements;
    const SettlementsViewModel* model = table->viewModel();
    const bool showPaid = m_ui->checkBox_paid->isChecked();
    const bool showUnpaid = m_ui->checkBox_nopaid->isChecked();
    double paid = 0;
    double unpaid = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const SettlementsTableRow* line = model->rowAt(row);
        // Hidden first, so a null line or another user's line stays hidden when the loop skips it.
        table->view()->setRowHidden(row, true);
        if (!line || (m_selectedUser != 0 && m_selectedUser != line->userId))
            continue;
        // The sum is taken before the box is considered: with a paid line of 100.50, an unpaid one
        // of 40 and "Оплачено" off, only the unpaid row shows, yet the totals read 100.50 and
        // 40.00.
        if (line->paidUp) {
            paid += double(line->paidAmount);
            table->view()->setRowHidden(row, !showPaid);
        } else {
            unpaid += double(line->paidAmount);
            table->view()->setRowHidden(row, !showUnpaid);
        }
    }
    m_ui->label_paidsum->setText(QString::number(paid, 'f', 2));
    m_ui->label_nopaidsum->setText(QString::number(unpaid, 'f', 2));
}
