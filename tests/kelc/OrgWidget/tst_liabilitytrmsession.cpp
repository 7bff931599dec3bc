#include <QtTest>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>

#include "CheckPickerRecorder.h"
#include "CommTcpSocket.h"
#include "DictionaryPage.h"
#include "DictionaryTestUtil.h"
#include "LiabilityTrmWidget.h"
#include "LiabilityViewModel.h"
#include "LiabilityWidget.h"
#include "LoopbackSession.h"
#include "ReplyCounter.h"
#include "StandinConnection.h"
#include "StandinDictionaryDevices.h"
#include "StandinServer.h"
#include "StandinTrmTableDevice.h"
#include "TableView.h"
#include "TrmTable.h"
#include "TrmTableWidget.h"

using namespace DictionaryTest;

// The terminals of a term against the stand-in over loopback: opened from
// the term page's menu, rebound on the server and pushed back to the
// client's terminals; refused for a user without the right; and again on a
// new session after a drop.
class TestLiabilityTrmSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        QToolTip::hideText();
        m_session.stopClient();
        m_session.server.reset();
        setRights(0, 0);
        m_session.clearSettings();
    }

    StaticTableModel* tableSet() { return tables(m_session.root.data()); }
    TrmTable* terminals() { return tableSet()->trmTableModel->table(); }

    void login(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tableSet()->liabilityTableModel->table()->size() >= 11, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tableSet()->contractTableModel->table()->size() > 0, 10000);
    }

    // The server's terminals of a term, and of the term's organisation.
    QList<int> serverTerminals(const QString& field, int value)
    {
        QList<int> ids;
        QVector<StandinSchema::Values> rows;
        standinTableValues(&m_session.server->data(), QByteArrayLiteral("Trm"), &rows);
        const int index = StandinSchema::fieldIndex(*StandinSchema::find(QByteArrayLiteral("Trm")), field);
        for (const StandinSchema::Values& row : rows) {
            if (row.at(index).toInt() == value)
                ids.append(row.at(0).toInt());
        }
        return ids;
    }

    int orgOfTerm(int termId)
    {
        const LiabilityTableRow* term = tableSet()->liabilityTableModel->table()->rowById(termId);
        const ContractTableRow* contract = term ? tableSet()->contractTableModel->table()->rowById(term->contractId) : nullptr;
        return contract ? contract->orgId : 0;
    }

    int liabilityOf(int trmId)
    {
        const TrmTableRow* row = terminals()->rowById(trmId);
        return row ? row->liabilityId : -1;
    }

    // Untick the first covered terminal and tick one of the organisation's
    // that the term does not cover yet; "&ОК" then waits for the server.
    // The ids moved go into leaving and joining.
    void rebind(LiabilityTrmWidget* dialog, int termId, int* leaving, int* joining)
    {
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 10000);
        const QList<int> before = serverTerminals(QStringLiteral("liabilityId"), termId);
        CheckIdLists lists = dialog->terminalList()->checkLists();
        QCOMPARE(lists.ids, before);
        QVERIFY(!before.isEmpty());
        *leaving = before.first();
        *joining = 0;
        for (int id : serverTerminals(QStringLiteral("orgId"), orgOfTerm(termId))) {
            if (!before.contains(id)) {
                *joining = id;
                break;
            }
        }
        QVERIFY(*joining > 0);
        lists.uncheck(*leaving);
        lists.check(*joining);
        dialog->terminalList()->setCheckLists(lists);
        dialog->request();
        QVERIFY(!dialog->isEnabled());
    }

    void fromTheTermPage()
    {
        login(QStringLiteral("demo"));
        LiabilityWidget page(nullptr, 0);
        page.resize(900, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        int row = -1;
        for (int r = 0; r < page.viewModel()->rowCount(); ++r) {
            if (page.viewModel()->index(r, 0).data().toInt() == 1)
                row = r;
        }
        QVERIFY(row >= 0);
        const QPoint pos = page.view()->visualRect(page.viewModel()->index(row, 1)).center();

        ReplyCounter changed(m_session.comm()->rxBuf, 17, 10);
        int leaving = 0;
        int joining = 0;
        bool opened = false;
        {
            MenuChooser chooser(DictionaryPage::TrmsAction);
            ModalWatcher<LiabilityTrmWidget> watcher([&](LiabilityTrmWidget* dialog) {
                opened = true;
                QCOMPARE(dialog->liabilityId(), 1);
                rebind(dialog, 1, &leaving, &joining);
                QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 10000);
            });
            page.tableViewCustomContextMenuRequested(pos);
        }
        QVERIFY(opened);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(changed.count, 1);
        QCOMPARE(m_session.server->receivedCount(17, 9), 1);
        const QList<int> now = serverTerminals(QStringLiteral("liabilityId"), 1);
        QVERIFY(!now.contains(leaving));
        QVERIFY(now.contains(joining));
        // The server tells the change as a terminal edit.
        QTRY_COMPARE_WITH_TIMEOUT(liabilityOf(joining), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(liabilityOf(leaving), 0, 10000);

        // Opened again, the dialog ticks what the server now keeps.
        LiabilityTrmWidget again(nullptr, 1);
        QTRY_VERIFY_WITH_TIMEOUT(again.isLoaded(), 10000);
        QCOMPARE(again.terminalList()->checkLists().ids, now);
        // Only the organisation's terminals are offered.
        const int org = orgOfTerm(1);
        QVERIFY(org > 0);
        TrmTableViewModel* offered = again.terminalList()->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(!offered->isLoading() && !offered->loadedTerminals().isEmpty(), 10000);
        for (const TrmTableRow* row : offered->loadedTerminals().rows())
            QCOMPARE(row->orgId, org);
    }

    // The server refuses a user without cfgEdit or trmEdit: "Ошибка 3", the
    // dialog enabled with its ticks, nothing changed on the server. The page
    // offers such a user no entry at all. An observer, who reaches every
    // terminal, so that the dialog lists all of the term's.
    void refused()
    {
        login(QStringLiteral("tnovikova"));
        LiabilityWidget page(nullptr, 0);
        page.resize(900, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        std::unique_ptr<QMenu> menu =
            page.createContextMenu(page.view()->visualRect(page.viewModel()->index(0, 1)).center());
        QVERIFY(!visibleMenuTexts(menu.get()).contains(QStringLiteral("Выбор оборудования")));

        const QList<int> before = serverTerminals(QStringLiteral("liabilityId"), 1);
        LiabilityTrmWidget dialog(nullptr, 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        int leaving = 0;
        int joining = 0;
        rebind(&dialog, 1, &leaving, &joining);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
        QVERIFY(dialog.isEnabled());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.terminalList()->checkLists().added, QList<int>{joining});
        QCOMPARE(dialog.terminalList()->checkLists().removed, QList<int>{leaving});
        QCOMPARE(serverTerminals(QStringLiteral("liabilityId"), 1), before);
    }

    // After the connection drops and the user logs in again, a new dialog
    // reads and rebinds on the new session.
    void afterReconnect()
    {
        login(QStringLiteral("demo"));
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->close(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(appState() != int(APPSTATE_LOGIN_SUCCESS), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        login(QStringLiteral("demo"));

        LiabilityTrmWidget dialog(nullptr, 2);
        int leaving = 0;
        int joining = 0;
        rebind(&dialog, 2, &leaving, &joining);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QVERIFY(serverTerminals(QStringLiteral("liabilityId"), 2).contains(joining));
    }

private:
    LoopbackSession m_session;
};

QTEST_MAIN(TestLiabilityTrmSession)
#include "tst_liabilitytrmsession.moc"
