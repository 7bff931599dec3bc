/*
 * Drives the users page with made-up list replies, menu choices, key presses and mouse events,
 * then compares what comes out: menu entries, opened cards, dialogs, drag data and stored
 * settings. A test builds a page, hands it a reply with answer(), and reads the result straight
 * afterwards. User cards go out through WindowOpeners into CardRecorder, while dialogs and drags
 * end in runners that the test gives to the page, so nothing waits for a person. The models hang
 * on the global rootModelPtr, which is renewed around each test. Tests that count list requests
 * connect m_link first, then create the page.
 */
#include <QtTest>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CheckPickerRecorder.h"
#include "CurrentUser.h"
#include "DropTableView.h"
#include "EnableObjectWidget.h"
#include "JsonHandler.h"
#include "MoxSettings.h"
#include "ObjectRemoveDialog.h"
#include "PermTableWidget.h"
#include "RootModel.h"
#include "SocketToStandin.h"
#include "TestApplication.h"
#include "UserEditWidget.h"
#include "UserPageWindows.h"
#include "UserTableCvdh.h"
#include "UserTableWidget.h"
#include "UserTrmWidget.h"
#include "UserViewModel.h"
#include "WindowOpeners.h"
#include "WireTestUtil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

using namespace DictionaryTest;
using namespace wire;

namespace {

// With a Russian layout Qt gives the letter's Unicode value as the key, so a check for Qt::Key_E
// alone doesn't match.
constexpr int KeyCyrillicU = 0x0423;     // У, on the E key
// The scan code belongs to the physical key and stays 26 whichever layout is active.
constexpr quint32 ScanE = 26;            // X11 key code of E
constexpr quint32 KeysymCyrillicU = 0x6f5;

// One entry of the list reply, with just the id, the name and the rights word. Nothing else is
// sent: the organisation comes from addReplicatedUser(), and the rate is inserted by the test that
// needs it.
QJsonObject user(int id, const QString& name, int permission)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("permission"), permission);
    return object;
}

// The current user's group: with "trmEdit" or without any right.
void setTerminalEditing(bool allowed)
{
    GroupTableRow group;
    // The value 2 in masks[2] is what lets the current user edit terminals; 0 takes the right
    // away. menuChoices() sets the same mask for its administrator.
    group.masks[2] = allowed ? 2 : 0;
    setCurrentUserGroup(group);
}

// Turns the array into the bytes of a reply body, using the program's own JsonHandler writer, so
// the page reads it as it would a real body.
QByteArray listBody(const QJsonArray& users)
{
    return written([&](MoxOStream& out) { JsonHandler::writeData(out, users); });
}

// Every user card the page asks for: (id, mode).
struct CardRecorder
{
    // Kept in order of opening. Tests compare the whole list, so a second, unexpected card fails
    // them as well as a wrong one.
    QList<QPair<int, int>> opened;

    void install()
    {
        opened.clear();
        // The opener keeps a pointer to this recorder, so the recorder has to live until
        // WindowOpeners::clear() in cleanup(). No window is created: the id and the mode are noted
        // and the other arguments are dropped.
        WindowOpeners::setOpener(WindowKind::UserCard, [this](QWidget*, int id, int mode, Qt::WindowModality,
                                                              const WindowContext&) {
            opened.append({id, mode});
            return true;
        });
    }
};

} // namespace

// The users page on its own models: the menu and keys by each row's rights
// word, the drag of users, the press below the rows, the removal dialog's
// heirs, the filters a refresh keeps, and the page as the registered kind.
class TestUserTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
        qRegisterMetaType<QMap<int, QString>>();
    }

    // Runs before each test and before each data row, so rows and opened cards from one case don't
    // reach the next.
    void init()
    {
        m_root.reset(new RootModel);
        // A plain pointer beside the owning m_root. It is set before a test builds its page, and
        // cleanup() nulls it once the model is deleted.
        rootModelPtr = m_root.data();
        m_cards.install();
    }

    // Runs after the test function has returned, when pages held as local variables are already
    // destroyed. The models can therefore go without a page still using them.
    void cleanup()
    {
        setTerminalEditing(false);
        WindowOpeners::clear();
        // The connection is closed while the models still exist; they are deleted on the next
        // line.
        m_link.close();
        m_root.reset();
        rootModelPtr = nullptr;
        // A page that was shown leaves its header state in the settings. Without clearing them,
        // widths changed in one test would be restored in the next.
        MoxUserSettings().settings()->clear();
    }

    // The session that ends closes its windows, also one whose menu runs.
    void pageGoneWhileMenuOpen()
    {
        // The helper takes ownership, because the page has to be destroyed while its own menu is
        // still running.
        QVERIFY(DictionaryTest::pageGoesWhileMenuRuns(std::make_unique<UserTableWidget>()));
    }

    // Column 9 stays hidden, the rows start by name, and the header comes
    // back from "UserTableView/headerState" in its tagged form.
    void setUpAndHeaderState()
    {
        {
            // The inner block ends this page's life before the settings are read below; the header
            // state has to be stored by then.
            UserTableWidget page;
            // Only a page that was on the screen keeps its widths.
            page.show();
            QCOMPARE(page.objectName(), QStringLiteral("UserTableWidget"));
            QCOMPARE(page.windowTitle(), QStringLiteral("Пользователи"));
            QCOMPARE(page.view()->objectName(), QStringLiteral("UserTableView"));
            QVERIFY(page.view()->isColumnHidden(UserViewModel::RateColumn));
            QCOMPARE(page.view()->horizontalHeader()->sortIndicatorSection(), 1);
            // Sent in the order 11, 12 and expected as 12, 11: Алексеев sorts before Яковлев, so
            // the rows follow the name and not the reply.
            answer({user(11, QStringLiteral("Яковлев"), 2), user(12, QStringLiteral("Алексеев"), 2)});
            QCOMPARE(shownIds(page), QList<int>({12, 11}));
            page.view()->horizontalHeader()->resizeSection(2, 333);
        }
        const QByteArray blob = MoxUserSettings().value(QStringLiteral("UserTableView/headerState")).toByteArray();
        QCOMPARE(blob.left(4).toHex(' '), QByteArray("00 00 00 1a"));
        // This page is never shown, so the width of 333 has to be restored during construction. A
        // restored header state also brings back which sections are hidden, hence the second check
        // of the rate column.
        UserTableWidget again;
        QCOMPARE(again.view()->horizontalHeader()->sectionSize(2), 333);
        QVERIFY(again.view()->isColumnHidden(UserViewModel::RateColumn));
    }

    // Each row gives a user id, the rights word, the expected entries in order, whether the rights
    // dialog is read-only, and whether terminals may be edited. An id of 0 stands for a click
    // below the rows. The words used are 2 for read, 16 for write and 32 for the owner, who gets
    // all that write gives and the available objects too.
    void menuByRights_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("permission");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("rightsReadOnly");
        QTest::addColumn<bool>("terminalEditing");

        const QString refresh = QStringLiteral("Обновить");
        const QString properties = QStringLiteral("Свойства");
        const QString add = QStringLiteral("Добавить");
        // The part after the tab is shown by the menu as the shortcut. It belongs to the action's
        // text, so it takes part in the comparison.
        const QString edit = QStringLiteral("Редактировать\tAlt+E");
        const QString password = QStringLiteral("Изменить пароль");
        const QString remove = QStringLiteral("Удалить\tDel");
        const QString rights = QStringLiteral("Права доступа");
        const QString objects = QStringLiteral("Доступные объекты");
        QTest::newRow("read") << 11 << 2 << QStringList{refresh, properties, add, rights} << true << false;
        QTest::newRow("write") << 11 << 16 << QStringList{refresh, properties, add, edit, password, remove, rights}
                               << false << false;
        QTest::newRow("owner") << 11 << 32
                               << QStringList{refresh, properties, add, edit, password, remove, rights, objects}
                               << false << false;
        // Even with write, a system account loses the edit and delete entries but keeps the
        // password entry. Its rights dialog stays editable.
        QTest::newRow("system account with write")
            << 5 << 16 << QStringList{refresh, properties, add, password, rights} << false << false;
        QTest::newRow("no rights word") << 11 << 0 << QStringList{refresh, properties, add, rights} << true
                                        << false;
        // The read-only value has no effect in rows with id 0, as menuByRights() returns before it
        // opens the rights dialog.
        QTest::newRow("empty space") << 0 << 0 << QStringList{refresh, add} << true << false;
        // "Оборудование" only for a listed user the row lets us write, and
        // only while the current user may edit terminals.
        const QString terminals = QStringLiteral("Оборудование");
        QTest::newRow("write, terminals editable")
            << 11 << 16 << QStringList{refresh, properties, add, edit, password, remove, rights, terminals} << false
            << true;
        QTest::newRow("owner, terminals editable")
            << 11 << 32
            << QStringList{refresh, properties, add, edit, password, remove, rights, terminals, objects} << false
            << true;
        QTest::newRow("read, terminals editable")
            << 11 << 2 << QStringList{refresh, properties, add, rights} << true << true;
        QTest::newRow("system account, terminals editable")
            << 5 << 16 << QStringList{refresh, properties, add, password, rights} << false << true;
        QTest::newRow("empty space, terminals editable") << 0 << 0 << QStringList{refresh, add} << true << true;
    }

    // Checks the same click twice: first the entries of a menu that is built but not run, then the
    // rights dialog reached by choosing from a running menu.
    void menuByRights()
    {
        QFETCH(int, id);
        QFETCH(int, permission);
        QFETCH(QStringList, entries);
        QFETCH(bool, rightsReadOnly);
        QFETCH(bool, terminalEditing);
        setTerminalEditing(terminalEditing);

        UserTableWidget page;
        page.resize(600, 400);
        page.show();
        if (id)
            answer({user(id, QStringLiteral("Смирнова Анна"), permission)});
        // With at most one row in a page 400 pixels high, a point 5 pixels above the viewport's
        // bottom edge lies below the rows.
        const QPoint point = id ? rowPoint(page, 0) : QPoint(5, page.view()->viewport()->height() - 5);
        std::unique_ptr<QMenu> menu = page.createContextMenu(point);
        QCOMPARE(visibleMenuTexts(menu.get()), entries);
        if (!id)
            return;
        // Index 0 is the refresh entry and index 1 the properties. 75 is the bold weight in Qt 5,
        // which marks the properties as the default entry.
        QCOMPARE(menu->actions().at(1)->font().weight(), 75);

        // The rights dialog is editable only with write.
        QList<bool> editable;
        // Takes the place of the dialog's own run, which would block the test. The reset button's
        // enabled state tells whether the dialog can be edited.
        page.setDialogRunner([&](QDialog* dialog) {
            if (auto* rights = qobject_cast<PermTableWidget*>(dialog))
                editable.append(rights->resetButton()->isEnabled());
            return int(QDialog::Rejected);
        });
        {
            // The chooser has to exist before the menu is requested, because the request returns
            // only after the menu has finished.
            MenuChooser chooser(UserTableWidget::RightsAction);
            page.tableViewCustomContextMenuRequested(point);
        }
        // Comparing a list and not a flag also proves that exactly one rights dialog was run.
        QCOMPARE(editable, QList<bool>{!rightsReadOnly});
    }

    // Each menu entry opens its window for the row's user.
    void menuChoices_data()
    {
        // A cardId of -1 means that no card may open and a dialog of the given class is expected.
        // Otherwise the card has to open with that id and mode: 1 to add, 2 for the password, 3 to
        // edit, 4 for the properties. Adding passes id 0, since there is no user yet.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("cardId");
        QTest::addColumn<int>("cardMode");
        QTest::addColumn<QString>("dialogClass");

        QTest::newRow("properties") << int(UserTableWidget::PropertiesAction) << 11 << 4 << QString();
        QTest::newRow("add") << int(UserTableWidget::AddAction) << 0 << 1 << QString();
        QTest::newRow("edit") << int(UserTableWidget::EditAction) << 11 << 3 << QString();
        QTest::newRow("password") << int(UserTableWidget::PasswordAction) << 11 << 2 << QString();
        QTest::newRow("delete") << int(UserTableWidget::DeleteAction) << -1 << -1 << "ObjectRemoveDialog";
        QTest::newRow("available objects")
            << int(UserTableWidget::ObjectsAction) << -1 << -1 << "EnableObjectWidget";
        QTest::newRow("terminals") << int(UserTableWidget::TerminalsAction) << -1 << -1 << "UserTrmWidget 11";
    }

    void menuChoices()
    {
        QFETCH(int, action);
        QFETCH(int, cardId);
        QFETCH(int, cardMode);
        QFETCH(QString, dialogClass);

        // An administrator, who may add users too.
        GroupTableRow administrators;
        administrators.id = 1;
        administrators.masks[0] = 1;
        // The terminals entry is offered only with this mask, so without it that data row would
        // have nothing to choose.
        administrators.masks[2] = 2;
        setCurrentUserGroup(administrators);
        UserTableWidget page;
        page.resize(600, 400);
        page.show();
        // Owner rights on an ordinary account make all the entries of the data rows available at
        // once.
        answer({user(11, QStringLiteral("Смирнова Анна"), 32)});
        QStringList dialogs;
        QString title;
        page.setDialogRunner([&](QDialog* dialog) {
            dialogs.append(QString::fromLatin1(dialog->metaObject()->className()));
            title = dialog->windowTitle();
            // The terminals dialog is for the row's user.
            if (auto* terminals = qobject_cast<UserTrmWidget*>(dialog))
                dialogs.last() += QStringLiteral(" %1").arg(terminals->userId());
            return int(QDialog::Rejected);
        });
        {
            MenuChooser chooser(action);
            page.tableViewCustomContextMenuRequested(rowPoint(page, 0));
        }
        // Either a card or a dialog, never both: each branch also checks that the other record
        // stayed empty.
        if (cardId >= 0) {
            QCOMPARE(m_cards.opened, (QList<QPair<int, int>>{{cardId, cardMode}}));
            QVERIFY(dialogs.isEmpty());
        } else {
            QVERIFY(m_cards.opened.isEmpty());
            QCOMPARE(dialogs, QStringList{dialogClass});
        }
    }

    // Return, Alt+E (also by the E key under a Russian layout) and Delete on
    // the current row, each only as far as the row's word allows.
    void keys_data()
    {
        // A cardMode of 0 means that no card may open, and removal tells whether the removal
        // dialog has to run. Scan code and virtual key are given too, because the handling of
        // Alt+E can't be tested by the key alone.
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<int>("cardMode");
        QTest::addColumn<bool>("removal");

        const int alt = Qt::AltModifier;
        QTest::newRow("return views without rights") << 11 << 2 << int(Qt::Key_Return) << 0 << 36u << 0xff0du << 4
                                                     << false;
        // The row has owner rights, so it is the key and not a missing right that keeps the card
        // closed. Qt reports the keypad's Enter as a key different from Return.
        QTest::newRow("keypad enter does nothing") << 11 << 32 << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                                   << 104u << 0xff8du << 0 << false;
        QTest::newRow("alt+e edits with write") << 11 << 16 << int(Qt::Key_E) << alt << ScanE << 0x65u << 3
                                                << false;
        // Of the three key values only the scan code is the same as in the row above; the key and
        // the virtual key are those of the Cyrillic letter.
        QTest::newRow("alt+e under a russian layout")
            << 11 << 16 << KeyCyrillicU << alt << ScanE << KeysymCyrillicU << 3 << false;
        QTest::newRow("alt+e without write") << 11 << 2 << int(Qt::Key_E) << alt << ScanE << 0x65u << 0 << false;
        // Owner rights would allow the edit on another account. Here the id alone has to prevent
        // it, as in the last delete row.
        QTest::newRow("alt+e on a system account")
            << 5 << 32 << int(Qt::Key_E) << alt << ScanE << 0x65u << 0 << false;
        QTest::newRow("delete with write") << 11 << 16 << int(Qt::Key_Delete) << 0 << 119u << 0xffffu << 0 << true;
        QTest::newRow("delete without write") << 11 << 2 << int(Qt::Key_Delete) << 0 << 119u << 0xffffu << 0
                                              << false;
        QTest::newRow("delete on a system account")
            << 5 << 32 << int(Qt::Key_Delete) << 0 << 119u << 0xffffu << 0 << false;
    }

    void keys()
    {
        QFETCH(int, id);
        QFETCH(int, permission);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, scanCode);
        QFETCH(quint32, virtualKey);
        QFETCH(int, cardMode);
        QFETCH(bool, removal);

        UserTableWidget page;
        page.show();
        answer({user(id, QStringLiteral("Кузнецов Игорь"), permission)});
        // The keys act on the current row, and a page filled by a reply isn't relied on to have
        // one.
        page.view()->setCurrentIndex(page.viewModel()->index(0, 1));
        int removals = 0;
        page.setDialogRunner([&](QDialog* dialog) {
            if (qobject_cast<ObjectRemoveDialog*>(dialog))
                ++removals;
            return int(QDialog::Rejected);
        });
        // Built by hand because QTest::keyClick() has no parameters for the scan code and the
        // virtual key.
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, virtualKey, 0);
        // sendEvent() delivers at once, and the runner returns at once, so the outcome can be
        // compared on the next line.
        QApplication::sendEvent(page.view(), &event);
        if (cardMode)
            QCOMPARE(m_cards.opened, (QList<QPair<int, int>>{{id, cardMode}}));
        else
            QVERIFY(m_cards.opened.isEmpty());
        QCOMPARE(removals, removal ? 1 : 0);
    }

    // Escape in a page inside a dialog stays in the page.
    void escapeStaysInThePage()
    {
        // A QDialog closes on an Escape that reaches it, and a key press the child ignores goes on
        // to its parent. The page therefore has to accept the key itself for the host to stay
        // visible.
        QDialog host;
        auto* page = new UserTableWidget(&host);
        (new QVBoxLayout(&host))->addWidget(page);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::keyClick(page->view(), Qt::Key_Escape);
        QVERIFY(host.isVisible());
        QCOMPARE(host.result(), int(QDialog::Rejected));
    }

    // Sorted by name, Система (3) is row 0 and Смирнова (11) is row 1. User 11 opens in mode 4
    // even with a rights word of 0, while user 3 opens nothing even with 32, so the account
    // decides here and not the rights.
    void doubleClickViews()
    {
        UserTableWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        answer({user(11, QStringLiteral("Смирнова Анна"), 0), user(3, QStringLiteral("Система"), 32)});
        // As the system delivers them: a click, then the double click.
        const auto doubleClick = [&page](const QPoint& p) {
            QTest::mouseClick(page.view()->viewport(), Qt::LeftButton, {}, p);
            QTest::mouseDClick(page.view()->viewport(), Qt::LeftButton, {}, p);
        };
        doubleClick(rowPoint(page, 1));
        QCOMPARE(m_cards.opened, (QList<QPair<int, int>>{{11, 4}}));
        // The system's own accounts open no card.
        doubleClick(rowPoint(page, 0));
        // Still the one card from the first double click.
        QCOMPARE(m_cards.opened.size(), 1);
    }

    // The signal carries the index and the user's id. By name, Кузнецов (12) is row 0 and Смирнова
    // (11) row 1, so the first click gives 11. A press below the rows gives an invalid index and
    // id 0.
    void pressGivesTheRowsId()
    {
        UserTableWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        answer({user(11, QStringLiteral("Смирнова Анна"), 2), user(12, QStringLiteral("Кузнецов Игорь"), 2)});
        QSignalSpy clicks(&page, &UserTableWidget::signal_tableClickMouse);
        QTest::mouseClick(page.view()->viewport(), Qt::LeftButton, {}, rowPoint(page, 1));
        QTest::mouseClick(page.view()->viewport(), Qt::LeftButton, {},
                          QPoint(10, page.view()->viewport()->height() - 3));
        QTest::mouseClick(page.view()->viewport(), Qt::RightButton, {}, rowPoint(page, 0));
        // Three presses but two signals: the right button doesn't emit it.
        QCOMPARE(clicks.count(), 2);
        QVERIFY(clicks.at(0).at(0).value<QModelIndex>().isValid());
        QCOMPARE(clicks.at(0).at(1).toInt(), 11);
        QVERIFY(!clicks.at(1).at(0).value<QModelIndex>().isValid());
        QCOMPARE(clicks.at(1).at(1).toInt(), 0);
    }

    // Three selected users, every cell of their rows selected, drag as
    // three entries; a shorter move drags nothing.
    void dragOfSelectedUsers()
    {
        UserTableWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        answer({user(42, QStringLiteral("А"), 2), user(43, QStringLiteral("Б"), 2), user(44, QStringLiteral("В"), 2),
                user(50, QStringLiteral("Г"), 2)});
        QStringList drags;
        // Receives the drag instead of letting it run, since a real drag would wait for the mouse
        // to be released.
        page.setDragRunner([&](QDrag* drag) {
            QCOMPARE(drag->mimeData()->formats(), QStringList{QStringLiteral("move_items")});
            drags.append(QString::fromUtf8(drag->mimeData()->data(QStringLiteral("move_items"))));
        });
        QItemSelectionModel* selection = page.view()->selectionModel();
        for (int row : {0, 1, 3})
            selection->select(page.viewModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The selection holds one index for each column of a row, so the page has to reduce the
        // indexes to one entry per user.
        QCOMPARE(selection->selectedIndexes().size(), 3 * page.viewModel()->columnCount());

        QWidget* viewport = page.view()->viewport();
        const QPoint start = rowPoint(page, 0);
        pressAt(viewport, start);
        // One pixel short of the limit. With Qt's default distance of 10, a move of 9 starts
        // nothing and the move of 10 below starts the drag.
        moveTo(viewport, start + QPoint(QApplication::startDragDistance() - 1, 0));
        QVERIFY(drags.isEmpty());
        moveTo(viewport, start + QPoint(QApplication::startDragDistance(), 0));
        // Rows 0, 1 and 3 are the users 42, 43 and 50. Each becomes ":0:user:" with its id, joined
        // by "#"; the unselected 44 is left out.
        QCOMPARE(drags, QStringList{QStringLiteral(":0:user:42#:0:user:43#:0:user:50")});
        // One drag per press.
        moveTo(viewport, start + QPoint(2 * QApplication::startDragDistance(), 0));
        QCOMPARE(drags.size(), 1);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start);
    }

    // Users of the same name are both offered as heirs; users the current
    // user may not write, and the removed user, are not.
    void removalOffersNamesakes()
    {
        // Connected before the page is made, so that the page's own first list request reaches the
        // server and is counted.
        QVERIFY(m_link.connect());
        UserTableWidget page;
        answer({user(11, QStringLiteral("Иванов Иван"), 16), user(12, QStringLiteral("Иванов Иван"), 32),
                user(13, QStringLiteral("Петров Пётр"), 2), user(14, QStringLiteral("Сидоров Сидор"), 16)});
        QStringList heirs;
        QList<int> heirIds;
        // The runner captures this by reference, so changing it later turns the next removal from
        // cancelled to accepted.
        int result = QDialog::Rejected;
        page.setDialogRunner([&](QDialog* dialog) {
            auto* removal = qobject_cast<ObjectRemoveDialog*>(dialog);
            // Counting starts at 1, so the combo's first entry is not collected as an heir. If the
            // dialog is of another class, removal is null and the loop doesn't run.
            for (int i = 1; removal && i < removal->userCombo()->count(); ++i) {
                heirs.append(removal->userCombo()->itemText(i));
                heirIds.append(removal->userCombo()->itemData(i).toInt());
            }
            return result;
        });
        QTRY_COMPARE(m_link.server->receivedCount(8, 1), 1);
        // Looked up by id, because the row depends on the sorting by name.
        const int sidorov = rowOf(page, 14);
        page.removeRow(page.viewModel()->index(sidorov, 0));
        QCOMPARE(heirs, QStringList({QStringLiteral("Иванов Иван"), QStringLiteral("Иванов Иван")}));
        // The names are equal, so the ids prove that both namesakes are there. 13 has read only
        // and 14 is the user being removed.
        QCOMPARE(heirIds, QList<int>({11, 12}));
        // Cancelled: the list is not asked for again.
        QTest::qWait(50);
        QCOMPARE(m_link.server->receivedCount(8, 1), 1);

        // An accepted removal makes the page ask for the list again, which raises the count from 1
        // to 2.
        result = QDialog::Accepted;
        page.removeRow(page.viewModel()->index(sidorov, 0));
        QTRY_COMPARE(m_link.server->receivedCount(8, 1), 2);
    }

    // "Обновить" asks again with the embedding window's filter in force.
    void refreshKeepsTheFilters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::newRow("organisation") << 0;
        QTest::newRow("team's users") << 1;
        QTest::newRow("rate") << 2;
    }

    void refreshKeepsTheFilters()
    {
        QFETCH(int, filter);
        QVERIFY(m_link.connect());
        // The list replies here carry no organisation, so the organisation filter needs these
        // replicated rows: 11 belongs to 3 and 12 to 4.
        addReplicatedUser(11, 3);
        addReplicatedUser(12, 4);
        UserTableWidget page;
        page.resize(600, 400);
        page.show();
        switch (filter) {
        case 0: page.setOrgFilter(3); break;
        case 1: page.setIdFilter({11}); break;
        case 2: page.setRateFilter(true); break;
        }
        // One request is the page's own, as in removalOffersNamesakes(); the other has been sent
        // by the time the filter is set.
        QTRY_COMPARE(m_link.server->receivedCount(8, 1), 2);
        QJsonArray users{user(11, QStringLiteral("Смирнова Анна"), 2), user(12, QStringLiteral("Кузнецов Игорь"), 2)};
        // toObject() returns a copy, so the changed object has to be put back with replace(). Only
        // user 11 gets a rate, which makes 11 the single match for the rate filter too.
        QJsonObject paid = users.at(0).toObject();
        paid.insert(QStringLiteral("ratePerHour"), 380.0);
        users.replace(0, paid);
        answer(users);
        QCOMPARE(shownIds(page), QList<int>{11});

        {
            MenuChooser chooser(UserTableWidget::RefreshAction);
            // The free space below the row is enough, as the refresh entry is offered there too.
            page.tableViewCustomContextMenuRequested(QPoint(5, page.view()->viewport()->height() - 5));
        }
        QTRY_COMPARE(m_link.server->receivedCount(8, 1), 3);
        // The same two users arrive again, so a page that had lost its filter would now show 12 as
        // well.
        answer(users);
        QCOMPARE(shownIds(page), QList<int>{11});
    }

    // Mode 0 builds the page into its host; mode 1 builds it as a picker
    // whose checks reach the caller's record.
    void registeredKind()
    {
        registerUserPageWindow();
        QWidget host;
        new QVBoxLayout(&host);
        // Three refusals: no host, a mode other than 0 and 1, and a picker without a record for
        // its checks. A refused call must leave no page behind in the host.
        QVERIFY(!WindowOpeners::open(WindowKind::UserPage, nullptr, 0, 0));
        QVERIFY(!WindowOpeners::open(WindowKind::UserPage, &host, 0, 2));
        QVERIFY(!WindowOpeners::open(WindowKind::UserPage, &host, 0, 1));
        QVERIFY(host.findChildren<UserTableWidget*>().isEmpty());

        QVERIFY(WindowOpeners::open(WindowKind::UserPage, &host, 0, 0));
        auto* embedded = host.findChild<UserTableWidget*>();
        QVERIFY(embedded);
        QCOMPARE(host.layout()->indexOf(embedded), 0);
        // Embedded, the page has no check column.
        QVERIFY(embedded->viewModel()->checkLists().off);
        // Removed so that findChild() below can only find the picker.
        delete embedded;

        WindowContext context;
        // The record is shared with the page: the test goes on reading through context.checks what
        // the model writes into it.
        context.checks.reset(new CheckIdLists);
        context.checks->off = false;
        context.checks->ids = {11, 12};
        QVERIFY(WindowOpeners::open(WindowKind::UserPage, &host, 0, 1, Qt::NonModal, context));
        auto* picker = host.findChild<UserTableWidget*>();
        QVERIFY(picker);
        answer({user(11, QStringLiteral("А"), 2), user(12, QStringLiteral("Б"), 2), user(13, QStringLiteral("В"), 2)});
        UserViewModel* model = picker->viewModel();
        QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Users 11 and 12 start checked. Unchecking 12 puts it in removed and checking 13 puts it
        // in added, while ids keeps the starting state, so the caller can tell the changes from
        // what was there.
        QVERIFY(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(context.checks->removed, QList<int>{12});
        QCOMPARE(context.checks->added, QList<int>{13});
        QCOMPARE(context.checks->ids, QList<int>({11, 12}));
        QVERIFY(!context.checks->off);
    }

private:
    // Fetched anew on each call, because init() replaces the root model and an old pointer would
    // dangle.
    CommClientModel* comm() { return m_root->commClientModel.typed(); }
    // Delivers a list reply of device 8 without a server. The page has to exist already, and its
    // rows can be read as soon as this returns.
    void answer(const QJsonArray& users) { announceReply(comm(), 8, UserTableCvdh::ResList, listBody(users)); }

    void addReplicatedUser(int id, int org)
    {
        UserTableRow row;
        row.id = id;
        row.orgId = org;
        tables(m_root.data())->userTableModel->table()->append(row);
    }

    // The ids in the order of the view model's rows, so a comparison covers both the sorting and
    // the filters.
    static QList<int> shownIds(const UserTableWidget& page)
    {
        QList<int> ids;
        for (int row = 0; row < page.viewModel()->rowCount(); ++row)
            ids.append(page.viewModel()->rowAt(row)->id);
        return ids;
    }

    static int rowOf(const UserTableWidget& page, int id)
    {
        for (int row = 0; row < page.viewModel()->rowCount(); ++row) {
            if (page.viewModel()->rowAt(row)->id == id)
                return row;
        }
        return -1;
    }

    // The middle of the name cell, in viewport coordinates. Column 1 is used because a hidden
    // column has no visible rectangle to click.
    static QPoint rowPoint(const UserTableWidget& page, int row)
    {
        return page.view()->visualRect(page.viewModel()->index(row, 1)).center();
    }

    static void pressAt(QWidget* viewport, const QPoint& pos)
    {
        QMouseEvent press(QEvent::MouseButtonPress, pos, viewport->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
    }

    static void moveTo(QWidget* viewport, const QPoint& pos)
    {
        // In a move, the first button argument has to be NoButton, and the second tells which
        // buttons are held. The left one must be there, or the move isn't part of a drag.
        QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }

    // Members are destroyed in reverse order, so the application declared first outlives the
    // models, the connection and the recorder.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
    CardRecorder m_cards;
};

QTEST_MAIN(TestUserTableWidget)
#include "tst_usertablewidget.moc"
