#include <QtTest>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolTip>

#include "CheckPickerRecorder.h"
#include "ContractEditWidget.h"
#include "ContractViewModel.h"
#include "ContractWidget.h"
#include "DictionaryPage.h"
#include "DictionaryTestUtil.h"
#include "LiabilityEditWidget.h"
#include "LiabilityViewModel.h"
#include "LiabilityWidget.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "StreamTestUtil.h"
#include "TableView.h"
#include "TestApplication.h"
#include "WireTestUtil.h"

using namespace DictionaryTest;

namespace {

// The ids come back in the order shown, so one comparison covers the filter and the sort of a
// model together.
QList<int> idsOf(const QAbstractItemModel* model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    return ids;
}

// Row only needs a default constructor and readDataFrom(). Nothing in the arguments tells the
// type, so the caller names it, and it must fit the message: contract rows for group 15, term rows
// for group 17.
template<class Row>
Row decode(const QByteArray& body)
{
    wire::Reader reader(body);
    Row row;
    row.readDataFrom(reader.in);
    return row;
}

// Reads the id stored with each item and not its text. An item without data would count as 0.
QList<int> itemIds(const QComboBox* combo)
{
    QList<int> ids;
    for (int i = 0; i < combo->count(); ++i)
        ids.append(combo->itemData(i).toInt());
    return ids;
}

} // namespace

// Contracts and service-level terms: view models, pages and dialogs over
// replicated tables filled by hand.
class TestTermWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    // Each test and each data row starts with empty tables and with CfgEdit as the only right.
    // Pages and dialogs get no root model as an argument, so rootModelPtr must point to the new
    // one before the first of them is built.
    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        setRights(CfgEdit, 0);
    }

    // Clearing the settings keeps the tests apart: contractHeaderState() leaves a stored header
    // behind, and a ContractWidget built later would take its column widths from it and not the
    // defaults.
    void cleanup()
    {
        QToolTip::hideText();
        m_link.close();
        m_root.reset();
        setRights(0, 0);
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void addOrg(int id, const QString& name)
    {
        OrgTableRow row;
        row.id = id;
        row.name = name;
        tables(m_root.data())->orgTableModel->table()->append(row);
    }

    // The organisation id is not checked against the organisation table, so a test can make a
    // contract whose organisation is unknown, as contractList() does with 8 and contractEdit()
    // with 9. Nothing is announced here.
    void addContract(int id, int orgId, const QString& number, const QDateTime& date = QDateTime(),
                     const QString& note = QString())
    {
        ContractTableRow row;
        row.id = id;
        row.orgId = orgId;
        row.number = number;
        row.date = date;
        row.note = note;
        tables(m_root.data())->contractTableModel->table()->append(row);
    }

    void addType(int id, const QString& name)
    {
        LiabilityTypeTableRow row;
        row.id = id;
        row.name = name;
        tables(m_root.data())->liabilityTypeTableModel->table()->append(row);
    }

    // serviceHours is packed as the from hour times 100 plus the to hour: 918 is 9 to 18, 1018 is
    // 10 to 18, and plain 24 is 0 to 24. The stamp is the same for every term, so that termEdit()
    // can recognise it in what is sent.
    void addTerm(int id, int contractId, int typeId, int weekDays, int serviceHours, int reaction = 0,
                 int completion = 0)
    {
        LiabilityTableRow row;
        row.id = id;
        row.stamp = MoxTimestamp::fromMSecs(1700000000000);
        row.contractId = contractId;
        row.typeId = typeId;
        row.weekDays = weekDays;
        row.serviceHours = serviceHours;
        row.reactionMinutes = reaction;
        row.completionHours = completion;
        tables(m_root.data())->liabilityTableModel->table()->append(row);
    }

    // ---- contracts ---------------------------------------------------------

    void contractList()
    {
        addOrg(7, QStringLiteral("Банк"));
        // Longer than the 64 characters a cell shows, so the cut can be seen in the last column.
        const QString note = QStringLiteral("н").repeated(100);
        addContract(1, 7, QStringLiteral("СО-1"), QDateTime(QDate(2015, 3, 1), QTime(15, 30)), note);
        addContract(2, 8, QStringLiteral("СО-2"));
        addContract(3, 7, QStringLiteral("СО-3"));

        // Organisation 0 means no filter. With 7 only the contracts 1 and 3 are left, while
        // contract 2 belongs to 8.
        ContractViewModel all(0);
        QCOMPARE(idsOf(&all), (QList<int>{1, 2, 3}));
        ContractViewModel seven(7);
        QCOMPARE(idsOf(&seven), (QList<int>{1, 3}));
        QCOMPARE(seven.columnCount(), 6);
        QCOMPARE(seven.index(0, 1).data().toString(), QStringLiteral("Банк"));
        QCOMPARE(seven.index(0, 2).data().toString(), QStringLiteral("СО-1"));
        // The date cell shows the day alone; the 15:30 stored with it is dropped.
        QCOMPARE(seven.index(0, 3).data().toString(), QStringLiteral("01.03.2015"));
        QCOMPARE(seven.index(0, 5).data().toString(), note.left(64));
        // An organisation the table lacks: an empty cell.
        QCOMPARE(all.index(1, 1).data().toString(), QString());

        // A sort keeps the rows; a change copies them again in table order.
        all.sort(2, Qt::DescendingOrder);
        QCOMPARE(idsOf(&all), (QList<int>{1, 2, 3}));
        // The id 0 is appended last on purpose: in table order it ends the list, whereas any sort
        // by id would bring it to one of the ends according to its value, first when ascending.
        addContract(0, 7, QStringLiteral("СО-0"));
        // One announcement reaches both living models, and each applies its own filter again. The
        // new contract belongs to 7, so it turns up in both.
        announce(tables(m_root.data())->contractTableModel);
        QCOMPARE(idsOf(&all), (QList<int>{1, 2, 3, 0}));
        QCOMPARE(idsOf(&seven), (QList<int>{1, 3, 0}));

        // Check mode is there for whoever needs it.
        QVERIFY(!all.index(0, 0).data(Qt::CheckStateRole).isValid());
        // The model offers no check state until it is given lists. From then on a row whose id is
        // in ids is checked, here 1, and the others are unchecked.
        CheckIdLists lists;
        lists.ids = {1};
        all.setCheckLists(lists);
        QCOMPARE(all.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(all.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(all.flags(all.index(0, 0)) & Qt::ItemIsUserCheckable);
    }

    void contractDialogForOneOrganisation_data()
    {
        QTest::addColumn<bool>("orgKnown");
        QTest::newRow("organisation 7 known") << true;
        QTest::newRow("organisation 7 unknown") << false;
    }

    void contractDialogForOneOrganisation()
    {
        QFETCH(bool, orgKnown);
        QVERIFY(m_link.connect());
        // Organisation 5 is there in both cases, so the combo is never empty. With 7 unknown the
        // expected 0 shows that the dialog does not fall back to the one organisation it could
        // offer.
        addOrg(5, QStringLiteral("Другой"));
        if (orgKnown)
            addOrg(7, QStringLiteral("Банк"));
        // The arguments after the parent are the contract, 0 for a new one, and the organisation.
        // A given organisation fixes the combo even if the table does not know it.
        ContractEditWidget dialog(nullptr, 0, 7);
        QCOMPARE(dialog.width(), 600);
        QVERIFY(!dialog.orgField()->isEnabled());
        QCOMPARE(dialog.orgField()->currentData().toInt(), orgKnown ? 7 : 0);
        QCOMPARE(dialog.dateField()->date(), QDate::currentDate());
        dialog.numberField()->setText(QStringLiteral("СО-9"));
        dialog.request();
        // In the unknown case the expected count is 0, which the next check would accept at once.
        // The pause gives a message sent by mistake time to arrive.
        QTest::qWait(50);
        QTRY_COMPARE_WITH_TIMEOUT(m_link.server->receivedCount(15, 1), orgKnown ? 1 : 0, 20000);
        if (orgKnown)
            QCOMPARE(decode<ContractTableRow>(m_link.server->lastReceived(15, 1).body).orgId, 7);
    }

    void contractNumberCheck_data()
    {
        // Unlike the name in the organisation dialog, a number of nothing but blanks is accepted
        // and sent as typed. Only an empty one is refused.
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("sent");
        QTest::newRow("three blanks") << "   " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks around") << " 12 " << true;
    }

    void contractNumberCheck()
    {
        QFETCH(QString, number);
        QFETCH(bool, sent);
        QVERIFY(m_link.connect());
        addOrg(5, QStringLiteral("Банк"));
        ContractEditWidget dialog(nullptr, 0, 0);
        QVERIFY(dialog.orgField()->isEnabled());
        QCOMPARE(dialog.orgField()->currentIndex(), -1);
        // Opened for all organisations, the dialog starts with none chosen. One has to be picked
        // here, so that the number is the only thing that can be refused.
        dialog.orgField()->setCurrentIndex(0);
        dialog.numberField()->setText(number);
        dialog.request();
        // request() starts the wait at once when it sends, so this tells the outcome without
        // waiting for the server.
        QCOMPARE(dialog.waiter()->isWaiting(), sent);
        if (!sent)
            return;
        QTRY_COMPARE(m_link.server->receivedCount(15, 1), 1);
        const auto row = decode<ContractTableRow>(m_link.server->lastReceived(15, 1).body);
        QCOMPARE(row.number, number);
        QCOMPARE(row.orgId, 5);
        QCOMPARE(row.id, 0);
    }

    // An edit keeps the stored organisation and sends the day at local
    // midnight; the note is plain text both ways.
    void contractEdit()
    {
        QVERIFY(m_link.connect());
        addOrg(5, QStringLiteral("Банк"));
        addOrg(7, QStringLiteral("Другой"));
        const QString note = QStringLiteral("<b>не разметка</b>") + QString(90, QLatin1Char('x'));
        // Organisation 9 is not in the table, and the dialog is opened for 7. Only the stored row
        // can supply the 9 that is checked in the sent message. The note has 108 characters, more
        // than the list shows, and must still come back whole.
        addContract(3, 9, QStringLiteral("СО-3"), QDateTime(QDate(2015, 3, 1), QTime(15, 30, 12, 5)), note);
        // The date is written the Russian way under an English locale too.
        const QLocale defaultLocale;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ContractEditWidget dialog(nullptr, 3, 7);
        // Put back before the first check, because a failed QCOMPARE leaves the function at once
        // and the English default would stay in force for the tests after it.
        QLocale::setDefault(defaultLocale);
        QVERIFY(!dialog.orgField()->isEnabled());
        QCOMPARE(dialog.dateField()->date(), QDate(2015, 3, 1));
        QCOMPARE(dialog.dateField()->text(), QStringLiteral("01.03.2015"));
        QCOMPARE(dialog.dateField()->calendarWidget()->locale().language(), QLocale::Russian);
        QCOMPARE(dialog.noteField()->toPlainText(), note);
        // The end of a contract is free text and not a date, so words pass through unchanged.
        dialog.endDateField()->setText(QStringLiteral("до конца года"));
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(15, 3), 1);
        const auto row = decode<ContractTableRow>(m_link.server->lastReceived(15, 3).body);
        QCOMPARE(row.id, 3);
        QCOMPARE(row.orgId, 9);
        // The stored 15:30:12.005 becomes 00:00 of the same day in local time, although the date
        // itself was never edited.
        QCOMPARE(row.date.toDateTime(), QDateTime(QDate(2015, 3, 1), QTime(0, 0), Qt::LocalTime));
        QCOMPARE(row.endDate, QStringLiteral("до конца года"));
        QCOMPARE(row.note, note);
    }

    void contractPage_data()
    {
        // Either right is enough: the first row has CfgEdit alone, the second TrmEdit alone, and
        // both are offered "Добавить".
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<bool>("overRow");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("cfgEdit, over a contract") << CfgEdit << quint64(0) << true
                                                  << QStringList{"Добавить", "Редактировать", "Удалить"};
        QTest::newRow("trmEdit, below the rows") << quint64(0) << TrmEdit << false << QStringList{"Добавить"};
        QTest::newRow("no right") << quint64(0) << quint64(0) << true << QStringList{};
    }

    void contractPage()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(bool, overRow);
        QFETCH(QStringList, entries);
        setRights(general, trm);
        addContract(1, 7, QStringLiteral("СО-1"));
        ContractWidget page(nullptr, 7);
        QCOMPARE(page.view()->objectName(), QStringLiteral("ContractTableView"));
        QVERIFY(!page.view()->isSortingEnabled());
        QCOMPARE(page.view()->columnWidth(0), 60);
        QCOMPARE(page.view()->columnWidth(5), 160);
        page.resize(800, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The point in the middle of row 0 gives the entries of a contract; the one just above the
        // lower edge of the viewport lies below the single row and hits none.
        const QPoint pos = overRow ? page.view()->visualRect(page.viewModel()->index(0, 1)).center()
                                   : QPoint(10, page.view()->viewport()->height() - 5);
        std::unique_ptr<QMenu> menu = page.createContextMenu(pos);
        // Even without a right the menu object exists and merely has no visible entry, so callers
        // need not test for null.
        QVERIFY(menu);
        QCOMPARE(visibleMenuTexts(menu.get()), entries);

        // Without the right a double click opens nothing.
        int opened = 0;
        ModalWatcher<ContractEditWidget> watcher([&opened](ContractEditWidget*) { ++opened; });
        // The double click goes to row 0 in every case, also where the menu was asked for below
        // the rows. Whether it opens the dialog depends on the rights alone, and empty entries
        // stand for no right.
        page.tableViewDoubleClicked(page.viewModel()->index(0, 1));
        QCOMPARE(opened, entries.isEmpty() ? 0 : 1);
    }

    // The header is kept in the settings format with the tag 26.
    void contractHeaderState()
    {
        {
            // The inner block destroys the page, so its header state must be stored by the time
            // the settings are read below. The second page is then a separate object that can know
            // the 222 only from there.
            ContractWidget page(nullptr, 0);
            // Only a page that was on the screen keeps its widths.
            page.show();
            page.view()->setColumnWidth(2, 222);
        }
        // The key is made of the view's object name and "headerState", so renaming the view would
        // lose the widths users have stored.
        const QByteArray blob = MoxUserSettings().value(QStringLiteral("ContractTableView/headerState")).toByteArray();
        QVERIFY(!blob.isEmpty());
        ContractWidget again(nullptr, 0);
        QCOMPARE(again.view()->columnWidth(2), 222);
    }

    // ---- terms ------------------------------------------------------------

    void termList()
    {
        // A term has no organisation of its own: it is found through the contract. Terms 5 and 7
        // reach organisation 3 by contract 1, term 2 reaches 4 by contract 2, and term 8 names a
        // contract 99 that does not exist.
        addOrg(3, QStringLiteral("Банк"));
        addContract(1, 3, QStringLiteral("СО-1"));
        addContract(2, 4, QStringLiteral("СО-2"));
        addType(1, QStringLiteral("Стандарт"));
        addTerm(5, 1, 1, 5, 918, 240, 24);
        addTerm(2, 2, 9, 10, 1018);
        addTerm(7, 1, 1, 2, 24);
        addTerm(8, 99, 1, 7, 820);

        LiabilityViewModel all(0);
        // The first copy keeps the table's order.
        QCOMPARE(idsOf(&all), (QList<int>{5, 2, 7, 8}));
        QCOMPARE(all.columnCount(), 8);
        // The sixth cell is the unpacked form of 918, so 9-18, and for term 7 the value 24 gives
        // 0-24.
        const QStringList first{"5", "Банк", "СО-1", "Стандарт", "5", "9-18", "240", "24"};
        for (int column = 0; column < first.size(); ++column)
            QCOMPARE(all.index(0, column).data().toString(), first.at(column));
        QCOMPARE(all.index(2, 5).data().toString(), QStringLiteral("0-24"));
        QCOMPARE(all.index(1, 3).data().toString(), QString());  // type 9 is unknown

        // Term 8 has no known contract and so no organisation: it is in the unfiltered list but in
        // neither of the filtered ones.
        LiabilityViewModel three(3);
        QCOMPARE(idsOf(&three), (QList<int>{5, 7}));
        LiabilityViewModel four(4);
        QCOMPARE(idsOf(&four), (QList<int>{2}));

        // This column sorts by the text shown: 0-24, 10-18, 8-20, 9-18. By the packed numbers
        // 10-18 would come last, since 1018 is the largest.
        all.sort(5, Qt::AscendingOrder);
        QCOMPARE(all.index(0, 5).data().toString(), QStringLiteral("0-24"));
        QCOMPARE(all.index(1, 5).data().toString(), QStringLiteral("10-18"));
        QCOMPARE(all.index(3, 5).data().toString(), QStringLiteral("9-18"));
        // The week days sort as numbers: 2, 5, 7, 10 for the terms 7, 5, 8, 2. As text, 10 would
        // come first.
        all.sort(4, Qt::AscendingOrder);
        QCOMPARE(idsOf(&all), (QList<int>{7, 5, 8, 2}));

        // After a change the rows come back in the last order; one never
        // chosen is column 0 ascending.
        addTerm(1, 1, 1, 1, 100);
        // The term table itself is not announced: a change of the type table already makes the
        // model copy its rows again. The new term 1 has one week day and so leads the list, which
        // is still ordered by column 4.
        announce(tables(m_root.data())->liabilityTypeTableModel);
        QCOMPARE(idsOf(&all), (QList<int>{1, 7, 5, 8, 2}));
        announce(tables(m_root.data())->contractTableModel);
        QCOMPARE(idsOf(&three), (QList<int>{1, 5, 7}));
    }

    void termPage()
    {
        // TrmEdit alone, without CfgEdit, is enough for the full menu of a term.
        setRights(0, TrmEdit);
        addContract(1, 3, QStringLiteral("СО-1"));
        addTerm(5, 1, 1, 5, 918);
        LiabilityWidget page(nullptr, 3);
        QCOMPARE(page.objectName(), QStringLiteral("LiabilityWidget"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Условия выполнения работ"));
        QVERIFY(page.view()->isSortingEnabled());
        QCOMPARE(page.view()->columnWidth(7), 160);
        page.resize(800, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        std::unique_ptr<QMenu> menu =
            page.createContextMenu(page.view()->visualRect(page.viewModel()->index(0, 1)).center());
        QCOMPARE(visibleMenuTexts(menu.get()),
                 (QStringList{"Добавить", "Редактировать", "Удалить", "Выбор оборудования"}));
        // Below the rows only adding is offered; without the right nothing.
        menu = page.createContextMenu(QPoint(10, page.view()->viewport()->height() - 5));
        QCOMPARE(visibleMenuTexts(menu.get()), (QStringList{"Добавить"}));
        // The same page is used again, so this shows that the rights are looked up each time a
        // menu is built and not kept from the construction.
        setRights(0, 0);
        menu = page.createContextMenu(page.view()->visualRect(page.viewModel()->index(0, 1)).center());
        QCOMPARE(visibleMenuTexts(menu.get()), QStringList{});
    }

    // "Редактировать" opens the row the menu was opened over, also when a
    // table change moves another row to its index while the menu is open.
    void editTakesTheMenusRow()
    {
        setRights(CfgEdit, TrmEdit);
        addOrg(3, QStringLiteral("Банк"));
        addContract(1, 3, QStringLiteral("СО-1"));
        addContract(2, 3, QStringLiteral("СО-2"));
        addType(1, QStringLiteral("Стандарт"));
        addTerm(5, 1, 1, 5, 918);
        // The table is taken out once so that the callback can rearrange it while the menu is
        // open.
        ContractTable* contracts = tables(m_root.data())->contractTableModel->table();

        ContractWidget contractPage(nullptr, 3);
        contractPage.resize(800, 300);
        contractPage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&contractPage));
        QString number;
        {
            ModalWatcher<ContractEditWidget> watcher([&number](ContractEditWidget* d) {
                number = d->numberField()->text();
            });
            // The first row goes to the end: "СО-2" comes to row 0.
            MenuChooser chooser(DictionaryPage::EditAction, [this, contracts] {
                // A copy, not a reference: removeRows() takes away the row that row(0) points to
                // before it is appended again.
                const ContractTableRow first = *contracts->row(0);
                contracts->removeRows(0, 1);
                contracts->append(first);
                announce(tables(m_root.data())->contractTableModel);
            });
            // The watcher and the chooser have to be in place before this call, because the menu
            // and then the modal dialog run inside it. Both are limited to this block, so they are
            // gone before the term page is tried.
            contractPage.tableViewCustomContextMenuRequested(
                contractPage.view()->visualRect(contractPage.viewModel()->index(0, 1)).center());
        }
        // Proves that the rows did move: row 0 now holds contract 2. Without this the next check
        // would also pass for code that simply reads the row at the old index.
        QCOMPARE(contractPage.viewModel()->index(0, 0).data().toInt(), 2);
        QCOMPARE(number, QStringLiteral("СО-1"));

        LiabilityWidget termPage(nullptr, 3);
        termPage.resize(800, 300);
        termPage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&termPage));
        int weekDays = 0;
        {
            ModalWatcher<LiabilityEditWidget> watcher([&weekDays](LiabilityEditWidget* d) {
                weekDays = d->weekDaysField()->value();
            });
            // A term of a lower id sorts before term 5.
            MenuChooser chooser(DictionaryPage::EditAction, [this] {
                // Term 1 has 2 week days and term 5 has 5, so the value read in the dialog tells
                // which of them was opened.
                addTerm(1, 1, 1, 2, 918);
                announce(tables(m_root.data())->liabilityTableModel);
            });
            termPage.tableViewCustomContextMenuRequested(
                termPage.view()->visualRect(termPage.viewModel()->index(0, 1)).center());
        }
        // The new term was appended last but stands in row 0, as the list is sorted by id. The
        // menu's row, term 5, has moved down.
        QCOMPARE(termPage.viewModel()->index(0, 0).data().toInt(), 1);
        QCOMPARE(weekDays, 5);
    }

    void termDialogChain_data()
    {
        // termId 0 means a new term and orgId 0 a page for all organisations. The other columns
        // are what the dialog shows when it opens, with 0 for a combo that has nothing chosen.
        QTest::addColumn<int>("termId");
        QTest::addColumn<int>("orgId");
        QTest::addColumn<int>("currentOrg");
        QTest::addColumn<bool>("orgEnabled");
        QTest::addColumn<QList<int>>("contracts");
        QTest::addColumn<int>("currentContract");

        // With no organisation chosen the contract combo lists those whose organisation is 0, here
        // contract 4.
        QTest::newRow("add for all organisations") << 0 << 0 << 0 << true << QList<int>{4} << 0;
        QTest::newRow("add for organisation 5") << 0 << 5 << 5 << false << QList<int>{1, 2} << 0;
        // The dialog gets no organisation here and follows the term instead: term 7 names contract
        // 2, and that belongs to 5.
        QTest::newRow("edit from all organisations") << 7 << 0 << 5 << false << QList<int>{1, 2} << 2;
        QTest::newRow("edit from organisation 5") << 7 << 5 << 5 << false << QList<int>{1, 2} << 2;
        // Contract 99 leads to no organisation, so the chain ends at 0 and contract 4 is listed,
        // but not chosen in place of the lost one. The organisation stays locked, as in every
        // edit.
        QTest::newRow("edit, contract vanished") << 8 << 0 << 0 << false << QList<int>{4} << 0;
    }

    void termDialogChain()
    {
        QFETCH(int, termId);
        QFETCH(int, orgId);
        QFETCH(int, currentOrg);
        QFETCH(bool, orgEnabled);
        QFETCH(QList<int>, contracts);
        QFETCH(int, currentContract);
        addOrg(5, QStringLiteral("Банк"));
        addOrg(6, QStringLiteral("Другой"));
        addContract(1, 5, QStringLiteral("СО-1"));
        addContract(2, 5, QStringLiteral("СО-2"));
        addContract(3, 6, QStringLiteral("СО-3"));
        addContract(4, 0, QStringLiteral("без организации"));
        addType(1, QStringLiteral("Стандарт"));
        addTerm(7, 2, 1, 5, 918);
        addTerm(8, 99, 1, 5, 918);

        LiabilityEditWidget dialog(nullptr, termId, orgId);
        QCOMPARE(dialog.width(), 300);
        QCOMPARE(dialog.orgField()->currentData().toInt(), currentOrg);
        QCOMPARE(dialog.orgField()->isEnabled(), orgEnabled);
        QCOMPARE(itemIds(dialog.contractField()), contracts);
        QCOMPARE(dialog.contractField()->currentData().toInt(), currentContract);
        // An edit shows the stored type; a new term starts without one, although there is only a
        // single type to choose.
        QCOMPARE(dialog.typeField()->currentData().toInt(), termId ? 1 : 0);

        if (orgEnabled) {
            // Another organisation: its contracts, none of them chosen.
            dialog.orgField()->setCurrentIndex(dialog.orgField()->findData(6));
            QCOMPARE(itemIds(dialog.contractField()), QList<int>{3});
            QCOMPARE(dialog.contractField()->currentIndex(), -1);
        }
    }

    void servicePacking_data()
    {
        // The packed value is from times 100 plus to: 9 and 18 give 918, 0 and 24 give 24, 24 and
        // 0 give 2400. The last case shows that the two hours are not put in order before they are
        // sent.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("packed");
        QTest::newRow("9 to 18") << 9 << 18 << 918;
        QTest::newRow("0 to 24") << 0 << 24 << 24;
        QTest::newRow("24 to 0") << 24 << 0 << 2400;
    }

    void servicePacking()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, packed);
        QVERIFY(m_link.connect());
        addOrg(5, QStringLiteral("Банк"));
        addContract(1, 5, QStringLiteral("СО-1"));
        addType(1, QStringLiteral("Стандарт"));
        LiabilityEditWidget dialog(nullptr, 0, 5);
        // Neither combo has a choice in a new term, and a missing contract or type would be
        // refused, so both are set before the hours.
        dialog.contractField()->setCurrentIndex(0);
        dialog.typeField()->setCurrentIndex(0);
        dialog.serviceFromField()->setValue(from);
        dialog.serviceToField()->setValue(to);
        dialog.reactionField()->setValue(44640);
        dialog.completionField()->setValue(99999);  // held to the range
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(17, 1), 1);
        const auto row = decode<LiabilityTableRow>(m_link.server->lastReceived(17, 1).body);
        QCOMPARE(row.serviceHours, packed);
        QCOMPARE(row.contractId, 1);
        QCOMPARE(row.weekDays, 0);
        // 44640 passes unchanged and 99999 was cut down to it by the spin box, so it is the upper
        // end of the completion field and still within the reaction field.
        QCOMPARE(row.reactionMinutes, 44640);
        QCOMPARE(row.completionHours, 44640);
        // A new term goes out without a valid stamp; only an edit has a stored one to send back.
        QVERIFY(!row.stamp.isValid());
    }

    // An edit sends the copied id and stamp; a vanished contract or a missing
    // type is refused at its combo.
    void termEdit_data()
    {
        QTest::addColumn<int>("termId");
        QTest::addColumn<bool>("sent");
        QTest::newRow("contract known") << 7 << true;
        QTest::newRow("contract vanished") << 8 << false;
        QTest::newRow("type unknown") << 9 << false;
    }

    void termEdit()
    {
        QFETCH(int, termId);
        QFETCH(bool, sent);
        QVERIFY(m_link.connect());
        addOrg(5, QStringLiteral("Банк"));
        addContract(1, 5, QStringLiteral("СО-1"));
        addContract(2, 5, QStringLiteral("СО-2"));
        addType(1, QStringLiteral("Стандарт"));
        addTerm(7, 2, 1, 5, 918);
        addTerm(8, 99, 1, 5, 918);
        addTerm(9, 2, 42, 5, 918);
        LiabilityEditWidget dialog(nullptr, termId, 0);
        // Shown and exposed, because a refusal is recognised below by the keyboard focus, and a
        // hidden window cannot have it.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The stored contract is 2. Changing it to 1 shows that the sent contract is taken from
        // the combo, while id and stamp still come from the stored term.
        if (termId == 7)
            dialog.contractField()->setCurrentIndex(dialog.contractField()->findData(1));
        dialog.request();
        QCOMPARE(dialog.waiter()->isWaiting(), sent);
        if (!sent) {
            // Term 8 is stopped at its contract 99 and term 9, whose contract is known, at its
            // type 42.
            QWidget* refused = termId == 8 ? static_cast<QWidget*>(dialog.contractField()) : dialog.typeField();
            QTRY_COMPARE(QApplication::focusWidget(), refused);
            QTest::qWait(50);
            QCOMPARE(m_link.server->receivedCount(17, 3), 0);
            return;
        }
        QTRY_COMPARE(m_link.server->receivedCount(17, 3), 1);
        const auto row = decode<LiabilityTableRow>(m_link.server->lastReceived(17, 3).body);
        QCOMPARE(row.id, 7);
        QCOMPARE(row.contractId, 1);
        // The very stamp that addTerm() stored, to the millisecond: the edit returns it as it was
        // and does not set a new one.
        QCOMPARE(row.stamp.msecs(), qint64(1700000000000));
        QCOMPARE(row.serviceHours, 918);
    }

private:
    // The order of these members matters when the class ends: the link is destroyed first, the
    // root model next and the application last.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestTermWidgets)
#include "tst_termwidgets.moc"
