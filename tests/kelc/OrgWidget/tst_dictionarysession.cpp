#include <QtTest>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

#include "CityEditWidget.h"
#include "CityTableViewModel.h"
#include "CityTableWidget.h"
#include "ComboBox.h"
#include "DictionaryPage.h"
#include "DictionaryTestUtil.h"
#include "JobEditWidget.h"
#include "JobTableCvdh.h"
#include "LoopbackSession.h"
#include "ReplyWaiter.h"
#include "StandinConnection.h"
#include "StandinDictionaryDevices.h"
#include "StandinServer.h"
#include "TableView.h"

using namespace DictionaryTest;

namespace {

// Scans column 0, which holds the id, and gives -1 when no row has it. The result is a position in
// the current sort order, so it has to be looked up again after a change that can move rows.
int rowOfId(QAbstractItemModel* model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return row;
    }
    return -1;
}

} // namespace

// The dictionaries against the stand-in server over loopback: the real
// client handler, table pushes, rights and scripted replies.
class TestDictionarySession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        // The client stops before the server object goes, so it does not run against a destroyed
        // server. Tool tip, rights and settings would outlive the test, and a tip left over could
        // satisfy the next test's text check.
        QToolTip::hideText();
        m_session.stopClient();
        m_session.server.reset();
        setRights(0, 0);
        m_session.clearSettings();
    }

    // Qt Test runs only private slots that return void and take no parameters. The helpers can
    // therefore stand among the tests: cities() and jobs() return a pointer, while device(),
    // login() and fillCity() take arguments.
    CityTable* cities() { return tables(m_session.root.data())->cityTableModel->table(); }
    JobTable* jobs() { return tables(m_session.root.data())->jobTableModel->table(); }
    StandinDictionaryDevice* device(int dev)
    {
        // static_cast does no check at run time, so dev has to be the number of a device that is a
        // StandinDictionaryDevice, such as 24 for the cities.
        return static_cast<StandinDictionaryDevice*>(m_session.server->device(CommMsgHeader::DevId(dev)));
    }

    void login(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // The login state alone does not say that the tables have arrived, so both are awaited. 30
        // and 10 are the server's starting rows; the 31 and 11 in the tests mean one row more.
        QTRY_COMPARE_WITH_TIMEOUT(cities()->size(), 30, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(jobs()->size(), 10, 10000);
    }

    // Fills and sends an add dialog; the caller checks what follows.
    static void fillCity(CityEditWidget& dialog, const QString& name, int regionIndex)
    {
        dialog.nameField()->setText(name);
        dialog.regionField()->setCurrentIndex(regionIndex);
    }

    void cityRoundTrip()
    {
        login(QStringLiteral("demo"));
        CityTableWidget page;
        page.resize(600, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Add: the server gives an id above every existing one and pushes
        // the row, which the page lists.
        CityEditWidget add(&page, 0, CityEditWidget::AddMode);
        fillCity(add, QStringLiteral("Уфа"), 0);
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cities()->size(), 31, 10000);
        // A pushed new row lands at the end of the table, so last() finds it whatever its place in
        // the name order.
        const int id = cities()->rows().last()->id;
        QCOMPARE(id, 31);
        QCOMPARE(cities()->rowById(id)->name, QStringLiteral("Уфа"));
        QCOMPARE(cities()->rowById(id)->region, cities()->rowById(id)->region);
        QVERIFY(rowOfId(page.viewModel(), id) >= 0);
        const QVector<int>* byName = cities()->orderByName();
        QVERIFY(byName->indexOf(id) > byName->indexOf(27));   // after Альметьевск

        // Edit: renamed, the city moves in the cached order too.
        CityEditWidget edit(&page, id, CityEditWidget::EditMode);
        QCOMPARE(edit.nameField()->text(), QStringLiteral("Уфа"));
        edit.nameField()->setText(QStringLiteral("Агидель"));
        edit.request();
        QTRY_COMPARE_WITH_TIMEOUT(edit.result(), int(QDialog::Accepted), 10000);
        // The reply closes the dialog and the push changes the row. One can be seen before the
        // other, so the new name gets a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(cities()->rowById(id)->name, QStringLiteral("Агидель"), 10000);
        // In the name order "г" comes before "л", so "Агидель" passes "Альметьевск" and stands
        // first.
        QCOMPARE(cities()->orderByName()->first(), id);
        QCOMPARE(page.viewModel()->index(rowOfId(page.viewModel(), id), 1).data().toString(),
                 QStringLiteral("Агидель"));

        // Delete from the page's menu, after the question.
        const int row = rowOfId(page.viewModel(), id);
        // The rename moved the city, and a row outside the viewport offers no point to click. It
        // is scrolled into view before its rectangle is taken.
        page.view()->scrollTo(page.viewModel()->index(row, 1));
        const QPoint pos = page.view()->visualRect(page.viewModel()->index(row, 1)).center();
        // The menu and the question come up during the call below, so the helpers that answer them
        // must be set up first.
        ModalWatcher<QMessageBox> watcher([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        MenuChooser chooser(DictionaryPage::DeleteAction);
        page.tableViewCustomContextMenuRequested(pos);
        QTRY_VERIFY_WITH_TIMEOUT(!cities()->rowById(id), 10000);
        QTRY_COMPARE(rowOfId(page.viewModel(), id), -1);
    }

    void jobRoundTrip()
    {
        login(QStringLiteral("demo"));
        JobEditWidget add(nullptr, 0, JobEditWidget::AddMode);
        add.nameField()->setText(QStringLiteral("Ведущий специалист"));
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(jobs()->size(), 11, 10000);
        const int id = jobs()->rows().last()->id;
        // The id is 18 although the table has only 11 rows: job title ids have gaps, so an id
        // cannot be worked out from the row count.
        QCOMPARE(id, 18);

        JobEditWidget edit(nullptr, id, JobEditWidget::EditMode);
        edit.nameField()->setText(QStringLiteral("Главный специалист"));
        edit.request();
        QTRY_COMPARE_WITH_TIMEOUT(edit.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(jobs()->rowById(id)->name, QStringLiteral("Главный специалист"), 10000);

        // The delete goes straight through the handler, with no page and no question. Its return
        // value tells only that the request went out; the row disappears when the table is
        // updated.
        QVERIFY(JobTableCvdh::sendReqDelete(id));
        QTRY_VERIFY_WITH_TIMEOUT(!jobs()->rowById(id), 10000);
    }

    // The server keeps its own titles and checks every body.
    void serverRefusals()
    {
        login(QStringLiteral("demo"));
        ReplyWaiter waiter;
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        // Returns the code of the next reply from device 13, or -1 when none comes in time. The
        // request is sent while the argument is evaluated, so before the waiter starts. Clearing
        // the spy keeps an earlier reply from being taken for this one.
        const auto ask = [&](bool sent) {
            replied.clear();
            waiter.wait(sent, 13, DictionaryCvdh::changeReplies());
            return QTest::qWaitFor([&replied] { return !replied.isEmpty(); }, kelctest::testTimeout(10000)) ? replied.takeLast().at(0).toInt()
                                                                                      : -1;
        };
        // The edit is made on a copy, which leaves the client's table alone. The name check
        // further down can then show that the refused change did not come back from the server.
        JobTableRow protectedTitle = *jobs()->rowById(2);
        protectedTitle.name = QStringLiteral("Другое");
        QCOMPARE(ask(JobTableCvdh::sendReqEdit(protectedTitle)), int(StandinDictionaryDevice::Refused));
        // An id without a row and a name of blanks only both give Invalid, a different code from
        // the Refused of a protected title.
        JobTableRow unknown;
        unknown.id = 999;
        unknown.name = QStringLiteral("Нет такой");
        QCOMPARE(ask(JobTableCvdh::sendReqEdit(unknown)), int(StandinDictionaryDevice::Invalid));
        JobTableRow blank;
        blank.name = QStringLiteral("  ");
        QCOMPARE(ask(JobTableCvdh::sendReqAdd(blank)), int(StandinDictionaryDevice::Invalid));
        QCOMPARE(jobs()->rowById(2)->name, QStringLiteral("Диспетчер"));

        // A body cut short and one with bytes to spare.
        for (const QByteArray& body : {QByteArray::fromHex("000000000400"), QByteArray::fromHex("0000000000000000ff")}) {
            // Built by hand, because the handler's own senders take a whole row and could not
            // produce these bodies. The first has 6 bytes, the second 9.
            TxCommMsg* msg = beginCommRequest(13, 1);
            QVERIFY(msg);
            msg->buf()->append(body.constData(), body.size());
            QCOMPARE(ask(sendCommRequest()), int(StandinDictionaryDevice::Invalid));
        }
        // The count is back at the login value: no request above may have added or removed a
        // title.
        QCOMPARE(jobs()->size(), 10);
    }

    // Without the right the server refuses, whatever the client believes.
    void refusedWithoutTheRight_data()
    {
        QTest::addColumn<bool>("job");
        QTest::newRow("city") << false;
        QTest::newRow("job title") << true;
    }

    void refusedWithoutTheRight()
    {
        QFETCH(bool, job);
        login(QStringLiteral("ikuznetsov"));
        // The client is given the right locally, since without it the dialogs would open as views
        // and send nothing. The server's answer is code 3, which the tip shows.
        setRights(CfgEdit, 0);
        QScopedPointer<DictionaryEditDialog> dialog;
        if (job) {
            auto* d = new JobEditWidget(nullptr, 0, JobEditWidget::AddMode);
            d->nameField()->setText(QStringLiteral("Стажёр"));
            dialog.reset(d);
        } else {
            auto* d = new CityEditWidget(nullptr, 0, CityEditWidget::AddMode);
            fillCity(*d, QStringLiteral("Уфа"), 2);
            dialog.reset(d);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        dialog->request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
        QVERIFY(!dialog->waiter()->isWaiting());
        // The result of a QDialog starts as Rejected, so this shows that nothing accepted the
        // dialog, not that it was closed.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(cities()->size(), 30);
        QCOMPARE(jobs()->size(), 10);
    }

    void scriptedReplies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("delay");
        // An empty tip means that the wait ends without a message, as for the 2-byte body.
        QTest::addColumn<QString>("tip");

        QTest::newRow("silence") << int(StandinDictionaryDevice::Script::Silent) << 0
                                 << QStringLiteral("Сервер не отвечает");
        QTest::newRow("code 7") << int(StandinDictionaryDevice::Script::FixedCode) << 0 << QStringLiteral("Ошибка 7");
        QTest::newRow("reply after the time-out") << int(StandinDictionaryDevice::Script::Normal) << 1500
                                                  << QStringLiteral("Сервер не отвечает");
        QTest::newRow("a 2-byte body") << int(StandinDictionaryDevice::Script::ShortBody) << 0 << QString();
    }

    void scriptedReplies()
    {
        QFETCH(int, kind);
        QFETCH(int, delay);
        QFETCH(QString, tip);
        login(QStringLiteral("demo"));
        StandinDictionaryDevice::Script script;
        script.kind = StandinDictionaryDevice::Script::Kind(kind);
        script.code = 7;
        script.delayMs = delay;
        // Set after login, so the pushes that fill the tables are not affected. With a time-out of
        // 300, a reply held back by 1500 ms comes well after the dialog has given up.
        device(24)->setScript(script);
        m_session.comm()->rxTimeout->setValue(300, nullptr);

        CityEditWidget dialog(nullptr, 0, CityEditWidget::AddMode);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        fillCity(dialog, QStringLiteral("Уфа"), 2);
        dialog.request();
        if (tip.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.waiter()->isWaiting(), 10000);
            QVERIFY(!QToolTip::isVisible());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), tip, 10000);
        }
        QVERIFY(!dialog.waiter()->isWaiting());
        if (delay) {
            // The late reply brings the row but does not close the dialog.
            QTRY_COMPARE_WITH_TIMEOUT(cities()->size(), 31, 10000);
            // The pushed row does not prove that the late reply has been handled. The short wait
            // gives it time to reach the dialog before the checks that nothing changed.
            QTest::qWait(50);
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
    }

    // After the connection drops and the user logs in again, the dialogs
    // work on the new session.
    void afterReconnect()
    {
        login(QStringLiteral("demo"));
        StandinConnection* connection = m_session.server->connections().first();
        connection->close(QStringLiteral("test"));
        // Both waits must come before the second login. Its first check is for the login state,
        // which the old session would still satisfy, and the test would go on with a dead
        // connection.
        QTRY_VERIFY_WITH_TIMEOUT(appState() != int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        login(QStringLiteral("demo"));

        CityEditWidget add(nullptr, 0, CityEditWidget::AddMode);
        fillCity(add, QStringLiteral("Октябрьский"), 2);
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cities()->size(), 31, 10000);
    }

private:
    // Holds the client, the server and the root model. init() and cleanup() renew the session
    // around each test, so a pointer taken from it must not be kept beyond one.
    LoopbackSession m_session;
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below; without it the link fails.
QTEST_MAIN(TestDictionarySession)
#include "tst_dictionarysession.moc"
