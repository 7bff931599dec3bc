#include <QtTest>
#include <QCheckBox>
#include <QLabel>

#include "DropTableView.h"
#include "MoxSettings.h"
#include "ReceiveTestUtil.h"
#include "RootModel.h"
#include "SettlementsTableWidget.h"
#include "SettlementsTestUtil.h"
#include "SettlementsUserWidget.h"
#include "SettlementsUserWidgetForm.h"
#include "SettlementsViewModel.h"
#include "SocketToStandin.h"
#include "TestApplication.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"

using namespace SettlementsTest;

// The settlements tab: which rows a pressed user and the paid boxes show,
// and the totals, also when a list comes after the press.
class TestSettlementsUserWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        // m_root owns the model and the global only borrows it, so cleanup() has to null the
        // global once the model is gone.
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        QVERIFY(m_link.connect());
        m_tab.reset(new SettlementsUserWidget);
        // The table asks for the lines once built.
        QTRY_COMPARE(m_link.server->receivedCount(34, 7), 1);
    }

    void cleanup()
    {
        m_tab.reset();
        m_link.close();
        m_root.reset();
        rootModelPtr = nullptr;
        // Settings outlive the widget, so they are cleared lest a value stored in one test reach
        // the next.
        MoxUserSettings().settings()->clear();
    }

    void form()
    {
        Ui_SettlementsUserWidget* ui = m_tab->ui();
        QCOMPARE(m_tab->objectName(), QStringLiteral("SettlementsUserWidget"));
        QCOMPARE(ui->checkBox_all->text(), QStringLiteral("Все пользователи"));
        QCOMPARE(ui->checkBox_allSettlements->text(), QStringLiteral("Все  взаиморасчеты"));
        QCOMPARE(ui->checkBox_paid->text(), QStringLiteral("Оплачено"));
        QCOMPARE(ui->checkBox_nopaid->text(), QStringLiteral("Неоплачено"));
        QCOMPARE(ui->label_paid->text(), QStringLiteral("Всего оплачено"));
        QCOMPARE(ui->label_nopaid->text(), QStringLiteral("Всего неоплачено"));
        QVERIFY(!ui->checkBox_all->isChecked());
        QVERIFY(ui->checkBox_paid->isChecked() && ui->checkBox_nopaid->isChecked());
        QVERIFY(ui->checkBox_allSettlements->isChecked());
        // Empty, not "0.00": a sum is written only after a press or a list, compare
        // listAfterThePress().
        QCOMPARE(ui->label_paidsum->text(), QString());
        QCOMPARE(m_tab->findChild<QWidget*>(QStringLiteral("widget_settlements")), ui->widget_settlements);
        QVERIFY(ui->widgetUser->viewModel()->rateFilter());
        // Of the ten columns only 0, 1 and 9 stay in sight.
        for (int column = 0; column < 10; ++column)
            QCOMPARE(ui->widgetUser->view()->isColumnHidden(column), column >= 2 && column <= 8);
    }

    void totals_data()
    {
        QTest::addColumn<int>("user");   // 0: pressed below the users
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QList<int>>("shown");   // rows
        QTest::addColumn<QString>("paidSum");
        QTest::addColumn<QString>("unpaidSum");

        // User 12 has rows 0 to 2: 100 paid, and 0.5 + 1 = 1.50 unpaid.
        QTest::newRow("user 12") << 12 << true << true << QList<int>{0, 1, 2} << "100.00" << "1.50";
        // The box hides row 0 but the paid sum stays 100.00: totals follow the user, not the
        // boxes.
        QTest::newRow("user 12, paid unchecked") << 12 << false << true << QList<int>{1, 2} << "100.00" << "1.50";
        // User 0 stands for no user, so all four rows count: 100 + 7 = 107.00 paid.
        QTest::newRow("below the users") << 0 << true << true << QList<int>{0, 1, 2, 3} << "107.00" << "1.50";
        QTest::newRow("no lines") << 12 << true << false << QList<int>{} << "0.00" << "0.00";
    }

    void totals()
    {
        QFETCH(int, user);
        QFETCH(bool, paid);
        QFETCH(bool, lines);
        QFETCH(QList<int>, shown);
        QFETCH(QString, paidSum);
        QFETCH(QString, unpaidSum);
        if (lines)
            giveLines();
        Ui_SettlementsUserWidget* ui = m_tab->ui();
        // init() has already seen a request, so the press is measured against the count so far.
        const int asked = m_link.server->receivedCount(34, 7);
        // The index is invalid on purpose: the user must come from the second argument alone.
        emit ui->widgetUser->signal_tableClickMouse(QModelIndex(), user);
        QCOMPARE(m_tab->selectedUser(), user);
        QVERIFY(!ui->checkBox_allSettlements->isChecked());
        QTRY_COMPARE(m_link.server->receivedCount(34, 7), asked + 1);
        if (!paid)
            ui->checkBox_paid->click();
        // With no lines this loop has nothing to check, and the row rests on its sums.
        for (int row = 0; row < ui->widget_settlements->viewModel()->rowCount(); ++row)
            QCOMPARE(!ui->widget_settlements->view()->isRowHidden(row), shown.contains(row));
        QCOMPARE(ui->label_paidsum->text(), paidSum);
        QCOMPARE(ui->label_nopaidsum->text(), unpaidSum);
    }

    // A press before the list, then the list: rows and totals follow it.
    void listAfterThePress()
    {
        m_tab->onItemPressed(QModelIndex(), 12);
        QCOMPARE(m_tab->ui()->label_paidsum->text(), QStringLiteral("0.00"));
        giveLines();
        QCOMPARE(m_tab->ui()->label_paidsum->text(), QStringLiteral("100.00"));
        QCOMPARE(m_tab->ui()->label_nopaidsum->text(), QStringLiteral("1.50"));
        // Row 3 is user 13's, so the filter set by the earlier press also applies to rows that
        // come later.
        QVERIFY(m_tab->ui()->widget_settlements->view()->isRowHidden(3));
    }

    // "Все  взаиморасчеты" shows all users' lines whatever its state;
    // "Обновить всё " forgets the user, and the totals say so.
    void allLinesAgain()
    {
        giveLines();
        Ui_SettlementsUserWidget* ui = m_tab->ui();
        // User 13 has a single line, paid 7, so the sums of one user and of all, 7.00 and 107.00,
        // cannot be confused.
        m_tab->onItemPressed(QModelIndex(), 13);
        ui->checkBox_allSettlements->click();
        QCOMPARE(m_tab->selectedUser(), 0);
        QCOMPARE(ui->label_paidsum->text(), QStringLiteral("107.00"));
        m_tab->onItemPressed(QModelIndex(), 13);
        ui->checkBox_allSettlements->click();   // unchecks it: still all lines
        ui->checkBox_allSettlements->click();
        QCOMPARE(m_tab->selectedUser(), 0);

        m_tab->onItemPressed(QModelIndex(), 13);
        QCOMPARE(ui->label_paidsum->text(), QStringLiteral("7.00"));
        // The refresh is called on the inner table, yet the tab must drop its user and recount.
        ui->widget_settlements->refreshAll();
        QCOMPARE(m_tab->selectedUser(), 0);
        QCOMPARE(ui->label_paidsum->text(), QStringLiteral("107.00"));
        for (int row = 0; row < 4; ++row)
            QVERIFY(!ui->widget_settlements->view()->isRowHidden(row));
    }

    void allUsersSwitchesTheRateFilter()
    {
        giveLines();
        Ui_SettlementsUserWidget* ui = m_tab->ui();
        m_tab->onItemPressed(QModelIndex(), 12);
        // The box works inversely: checked, it turns the rate filter off. The selected user and
        // the sums must survive the switch.
        ui->checkBox_all->click();
        QVERIFY(!ui->widgetUser->viewModel()->rateFilter());
        ui->checkBox_all->click();
        QVERIFY(ui->widgetUser->viewModel()->rateFilter());
        QCOMPARE(m_tab->selectedUser(), 12);
        QCOMPARE(ui->label_nopaidsum->text(), QStringLiteral("1.50"));
    }

private:
    // Lines 1 (user 12, paid 100), 2 and 3 (user 12, unpaid 0.5 and 1),
    // 4 (user 13, paid 7).
    void giveLines()
    {
        // The reply is handled before the call returns, so tests compare rows and sums at once,
        // without waiting.
        wire::announceReply(m_root->commClientModel.typed(), 34, 8,
                            listBody(QJsonArray{line(1, 12, 100, true), line(2, 12, 0.5, false),
                                                line(3, 12, 1, false), line(4, 13, 7, true)}));
        // A failed comparison returns from this helper only; the calling test goes on and may fail
        // further down.
        QCOMPARE(m_tab->ui()->widget_settlements->viewModel()->rowCount(), 4);
    }

    // Made once for the whole run, while init() renews the root model and the tab and reconnects
    // the link.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
    QScopedPointer<SettlementsUserWidget> m_tab;
};

QTEST_MAIN(TestSettlementsUserWidget)
#include "tst_settlementsuserwidget.moc"
