// The monitoring grid end to end: the real session controller, device
// handlers and page against the stand-in server over loopback.
#include "AuthDialog.h"
#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "ShellRegistry.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmTableDevice.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"
#include "TrmListModel.h"
#include "TrmStateText.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QDockWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestTrmGridSession : public QObject
{
    Q_OBJECT

private slots:
    // The session UI stays as it is.
    void initTestCase() { m_session.initApp(nullptr); }

    void init()
    {
        LOOPBACK_START(m_session);
        m_status = StandinTrmStatusDevice::of(m_session.server.get());
        m_table = static_cast<StandinTrmTableDevice*>(m_session.server->device(7));
        m_table->setTablePageRows(100);
    }

    void cleanup()
    {
        WindowOpeners::clear();
        m_session.stop();
    }

    void gridFollowsTheServer()
    {
        m_session.login();
        const int n = m_session.server->data().table("Trm")->size();
        QVERIFY(n > 300);
        QTRY_COMPARE_WITH_TIMEOUT(trmTable()->size(), n, 10000);
        QVERIFY(m_session.server->receivedCount(7, 7) == 1);
        QTRY_COMPARE_WITH_TIMEOUT(list()->terminals().size(), m_status->terminalIds().size(), 10000);

        TrmGridWidget page;
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // The unblocked terminals with a watchdog unit, in table order.
        QList<int> expected;
        QList<int> watched;
        for (const TrmTableRow* row : trmTable()->rows()) {
            if (row->wdha > 0)
                watched.append(row->id);
            if (row->wdha > 0 && !row->blocked)
                expected.append(row->id);
        }
        std::sort(watched.begin(), watched.end());
        QCOMPARE(watched, m_status->terminalIds());
        QVERIFY(expected.size() < watched.size());
        QCOMPARE(shownIds(page), expected);

        // A pushed state recolours the first tile.
        const int first = expected.first();
        const quint64 state = (m_status->state(first) & ~(3ull << 10)) | (3ull << 10);
        QVERIFY(m_status->setState(first, state));
        QTRY_COMPARE(list()->findTrm(first)->trmState->value().value(), state);
        const QColor colour = QColor::fromRgba(trmStateColor(TrmState(state)));
        QCOMPARE(page.model()->index(0, 10).data(Qt::BackgroundRole).value<QColor>(), colour);
        QCOMPARE(page.model()->index(0, 10).data().toString(), trmStateText(TrmState(state)));
        QTRY_COMPARE(tilePixel(page), blendedOnBase(page, colour));

        // A terminal added on the server: one notice, one request, a new tile.
        const int requests = m_session.server->receivedCount(7, 7);
        const int id = m_table->addTerminal(QJsonObject{{"wdha", 99001}, {"orgId", 2}, {"cityId", 7}}, 1);
        QVERIFY(id > 0);
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(page).size(), expected.size() + 1, 10000);
        QCOMPARE(shownIds(page).last(), id);
        QTest::qWait(200);
        QCOMPARE(m_session.server->receivedCount(7, 7), requests + 1);

        // After a drop and a new login the table is asked for again and the
        // grid shows the same terminals.
        m_session.server->connections().first()->close(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 7), requests + 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTest::qWait(200);
        QCOMPARE(shownIds(page).size(), expected.size() + 1);
        QCOMPARE(trmTable()->size(), n + 1);
    }

    // A double click opens the card while a feed of 200 records a second
    // changes the tile and its neighbours: records between the two clicks
    // leave the press on the tile for the second click to pair with.
    void doubleClickDuringTheFeed()
    {
        QList<int> opened;
        WindowOpeners::setOpener(WindowKind::TrmCard, [&opened](QWidget*, int trmId, int, Qt::WindowModality,
                                                                const WindowContext&) {
            opened.append(trmId);
            return true;
        });
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(trmTable()->size(), m_session.server->data().table("Trm")->size(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(list()->terminals().size(), m_status->terminalIds().size(), 10000);

        TrmGridWidget page;
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<int> shown = shownIds(page);
        QVERIFY(shown.size() > 10);
        const int first = shown.first();
        QWidget* viewport = page.view()->viewport();
        const QPoint tile(page.view()->cellSize().width() / 2, page.view()->cellSize().height() / 2);
        QCOMPARE(page.view()->indexAt(tile).data().toInt(), first);

        // Ten records every 50 ms: the tile's own state flips, nine other
        // tiles are sent again.
        const QList<int> others = shown.mid(1, 9);
        const quint64 lit = m_status->state(first);
        const quint64 other = (lit & ~(3ull << 10)) | ((((lit >> 10) & 3) == 3 ? 1ull : 3ull) << 10);
        QTimer feed;
        feed.setInterval(50);
        connect(&feed, &QTimer::timeout, [&] {
            m_status->setState(first, m_status->state(first) == lit ? other : lit);
            m_status->pushRecords(others);
        });
        feed.start();

        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, tile);
        // The tile has changed at least once before the second click comes.
        const quint64 atClick = list()->findTrm(first)->trmState->value().value();
        QTRY_VERIFY_WITH_TIMEOUT(list()->findTrm(first)->trmState->value().value() != atClick, 10000);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, tile);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, tile);
        QTRY_COMPARE(opened, QList<int>{first});
    }

    // At a first start the page places its filter by its own width: beside
    // the tiles where a whole tile fits beside it, else above them; once
    // the user has moved the splitter, or a state of it is saved, the page
    // leaves the panes where they are. Widths are given from what the
    // filter and one tile need side by side.
    void panesFollowTheWidthUntilPlaced_data()
    {
        QTest::addColumn<QString>("placed");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("orientation");
        QTest::newRow("first start, wide") << QString() << QList<int>{200} << int(Qt::Horizontal);
        QTest::newRow("first start, just room") << QString() << QList<int>{0} << int(Qt::Horizontal);
        QTest::newRow("first start, narrow") << QString() << QList<int>{-40} << int(Qt::Vertical);
        QTest::newRow("narrow, then wide") << QString() << QList<int>{-40, 200} << int(Qt::Horizontal);
        QTest::newRow("moved by the user, then narrow") << QStringLiteral("moved") << QList<int>{200, -40}
                                                       << int(Qt::Horizontal);
        QTest::newRow("saved wide, opened narrow") << QStringLiteral("saved") << QList<int>{-40}
                                                  << int(Qt::Horizontal);
    }

    void panesFollowTheWidthUntilPlaced()
    {
        QFETCH(QString, placed);
        QFETCH(QList<int>, widths);
        QFETCH(int, orientation);
        LoopbackSession::clearSettings();
        if (placed == QLatin1String("saved")) {
            TrmGridWidget earlier;
            earlier.resize(earlier.sizeHint().width() + 200, 500);
            earlier.show();
            QVERIFY(QTest::qWaitForWindowExposed(&earlier));
            QCOMPARE(earlier.splitter()->orientation(), Qt::Horizontal);
        }
        TrmGridWidget page;
        QCOMPARE(page.arrangesPanes(), placed != QLatin1String("saved"));
        const int sideBySide = page.sizeHint().width();
        page.resize(sideBySide + widths.first(), 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSplitter* splitter = page.splitter();
        if (placed == QLatin1String("moved")) {
            // The user drags the handle 20 px to the right.
            QWidget* handle = splitter->handle(1);
            const QPoint from = handle->rect().center();
            const QPoint to = from + QPoint(20, 0);
            QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
            QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, to);
            QVERIFY(!page.arrangesPanes());
        }
        for (int width : widths.mid(1))
            page.resize(sideBySide + width, 500);
        QTRY_COMPARE(page.width(), sideBySide + widths.last());
        QCOMPARE(int(splitter->orientation()), orientation);
        if (!page.arrangesPanes())
            return;
        QWidget* filter = splitter->widget(0);
        const int filterLeast = filter->minimumSizeHint().width();
        QVERIFY(filter->width() >= filterLeast);
        if (orientation == Qt::Horizontal) {
            // The first tile whole beside a filter of at most 200 px, or
            // its least where that is more.
            QVERIFY2(page.view()->width() >= page.view()->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 of %2").arg(page.view()->width()).arg(page.view()->sizeHint().width())));
            QVERIFY(filter->width() <= qMax(200, filterLeast));
        } else {
            QCOMPARE(page.view()->width(), filter->width());
            QCOMPARE(filter->height(), filter->minimumSizeHint().height());
        }
    }

    // The main window's "Мониторинг" dock holds the page.
    void monitoringDock()
    {
        ShellRegistry::clear();
        registerTrmGridWindows();
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(trmTable()->size(), m_session.server->data().table("Trm")->size(), 10000);
        QVERIFY(trmRights() & 0x1);
        {
            MainWindow window;
            window.show();
            QVERIFY(window.monitoringDock());
            auto* page = qobject_cast<TrmGridWidget*>(window.monitoringDock()->widget());
            QVERIFY(page);
            int expected = 0;
            for (const TrmTableRow* row : trmTable()->rows())
                expected += row->wdha > 0 && !row->blocked;
            QCOMPARE(page->model()->rowCount(), expected);
        }
        AuthDialog::destroyInstance();
        ShellRegistry::clear();
    }

    // A server that first sends no table at all, then a table whose pages
    // come out of order: the grid empties, then keeps what it could read.
    void brokenTables()
    {
        m_table->script().emptyTable = true;
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 7), 1, 10000);
        TrmGridWidget page;
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTest::qWait(100);
        QCOMPARE(trmTable()->size(), 0);
        QCOMPARE(page.model()->rowCount(), 0);

        m_table->script().emptyTable = false;
        m_table->script().pagesReversed = true;
        m_table->announceChange();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 7), 2, 10000);
        // Pages beyond the rows held fail; only the first page reads, and
        // the incomplete table is announced to nobody.
        QTRY_COMPARE_WITH_TIMEOUT(trmTable()->size(), 100, 10000);
        QTest::qWait(100);
        QCOMPARE(trmTable()->size(), 100);
        QCOMPARE(page.model()->rowCount(), 0);
    }

private:
    TrmListModel* list() { return m_session.root->dataModel->trmListModelPtr.typed(); }
    TrmTable* trmTable() { return m_session.root->dataModel->staticTableModel->trmTableModel->table(); }

    static QList<int> shownIds(const TrmGridWidget& page)
    {
        QList<int> ids;
        for (int r = 0; r < page.model()->rowCount(); ++r)
            ids.append(page.model()->index(r, 0).data().toInt());
        return ids;
    }

    // A fill pixel of the first tile, below its text.
    static QColor tilePixel(const TrmGridWidget& page)
    {
        const int h = page.view()->cellSize().height();
        return page.view()->viewport()->grab().toImage().pixelColor(3, h - 5);
    }

    static QColor blendedOnBase(const TrmGridWidget& page, const QColor& colour)
    {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(page.view()->viewport()->palette().color(QPalette::Base));
        QPainter painter(&image);
        painter.fillRect(0, 0, 1, 1, colour);
        painter.end();
        return image.pixelColor(0, 0);
    }

    LoopbackSession m_session;
    StandinTrmStatusDevice* m_status = nullptr;
    StandinTrmTableDevice* m_table = nullptr;
};

QTEST_MAIN(TestTrmGridSession)
#include "tst_trmgridsession.moc"
