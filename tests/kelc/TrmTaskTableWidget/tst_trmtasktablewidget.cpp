// The request list page over the real session: quick filters, the filter
// record each control fills, per-terminal mode and its settings, the keys
// that open and copy, and the first sort.

#include "FilterAbstractItemModel.h"
#include "FilterComboBox.h"
#include "FindLineEdit.h"
#include "TableView.h"
#include "TaskNewWidget.h"
#include "TaskSessionFixture.h"
#include "TaskWidget.h"
#include "TipLabel.h"
#include "TrmTaskTableWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

class tst_TrmTaskTableWidget : public QObject
{
    Q_OBJECT

private:
    TaskSessionFixture m_fixture;

    static QToolButton* button(TrmTaskTableWidget& page, const QString& text)
    {
        for (QToolButton* b : page.quickFilterButtons()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // Requests for the first page since from: the view may still ask for
    // a later page of the load before.
    int firstPageRequests(int from) const
    {
        int n = 0;
        for (const StandinServer::Received& r : m_fixture.received(from, 9))
            n += r.body.size() >= 12 && qFromLittleEndian<qint32>(r.body.constData() + 8) == 0;
        return n;
    }

    static bool loaded(TrmTaskTableWidget& page)
    {
        return QTest::qWaitFor([&page] { return page.model()->total() >= 0 && page.model()->rowCount() > 0; }, kelctest::testTimeout(10000));
    }

private slots:
    void initTestCase() { TASK_SESSION_START(m_fixture); }
    void cleanupTestCase() { m_fixture.stop(); }
    void cleanup()
    {
        m_fixture.device()->script() = StandinTaskDevice::Script();
        m_fixture.session.clearSettings();
    }

    // Qt would start descending; the first page asks for column 0 ascending.
    void firstPageSortsAscending()
    {
        const int from = m_fixture.receivedCount();
        TrmTaskTableWidget page(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        page.resize(1200, 800);
        page.show();
        QVERIFY(loaded(page));
        const QList<StandinServer::Received> asked = m_fixture.received(from, 9);
        QVERIFY(!asked.isEmpty());
        QCOMPARE(quint8(asked.first().body.at(4 + 12)), quint8(0x40));
        QCOMPARE(page.tableView()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(page.titleText(), QStringLiteral("Заявки - %1").arg(page.model()->total()));
        QVERIFY(page.tableView()->isColumnHidden(2));
        QVERIFY(!page.tableView()->isColumnHidden(11));
    }

    void quickFilters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("me");
        QTest::newRow("new") << "Новые заявки" << "Зарегистрирована" << false;
        QTest::newRow("in work") << "Заявки в работе" << "В работе" << false;
        QTest::newRow("open") << "Открытые заявки" << "Открытые" << false;
        QTest::newRow("open to me") << "Открытые заявки мне" << "Открытые" << true;
        QTest::newRow("completed") << "Завершенные заявки" << "Завершена" << false;
        QTest::newRow("all") << "Все заявки" << "" << false;
    }
    void quickFilters()
    {
        QFETCH(QString, text);
        QFETCH(QString, state);
        QFETCH(bool, me);
        TrmTaskTableWidget page(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        QCOMPARE(page.quickFilterButtons().size(), 6);
        page.taskNumField()->lineEdit()->setText(QStringLiteral("10"));
        QTest::keyClick(page.taskNumField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(page.filter().taskNum, QStringLiteral("10"));
        page.executorCombo()->setText(QStringLiteral("никто"));
        QToolButton* quick = button(page, text);
        QVERIFY(quick);
        const quint64 before = page.model()->loadGeneration();
        quick->click();
        // One reload for the whole rewrite.
        QCOMPARE(page.model()->loadGeneration(), before + 1);
        QCOMPARE(page.stateCombo()->text(), state);
        const int demo = m_fixture.userId(QStringLiteral("demo"));
        if (me) {
            QCOMPARE(page.executorCombo()->text(), m_fixture.userName(demo));
            QCOMPARE(page.filter().executorIds, QList<qint32>{demo});
        } else {
            QCOMPARE(page.executorCombo()->text(), QString());
            QVERIFY(page.filter().executorIds.isEmpty());
        }
        if (state == QStringLiteral("Открытые"))
            QCOMPARE(page.filter().taskStateIds, QList<qint32>{-1});
        // Find fields and date filters stay.
        QCOMPARE(page.filter().taskNum, QStringLiteral("10"));
        QVERIFY(!page.filter().isRegFilter && !page.filter().isSuccessFilter);
        QCOMPARE(page.model()->filters().taskNum, QStringLiteral("10"));
    }

    void perTerminalMode()
    {
        const int trmId = m_fixture.tables()->trmTableModel->table()->row(0)->id;
        MoxUserSettings settings;
        {
            TrmTaskTableWidget page(nullptr, QStringLiteral("TrmPropTaskTableWidget"), trmId);
            page.show();
            QVERIFY(page.quickFilterFrame()->isHidden());
            QVERIFY(page.filterBox()->isHidden());
            QCOMPARE(page.filter().trmId, trmId);
            QVERIFY(page.tableView()->isColumnHidden(11));
            page.filterCombos().first()->setText(QStringLiteral("Банк"));
        }
        QCOMPARE(settings.value(QStringLiteral("TrmPropTaskTableWidget/_orgWidget")).toString(), QStringLiteral("Банк"));
        {
            TrmTaskTableWidget page(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
            page.filterCombos().first()->setText(QStringLiteral("Банк"));
            page.stateCombo()->setText(QStringLiteral("Открытые"));
        }
        QVERIFY(!settings.value(QStringLiteral("TrmTaskTableWidget/_orgWidget")).isValid());
        QCOMPARE(settings.value(QStringLiteral("TrmTaskTableWidget/_taskStateWidget")).toString(),
                 QStringLiteral("Открытые"));
        TrmTaskTableWidget page(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        QCOMPARE(page.stateCombo()->text(), QStringLiteral("Открытые"));
        QCOMPARE(page.filterCombos().first()->text(), QString());
        QVERIFY(!page.regFilterCheck()->isChecked());
    }

    void keys()
    {
        TrmTaskTableWidget page(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        page.resize(1200, 800);
        page.show();
        QVERIFY(loaded(page));
        TableView* view = page.tableView();
        // The first pages may still reset the rows.
        QTRY_VERIFY([view] {
            view->setCurrentIndex(view->model()->index(0, 1));
            view->selectRow(0);
            return !view->selectionText().isEmpty();
        }());

        // Ctrl+C under a Cyrillic layout: the C key reports "С".
        QApplication::clipboard()->clear();
        QKeyEvent copy(QEvent::KeyPress, 0x0421, Qt::ControlModifier, 46, 67, 0, QStringLiteral("с"));
        QApplication::sendEvent(view, &copy);
        QCOMPARE(QApplication::clipboard()->text(), view->selectionText());
        QVERIFY(!view->selectionText().isEmpty());

        // The keypad's Enter opens nothing.
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(50);
        QVERIFY(page.findChildren<TaskWidget*>().isEmpty());

        // Return opens the card of the row.
        view->setCurrentIndex(page.model()->index(0, 1));
        QVERIFY(view->currentIndex().isValid());
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(page.findChildren<TaskWidget*>().size(), 1);
        TaskWidget* card = page.findChildren<TaskWidget*>().first();
        QCOMPARE(card->taskId(), page.model()->index(0, 0).data().toInt());
        card->close();
    }

    void titleOnItsTab()
    {
        QTabWidget tabs;
        auto* page = new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        tabs.addTab(page, QStringLiteral("Заявки"));
        tabs.resize(1200, 800);
        tabs.show();
        QVERIFY(loaded(*page));
        QTRY_COMPARE(tabs.tabText(0), QStringLiteral("Заявки - %1").arg(page->model()->total()));
    }

    // The list and the terminal card's list behind another tab: no view
    // asks for rows, yet the tab's count follows the server's, after a new
    // request and after a drop and a new login.
    void countBehindAnotherTab_data()
    {
        QTest::addColumn<bool>("perTerminal");
        QTest::newRow("all requests") << false;
        QTest::newRow("terminal card") << true;
    }

    void countBehindAnotherTab()
    {
        QFETCH(bool, perTerminal);
        const TrmTableRow* trm = m_fixture.tables()->trmTableModel->table()->row(0);
        QVERIFY(trm);
        QTabWidget tabs;
        tabs.addTab(new QWidget, QStringLiteral("Другая"));
        auto* page = new TrmTaskTableWidget(nullptr,
                                            perTerminal ? QStringLiteral("TrmPropTaskTableWidget")
                                                        : QStringLiteral("TrmTaskTableWidget"),
                                            perTerminal ? trm->id : 0);
        tabs.addTab(page, QStringLiteral("Заявки"));
        tabs.resize(1200, 800);
        tabs.show();
        QVERIFY(!page->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->total() >= 0 && !page->model()->isRequestPending(), 10000);
        const int before = page->model()->total();
        QTRY_COMPARE(tabs.tabText(1), QStringLiteral("Заявки - %1").arg(before));

        {
            TaskNewWidget dialog(nullptr, trm->id);
            dialog.show();
            dialog.typeCombo()->setCurrentIndex(0);
            dialog.setDescription(QStringLiteral("Счётчик на скрытой вкладке"));
            dialog.appendTask();
            QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QTRY_COMPARE_WITH_TIMEOUT(tabs.tabText(1), QStringLiteral("Заявки - %1").arg(before + 1), 10000);

        const quint64 loads = page->model()->loadGeneration();
        m_fixture.session.openConnection()->close(QStringLiteral("test drop"));
        QTRY_VERIFY(appState() < int(APPSTATE_LOGIN_SUCCESS));
        m_fixture.session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY(page->model()->loadGeneration() > loads);
        QTRY_COMPARE_WITH_TIMEOUT(tabs.tabText(1), QStringLiteral("Заявки - %1").arg(before + 1), 10000);
        QVERIFY(!page->isVisible());
    }

    // A page the server keeps answering wrongly is asked for a bounded
    // number of times, then the tab says it got none; the count on the tab
    // never contradicts the rows listed. A page refused once is shown after
    // the next ask.
    void refusedPagesAreAskedAgainThenSaid_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("foreign cookie") << 0;
        QTest::newRow("offset") << 1;
        QTest::newRow("count") << 2;
        QTest::newRow("total -1") << 3;
    }

    void refusedPagesAreAskedAgainThenSaid()
    {
        QFETCH(int, kind);
        StandinTaskDevice::Script bad;
        bad.foreignCookie = kind == 0;
        bad.offsetShift = kind == 1 ? 2 : 0;
        bad.extraCount = kind == 2 ? 70 : 0;
        bad.unknownTotal = kind == 3;

        QTabWidget tabs;
        auto* page = new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        tabs.addTab(page, QStringLiteral("Заявки"));
        tabs.resize(1200, 800);
        tabs.show();
        QVERIFY(loaded(*page));
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isRequestPending(), 30000);
        // Short, so that a dropped page is asked again soon, but longer than
        // a delayed page takes on a loaded machine: a time-out there is one
        // ask more than the case counts.
        page->model()->setRequestTimeout(kelctest::testTimeout(300));

        m_fixture.device()->script() = bad;
        const int from = m_fixture.receivedCount();
        const int rows = page->model()->rowCount();
        const int total = page->model()->total();
        QVERIFY(m_fixture.push(13));
        // The view may be asking for the next page meanwhile: the notice's
        // reload waits for it to end, then asks in turn.
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<TipLabel*>()
                                     && page->findChild<TipLabel*>()->text() == QStringLiteral("Не отвечает")
                                     && page->findChild<TipLabel*>()->isVisible()
                                     && !page->model()->isRequestPending() && !page->model()->isPushReloadPending(),
                                 30000);
        QCOMPARE(firstPageRequests(from), PageAttempts::Max);
        // The rows and the count from before the notice stay, said to be
        // no answer's.
        QCOMPARE(page->model()->rowCount(), rows);
        QCOMPARE(tabs.tabText(0), QStringLiteral("Заявки - %1").arg(total));
        // Nobody asks on until the list is reset.
        QVERIFY(!page->model()->canFetchMore(QModelIndex()));
        QTest::qWait(1000);
        QCOMPARE(firstPageRequests(from), PageAttempts::Max);

        bad.pageDelayMs = 200;
        m_fixture.device()->script() = bad;
        const int again = m_fixture.receivedCount();
        QVERIFY(m_fixture.push(13));
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture.received(again, 9).isEmpty(), 30000);
        m_fixture.device()->script() = StandinTaskDevice::Script();
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->rowCount() > 0 && !page->findChild<TipLabel*>()->isVisible(), 30000);
        QCOMPARE(firstPageRequests(again), 2);
        QVERIFY(page->model()->total() >= page->model()->rowCount());
        QTRY_COMPARE(tabs.tabText(0), QStringLiteral("Заявки - %1").arg(page->model()->total()));
    }
};

QTEST_MAIN(tst_TrmTaskTableWidget)
#include "tst_trmtasktablewidget.moc"
