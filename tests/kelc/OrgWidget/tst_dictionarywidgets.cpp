#include <QtTest>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

#include "BranchorgWidget.h"
#include "CityEditWidget.h"
#include "CityTableViewModel.h"
#include "CheckPickerRecorder.h"
#include "CityTableWidget.h"
#include "ComboBox.h"
#include "CommTcpSocket.h"
#include "ContractWidget.h"
#include "DictionaryPage.h"
#include "DictionaryTestUtil.h"
#include "DictionaryWindows.h"
#include "JobEditWidget.h"
#include "JobViewModel.h"
#include "JobWidget.h"
#include "WindowOpeners.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "OrgWidget.h"
#include "ReplyWaiter.h"
#include "ShellHelpers.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "StreamTestUtil.h"
#include "TableView.h"
#include "TestApplication.h"
#include "TrmEventWidget.h"
#include "ViewModelSort.h"
#include "WidgetTips.h"
#include "WireTestUtil.h"

#include <memory>
#include <utility>

using namespace DictionaryTest;

namespace {

using Ids = QList<int>;

// Qt shows a tool tip in a private top-level widget, which can be found only by its class name.
// Returns null when no tip is on the screen.
QWidget* tipLabel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    }
    return nullptr;
}

// Looks the id up in column 0 at its present sorted place. An id that is not listed gives an
// invalid index, as does the 0 that stands for empty space in the menu test.
QModelIndex indexOfId(QAbstractItemModel* model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return model->index(row, 0);
    }
    return QModelIndex();
}

// The ids from top to bottom as displayed, so one comparison checks both which rows are listed and
// their order.
Ids idsOf(QAbstractItemModel* model)
{
    Ids ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    return ids;
}

} // namespace

// Widgets are local to each test and gone before cleanup() takes the model away. The helpers among
// the slots rely on the state that init() has prepared.
class TestDictionaryWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // One application object serves all the tests, since widgets and settings need it from the
        // first test to the last.
        m_app.reset(newTestApplication());
    }

    void init()
    {
        m_root.reset(new RootModel);
        // The global pointer has to lead to the new model before a widget or view model is made,
        // as these are given no model of their own. The region combo lists the regions in the
        // order added here, so item index 0 is id 1 and index 2 is id 3.
        rootModelPtr = m_root.data();
        setRights(CfgEdit, 0);
        addRegion(m_root.data(), 1, QStringLiteral("Москва"));
        addRegion(m_root.data(), 2, QStringLiteral("Алтай"));
        addRegion(m_root.data(), 3, QStringLiteral("Башкортостан"));
    }

    void cleanup()
    {
        // The link closes while the model still exists. Clearing the settings keeps a geometry or
        // header state stored by one test from shaping the widgets of the next.
        QToolTip::hideText();
        m_link.close();
        m_root.reset();
        setRights(0, 0);
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    // Sending works; nobody reads the real replies, the tests announce theirs.
    void connectSocket() { QVERIFY(m_link.connect()); }

    int sentCount(int dev)
    {
        // The event loop has to turn for the bytes to reach the server, which lives in the same
        // process. A count of 0 thus means that nothing arrived within 20 ms.
        QTest::qWait(20);
        int n = 0;
        for (const StandinServer::Received& r : m_link.server->received())
            n += r.devId == dev;
        return n;
    }

    // ---- the sort pass --------------------------------------------------

    void sortPass_data()
    {
        // "cells" is the unsorted column and "rows" the expected order, given as source row
        // numbers and not as values. Order 0 is ascending and 1 descending, as in Qt::SortOrder.
        QTest::addColumn<QVariantList>("cells");
        QTest::addColumn<int>("order");
        QTest::addColumn<Ids>("rows");

        // Ties by case, an empty cell that equals everything (kept last),
        // Cyrillic.
        const QVariantList mixed = {"b", "B", QVariant(), "a", "A", "c", QStringLiteral("Б"), QStringLiteral("а")};
        // Read through the cells, this is A, B, a, b, c, Б, а and then the empty cell: upper case
        // goes before lower case, and Latin before Cyrillic.
        QTest::newRow("ascending") << mixed << 0 << Ids{4, 1, 3, 0, 5, 6, 7, 2};
        // The named cells are exactly reversed, from а down to A, but the empty cell in row 2
        // stays last.
        QTest::newRow("descending") << mixed << 1 << Ids{7, 6, 5, 0, 3, 1, 4, 2};
        QTest::newRow("other order keeps the rows") << mixed << 2 << Ids{0, 1, 2, 3, 4, 5, 6, 7};
        const QVariantList regions = {QStringLiteral("Москва"), QVariant(), QStringLiteral("Алтай"),
                                      QStringLiteral("москва"), QVariant()};
        // Алтай, Москва, москва, then the empty rows 1 and 4 in the order they came.
        QTest::newRow("empty region cells, ascending") << regions << 0 << Ids{2, 0, 3, 1, 4};
        // Turning the order round swaps the named rows only: the empty rows stay behind them, and
        // 1 still precedes 4.
        QTest::newRow("empty region cells, descending") << regions << 1 << Ids{3, 0, 2, 1, 4};
        // Rows 1 and 3 both hold 1 and keep their order, so the sort is stable. Row 2 with the
        // value 2 and row 0 with 3 follow.
        QTest::newRow("ints") << QVariantList{3, 1, 2, 1} << 0 << Ids{1, 3, 2, 0};
        QTest::newRow("nothing") << QVariantList{} << 0 << Ids{};
    }

    void sortPass()
    {
        QFETCH(QVariantList, cells);
        QFETCH(int, order);
        QFETCH(Ids, rows);
        // The pass returns a permutation and leaves the cells where they are. The copy into a list
        // only serves the comparison.
        const QVector<int> got = viewModelSortOrder(cells.toVector(), order);
        QCOMPARE(Ids(got.begin(), got.end()), rows);
    }

    // ---- view models ----------------------------------------------------

    void cityViewModel()
    {
        addCity(m_root.data(), 1, 1, QStringLiteral("b"));
        // No region 99 exists, which gives this city an empty region cell for the checks below.
        addCity(m_root.data(), 2, 99, QStringLiteral("C"));
        addCity(m_root.data(), 3, 2, QStringLiteral("a"));
        CityTableViewModel model;
        QCOMPARE(model.columnCount(), 3);
        // Names that differ beyond case sort case-sensitively: C before a.
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Область"));
        // Beyond the three columns the header falls back to Qt's default, the section number plus
        // one: section 5 gives "6".
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("6"));
        QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
        QCOMPARE(idsOf(&model), (Ids{2, 3, 1}));

        // Row 1 is city 3, since the names sort as C, a, b. Its region 2 is Алтай.
        const QModelIndex region = model.index(1, 2);
        QCOMPARE(region.data(Qt::DisplayRole).toString(), QStringLiteral("Алтай"));
        QCOMPARE(region.data(Qt::EditRole).toString(), QStringLiteral("Алтай"));
        QVERIFY(!region.data(Qt::ToolTipRole).isValid());
        QVERIFY(!model.index(0, 2).data().isValid());   // region 99 has no row
        // The id has to stay an int in the cell, so that sorting by it is numeric.
        QCOMPARE(model.index(0, 0).data().userType(), int(QMetaType::Int));
        QVERIFY(!(model.flags(region) & Qt::ItemIsEditable));
        // setData() reports success and yet leaves the cell as it was, so its return value says
        // nothing about a change. The job title model answers false instead.
        QVERIFY(model.setData(region, QStringLiteral("x")));
        QCOMPARE(region.data().toString(), QStringLiteral("Алтай"));
        // Row 7 and column 3 are just outside the 3 by 3 cells; both give an invalid value and no
        // crash.
        QVERIFY(!model.cellData(7, 1).isValid());
        QVERIFY(!model.cellData(0, 3).isValid());

        // A renamed city and a renamed region: copied and sorted again.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        CityTable* cities = tables(m_root.data())->cityTableModel->table();
        CityTableRow renamed = *cities->rowById(1);
        renamed.name = QStringLiteral("A");
        // Table row 0 is city 1, the first one added; the table keeps its own order, whatever the
        // view model shows. The model learns of the change through announce().
        cities->setRow(0, renamed);
        announce(tables(m_root.data())->cityTableModel);
        // With city 1 now called "A", the names sort as A, C, a.
        QCOMPARE(idsOf(&model), (Ids{1, 2, 3}));
        RegionTableRow moscow = *tables(m_root.data())->regionTableModel->table()->rowById(1);
        moscow.name = QStringLiteral("Столица");
        tables(m_root.data())->regionTableModel->table()->setRow(0, moscow);
        // The region is another table, but the city model shows its names, so it has to listen to
        // this announcement as well. City 1 is in row 0 and belongs to region 1.
        announce(tables(m_root.data())->regionTableModel);
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Столица"));
        // One reset for each announcement, the city's and the region's.
        QCOMPARE(resets.count(), 2);

        // The header's sort by region: the empty cell of region 99 goes
        // behind the named regions.
        model.sort(2, Qt::AscendingOrder);
        QCOMPARE(idsOf(&model), (Ids{3, 1, 2}));
        // Column -1 is what a header passes for no sorting. The model must keep its last sort
        // column then.
        model.sort(-1, Qt::DescendingOrder);
        QCOMPARE(model.sortColumn(), 2);
    }

    void jobViewModel()
    {
        addJob(m_root.data(), 1, QStringLiteral("Администратор системы"));
        addJob(m_root.data(), 2, QStringLiteral("Диспетчер"));
        addJob(m_root.data(), 12, QStringLiteral("инженер"));
        addJob(m_root.data(), 10, QStringLiteral("Бухгалтер"));
        // Ids 0 and 1 are in the table but must not be listed; the expected ids below leave both
        // out.
        addJob(m_root.data(), 0, QStringLiteral("Никто"));
        JobViewModel model;
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(idsOf(&model), (Ids{10, 2, 12}));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Бухгалтер"));
        // Unlike the city model, this one answers only for display and refuses setData() outright.
        QVERIFY(!model.index(0, 1).data(Qt::EditRole).isValid());
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x"), Qt::EditRole));
        model.sort(0, Qt::DescendingOrder);
        // The ids compare as numbers. As text, "2" would come before "12" and "10" in descending
        // order.
        QCOMPARE(idsOf(&model), (Ids{12, 10, 2}));
    }

    // ---- the city dialog ------------------------------------------------

    void cityDialogMode_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        // For the city dialog 1 is view, 2 is add and 3 is edit. The job title dialog numbers its
        // modes differently, so the values cannot be carried over.
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("mode");

        QTest::newRow("cfgEdit edits") << CfgEdit << quint64(0) << 3 << 3;
        QTest::newRow("trmEdit edits") << quint64(0) << TrmEdit << 3 << 3;
        QTest::newRow("trmEdit adds") << quint64(0) << TrmEdit << 2 << 2;
        // Other bits are set in both right masks here, but neither CfgEdit nor TrmEdit. Having
        // some rights is not enough: the dialog falls back to view.
        QTest::newRow("no right: edit is view") << quint64(0x4) << quint64(0x1) << 3 << 1;
        QTest::newRow("no right: add is view") << quint64(0) << quint64(0) << 2 << 1;
    }

    void cityDialogMode()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(int, asked);
        QFETCH(int, mode);
        addCity(m_root.data(), 5, 3, QStringLiteral("Уфа"));
        setRights(general, trm);
        // An add has no city yet and passes id 0; otherwise the dialog loads city 5.
        CityEditWidget dialog(nullptr, asked == 2 ? 0 : 5, asked);
        QCOMPARE(dialog.mode(), mode);
        QCOMPARE(dialog.objectName(), QStringLiteral("CityEditWidget"));
        QCOMPARE(dialog.width(), 300);
        QCOMPARE(dialog.nameField()->maxLength(), 63);
        const bool view = mode == 1;
        QCOMPARE(dialog.nameField()->isReadOnly(), view);
        QCOMPARE(dialog.regionField()->isReadOnly(), view);
        // isHidden() tells whether the button was hidden on purpose. isVisible() would be false
        // here in either case, because the dialog is not shown.
        QCOMPARE(dialog.okButton()->isHidden(), view);
        QVERIFY(dialog.okButton()->isDefault());
        // Goes by the mode asked for: a dialog that fell back from edit to view still has to show
        // the city's data.
        if (asked == 3) {
            QCOMPARE(dialog.nameField()->text(), QStringLiteral("Уфа"));
            QCOMPARE(dialog.regionField()->currentText(), QStringLiteral("Башкортостан"));
        } else {
            // A new city starts with no region chosen, so the user has to pick one before the
            // dialog can send.
            QCOMPARE(dialog.regionField()->currentIndex(), -1);
        }
        if (!view) {
            QCOMPARE(dialog.regionField()->count(), 3);
            // The item data carries the region's id, which is what gets sent; index 2 holds id 3.
            QCOMPARE(dialog.regionField()->itemData(2).toInt(), 3);
        }
    }

    void cityDialogFields_data()
    {
        QTest::addColumn<int>("cityId");
        QTest::addColumn<QString>("name");
        // The value -2 is a mark of this test: both fields are left as the dialog loaded them.
        QTest::addColumn<int>("region");   // item index, -1 none
        QTest::addColumn<QString>("tipAt");   // "name", "region" or "" (sent)
        QTest::addColumn<QString>("sentName");

        // Blanks alone count as no name, although blanks around a name are sent as typed. The
        // check may trim, but the value sent may not.
        QTest::newRow("blanks only") << 0 << QStringLiteral("   ") << 0 << "name" << QString();
        QTest::newRow("empty") << 0 << QString() << 0 << "name" << QString();
        QTest::newRow("no region chosen") << 0 << QStringLiteral("Уфа") << -1 << "region" << QString();
        // City 6 belongs to region 42, which does not exist, so the combo has nothing to select
        // and an edit stops at the region.
        QTest::newRow("region missing from Region") << 6 << QString() << -2 << "region" << QString();
        QTest::newRow("blanks around are sent") << 0 << QStringLiteral("  Уфа ") << 2 << ""
                                                << QStringLiteral("  Уфа ");
        QTest::newRow("63 characters") << 0 << QString(63, QChar(0x0416)) << 0 << "" << QString(63, QChar(0x0416));
        // QLineEdit cuts what setText() gives it to the maximum length, so the 64th character is
        // gone before the request is made.
        QTest::newRow("64 characters stop at 63") << 0 << QString(64, QLatin1Char('x')) << 0 << ""
                                                   << QString(63, QLatin1Char('x'));
    }

    void cityDialogFields()
    {
        QFETCH(int, cityId);
        QFETCH(QString, name);
        QFETCH(int, region);
        QFETCH(QString, tipAt);
        QFETCH(QString, sentName);
        addCity(m_root.data(), 6, 42, QStringLiteral("Стерлитамак"));
        connectSocket();

        CityEditWidget dialog(nullptr, cityId, cityId ? CityEditWidget::EditMode : CityEditWidget::AddMode);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (region != -2) {
            dialog.nameField()->setText(name);
            dialog.regionField()->setCurrentIndex(region);
        }
        QCOMPARE(dialog.regionField()->currentIndex(), region == -2 ? -1 : region);
        dialog.request();

        if (!tipAt.isEmpty()) {
            // The two fields have different types, and the conditional needs one common type,
            // hence both casts.
            QWidget* field = tipAt == QLatin1String("name") ? static_cast<QWidget*>(dialog.nameField())
                                                             : static_cast<QWidget*>(dialog.regionField());
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), requiredFieldText());
            // Focus arrives through window events, so it is awaited and not read at once.
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QVERIFY(!dialog.waiter()->isWaiting());
            // The tip replaces the request: a dialog with a missing field must neither wait nor
            // send.
            QCOMPARE(sentCount(24), 0);
            return;
        }
        QVERIFY(dialog.waiter()->isWaiting());
        QTRY_COMPARE(m_link.server->received().size(), 1);
        const QByteArray body = m_link.server->received().first().body;
        QCOMPARE(int(m_link.server->received().first().msgId), 1);
        MoxFixedBuf buf = wire::bufferOf(body);
        // The body is read back with the row's own reader, so the check covers the values and not
        // a fixed layout of bytes.
        MoxIStream in(&buf, 0);
        CityTableRow sent;
        QVERIFY(sent.readDataFrom(in));
        // The id is 0 for a new city. The region is the combo index plus one, because init() added
        // regions 1 to 3 in order: index 2 is sent as 3.
        QCOMPARE(sent.id, 0);
        QCOMPARE(sent.region, region + 1);
        QCOMPARE(sent.name, sentName);
    }

    void cityDialogReplies_data()
    {
        // For example, 24202 is device 24, command 2 and a body of 2 bytes. The command has to
        // stay below 10 and the length below 100 to fit this form.
        QTest::addColumn<QList<int>>("replies");   // dev * 1000 + cmd * 100 + body length
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("waiting");

        QTest::newRow("code 0 accepts") << QList<int>{24204} << 0 << true << QString() << false;
        QTest::newRow("reply 4 to an add is taken") << QList<int>{24404} << 0 << true << QString() << false;
        QTest::newRow("code 7") << QList<int>{24204} << 7 << false << QStringLiteral("Ошибка 7") << false;
        // A reply too short to hold a code still ends the wait, but gives neither a tip nor an
        // accepted dialog.
        QTest::newRow("a 2-byte body ends silently") << QList<int>{24202} << 0 << false << QString() << false;
        // A reply that belongs to another device or another command must leave the dialog waiting
        // for its own.
        QTest::newRow("another device") << QList<int>{13204} << 0 << false << QString() << true;
        QTest::newRow("another command") << QList<int>{24604, 24104} << 0 << false << QString() << true;
    }

    void cityDialogReplies()
    {
        QFETCH(QList<int>, replies);
        QFETCH(int, code);
        QFETCH(bool, accepted);
        QFETCH(QString, tip);
        QFETCH(bool, waiting);
        connectSocket();
        CityEditWidget dialog(nullptr, 0, CityEditWidget::AddMode);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.nameField()->setText(QStringLiteral("Уфа"));
        dialog.regionField()->setCurrentIndex(2);
        dialog.request();
        QVERIFY(dialog.waiter()->isWaiting());
        for (int r : replies) {
            // Takes the number apart and cuts the encoded code to the wanted length, so 24202
            // leaves only the first two bytes of it.
            const QByteArray body = DictionaryTest::code(code).left(r % 100);
            announceReply(comm(), quint8(r / 1000), quint8(r / 100 % 10), body);
        }
        // A dialog still waiting has the result Rejected too, as that is where QDialog starts. The
        // next check tells the two cases apart.
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(dialog.waiter()->isWaiting(), waiting);
        if (tip.isEmpty()) {
            QVERIFY(!QToolTip::isVisible());
        } else {
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), tip);
            QVERIFY(dialog.isVisible());
        }
    }

    // Two "&ОК" send twice under one deadline; the first reply ends the
    // wait and the second is not read.
    void cityDialogTwoPresses()
    {
        connectSocket();
        // The time-out is far longer than the test, so only a reply can end the wait.
        comm()->rxTimeout->setValue(100000, nullptr);
        CityEditWidget dialog(nullptr, 0, CityEditWidget::AddMode);
        dialog.nameField()->setText(QStringLiteral("Уфа"));
        dialog.regionField()->setCurrentIndex(0);
        dialog.request();
        dialog.request();
        QTRY_COMPARE(m_link.server->received().size(), 2);
        announceReply(comm(), 24, 2, DictionaryTest::code(7));
        QVERIFY(!dialog.waiter()->isWaiting());
        // Code 0 would accept the dialog if it were read, so a result that stays Rejected shows
        // that the second reply was ignored.
        announceReply(comm(), 24, 2, DictionaryTest::code(0));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void noReplyTips_data()
    {
        QTest::addColumn<bool>("job");
        QTest::newRow("city: Сервер не отвечает at the top-left") << false;
        QTest::newRow("job title: Error code: 2 at (10, 10)") << true;
    }

    void noReplyTips()
    {
        QFETCH(bool, job);
        connectSocket();
        // A short time-out, as no reply is announced before the tip appears.
        comm()->rxTimeout->setValue(50, nullptr);
        QScopedPointer<DictionaryEditDialog> dialog;
        if (job) {
            auto* d = new JobEditWidget(nullptr, 0, JobEditWidget::AddMode);
            d->nameField()->setText(QStringLiteral("Инженер"));
            dialog.reset(d);
        } else {
            auto* d = new CityEditWidget(nullptr, 0, CityEditWidget::AddMode);
            // Both fields are filled, because a missing one would bring up the tip for required
            // fields and nothing would be sent.
            d->nameField()->setText(QStringLiteral("Уфа"));
            d->regionField()->setCurrentIndex(0);
            dialog.reset(d);
        }
        dialog->move(120, 90);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        dialog->request();
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), job ? QStringLiteral("Error code: 2") : QStringLiteral("Сервер не отвечает"));
        QVERIFY(!dialog->waiter()->isWaiting());
        // The tip stands where it was asked for, with Qt's usual offset.
        const QPoint anchor = job ? dialog->mapToGlobal(QPoint(10, 10)) : dialog->pos();
        // QToolTip gives the text but no position, so the label itself is needed. The city tip is
        // measured from the dialog's pos(), the job title tip from the point (10, 10) inside the
        // dialog.
        QWidget* label = tipLabel();
        QVERIFY(label);
        QCOMPARE(label->pos() - anchor, QPoint(2, 16));

        // A reply after the time-out is not read.
        announceReply(comm(), job ? 13 : 24, 2, DictionaryTest::code(0));
        // Code 0 would have accepted the dialog had the waiter still been listening.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // Without a socket the request cannot leave: the time-out tip at once.
    void unsentRequestTimesOutAtOnce()
    {
        setCommSocket(nullptr);
        // With this time-out the normal deadline lies far beyond the 2000 allowed below, so a tip
        // within that time can only come from the failed sending.
        comm()->rxTimeout->setValue(100000, nullptr);
        CityEditWidget dialog(nullptr, 0, CityEditWidget::AddMode);
        dialog.nameField()->setText(QStringLiteral("Уфа"));
        dialog.regionField()->setCurrentIndex(0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Сервер не отвечает"), 2000);
    }

    // The dialog keeps a copy of the city: a push that removes the row while
    // the dialog is open leaves nothing dangling, and "&ОК" then sends
    // nothing, as for a city that is not found.
    void cityGoneWhileOpen()
    {
        addCity(m_root.data(), 5, 3, QStringLiteral("Уфа"));
        connectSocket();
        CityEditWidget dialog(nullptr, 5, CityEditWidget::EditMode);
        // Clearing the table and announcing it does what a push without this city would do.
        tables(m_root.data())->cityTableModel->table()->clear();
        announce(tables(m_root.data())->cityTableModel);
        QCOMPARE(dialog.nameField()->text(), QStringLiteral("Уфа"));
        dialog.request();
        // Both fields still look complete at this point. It is the missing row that keeps the
        // request from going out.
        QVERIFY(!dialog.waiter()->isWaiting());
        QCOMPARE(sentCount(24), 0);
    }

    // ---- the job title dialog -------------------------------------------

    void jobDialog_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<int>("jobId");
        QTest::addColumn<int>("asked");
        // Here 1 is add, 2 is edit and 3 is view, unlike in the city dialog.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("sentCommand");   // 0: nothing sent

        QTest::newRow("edit") << CfgEdit << 12 << 2 << 2 << QStringLiteral("Инженер") << 3;
        QTest::newRow("add") << CfgEdit << 0 << 1 << 1 << QString() << 1;
        // The dialog stays in edit mode but has no title loaded, so its name is empty and even a
        // filled-in name is not sent.
        QTest::newRow("edit a protected id finds nothing") << CfgEdit << 5 << 2 << 2 << QString() << 0;
        QTest::newRow("view a protected id") << CfgEdit << 5 << 3 << 3 << QStringLiteral("Диспетчер") << 0;
        // TrmEdit is granted in every row of this test. The first four work through CfgEdit;
        // without it the edit turns into a view.
        QTest::newRow("trmEdit is not enough") << quint64(0) << 12 << 2 << 3 << QStringLiteral("Инженер") << 0;
    }

    void jobDialog()
    {
        QFETCH(quint64, general);
        QFETCH(int, jobId);
        QFETCH(int, asked);
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(int, sentCommand);
        addJob(m_root.data(), 5, QStringLiteral("Диспетчер"));
        addJob(m_root.data(), 12, QStringLiteral("Инженер"));
        setRights(general, TrmEdit);
        connectSocket();
        JobEditWidget dialog(nullptr, jobId, asked);
        QCOMPARE(dialog.mode(), mode);
        QCOMPARE(dialog.width(), 400);
        QCOMPARE(dialog.nameField()->maxLength(), 63);
        QCOMPARE(dialog.nameField()->text(), name);
        QCOMPARE(dialog.nameField()->isReadOnly(), mode == 3);
        QCOMPARE(dialog.okButton()->isHidden(), mode == 3);
        // setText() also works on a read-only field. The name is thus present in every case, and
        // an unsent request cannot be put down to an empty field.
        dialog.nameField()->setText(QStringLiteral("Ведущий инженер"));
        dialog.request();
        if (!sentCommand) {
            QCOMPARE(sentCount(13), 0);
            return;
        }
        QTRY_COMPARE(m_link.server->received().size(), 1);
        QCOMPARE(int(m_link.server->received().first().msgId), sentCommand);
        // The body starts with the id as a 32-bit little-endian number: 12 for the edit, 0 for the
        // add.
        QCOMPARE(m_link.server->received().first().body.left(4), wire::le32(sentCommand == 3 ? 12 : 0));
        // Command 4 is announced for the add as well as for the edit, and the dialog has to take
        // it in both cases.
        announceReply(comm(), 13, 4, DictionaryTest::code(0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void jobDialogGeometry()
    {
        {
            // The inner scope destroys the first dialog, and its geometry must be in the settings
            // by then for the second one to read it.
            JobEditWidget dialog(nullptr, 0, JobEditWidget::AddMode);
            dialog.setGeometry(60, 70, 420, 90);
        }
        JobEditWidget again(nullptr, 0, JobEditWidget::AddMode);
        QCOMPARE(again.geometry(), QRect(60, 70, 420, 90));
        QVERIFY(MoxUserSettings().contains(QStringLiteral("JobEditWidget/WidgetGeometry")));
    }

    // ---- the city page --------------------------------------------------

    void cityPageMenu_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<bool>("overCity");
        QTest::addColumn<QStringList>("entries");   // empty: no menu

        const QStringList all = {QStringLiteral("Добавить"), QStringLiteral("Редактировать\tAlt+E"),
                                 QStringLiteral("Удалить"), QStringLiteral("Свойства")};
        QTest::newRow("cfgEdit, over a city") << CfgEdit << quint64(0) << true << all;
        QTest::newRow("trmEdit, over a city") << quint64(0) << TrmEdit << true << all;
        QTest::newRow("no right, over a city") << quint64(0) << quint64(0) << true
                                               << QStringList{QStringLiteral("Свойства")};
        QTest::newRow("cfgEdit, below the rows") << CfgEdit << quint64(0) << false
                                                 << QStringList{QStringLiteral("Добавить")};
        QTest::newRow("no right, below the rows") << quint64(0) << quint64(0) << false << QStringList();
    }

    void cityPageMenu()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(bool, overCity);
        QFETCH(QStringList, entries);
        addCity(m_root.data(), 5, 3, QStringLiteral("Уфа"));
        setRights(general, trm);
        CityTableWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The only city is in the first row, so a point 5 pixels above the lower edge of the
        // viewport lies below the rows.
        const QPoint pos = overCity ? page.view()->visualRect(page.viewModel()->index(0, 1)).center()
                                    : QPoint(10, page.view()->viewport()->height() - 5);
        // The menu is built but not run, so its entries can be read without a modal loop. With no
        // entries to offer there is nothing to show, which compares as an empty list.
        std::unique_ptr<QMenu> menu = page.createContextMenu(pos);
        QCOMPARE(visibleMenuTexts(menu.get()), entries);
        if (menu && overCity) {
            const QAction* properties = menu->actions().last();
            // 75 is the bold weight of QFont in Qt 5. The entry for the properties comes last and
            // stands out from the others.
            QCOMPARE(properties->font().weight(), 75);
        }
    }

    // An empty table still offers "Добавить", so the first city can be added.
    void emptyCityTableAdds()
    {
        CityTableWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.viewModel()->rowCount(), 0);
        // 0 is not a mode of the dialog, so it remains if no dialog opens and the comparison
        // fails.
        int mode = 0;
        ModalWatcher<CityEditWidget> watcher([&mode](CityEditWidget* d) { mode = d->mode(); });
        // Picks the entry once the menu runs inside the call below; the watcher then deals with
        // the dialog that the entry opens.
        MenuChooser chooser(DictionaryPage::AddAction);
        page.tableViewCustomContextMenuRequested(QPoint(20, 20));
        QCOMPARE(mode, int(CityEditWidget::AddMode));
    }

    void cityPageKeys_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<int>("mode");   // 0: nothing opens

        QTest::newRow("Return views") << CfgEdit << int(Qt::Key_Return) << 0 << 36u << 1;
        // Qt reports the Enter of the number pad as a key of its own, so only Return opens the
        // city.
        QTest::newRow("Enter does nothing") << CfgEdit << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 104u << 0;
        QTest::newRow("Alt+E edits") << CfgEdit << int(Qt::Key_E) << int(Qt::AltModifier) << 26u << 3;
        // With a Russian layout the same physical key yields У instead of E. The scan code 26 is
        // equal in both rows and only the key value differs, yet both must edit.
        QTest::newRow("Alt+У edits") << CfgEdit << 0x0423 << int(Qt::AltModifier) << 26u << 3;
        // Without the right the shortcut is not dead: it opens the same city as a view.
        QTest::newRow("Alt+E without the right views") << quint64(0) << int(Qt::Key_E) << int(Qt::AltModifier)
                                                       << 26u << 1;
    }

    void cityPageKeys()
    {
        QFETCH(quint64, general);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(int, mode);
        addCity(m_root.data(), 5, 3, QStringLiteral("Уфа"));
        setRights(general, 0);
        CityTableWidget page;
        // The keys act on the current row, so one has to be current before the event is sent.
        page.view()->setCurrentIndex(page.viewModel()->index(0, 1));
        int opened = 0;
        ModalWatcher<CityEditWidget> watcher([&opened](CityEditWidget* d) { opened = d->mode(); });
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0);
        // The event goes straight to the page's handler, so neither focus nor a visible window is
        // needed.
        page.tableViewKeyPress(&event);
        QCOMPARE(opened, mode);
    }

    void cityPageDeleteAsks()
    {
        // The markup in the name makes the difference between plain and rich text visible in the
        // question.
        addCity(m_root.data(), 7, 3, QStringLiteral("<b>Уфа</b>"));
        connectSocket();
        CityTableWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QPoint pos = page.view()->visualRect(page.viewModel()->index(0, 1)).center();

        // Cancel comes first, because it must leave the city in place for the second round, which
        // uses the same point.
        for (bool ok : {false, true}) {
            QString title;
            QString text;
            // The starting values differ from the expected ones, so a question that does not
            // appear fails the checks below.
            Qt::TextFormat format = Qt::AutoText;
            bool okDefault = false;
            ModalWatcher<QMessageBox> watcher([&, ok](QMessageBox* box) {
                title = box->windowTitle();
                text = box->text();
                format = box->textFormat();
                okDefault = box->defaultButton() == box->button(QMessageBox::Ok);
                box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
            });
            MenuChooser chooser(DictionaryPage::DeleteAction);
            page.tableViewCustomContextMenuRequested(pos);
            QCOMPARE(title, QStringLiteral("Предупреждение"));
            QCOMPARE(text, QStringLiteral("Вы хотите удалить\n<b>Уфа</b>"));
            // As plain text the tags show up literally, so a name cannot change how the question
            // looks.
            QCOMPARE(format, Qt::PlainText);
            QVERIFY(okDefault);
            // Stays at 0 after Cancel and becomes 1 after OK.
            QTRY_COMPARE_WITH_TIMEOUT(sentCount(24), ok ? 1 : 0, 20000);
        }
        // The delete is command 5 of the cities' device, and its body is nothing but the id.
        QCOMPARE(m_link.server->lastReceived(24, 5).body, wire::le32(7));
    }

    void cityPageHeaderState()
    {
        addCity(m_root.data(), 5, 3, QStringLiteral("Уфа"));
        // With a parent the page is an embedded widget and not a window, which decides what it
        // stores.
        QWidget host;
        {
            CityTableWidget page(&host);
            // Only a page that was on the screen keeps its widths.
            host.show();
            QCOMPARE(page.view()->objectName(), QStringLiteral("CityTableView"));
            QCOMPARE(page.windowTitle(), QStringLiteral("Населенные пункты"));
            QCOMPARE(page.view()->columnWidth(1), 255);
            QCOMPARE(page.view()->verticalHeader()->defaultSectionSize(), 24);
            QCOMPARE(page.view()->horizontalHeader()->sortIndicatorSection(), 1);
            page.view()->setColumnWidth(1, 140);
            // Both values differ from the defaults of 255 and column 1 checked above, so finding
            // them again proves that they were stored. The end of the scope destroys the page,
            // which saves them.
            page.view()->sortByColumn(2, Qt::DescendingOrder);
        }
        const QByteArray stored = MoxUserSettings().value(QStringLiteral("CityTableView/headerState")).toByteArray();
        QVERIFY(stored.startsWith(QByteArray::fromHex("0000001a")));
        // Only a window keeps its geometry.
        QVERIFY(!MoxUserSettings().contains(QStringLiteral("CityTableWidget/WidgetGeometry")));
        CityTableWidget again(&host);
        QCOMPARE(again.view()->columnWidth(1), 140);
        QCOMPARE(again.view()->horizontalHeader()->sortIndicatorSection(), 2);
        // Restoring the arrow in the header is not enough; the model has to be sorted by the same
        // column and direction. Order 1 is descending.
        QCOMPARE(again.viewModel()->sortColumn(), 2);
        QCOMPARE(again.viewModel()->sortOrder(), 1);
    }

    // The link "CityTableWidget" opens the page as a modal window of its
    // own that keeps its geometry.
    void cityWindowFromLink()
    {
        // The kind has to be registered before it can be opened; the end of the test shows that
        // open() returns false otherwise.
        registerDictionaryWindows();
        QWidget owner;
        QVERIFY(WindowOpeners::open(WindowKind::CityTableWindow, &owner, 0, 0, Qt::ApplicationModal));
        // The window is a child of the owner although it stands on its own, so it can be found
        // through the owner.
        auto* window = owner.findChild<CityTableWidget*>();
        QVERIFY(window);
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        window->setGeometry(40, 50, 500, 300);
        // The guard turns null when the window is deleted. Closing only schedules the deletion, so
        // it is awaited.
        QPointer<CityTableWidget> guard(window);
        window->close();
        QTRY_VERIFY(!guard);
        QCOMPARE(MoxUserSettings().value(QStringLiteral("CityTableWidget/WidgetGeometry")).toRect(),
                 QRect(40, 50, 500, 300));
        // The registry outlives the test, so it is emptied again, and a kind no longer registered
        // must be refused.
        WindowOpeners::clear();
        QVERIFY(!WindowOpeners::isRegistered(WindowKind::CityTableWindow));
        QVERIFY(!WindowOpeners::open(WindowKind::CityTableWindow, &owner, 0, 0, Qt::ApplicationModal));
    }

    // ---- the job title page ---------------------------------------------

    void jobPageMenu_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<int>("jobId");   // 0: empty space
        QTest::addColumn<QStringList>("entries");

        const QStringList all = {QStringLiteral("Добавить"), QStringLiteral("Редактировать\tAlt+E"),
                                 QStringLiteral("Удалить")};
        QTest::newRow("cfgEdit, title 12") << CfgEdit << 12 << all;
        // A protected title gets the same menu as empty space: the entries that would change it
        // are left out.
        QTest::newRow("cfgEdit, protected title 5") << CfgEdit << 5 << QStringList{QStringLiteral("Добавить")};
        QTest::newRow("cfgEdit, empty space") << CfgEdit << 0 << QStringList{QStringLiteral("Добавить")};
        // Without cfgEdit there is no menu at all, not even over a title. The city page still
        // offers "Свойства" in that case.
        QTest::newRow("no cfgEdit, title 12") << quint64(0) << 12 << QStringList();
        QTest::newRow("no cfgEdit, empty space") << quint64(0) << 0 << QStringList();
    }

    void jobPageMenu()
    {
        QFETCH(quint64, general);
        QFETCH(int, jobId);
        QFETCH(QStringList, entries);
        addJob(m_root.data(), 1, QStringLiteral("Администратор системы"));
        addJob(m_root.data(), 5, QStringLiteral("Диспетчер"));
        addJob(m_root.data(), 12, QStringLiteral("Инженер"));
        // TrmEdit is always granted, so the rows without cfgEdit show that it does not count for
        // job titles.
        setRights(general, TrmEdit);
        JobWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Title 1 is in the table but not in the list, while the protected title 5 is listed.
        QCOMPARE(idsOf(page.viewModel()), (Ids{5, 12}));
        const QModelIndex index = indexOfId(page.viewModel(), jobId);
        // The lookup gives the cell in column 0, so the sibling in column 1 is taken for the
        // click. For id 0 the index is invalid and must not be used.
        const QPoint pos = jobId ? page.view()->visualRect(index.sibling(index.row(), 1)).center()
                                 : QPoint(10, page.view()->viewport()->height() - 5);
        std::unique_ptr<QMenu> menu = page.createContextMenu(pos);
        QCOMPARE(visibleMenuTexts(menu.get()), entries);
    }

    void jobPageActions_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<int>("jobId");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("mode");   // 0: nothing opens

        // Return only views, even with cfgEdit, and so works on a protected title too.
        QTest::newRow("Return on 5 views") << CfgEdit << 5 << "return" << 3;
        QTest::newRow("Return without cfgEdit views") << quint64(0) << 12 << "return" << 3;
        QTest::newRow("Enter does nothing") << CfgEdit << 12 << "enter" << 0;
        QTest::newRow("Alt+E on 12 edits") << CfgEdit << 12 << "alt+e" << 2;
        QTest::newRow("Alt+У on 12 edits") << CfgEdit << 12 << "alt+u" << 2;
        // With cfgEdit the shortcut means edit, which a protected title does not allow, so nothing
        // opens.
        QTest::newRow("Alt+E on 5 does nothing") << CfgEdit << 5 << "alt+e" << 0;
        // Without the right the shortcut falls back to a view, but a double click does not.
        QTest::newRow("Alt+E without cfgEdit views") << quint64(0) << 12 << "alt+e" << 3;
        QTest::newRow("double click on 12 edits") << CfgEdit << 12 << "double" << 2;
        QTest::newRow("double click on 5 does nothing") << CfgEdit << 5 << "double" << 0;
        QTest::newRow("double click without cfgEdit does nothing") << quint64(0) << 12 << "double" << 0;
    }

    void jobPageActions()
    {
        QFETCH(quint64, general);
        QFETCH(int, jobId);
        QFETCH(QString, input);
        QFETCH(int, mode);
        addJob(m_root.data(), 5, QStringLiteral("Диспетчер"));
        addJob(m_root.data(), 12, QStringLiteral("Инженер"));
        setRights(general, 0);
        JobWidget page;
        const QModelIndex index = indexOfId(page.viewModel(), jobId);
        page.view()->setCurrentIndex(index);
        int opened = 0;
        ModalWatcher<JobEditWidget> watcher([&opened](JobEditWidget* d) { opened = d->mode(); });
        if (input == QLatin1String("double")) {
            page.tableViewDoubleClicked(index);
        } else {
            // Whatever is not named here ends up as E, so "alt+e" needs no case of its own. 0x0423
            // is the letter У.
            const int key = input == QLatin1String("return") ? int(Qt::Key_Return)
                : input == QLatin1String("enter")            ? int(Qt::Key_Enter)
                : input == QLatin1String("alt+u")            ? 0x0423
                                                             : int(Qt::Key_E);
            const Qt::KeyboardModifiers modifiers = input.startsWith(QLatin1String("alt")) ? Qt::AltModifier
                                                                                            : Qt::NoModifier;
            QKeyEvent event(QEvent::KeyPress, key, modifiers, input.startsWith(QLatin1String("alt")) ? 26 : 36, 0, 0);
            page.tableViewKeyPress(&event);
        }
        // Lets a dialog that opens with a delay still be counted, above all where none is
        // expected.
        QTest::qWait(20);
        QCOMPARE(opened, mode);
    }

    void jobPageLayout_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<quint64>("general");
        QTest::addColumn<bool>("menuBar");
        // The menu bar needs both a window of its own and cfgEdit; each of the other rows lacks
        // one of the two.
        QTest::newRow("window with cfgEdit") << true << CfgEdit << true;
        QTest::newRow("window without cfgEdit") << true << quint64(0) << false;
        QTest::newRow("page with cfgEdit") << false << CfgEdit << false;
    }

    void jobPageLayout()
    {
        QFETCH(bool, window);
        QFETCH(quint64, general);
        QFETCH(bool, menuBar);
        setRights(general, 0);
        QWidget host;
        JobWidget page(window ? nullptr : &host, window ? Qt::Window : Qt::WindowFlags());
        // The page is not shown, so isVisible() would be false in every row. isHidden() tells
        // whether the bar itself was hidden.
        QCOMPARE(!page.menuBar()->isHidden(), menuBar);
        // The geometry is the same for an embedded page and a window, as long as nothing is
        // stored.
        QCOMPARE(page.geometry(), centeredRect(desktopRect()));
        QCOMPARE(page.view()->objectName(), QStringLiteral("UserTableView"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Должности"));
        QCOMPARE(page.view()->columnWidth(0), 50);
        QCOMPARE(page.view()->columnWidth(1), 256);
        QCOMPARE(page.view()->verticalHeader()->defaultSectionSize(), 20);
        QCOMPARE(page.view()->selectionMode(), QAbstractItemView::ContiguousSelection);
        // The action has to exist in every layout, also where the menu bar is hidden.
        QVERIFY(page.closeAction());
        QCOMPARE(page.closeAction()->text(), QStringLiteral("Закрыть"));
    }

    void jobPageHeaderState()
    {
        addJob(m_root.data(), 12, QStringLiteral("Инженер"));
        addJob(m_root.data(), 11, QStringLiteral("Бухгалтер"));
        {
            JobWidget page;
            // The default order is by name, so Бухгалтер with id 11 comes first.
            QCOMPARE(idsOf(page.viewModel()), (Ids{11, 12}));
            // Only a page that was on the screen keeps its widths.
            page.show();
            page.view()->setColumnWidth(1, 180);
            // Sorting by id downwards gives 12, 11, the reverse of the default, so the restored
            // order cannot be mistaken for it.
            page.view()->sortByColumn(0, Qt::DescendingOrder);
            QCOMPARE(idsOf(page.viewModel()), (Ids{12, 11}));
        }
        // The key uses the page's name, although the view is called UserTableView. The city page
        // stores its header under the name of the view.
        const QByteArray stored = MoxUserSettings().value(QStringLiteral("JobWidget/headerState")).toByteArray();
        QVERIFY(stored.startsWith(QByteArray::fromHex("0000001c")));
        // Reads the stored state while it is being built; width and order are right before it is
        // shown.
        JobWidget again;
        QCOMPARE(again.view()->columnWidth(1), 180);
        QCOMPARE(idsOf(again.viewModel()), (Ids{12, 11}));
    }

    // ---- every page --------------------------------------------------------

    // The session that ends closes its windows, also one whose menu runs.
    void pageGoneWhileMenuOpen_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"JobWidget", "CityTableWidget", "TrmEventWidget", "BranchorgWidget", "OrgWidget", "ContractWidget"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void pageGoneWhileMenuOpen()
    {
        QFETCH(QString, kind);
        setRights(CfgEdit, TrmEdit);
        std::unique_ptr<QWidget> page;
        // The last branch takes every name not listed before it, so a new kind in the data needs a
        // branch here or it would be tested as ContractWidget.
        if (kind == QLatin1String("JobWidget"))
            page = std::make_unique<JobWidget>();
        else if (kind == QLatin1String("CityTableWidget"))
            page = std::make_unique<CityTableWidget>();
        else if (kind == QLatin1String("TrmEventWidget"))
            page = std::make_unique<TrmEventWidget>();
        else if (kind == QLatin1String("BranchorgWidget"))
            page = std::make_unique<BranchorgWidget>();
        else if (kind == QLatin1String("OrgWidget"))
            page = std::make_unique<OrgWidget>();
        else
            page = std::make_unique<ContractWidget>();
        // Over empty space every one of these pages offers at least
        // "Добавить" or "Обновить" to a user with both rights.
        QVERIFY(pageGoesWhileMenuRuns(std::move(page)));
    }

private:
    // Members are destroyed in reverse order, so being declared first makes the application
    // outlive the model and the link.
    QScopedPointer<MoxApplication> m_app;
    // Replaced for each test. Rows and view models belong to one test and must not be carried into
    // the next.
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

// As the class is defined in this source file, its moc output has to be included here for the
// program to link.
QTEST_MAIN(TestDictionaryWidgets)
#include "tst_dictionarywidgets.moc"
