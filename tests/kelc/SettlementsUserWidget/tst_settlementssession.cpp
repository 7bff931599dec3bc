#include <QtTest>

#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "SettlementsTableCvdh.h"
#include "SettlementsTableWidget.h"
#include "ListLoad.h"
#include "SettlementsViewModel.h"
#include "StandinServer.h"
#include "StandinSettlementsDevice.h"

// The settlements table against the stand-in over loopback: the list of
// device 34, a confirmed payment that comes back through the table's push,
// and the ways a list can go wrong.
class TestSettlementsSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        // The widget goes first, while the client and the tables it works on still exist; the
        // server is dropped after the client has stopped.
        m_widget.reset();
        m_session.stopClient();
        m_session.server.reset();
        m_session.clearSettings();
    }

    // The demo lines, in the server's order.
    void listShowsTheDemoLines()
    {
        login(QStringLiteral("demo"));
        openTable();
        SettlementsViewModel* model = m_widget->viewModel();
        QCOMPARE(model->rowCount(), 40);
        QCOMPARE(model->index(0, 0).data().toInt(), 1);
        QCOMPARE(model->index(0, 1).data().toInt(), 12);
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Кузнецов Игорь Сергеевич"));
        QCOMPARE(model->index(0, 4).data().toInt(), 4);
        QCOMPARE(model->index(0, 6).data().toString(), QStringLiteral("2080.00"));
        // The cell shows 15:00 UTC as local time, so the expected hour is computed: on a machine
        // at UTC+3 it is 18:00:00.
        QCOMPARE(model->index(0, 7).data().toString(), QStringLiteral("2024-04-21 ")
                                                           + QDateTime(QDate(2024, 4, 21), QTime(15, 0), Qt::UTC)
                                                                 .toLocalTime()
                                                                 .toString(QStringLiteral("hh:mm:ss")));
        QCOMPARE(model->index(0, 8).data().toString(), QStringLiteral("Да"));
        QCOMPARE(model->index(2, 8).data().toString(), QStringLiteral("Нет"));
    }

    // An administrator's confirmation changes the line on the server; the
    // table's push asks for the list, which shows it paid.
    void confirmedPaymentShowsAfterTheList()
    {
        login(QStringLiteral("demo"));
        openTable();
        const int row = 2;   // line 3, unpaid
        QCOMPARE(m_widget->viewModel()->index(row, 8).data().toString(), QStringLiteral("Нет"));
        const int lists = m_session.server->receivedCount(34, 7);
        // Takes the id of the line, not its row: id 3 stands at row 2.
        m_widget->confirmPayment(3);
        QTRY_COMPARE_WITH_TIMEOUT(m_widget->viewModel()->index(row, 8).data().toString(), QStringLiteral("Да"), 10000);
        // Its own list request and the one the push brought.
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(34, 7) >= lists + 2, 10000);
        QCOMPARE(m_widget->viewModel()->index(row, 6).data().toString(), QStringLiteral("2080.00"));
        QCOMPARE(m_widget->viewModel()->rowCount(), 40);
    }

    // A confirmation takes the flag alone: the amount stays the server's.
    void confirmationChangesOnlyTheFlag()
    {
        login(QStringLiteral("demo"));
        openTable();
        // A copy of the shown row, given an amount and hours the server must not take over. It is
        // sent directly because confirmPayment takes only an id and leaves no way to alter other
        // fields.
        SettlementsTableRow changed(*m_widget->viewModel()->rowAt(2));
        changed.paidAmount = 1;
        changed.hours = 99;
        changed.paidUp = 1;
        QVERIFY(SettlementsTableCvdh::sendReqEdit(changed));
        QTRY_COMPARE_WITH_TIMEOUT(tables()->settlementsTableModel->table()->rowById(3)->paidUp, quint8(1), 10000);
        // Looked up after the flag has changed, so that the updated row is read: 2080 and 4 are
        // expected, not the 1 and 99 that were sent.
        const SettlementsTableRow* line = tables()->settlementsTableModel->table()->rowById(3);
        QCOMPARE(line->paidAmount, 2080.0f);
        QCOMPARE(line->hours, 4);
    }

    // An engineer's confirmation changes nothing: the next list still
    // shows the line unpaid.
    void refusedConfirmationLeavesTheLine()
    {
        login(QStringLiteral("ikuznetsov"), 4);
        openTable(4);   // his own lines
        const int lists = m_session.server->receivedCount(34, 7);
        m_widget->confirmPayment(3);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(34, 7), lists + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(34, 3), 1, 10000);
        // The counts tell what the server received, not what the client shows; the pause gives the
        // list answer time to reach the model before the cell is read.
        QTest::qWait(100);
        QCOMPARE(m_widget->viewModel()->index(2, 8).data().toString(), QStringLiteral("Нет"));
    }

    // Names a distortion for listsGoneWrong and the cell of row 0 that tells its effect. A normal
    // list shows Да and 4 hours there, so Нет and 0 mark a new list whose field was not taken in
    // the form sent, while an unchanged Да marks lines that stayed.
    void listsGoneWrong_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("cell");   // of row 0

        // Refused: the lines stay, the code is said over them.
        QTest::newRow("status 3001") << "status" << 40 << 8 << QStringLiteral("Да");
        QTest::newRow("dashed dates") << "dashes" << 40 << 7 << QString();
        QTest::newRow("paidUp as numbers") << "numbers" << 40 << 8 << QStringLiteral("Нет");
        QTest::newRow("fractional hours") << "hours" << 40 << 4 << QStringLiteral("0");
        QTest::newRow("silence keeps the lines") << "silence" << 40 << 8 << QStringLiteral("Да");
    }

    void listsGoneWrong()
    {
        QFETCH(QString, what);
        QFETCH(int, rows);
        QFETCH(int, column);
        QFETCH(QString, cell);
        login(QStringLiteral("demo"));
        openTable();
        StandinSettlementsDevice* device = standinSettlementsDevice(m_session.server.data());
        QVERIFY(device);
        StandinReplyScript script;
        StandinSettlementsDevice::ListForm form;
        if (what == QLatin1String("status")) {
            script.overrideCode = true;
            script.code = 3001;
            // ignoreMessage also fails the test when the message does not come, so this line
            // demands the client's complaint as well as hiding it.
            QTest::ignoreMessage(QtDebugMsg, "incorrect response from server");
        } else if (what == QLatin1String("silence")) {
            script.silent = true;
        }
        form.dashedDates = what == QLatin1String("dashes");
        form.numericPaidUp = what == QLatin1String("numbers");
        form.fractionalHours = what == QLatin1String("hours");
        // Set after openTable, so the first list came in its usual form and there are lines to
        // keep or replace. 7 is the command of the list request.
        device->setScript(7, script);
        device->setListForm(form);

        QSignalSpy resets(m_widget->viewModel(), &QAbstractItemModel::modelReset);
        m_widget->refreshAll();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(34, 7), 2, 10000);
        if (what == QLatin1String("silence")) {
            // No signal marks an answer that does not come, so the test waits a little and then
            // expects the old lines.
            QTest::qWait(100);
        } else if (what == QLatin1String("status")) {
            QTRY_COMPARE_WITH_TIMEOUT(int(m_widget->viewModel()->load()->state()), int(ListLoad::Refused), 10000);
            QCOMPARE(m_widget->viewModel()->load()->error(), 3001);
            QCOMPARE(m_widget->loadTipText(), QStringLiteral("Ошибка 3001"));
            QCOMPARE(resets.count(), 0);
        } else {
            // An answer with odd fields is still taken as a list and replaces the lines in one
            // reset, unlike the refused one.
            QTRY_COMPARE_WITH_TIMEOUT(resets.count(), 1, 10000);
        }
        QCOMPARE(m_widget->viewModel()->rowCount(), rows);
        if (rows)
            QCOMPARE(m_widget->viewModel()->index(0, column).data().toString(), cell);
    }

private:
    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }

    // lines: those of the replicated table the user may see.
    void login(const QString& user, int lines = 40)
    {
        m_session.login(user, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // Login success is not enough: the replicated table may still be filling. Its expected
        // size depends on the user, 40 lines for demo and 4 for ikuznetsov.
        QTRY_VERIFY_WITH_TIMEOUT(tables()->settlementsTableModel->table()->size() == lines, 10000);
    }

    // rows: the lines the user may see.
    void openTable(int rows = 40)
    {
        m_widget.reset(new SettlementsTableWidget);
        QTRY_COMPARE_WITH_TIMEOUT(m_widget->viewModel()->rowCount(), rows, 10000);
    }

    LoopbackSession m_session;
    QScopedPointer<SettlementsTableWidget> m_widget;
};

QTEST_MAIN(TestSettlementsSession)
#include "tst_settlementssession.moc"
