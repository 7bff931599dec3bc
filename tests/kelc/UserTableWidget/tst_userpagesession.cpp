// The users page against the stand-in over loopback: the real session, the
// server's list with the session user's rights, the user dialog and the
// removal from the page, and both hosts of the registered page: the teams
// tab and the terminal bind dialog's picker.

#include <QtTest>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CheckPickerRecorder.h"
#include "DropTableView.h"
#include "DropTreeView.h"
#include "LoopbackSession.h"
#include "ObjectRemoveDialog.h"
#include "SettlementsUserWidget.h"
#include "SettlementsUserWidgetForm.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTrmUserDevice.h"
#include "TeamTableModel.h"
#include "TeamUserWidget.h"
#include "TrmUserWidget.h"
#include "UserEditWidget.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "UserWindows.h"
#include "WindowOpeners.h"
#include "WireBytes.h"

using namespace DictionaryTest;
using wire::le32;

namespace {

int rowOf(const UserTableWidget& page, int id)
{
    for (int row = 0; row < page.viewModel()->rowCount(); ++row) {
        if (page.viewModel()->rowAt(row)->id == id)
            return row;
    }
    return -1;
}

quint64 wordOf(const UserTableWidget& page, int id)
{
    const int row = rowOf(page, id);
    return row < 0 ? 0 : page.viewModel()->rowAt(row)->permission;
}

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
    QApplication::sendEvent(target, &event);
}

constexpr quint32 ScanE = 26;
constexpr quint32 ScanDelete = 119;

} // namespace

class TestUserPageSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        qRegisterMetaType<QMap<int, QString>>();
    }

    void init()
    {
        LOOPBACK_START(m_session);
        registerUserWindows();
    }

    void cleanup()
    {
        WindowOpeners::clear();
        m_session.stopClient();
        m_session.server.reset();
        m_session.clearSettings();
    }

    // The administrator owns every user; after a drop the same page, asked
    // again, shows what a plain user may do: read only, no delete sent.
    void rightsWordsAcrossARelogin()
    {
        login(QStringLiteral("demo"));
        UserTableWidget page;
        page.resize(800, 600);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(page.viewModel()->rowCount(), users()->size(), 10000);
        QCOMPARE(wordOf(page, 12), quint64(32));
        const int kuznetsov = rowOf(page, 12);
        QCOMPARE(page.viewModel()->index(kuznetsov, UserViewModel::OwnerColumn).data().toString().isNull(), false);
        std::unique_ptr<QMenu> menu =
            page.createContextMenu(page.view()->visualRect(page.viewModel()->index(kuznetsov, 1)).center());
        QVERIFY(visibleMenuTexts(menu.get()).contains(QStringLiteral("Доступные объекты")));
        QVERIFY(visibleMenuTexts(menu.get()).contains(QStringLiteral("Удалить\tDel")));

        dropAndLogin(QStringLiteral("asmirnova"));
        if (QTest::currentTestFailed())
            return;
        page.refresh();
        // The dispatchers' team reads, follows and creates in the company.
        QTRY_COMPARE_WITH_TIMEOUT(wordOf(page, 12), quint64(2 | 4 | 8), 10000);

        const int row = rowOf(page, 12);
        menu = page.createContextMenu(page.view()->visualRect(page.viewModel()->index(row, 1)).center());
        QCOMPARE(visibleMenuTexts(menu.get()),
                 QStringList({QStringLiteral("Обновить"), QStringLiteral("Свойства"), QStringLiteral("Добавить"),
                              QStringLiteral("Права доступа")}));
        int dialogs = 0;
        page.setDialogRunner([&](QDialog*) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        page.view()->setCurrentIndex(page.viewModel()->index(row, 1));
        sendKey(page.view(), Qt::Key_Delete, Qt::NoModifier, ScanDelete);
        sendKey(page.view(), Qt::Key_E, Qt::AltModifier, ScanE);
        QCOMPARE(dialogs, 0);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_session.server->receivedCount(8, 15), 0);
        QCOMPARE(m_session.server->receivedCount(8, 5), 0);
    }

    // Alt+E opens the user card on the row's user; its change reaches the
    // server and comes back in the page's list.
    void editFromThePage()
    {
        login(QStringLiteral("demo"));
        UserTableWidget page;
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(page, 13) >= 0, 10000);
        page.view()->setCurrentIndex(page.viewModel()->index(rowOf(page, 13), 1));
        int seen = 0;
        {
            ModalWatcher<UserEditWidget> watcher([&](UserEditWidget* dialog) {
                ++seen;
                QCOMPARE(dialog->mode(), int(UserEditWidget::EditMode));
                dialog->phoneField()->setText(QStringLiteral("+7 (921) 000-00-13"));
                dialog->request();
                // Left open until the server has answered.
                QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 10000);
            });
            sendKey(page.view(), Qt::Key_E, Qt::AltModifier, ScanE);
        }
        QCOMPARE(seen, 1);
        QCOMPARE(m_session.server->receivedCount(8, 5), 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            page.viewModel()->index(rowOf(page, 13), UserViewModel::PhoneColumn).data().toString(),
            QStringLiteral("+7 (921) 000-00-13"), 10000);
    }

    // With the rights, Delete runs the removal dialog; its request hands the
    // user's objects to the current user and the user leaves the list.
    void deleteFromThePage()
    {
        login(QStringLiteral("demo"));
        UserTableWidget page;
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(page, 20) >= 0, 10000);
        page.view()->setCurrentIndex(page.viewModel()->index(rowOf(page, 20), 1));
        int runs = 0;
        page.setDialogRunner([&](QDialog* dialog) {
            ++runs;
            auto* removal = qobject_cast<ObjectRemoveDialog*>(dialog);
            if (!removal)
                return int(QDialog::Rejected);
            removal->buttonBox()->button(QDialogButtonBox::Ok)->click();
            return dialog->exec();
        });
        const int lists = m_session.server->receivedCount(8, 1);
        sendKey(page.view(), Qt::Key_Delete, Qt::NoModifier, ScanDelete);
        QCOMPARE(runs, 1);
        // The dialog closes as it sends; the server reads the request later.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(8, 15), 1, 20000);
        QCOMPARE(m_session.server->lastReceived(8, 15).body.toHex(' '),
                 (QByteArray::fromHex("08000000 7500 7300 6500 7200") + le32(20) + le32(10)).toHex(' '));
        QTRY_VERIFY_WITH_TIMEOUT(!users()->rowById(20), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(8, 1) > lists, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(page, 20), -1, 10000);
    }

    // The teams tab builds the real page: its names come from the page's
    // list, a team's double click filters it, the node of all objects
    // clears the filter.
    void teamsTabHostsThePage()
    {
        login(QStringLiteral("demo"));
        TeamUserWidget tab;
        QSignalSpy names(&tab, &TeamUserWidget::signal_loadUser);
        auto* page = qobject_cast<UserTableWidget*>(tab.userPage());
        QVERIFY(page);
        QCOMPARE(page->parentWidget()->objectName(), QStringLiteral("userTable"));
        QTRY_VERIFY_WITH_TIMEOUT(names.count() > 0, 10000);
        const auto labels = names.last().first().value<QMap<int, QString>>();
        const UserTableRow* demo = users()->rowById(10);
        const CityTableRow* city = tables(m_session.root.data())->cityTableModel->table()->rowById(demo->city_id);
        QVERIFY(city);
        QCOMPARE(labels.value(10), demo->name + QStringLiteral(" (") + city->name + QLatin1Char(')'));
        QTRY_COMPARE_WITH_TIMEOUT(page->viewModel()->rowCount(), users()->size(), 10000);

        tab.model()->reloadTree();
        QTRY_VERIFY_WITH_TIMEOUT(tab.model()->findIndex(QStringLiteral("org"), 1).isValid(), 10000);
        for (int team : {0, 3}) {
            const QModelIndex index =
                team ? tab.model()->findIndex(QStringLiteral("team"), team) : tab.model()->findIndex("org", 1);
            QTRY_VERIFY_WITH_TIMEOUT(index.isValid() || tab.model()->findIndex("team", team).isValid(), 10000);
            tab.teamView()->expand(team ? tab.model()->findIndex("team", team) : index);
            QTRY_VERIFY_WITH_TIMEOUT(!tab.model()->isLoading(), 10000);
        }
        const QModelIndex group = tab.model()->findIndex(QStringLiteral("team"), 3);
        QVERIFY(group.isValid());
        tab.slot_doubleClick(group);
        QVERIFY(page->viewModel()->idFilterOn());
        const QList<int> members = page->viewModel()->filterIds();
        QVERIFY(!members.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(page->viewModel()->rowCount() > 0
                                     && page->viewModel()->rowCount() < users()->size(),
                                 10000);
        for (int row = 0; row < page->viewModel()->rowCount(); ++row)
            QVERIFY(members.contains(page->viewModel()->rowAt(row)->id));

        const QModelIndex all = tab.model()->findIndex(QStringLiteral("all_objects"), 1);
        QVERIFY(all.isValid());
        tab.slot_doubleClick(all);
        QVERIFY(!page->viewModel()->idFilterOn());
        QTRY_COMPARE_WITH_TIMEOUT(page->viewModel()->rowCount(), users()->size(), 10000);
    }

    // The settlements window shares the users table's header state and
    // hides most of its columns. Closed after the teams tab (as the old
    // main window goes at a change of user), it must not leave those
    // columns at the minimum width, nor lose the width the user gave a
    // shown one, for the next user's page.
    void columnsSurviveAChangeOfUser()
    {
        login(QStringLiteral("demo"));
        {
            UserTableWidget page;
            // Only a page that was on the screen keeps its widths.
            page.show();
            page.view()->setColumnWidth(UserViewModel::NameColumn, 250);
        }
        {
            auto teamsPage = std::make_unique<UserTableWidget>();
            teamsPage->resize(1000, 600);
            teamsPage->show();
            SettlementsUserWidget settlements;
            settlements.show();
            QTRY_COMPARE_WITH_TIMEOUT(teamsPage->viewModel()->rowCount(), users()->size(), 10000);
            QCOMPARE(teamsPage->view()->columnWidth(UserViewModel::NameColumn), 250);
            teamsPage.reset();
        }

        dropAndLogin(QStringLiteral("asmirnova"));
        if (QTest::currentTestFailed())
            return;

        UserTableWidget page;
        page.resize(1000, 600);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(page.viewModel()->rowCount(), users()->size(), 10000);
        const QHeaderView* header = page.view()->horizontalHeader();
        QCOMPARE(header->sectionSize(UserViewModel::NameColumn), 250);
        const QFontMetrics metrics(header->font());
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString title = page.viewModel()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) >= qMin(metrics.horizontalAdvance(title), header->defaultSectionSize()),
                     qPrintable(QStringLiteral("\"%1\" is %2 px").arg(title).arg(header->sectionSize(column))));
        }
    }

    // The bind dialog builds the real page as its picker: the bound users
    // come ticked, and an untick and a tick become the change it sends.
    void bindDialogPicksWithThePage()
    {
        login(QStringLiteral("demo"));
        QTRY_VERIFY_WITH_TIMEOUT(tables(m_session.root.data())->trmTableModel->table()->size() > 2, 20000);
        const int trmId = tables(m_session.root.data())->trmTableModel->table()->row(1)->id;
        const QList<int> bound = boundIds(trmId);
        QVERIFY(!bound.isEmpty());
        int added = 0;
        for (const UserTableRow* user : users()->rows()) {
            if (user->id >= 10 && !bound.contains(user->id)) {
                added = user->id;
                break;
            }
        }
        QVERIFY(added);

        TrmUserWidget dialog(nullptr, trmId);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton()->isEnabled(), 10000);
        auto* page = dialog.pickerPlace()->findChild<UserTableWidget*>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*page, added) >= 0 && rowOf(*page, bound.first()) >= 0, 10000);
        UserViewModel* model = page->viewModel();
        const QModelIndex first = model->index(rowOf(*page, bound.first()), 0);
        const QModelIndex other = model->index(rowOf(*page, added), 0);
        QCOMPARE(first.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(other.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(model->setData(first, Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model->setData(other, Qt::Checked, Qt::CheckStateRole));

        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QCOMPARE(m_session.server->lastReceived(20, 7).body.toHex(' '),
                 (le32(trmId) + le32(bound.first()) + le32(0) + le32(added) + le32(0)).toHex(' '));
        QList<int> expected = bound.mid(1);
        expected.append(added);
        QCOMPARE(boundIds(trmId), expected);
    }

    // The bound users held back: the page's users come first, but the list
    // takes no tick until the bound ones are known (they would replace it):
    // Space on a row ticks nothing. Once they come, they are the ticks.
    void noTickBeforeTheBoundUsers()
    {
        login(QStringLiteral("demo"));
        QTRY_VERIFY_WITH_TIMEOUT(tables(m_session.root.data())->trmTableModel->table()->size() > 2, 20000);
        const int trmId = tables(m_session.root.data())->trmTableModel->table()->row(1)->id;
        const QList<int> bound = boundIds(trmId);
        int other = 0;
        for (const UserTableRow* user : users()->rows()) {
            if (user->id >= 10 && !bound.contains(user->id)) {
                other = user->id;
                break;
            }
        }
        QVERIFY(other);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->holdReplies(20, 6, 1);

        TrmUserWidget dialog(nullptr, trmId);
        dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(connection->heldReplies(), 1, 10000);
        auto* page = dialog.pickerPlace()->findChild<UserTableWidget*>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*page, other) >= 0, 10000);
        UserViewModel* model = page->viewModel();
        const QModelIndex row = model->index(rowOf(*page, other), 0);
        page->view()->setCurrentIndex(row);
        QTest::keyClick(page->view(), Qt::Key_Space);
        QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!dialog.okButton()->isEnabled());

        connection->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton()->isEnabled() && page->view()->isEnabled(), 10000);
        QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        for (int id : bound)
            QCOMPARE(model->index(rowOf(*page, id), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Now Space ticks the row.
        page->view()->setCurrentIndex(row);
        QTest::keyClick(page->view(), Qt::Key_Space);
        QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

private:
    UserTable* users() { return tables(m_session.root.data())->userTableModel->table(); }

    void login(const QString& user)
    {
        m_session.login(user, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(users()->size() > 10, 10000);
    }

    // The session dropped by the server, then another login on it.
    void dropAndLogin(const QString& user)
    {
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->close(QStringLiteral("test drop"));
        QTRY_VERIFY_WITH_TIMEOUT(appState() != APPSTATE_LOGIN_SUCCESS, 10000);
        m_session.comm()->isEnable->setValue(false, nullptr);
        login(user);
    }

    QList<int> boundIds(int trmId)
    {
        QList<int> ids;
        for (const StandinTrmUserDevice::Binding& b :
             StandinTrmUserDevice::of(m_session.server.data())->bindings(trmId))
            ids.append(b.userId);
        return ids;
    }

    LoopbackSession m_session;
};

QTEST_MAIN(TestUserPageSession)
#include "tst_userpagesession.moc"
