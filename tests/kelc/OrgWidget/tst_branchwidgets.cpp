#include <QtTest>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>

#include "BranchorgEditWidget.h"
#include "BranchorgViewModel.h"
#include "BranchorgWidget.h"
#include "CheckPickerRecorder.h"
#include "CommTcpSocket.h"
#include "DictionaryTestUtil.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "TestApplication.h"
#include "WindowOpeners.h"
#include "WireTestUtil.h"

using namespace DictionaryTest;
using namespace wire;

namespace {

// Appends without announcing, so open views are told nothing until the test calls announce(). Ids
// are not checked for duplicates, which dialogFields() relies on.
void addOrg(RootModel* root, int id, const QString& name)
{
    OrgTableRow row;
    row.id = id;
    row.name = name;
    tables(root)->orgTableModel->table()->append(row);
}

void addBranch(RootModel* root, int id, const QString& name, int orgId)
{
    BranchorgTableRow row;
    row.id = id;
    row.name = name;
    row.orgId = orgId;
    tables(root)->branchorgTableModel->table()->append(row);
}

// Collects the display text of one column from top to bottom. A cell without data becomes an empty
// string, which is how a branch with an unknown organisation shows up in the comparisons.
QStringList column(QAbstractItemModel* model, int col)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out.append(model->index(row, col).data().toString());
    return out;
}

} // namespace

// The branch dialog, view model and page without a server: replies are
// announced by the tests, requests reach a stand-in that answers nothing
// the tests read.
class TestBranchWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    // The branch ids 4, 6 and 9 differ from their rows 0, 1 and 2, so code that mixes up row and
    // id is caught. Branch 9 points at organisation 77, which is not in the table.
    void init()
    {
        m_root.reset(new RootModel);
        // The widgets and models find their data through this global, so it has to be set before a
        // test builds one.
        rootModelPtr = m_root.data();
        setRights(CfgEdit, 0);
        addOrg(m_root.data(), 2, QStringLiteral("АО «Северный торговый банк»"));
        addOrg(m_root.data(), 3, QStringLiteral("ПАО «Волжский кредит»"));
        addBranch(m_root.data(), 4, QStringLiteral("Филиал «Северо-Западный»"), 2);
        addBranch(m_root.data(), 6, QStringLiteral("Головной офис"), 3);
        addBranch(m_root.data(), 9, QStringLiteral("Сиротский офис"), 77);
    }

    void cleanup()
    {
        QToolTip::hideText();
        // Openers outlive the test that registers them, and the recording ones refer to its local
        // variables, so they must not stay registered.
        WindowOpeners::clear();
        m_link.close();
        m_root.reset();
        setRights(0, 0);
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }
    BranchorgTable* branches() { return tables(m_root.data())->branchorgTableModel->table(); }

    // Counts the requests of one command that reached device 10, the branch device. It runs the
    // event loop for 20 ms first, so that a request sent by mistake has time to arrive before a
    // test claims that there was none. Without a server the count is 0.
    int sentCount(int cmd)
    {
        QTest::qWait(20);
        return m_link.server ? m_link.server->receivedCount(10, quint8(cmd)) : 0;
    }

    // ---- view model -----------------------------------------------------

    void viewModelReadsTheTableLive()
    {
        BranchorgViewModel model;
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Организация"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Название"));
        // A section past the three columns falls through to Qt's default header, which is the
        // section number plus one: section 5 gives "6".
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("6"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

        // Table order; a branch of an unknown organisation shows no name.
        QCOMPARE(column(&model, 0), (QStringList{"4", "6", "9"}));
        QCOMPARE(column(&model, 1), (QStringList{QStringLiteral("АО «Северный торговый банк»"),
                                                 QStringLiteral("ПАО «Волжский кредит»"), QString()}));
        QCOMPARE(column(&model, 2), (QStringList{QStringLiteral("Филиал «Северо-Западный»"),
                                                 QStringLiteral("Головной офис"), QStringLiteral("Сиротский офис")}));
        // Edit and tooltip roles give no data, and the flags lack ItemIsEditable, so the view has
        // no in-place editor to open on a double click.
        QVERIFY(!model.index(0, 2).data(Qt::EditRole).isValid());
        QVERIFY(!model.index(0, 2).data(Qt::ToolTipRole).isValid());
        QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Sorting must change nothing: by name the order would have been 6, 9, 4, but the table
        // order 4, 6, 9 stays.
        model.sort(2, Qt::AscendingOrder);
        QCOMPARE(column(&model, 0), (QStringList{"4", "6", "9"}));

        // A push of either table resets the view.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        addBranch(m_root.data(), 12, QStringLiteral("Бердский филиал"), 3);
        announce(tables(m_root.data())->branchorgTableModel);
        // One announcement makes exactly one reset; the append before it does not add another.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 4);
        // Organisation 77 is the one branch 9 was waiting for. Row 2 showed an empty name before
        // and shows this one after the reset, so names are looked up again and not kept from the
        // first read.
        addOrg(m_root.data(), 77, QStringLiteral("ООО «Новый клиент»"));
        announce(tables(m_root.data())->orgTableModel);
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("ООО «Новый клиент»"));
    }

    // ---- dialog ---------------------------------------------------------

    void dialogFields_data()
    {
        // The mode is written as a number, 1 in the add row and 2 in the edit rows. In orgIndex,
        // -1 means that no organisation is selected, and 0 stands for organisation 2, whose real
        // index is worked out in the test.
        QTest::addColumn<int>("branchId");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orgIndex");
        QTest::addColumn<int>("modeAfter");

        QTest::newRow("edit a branch") << 4 << 2 << QStringLiteral("Филиал «Северо-Западный»") << 0 << 2;
        QTest::newRow("edit a branch of an unknown organisation") << 9 << 2 << QStringLiteral("Сиротский офис")
                                                                  << -1 << 2;
        QTest::newRow("add") << 0 << 1 << QString() << -1 << 1;
        // No branch has the id 55, so the dialog must stay in edit mode with empty fields.
        QTest::newRow("edit of a missing branch says so") << 55 << 2 << QString() << -1 << 2;
    }

    void dialogFields()
    {
        QFETCH(int, branchId);
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(int, orgIndex);
        QFETCH(int, modeAfter);
        // Two organisations share an id: the last one is current.
        addOrg(m_root.data(), 2, QStringLiteral("Двойник"));
        BranchorgEditWidget dialog(nullptr, branchId, mode);
        QCOMPARE(dialog.objectName(), QStringLiteral("BranchorgEditWidget"));
        QCOMPARE(dialog.width(), 300);
        QCOMPARE(dialog.mode(), modeAfter);
        QCOMPARE(dialog.nameField()->text(), name);
        QCOMPARE(dialog.nameField()->maxLength(), 63);
        // Two organisations from init() and the double make three entries, so the list has no
        // extra "none selected" item.
        QCOMPARE(dialog.orgField()->count(), 3);
        QCOMPARE(dialog.orgField()->itemData(1).toInt(), 3);
        // Entries 0 and 2 both carry id 2. The later one wins, so an expected 0 becomes 2, while
        // -1 is compared as it stands.
        QCOMPARE(dialog.orgField()->currentIndex(), orgIndex == 0 ? 2 : orgIndex);
        // The dialog is never shown here, so isVisible() would be false; isVisibleTo() asks
        // whether the button would appear along with it.
        QVERIFY(dialog.okButton()->isVisibleTo(&dialog));
        // An edit never turns into an add: a branch the table lacks is missing.
        QCOMPARE(dialog.isRecordMissing(), mode == 2 && name.isEmpty());
        // A missing record disables OK, while the add row also has an empty name and keeps it
        // enabled.
        QCOMPARE(dialog.okButton()->isEnabled(), !dialog.isRecordMissing());
    }

    // Blank name or no organisation: the field gets the focus and the
    // required-field tip, nothing leaves.
    void dialogChecks_data()
    {
        QTest::addColumn<int>("branchId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orgIndex");
        QTest::addColumn<int>("cmd");   // 0: nothing sent
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("focus");

        // Each refusal row breaks one rule only: here the organisation is valid and the name is
        // just spaces, and in the next row it is the other way round.
        QTest::newRow("blank name") << 0 << QStringLiteral("   ") << 1 << 0 << QByteArray() << "name";
        QTest::newRow("no organisation") << 9 << QStringLiteral("Офис") << -1 << 0 << QByteArray() << "org";
        // The body is the id, the name's length in bytes, the name in UTF-16 with the low byte
        // first, and the organisation id. Here the id is 0, three characters give length 6 and the
        // organisation is 3. Both spaces (20 00) are sent, so blanks count for the required-field
        // check but are not cut from the name.
        QTest::newRow("add, name as typed")
            << 0 << QStringLiteral(" Я ") << 1 << 1 << hex("00 00 00 00 06 00 00 00 20 00 2f 04 20 00 03 00 00 00")
            << QString();
        // Entry 1 of the combo box is organisation 3, so this edit also moves branch 4 away from
        // organisation 2. The id leads the body, and the single letter has length 2.
        QTest::newRow("edit branch 4") << 4 << QStringLiteral("Я") << 1 << 3
                                       << hex("04 00 00 00 02 00 00 00 2f 04 03 00 00 00") << QString();
    }

    void dialogChecks()
    {
        QFETCH(int, branchId);
        QFETCH(QString, name);
        QFETCH(int, orgIndex);
        QFETCH(int, cmd);
        QFETCH(QByteArray, body);
        QFETCH(QString, focus);
        QVERIFY(m_link.connect());
        BranchorgEditWidget dialog(nullptr, branchId, branchId ? BranchorgEditWidget::EditMode
                                                               : BranchorgEditWidget::AddMode);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Focus is reported only inside the active window, so the focus checks below depend on
        // this.
        QApplication::setActiveWindow(&dialog);
        dialog.nameField()->setText(name);
        dialog.orgField()->setCurrentIndex(orgIndex);
        // Focus starts on the button, so finding it on a field afterwards proves that request()
        // moved it there.
        dialog.okButton()->setFocus();
        dialog.request();
        if (cmd == 0) {
            QVERIFY(!dialog.waiter()->isWaiting());
            QTRY_VERIFY(focus == "name" ? dialog.nameField()->hasFocus() : dialog.orgField()->hasFocus());
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
            // Both the add and the edit command are counted, so a request sent under the wrong one
            // would show as well.
            QCOMPARE(sentCount(1) + sentCount(3), 0);
            return;
        }
        QVERIFY(dialog.waiter()->isWaiting());
        QTRY_COMPARE(m_link.server->receivedCount(10, quint8(cmd)), 1);
        // Compared as hex text, so that a mismatch prints readable bytes.
        QCOMPARE(m_link.server->lastReceived(10, quint8(cmd)).body.toHex(' '), body.toHex(' '));
    }

    void dialogReplies_data()
    {
        QTest::addColumn<int>("reply");     // command, 0 none
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("tip");

        QTest::newRow("code 0") << 4 << 0 << true << QString();
        // An edit is also completed by reply 2, because the dialog takes either change reply
        // whatever it sent.
        QTest::newRow("reply 2 to an edit") << 2 << 0 << true << QString();
        QTest::newRow("code 5") << 4 << 5 << false << QStringLiteral("Ошибка 5");
        QTest::newRow("no reply") << 0 << 0 << false << QStringLiteral("Error code: 2");
    }

    void dialogReplies()
    {
        QFETCH(int, reply);
        QFETCH(int, code);
        QFETCH(bool, accepted);
        QFETCH(QString, tip);
        QVERIFY(m_link.connect());
        // The long time-out keeps the clock out of the rows that get a reply; the short one lets
        // the "no reply" row expire soon.
        comm()->rxTimeout->setValue(reply ? 100000 : 50, nullptr);
        BranchorgEditWidget dialog(nullptr, 4, BranchorgEditWidget::EditMode);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        QVERIFY(dialog.waiter()->isWaiting());
        if (reply)
            announceReply(comm(), 10, quint8(reply), DictionaryTest::code(code));
        if (tip.isEmpty()) {
            // The announced reply is handled before announceReply() returns, so an accepted dialog
            // can be checked without polling. A time-out needs the event loop, hence the polling
            // in the other branch.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!QToolTip::isVisible());
        } else {
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), tip);
            QVERIFY(dialog.isVisible());
            QVERIFY(!dialog.waiter()->isWaiting());
        }
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    }

    // The dialog works on its copy: a push that takes the branch away while
    // it runs leaves its fields and the edit it sends intact.
    void branchGoneWhileOpen()
    {
        QVERIFY(m_link.connect());
        BranchorgEditWidget dialog(nullptr, 4, BranchorgEditWidget::EditMode);
        // Empties the table and announces it, as a push without the branch would. From here on the
        // dialog's own copy is the only source of the name and id.
        branches()->clear();
        announce(tables(m_root.data())->branchorgTableModel);
        QCOMPARE(dialog.found()->name, QStringLiteral("Филиал «Северо-Западный»"));
        dialog.nameField()->setText(QStringLiteral("Б"));
        dialog.request();
        // Command 3 shows that the request is still an edit and has not become an add; the first
        // four bytes of its body are the id 4.
        QTRY_COMPARE(m_link.server->receivedCount(10, 3), 1);
        QCOMPARE(m_link.server->lastReceived(10, 3).body.left(4).toHex(' '), QByteArray("04 00 00 00"));
    }

    // ---- page -----------------------------------------------------------

    void pageLayout()
    {
        BranchorgWidget page(nullptr);
        QCOMPARE(page.objectName(), QStringLiteral("BranchorgWidget"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Подразделения"));
        // QCOMPARE needs both sides to have the same type, hence the cast to the base class.
        QCOMPARE(page.view()->model(), static_cast<QAbstractItemModel*>(page.viewModel()));
        QCOMPARE(page.view()->columnWidth(0), 60);
        QCOMPARE(page.view()->columnWidth(1), 260);
        QCOMPARE(page.view()->columnWidth(2), 200);
        QVERIFY(!page.view()->verticalHeader()->isVisible());
        QCOMPARE(page.view()->verticalHeader()->defaultSectionSize(), 20);
        QVERIFY(!page.view()->isSortingEnabled());
        // With this policy the view only signals the position of the click and leaves the menu to
        // the page.
        QCOMPARE(page.view()->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void pageMenu_data()
    {
        // These are the two right words given to setRights(); the first two rows show that an edit
        // right in either one is enough for the full menu.
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<bool>("overBranch");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QStringList>("entries");   // empty: no menu

        const QString add = QStringLiteral("Добавить");
        const QString edit = QStringLiteral("Редактировать");
        const QString del = QStringLiteral("Удалить");
        const QStringList all = {add, edit, del, QStringLiteral("Оборудование"), QStringLiteral("Пользователи")};
        QTest::newRow("cfgEdit, over a branch") << CfgEdit << quint64(0) << true << true << all;
        QTest::newRow("trmEdit, over a branch") << quint64(0) << TrmEdit << true << true << all;
        // The two binding entries appear only if an opener is registered for them; the other three
        // do not depend on that.
        QTest::newRow("binding dialogs not built in") << CfgEdit << quint64(0) << true << false
                                                      << QStringList{add, edit, del};
        // Below the rows there is no branch to act on, so only "Добавить" is left.
        QTest::newRow("cfgEdit, below the rows") << CfgEdit << quint64(0) << false << true << QStringList{add};
        QTest::newRow("no right, over a branch") << quint64(0) << quint64(0) << true << true << QStringList();
        // Bits are set in both words here, yet neither is an edit right, so there is no menu.
        QTest::newRow("cfgView only") << quint64(0x4) << quint64(0x1) << true << true << QStringList();
    }

    void pageMenu()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(bool, overBranch);
        QFETCH(bool, registered);
        QFETCH(QStringList, entries);
        setRights(general, trm);
        if (registered) {
            // Opens nothing and reports success; for this test it matters only that something is
            // registered before the menu is built.
            const auto opener = [](QWidget*, int, int, Qt::WindowModality, const WindowContext&) { return true; };
            WindowOpeners::setOpener(WindowKind::BranchTerminals, opener);
            WindowOpeners::setOpener(WindowKind::BranchUsers, opener);
        }
        BranchorgWidget page(nullptr);
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Row 1 is branch 6. The other point lies 5 pixels above the viewport's lower edge, well
        // below three rows of 20 pixels.
        const QPoint pos = overBranch ? page.view()->visualRect(page.viewModel()->index(1, 2)).center()
                                      : QPoint(10, page.view()->viewport()->height() - 5);
        // The menu is built without being run, so it can be inspected here, and the caller owns
        // it. It may be null when there is nothing to offer, which is compared as an empty list.
        std::unique_ptr<QMenu> menu = page.createContextMenu(pos);
        QCOMPARE(visibleMenuTexts(menu.get()), entries);
        if (!menu)
            return;
        int separators = 0;
        for (const QAction* a : menu->actions())
            separators += a->isSeparator();
        // Two separators are expected even when "Добавить" is the only visible entry.
        QCOMPARE(separators, 2);
        // The menu carries the id of the branch under the cursor, 6 for row 1, or 0 when the click
        // hit no row.
        QCOMPARE(menu->property("branchId").toInt(), overBranch ? 6 : 0);
    }

    // The binding entries open the registered dialog of the branch, modally;
    // without the right nothing runs, whatever entry is asked for.
    void pageOpensBindingDialogs_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("branchId");
        QTest::addColumn<QString>("opened");   // "trm", "user" or empty

        // The entry is run directly and no menu is built, so the "no right" row proves that
        // runMenuAction() checks the right itself.
        QTest::newRow("terminals of branch 6") << CfgEdit << int(BranchorgWidget::TerminalsAction) << 6 << "trm";
        QTest::newRow("users of branch 4") << CfgEdit << int(BranchorgWidget::UsersAction) << 4 << "user";
        // The branch can vanish between opening the menu and choosing an entry; an id the table no
        // longer has must open nothing.
        QTest::newRow("a branch gone meanwhile") << CfgEdit << int(BranchorgWidget::UsersAction) << 55 << QString();
        QTest::newRow("no right") << quint64(0) << int(BranchorgWidget::TerminalsAction) << 6 << QString();
    }

    void pageOpensBindingDialogs()
    {
        QFETCH(quint64, general);
        QFETCH(int, action);
        QFETCH(int, branchId);
        QFETCH(QString, opened);
        QString what;
        // The start values differ from the expected ones, so an opener that was never called
        // cannot pass the comparisons.
        int id = -1;
        Qt::WindowModality modality = Qt::NonModal;
        // Makes an opener that notes its call in the variables above. The kind is captured by
        // value because the parameter is gone once recorder() has returned, while the results are
        // written by reference.
        auto recorder = [&](const QString& kind) {
            return [&, kind](QWidget*, int branch, int, Qt::WindowModality m, const WindowContext&) {
                what = kind;
                id = branch;
                modality = m;
                return true;
            };
        };
        WindowOpeners::setOpener(WindowKind::BranchTerminals, recorder(QStringLiteral("trm")));
        WindowOpeners::setOpener(WindowKind::BranchUsers, recorder(QStringLiteral("user")));
        setRights(general, 0);
        BranchorgWidget page(nullptr);
        page.runMenuAction(action, branchId);
        QCOMPARE(what, opened);
        if (!opened.isEmpty()) {
            QCOMPARE(id, branchId);
            QCOMPARE(modality, Qt::ApplicationModal);
        }
    }

    // "Удалить" asks first and sends the id only after Ok.
    void pageDeleteAsks_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok") << true;
        QTest::newRow("Cancel") << false;
    }

    void pageDeleteAsks()
    {
        QFETCH(bool, ok);
        QVERIFY(m_link.connect());
        BranchorgWidget page(nullptr);
        QString asked;
        // Answers the box while runMenuAction() waits for it, so the text in asked is complete
        // when that call returns.
        ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
            asked = box->windowTitle() + QLatin1Char('|') + box->text();
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
            box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        page.runMenuAction(BranchorgWidget::DeleteAction, 6);
        QCOMPARE(asked, QStringLiteral("Предупреждение|Вы хотите удалить\nГоловной офис"));
        if (ok) {
            // Command 5 carries nothing but the id in four bytes.
            QTRY_COMPARE(m_link.server->receivedCount(10, 5), 1);
            QCOMPARE(m_link.server->lastReceived(10, 5).body.toHex(' '), QByteArray("06 00 00 00"));
        } else {
            // After Cancel, sentCount() waits a little before it counts, so a late request would
            // still be noticed.
            QCOMPARE(sentCount(5), 0);
        }
    }

    // A double click edits the branch under it; with no right it opens nothing.
    void pageDoubleClick_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<bool>("opens");
        QTest::newRow("cfgEdit") << CfgEdit << true;
        QTest::newRow("no right") << quint64(0) << false;
    }

    void pageDoubleClick()
    {
        QFETCH(quint64, general);
        QFETCH(bool, opens);
        setRights(general, 0);
        BranchorgWidget page(nullptr);
        QString seen;
        {
            // Notes the mode and the name while the dialog is open: "2|" followed by the name
            // means edit mode with the branch of the clicked row.
            ModalWatcher<BranchorgEditWidget> watcher([&](BranchorgEditWidget* dialog) {
                seen = QString::number(dialog->mode()) + QLatin1Char('|') + dialog->nameField()->text();
            });
            page.tableViewDoubleClicked(page.viewModel()->index(0, 1));
            // Without the right no dialog is expected, so the watcher is kept alive a moment
            // longer to catch one that opens late.
            if (!opens)
                QTest::qWait(30);
        }
        QCOMPARE(seen, opens ? QStringLiteral("2|Филиал «Северо-Западный»") : QString());
        // An invalid index stands for a double click that hit no row; the call must return without
        // using it.
        page.tableViewDoubleClicked(QModelIndex());
    }

private:
    // Members are destroyed in reverse order, so the link and the root model go before the
    // application object.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestBranchWidgets)
#include "tst_branchwidgets.moc"
