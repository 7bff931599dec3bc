#include <QtTest>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CurrentUser.h"
#include "DropTableView.h"
#include "MoxSettings.h"
#include "SettlementsTableWidget.h"
#include "SettlementsTestUtil.h"
#include "SettlementsViewModel.h"
#include "SocketToStandin.h"
#include "TestApplication.h"
#include "WireBytes.h"

using namespace SettlementsTest;

// The settlements table: its view, its menu with the payment confirmation
// and the drag of a line.
class TestSettlementsTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        // An administrator, whom the server lets confirm payments.
        GroupTableRow administrators;
        administrators.id = 1;
        setCurrentUserGroup(administrators);
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        QVERIFY(m_link.connect());
        m_widget.reset(new SettlementsTableWidget);
        m_widget->resize(900, 300);
        m_widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget.data()));
        // The new widget asks for the list by itself. Waiting for that request here keeps it from
        // arriving late and being counted after a test has called clearReceived.
        QTRY_COMPARE(m_link.server->receivedCount(34, 7), 1);
    }

    void cleanup()
    {
        // Taken down in the reverse of init: the widget while the link and the root model still
        // exist, and the global pointer cleared once its model is gone.
        m_widget.reset();
        m_link.close();
        m_root.reset();
        rootModelPtr = nullptr;
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void setUp()
    {
        QCOMPARE(m_widget->objectName(), QStringLiteral("SettlementsTableWidget"));
        QCOMPARE(m_widget->windowTitle(), QStringLiteral("Взаиморасчеты"));
        DropTableView* view = m_widget->view();
        QCOMPARE(view->objectName(), QStringLiteral("settlementsView"));
        QVERIFY(!view->isSortingEnabled());
        QVERIFY(view->verticalHeader()->isHidden());
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The widths, or the title's where that is wider; a view too narrow
        // for all of them gives the spare room back, down to the titles.
        const int widths[] = {30, 100, 120, 80, 40, 60, 100, 100};
        // A width of 120 over a title that needs 80 allows 80 to 120; a width of 30 over a title
        // that needs 45 allows exactly 45. Column 8 has no entry in the array and is left out.
        for (int column = 0; column < 8; ++column) {
            const int title = view->horizontalHeader()->sectionSizeHint(column);
            QVERIFY(view->columnWidth(column) >= title);
            QVERIFY(view->columnWidth(column) <= qMax(widths[column], title));
        }
    }

    // Widths changed in one tab are not kept for the next.
    void noHeaderStateIsKept()
    {
        m_widget->view()->setColumnWidth(2, 333);
        // The new widget is constructed before reset deletes the old one. Its width shows that
        // nothing was restored, and the search through the keys below also covers what the old
        // widget might write as it goes.
        m_widget.reset(new SettlementsTableWidget);
        QCOMPARE(m_widget->view()->columnWidth(2), qMax(120, m_widget->view()->horizontalHeader()->sectionSizeHint(2)));
        for (const QString& key : MoxUserSettings().settings()->allKeys())
            QVERIFY2(!key.contains(QLatin1String("headerState")), qPrintable(key));
    }

    void menus_data()
    {
        QTest::addColumn<int>("row");   // -1: below the lines
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("confirmEnabled");
        QTest::addColumn<int>("groupId"); // 1: the administrators

        const QStringList refreshOnly{"Обновить всё "};
        const QStringList both{"Обновить всё ", "", "Подтвердить оплату"};
        QTest::newRow("an empty table still asks again") << -1 << false << refreshOnly << false << 1;
        QTest::newRow("below the lines") << -1 << true << refreshOnly << false << 1;
        QTest::newRow("a paid line") << 0 << true << both << false << 1;
        QTest::newRow("an unpaid line") << 1 << true << both << true << 1;
        // The server confirms payments for administrators alone.
        QTest::newRow("an unpaid line, not an administrator") << 1 << true << both << false << 10;
    }

    void menus()
    {
        QFETCH(int, row);
        QFETCH(bool, lines);
        QFETCH(QStringList, entries);
        QFETCH(bool, confirmEnabled);
        QFETCH(int, groupId);
        GroupTableRow group;
        group.id = groupId;
        setCurrentUserGroup(group);
        if (lines)
            giveTwoLines();
        const QPoint at = row >= 0 ? rowPoint(row) : QPoint(10, m_widget->view()->viewport()->height() - 5);
        std::unique_ptr<QMenu> menu = m_widget->createContextMenu(at);
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, entries);
        // Three entries mean that the click hit a line. The separator has an empty text and takes
        // index 1, so the confirmation is at 2.
        if (entries.size() == 3) {
            QAction* confirm = menu->actions().at(2);
            QCOMPARE(confirm->isEnabled(), confirmEnabled);
            // The tooltip gives missing rights as the reason only outside group 1: for an
            // administrator on a paid line the entry is disabled too, but without that text.
            QCOMPARE(confirm->toolTip().startsWith(QStringLiteral("Нет прав")), groupId != 1);
            QCOMPARE(confirm->font().weight(), 75);
        }
    }

    // The line goes back as it is with the flag set, then the list is asked
    // for; the answer to the change is not waited for.
    void confirmationSendsThePaidLine()
    {
        QJsonObject unpaid = line(2, 12, 50.25, false);
        unpaid.insert(QStringLiteral("userName"), QStringLiteral("Ян"));
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{unpaid}));
        m_link.server->clearReceived();
        {
            // The chooser has to exist before the menu is requested, and the block ends its life
            // before the counts are checked.
            DictionaryTest::MenuChooser chooser(SettlementsTableWidget::ConfirmPaymentAction);
            m_widget->tableViewCustomContextMenuRequested(rowPoint(0));
        }
        // Waiting for the list request is enough: the change was sent before it over the same
        // link, so its count can be compared at once.
        QTRY_COMPARE(m_link.server->receivedCount(34, 7), 1);
        QCOMPARE(m_link.server->receivedCount(34, 3), 1);
        // Read with the model's own date format, so the expected milliseconds follow the time zone
        // of the machine just as the widget's do.
        const qint64 created = QDateTime::fromString(QStringLiteral("2024.03.01 10:00:00"),
                                                     SettlementsViewModel::ListDateFormat).toMSecsSinceEpoch();
        // The fields are id, user, name, task, hours, rate, amount, creation time and flag. Rate
        // and amount go as little-endian 32-bit floats: 250 is 0x437a0000, sent as 00007a43, and
        // 50.25 is 0x42490000, sent as 00004942. The last byte is 1 although the line was listed
        // as unpaid.
        QCOMPARE(m_link.server->lastReceived(34, 3).body,
                 wire::le32(2) + wire::le32(12) + wire::text(QStringLiteral("Ян")) + wire::le32(1002) + wire::le32(2)
                     + wire::hex("00007a43") + wire::hex("00004942") + wire::le64(created) + wire::hex("01"));
        // Shown as unpaid until the list says otherwise.
        QCOMPARE(m_widget->viewModel()->index(0, 8).data().toString(), QStringLiteral("Нет"));
    }

    void refreshShowsEveryRow()
    {
        giveTwoLines();
        m_widget->view()->setRowHidden(0, true);
        QSignalSpy refreshed(m_widget.data(), &SettlementsTableWidget::refreshRequested);
        m_link.server->clearReceived();
        {
            DictionaryTest::MenuChooser chooser(SettlementsTableWidget::RefreshAction);
            m_widget->tableViewCustomContextMenuRequested(QPoint(10, m_widget->view()->viewport()->height() - 5));
        }
        QTRY_COMPARE(m_link.server->receivedCount(34, 7), 1);
        QVERIFY(!m_widget->view()->isRowHidden(0));
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(m_link.server->receivedCount(34, 3), 0);
    }

    void drags_data()
    {
        QTest::addColumn<int>("row");   // -1: below the lines
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("childId");   // empty: no drag

        // The limit itself already counts as a drag and one pixel less does not. The rows that
        // fail for another reason use three times the distance, so that distance cannot be what
        // stops them.
        const int far = QApplication::startDragDistance();
        QTest::newRow("far enough") << 1 << int(Qt::LeftButton) << far << int(Qt::LeftButton) << "2";
        QTest::newRow("too short") << 1 << int(Qt::LeftButton) << far - 1 << int(Qt::LeftButton) << "";
        QTest::newRow("the right button") << 1 << int(Qt::RightButton) << far * 3 << int(Qt::RightButton) << "";
        QTest::newRow("no button held") << 1 << int(Qt::LeftButton) << far * 3 << int(Qt::NoButton) << "";
        QTest::newRow("below the lines") << -1 << int(Qt::LeftButton) << far * 3 << int(Qt::LeftButton) << "";
    }

    void drags()
    {
        QFETCH(int, row);
        QFETCH(int, button);
        QFETCH(int, distance);
        QFETCH(int, held);
        QFETCH(QString, childId);
        giveTwoLines();
        const QPoint start = row >= 0 ? rowPoint(row) : QPoint(10, m_widget->view()->viewport()->height() - 5);
        QMouseEvent press(QEvent::MouseButtonPress, start, Qt::MouseButton(button), Qt::MouseButtons(button),
                          Qt::NoModifier);
        m_widget->slot_mousePressView(&press);
        // Split between the two directions: the distance is their sum.
        const QPoint end = start + QPoint(distance / 2, distance - distance / 2);
        std::unique_ptr<QMimeData> mime = m_widget->dragDataFor(end, Qt::MouseButtons(held));
        QCOMPARE(mime != nullptr, !childId.isEmpty());
        if (!mime)
            return;
        QCOMPARE(mime->formats().size(), 4);
        QCOMPARE(mime->data(QStringLiteral("child_id")), childId.toUtf8());
        QCOMPARE(mime->data(QStringLiteral("child_type")), QByteArray("settlements"));
        QCOMPARE(mime->data(QStringLiteral("parent_id")), QByteArray("0"));
        // data returns an empty array for a missing format as well, so the presence of the format
        // is checked apart from its empty content.
        QVERIFY(mime->hasFormat(QStringLiteral("parent_type")));
        QCOMPARE(mime->data(QStringLiteral("parent_type")), QByteArray());
    }

    // A list that comes between the press and the move leaves nothing to
    // drag rather than another line.
    void aNewListForgetsThePress()
    {
        giveTwoLines();
        QMouseEvent press(QEvent::MouseButtonPress, rowPoint(1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        m_widget->slot_mousePressView(&press);
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{line(5, 13, 1, false), line(6, 13, 1, false)}));
        QVERIFY(!m_widget->dragDataFor(rowPoint(1) + QPoint(40, 40), Qt::LeftButton));
    }

private:
    // Lines 1 (user 12, paid) and 2 (user 12, unpaid).
    void giveTwoLines()
    {
        // The answer is handled within this call, which is why the row count can be compared
        // without waiting.
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{line(1, 12, 100, true), line(2, 12, 50.25, false)}));
        QCOMPARE(m_widget->viewModel()->rowCount(), 2);
    }

    QPoint rowPoint(int row) const
    {
        // visualRect answers in viewport coordinates, the same ones the tests pass on as mouse and
        // menu positions. The row must be in the model, so the lines have to be given first.
        return m_widget->view()->visualRect(m_widget->viewModel()->index(row, 2)).center();
    }

    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
    QScopedPointer<SettlementsTableWidget> m_widget;
};

QTEST_MAIN(TestSettlementsTableWidget)
#include "tst_settlementstablewidget.moc"
