// The terminal list window over a model tree filled by hand, its requests
// going to a stand-in that answers nothing: the test hands the pages and
// result codes to the receive buffer itself.
#include "TrmTableWidget.h"

#include "CompoBoxTreeModel.h"
#include "CurrentUser.h"
#include "Permission.h"
#include "FilterAbstractItemModel.h"
#include "FilterComboBox.h"
#include "FindLineEdit.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "StandinTrmTableDevice.h"
#include "StaticTableModel.h"
#include "TerminalProjects.h"
#include "TrmListModel.h"
#include "WindowOpeners.h"

#include "ReceiveTestUtil.h"
#include "SocketToStandin.h"
#include "TestApplication.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace wire;

namespace {

constexpr quint64 CfgEdit = 1 << 1;  // general mask
constexpr quint64 TrmEdit = 1 << 1;  // terminal mask
constexpr quint64 Reg = 1 << 3;      // request mask

// Terminal 12 is owned (every right), 13 only read and create.
constexpr quint64 Owner = 32;
constexpr quint64 Reader = 10;

void setRights(quint64 general, quint64 trm, quint64 task)
{
    GroupTableRow group;
    group.masks[0] = general;
    group.masks[2] = trm;
    group.masks[3] = task;
    setCurrentUserGroup(group);
}

QJsonObject terminal(int id, int orgId, quint64 permission, const QString& intnum = QString())
{
    return QJsonObject{{"id", id},           {"orgId", orgId},   {"blocked", false},
                       {"intnum", intnum},   {"srnum", QStringLiteral("SN%1").arg(id)},
                       {"permission", double(permission)}};
}

QByteArray pageBody(int total, const QJsonArray& devices)
{
    const QJsonObject data{{"total", total}, {"devices", devices}};
    const QByteArray json = QJsonDocument(QJsonObject{{"status", 0}, {"data", data}}).toJson(QJsonDocument::Compact);
    return le32(json.size()) + json;
}

const QJsonArray TwoTerminals{terminal(12, 1, Owner, QStringLiteral("ATM00012")),
                              terminal(13, 2, Reader, QStringLiteral("ATM00013"))};

// The entries of a menu, "-" for a separator, " [off]" after a disabled
// entry and " [off: reason]" after one whose shown tip says why.
QStringList entries(const QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << QStringLiteral("-");
            continue;
        }
        QString item = action->text();
        if (!action->isEnabled()) {
            const bool told = menu->toolTipsVisible() && action->toolTip() != QAction(action->text()).toolTip();
            item += told ? QStringLiteral(" [off: %1]").arg(action->toolTip()) : QStringLiteral(" [off]");
        }
        items << item;
    }
    return items;
}

QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

struct Opened
{
    WindowKind kind;
    int id;
    WindowContext context;
};

} // namespace

class tst_TrmTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.get();
        QVERIFY(m_link.connect());
        static_cast<StandinTrmTableDevice*>(m_link.server->device(7))->script().silent = true;
        StaticTableModel* tables = m_root->dataModel->staticTableModel.typed();
        // Terminal 13 is listed but not (yet) in the replicated table.
        TrmTableRow trm;
        trm.id = 12;
        trm.intnum = QStringLiteral("ATM00012");
        tables->trmTableModel->table()->append(trm);
        const QStringList orgs{QStringLiteral("Сбербанк"), QStringLiteral("ВТБ"), QStringLiteral("Альфа-Банк")};
        for (int i = 0; i < orgs.size(); ++i) {
            OrgTableRow org;
            org.id = i + 1;
            org.name = orgs.at(i);
            tables->orgTableModel->table()->append(org);
        }
        setRights(CfgEdit, TrmEdit, Reg);
        m_opened.clear();
        for (WindowKind kind : {WindowKind::TrmCard, WindowKind::TrmEditor, WindowKind::TrmLog, WindowKind::TaskNew}) {
            WindowOpeners::setOpener(kind, [this, kind](QWidget*, int id, int, Qt::WindowModality,
                                                        const WindowContext& context) {
                m_opened.append(Opened{kind, id, context});
                return true;
            });
        }
    }

    void cleanup()
    {
        QToolTip::hideText();
        WindowOpeners::clear();
        m_link.close();
        rootModelPtr = nullptr;
        m_root.reset();
        setCurrentUserGroup(GroupTableRow());
        MoxUserSettings().settings()->clear();
    }

    // With nothing saved the list starts on "На сервисе" and loads once,
    // with the whole filter; a saved status and organisation go into that
    // one request.
    void firstLoadFollowsTheSettings_data()
    {
        QTest::addColumn<QVariant>("savedStatus");
        QTest::addColumn<QString>("savedOrg");
        QTest::addColumn<int>("statusIndex");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("defaults") << QVariant() << QString() << 1
                                  << hex("fe 15 00 00 00 00 07 09 00 00 00 00 00 00 00 00 00 00 00 00 00");
        QTest::newRow("all, ВТБ") << QVariant(0) << QStringLiteral("ВТБ") << 0
                                  << hex("fe 15 00 00 00 00 07 09 00 00 00 00 02 00 00 00 ff 00 00 00 00");
        QTest::newRow("out of service") << QVariant(2) << QString() << 2
                                        << hex("fe 15 00 00 00 00 07 09 00 00 00 00 00 00 00 00 01 00 00 00 00");
        QTest::newRow("index out of range") << QVariant(7) << QString() << 1
                                            << hex("fe 15 00 00 00 00 07 09 00 00 00 00 00 00 00 00 00 00 00 00 00");
    }

    void firstLoadFollowsTheSettings()
    {
        QFETCH(QVariant, savedStatus);
        QFETCH(QString, savedOrg);
        QFETCH(int, statusIndex);
        QFETCH(QByteArray, wire);
        if (savedStatus.isValid())
            MoxUserSettings().setValue(QStringLiteral("TrmTableWidget/_blockedTrmWidget"), savedStatus);
        if (!savedOrg.isEmpty())
            MoxUserSettings().setValue(QStringLiteral("TrmTableWidget/_orgWidget"), savedOrg);
        {
            TrmTableWidget window;
            // Only a list that was on the screen keeps its widths.
            window.show();
            QCOMPARE(window.blockedCombo()->currentIndex(), statusIndex);
            QCOMPARE(window.orgCombo()->text(), savedOrg);
            QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
            QCOMPARE(m_link.server->lastReceived(7, 9).body.toHex(' '), wire.mid(8).toHex(' '));
            QCOMPARE(quint8(wire.at(1)), quint8(8 + 13));
            answer(pageBody(0, {}));
            QVERIFY(!window.viewModel()->isLoading());
            QTest::qWait(50);
            QCOMPARE(m_link.server->receivedCount(7, 9), 1);
            window.blockedCombo()->setCurrentIndex(0);
            window.orgCombo()->setText(QStringLiteral("Альфа-Банк"));
        }
        // What the user left is what the next window starts with.
        QCOMPARE(MoxUserSettings().value(QStringLiteral("TrmTableWidget/_blockedTrmWidget")).toInt(), 0);
        QCOMPARE(MoxUserSettings().value(QStringLiteral("TrmTableWidget/_orgWidget")).toString(),
                 QStringLiteral("Альфа-Банк"));
        QVERIFY(MoxUserSettings().contains(QStringLiteral("TrmTableWidget/_splitter")));
        // The list came empty: its columns showed the titles' widths only,
        // which it does not keep, so that the next window fits its rows.
        QVERIFY(!MoxUserSettings().contains(QStringLiteral("TrmTableWidget/headerState")));
    }

    void emptyListTitle()
    {
        QTabWidget tabs;
        auto* window = new TrmTableWidget(&tabs);
        tabs.addTab(window, QStringLiteral("Оборудование"));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        answer(pageBody(5, {}));
        QCOMPARE(tabs.tabText(0), QStringLiteral("Оборудование - 0"));
        window->viewModel()->requestPage(true);
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        answer(pageBody(2, TwoTerminals));
        QCOMPARE(tabs.tabText(0), QStringLiteral("Оборудование - 2"));
    }

    // Two organisations named: the server is asked for the first one, and
    // the local pass keeps the terminals of both.
    void twoOrganisations()
    {
        TrmTableWidget window;
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        window.orgCombo()->setText(QStringLiteral("ВТБ;Сбербанк"));
        // The load running when the filter changed ends first, then the new
        // one goes out.
        QCOMPARE(window.filter().orgs, (QList<int>{2, 1}));
        answer(pageBody(0, {}));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        QCOMPARE(m_link.server->lastReceived(7, 9).body.toHex(' '),
                 QByteArray("00 00 00 00 02 00 00 00 00 00 00 00 00"));
        answer(pageBody(3, {terminal(21, 1, Owner), terminal(22, 2, Owner), terminal(23, 3, Owner)}));
        QCOMPARE(shownIds(window), (QList<int>{21, 22}));
    }

    // "Обновить" during a load waits for it and then loads from the start.
    void refreshDuringALoad()
    {
        TrmTableWidget window;
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        std::unique_ptr<QMenu> menu(window.contextMenuAt(QPoint(5, 5)));
        entry(menu.get(), QStringLiteral("Обновить"))->trigger();
        QTRY_VERIFY(window.viewModel()->hasPendingLoad());
        QCOMPARE(m_link.server->receivedCount(7, 9), 1);
        answer(pageBody(4, {terminal(21, 1, Owner), terminal(22, 1, Owner)}));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        QCOMPARE(m_link.server->lastReceived(7, 9).body.mid(9), le32(0));
        QVERIFY(window.viewModel()->isLoading());
    }

    // The project tree keeps the projects alone, "Все проекты" first; a
    // project asks the server for its terminals, "Все проекты" for all.
    void projectTree()
    {
        TrmTableWidget window;
        answerFirstLoad();
        giveProjects(projectsTasksAndTeams());

        QAbstractItemModel* tree = window.projectTree()->model();
        QCOMPARE(tree->rowCount(), 2);
        QCOMPARE(tree->index(0, 0).data().toString(), QStringLiteral("Все проекты"));
        QCOMPARE(window.projectTree()->currentIndex().row(), 0);
        // Making row 0 current is not a choice: nothing was asked.
        QCOMPARE(m_link.server->receivedCount(7, 9), 1);

        window.slot_selectProject(tree->index(1, 0));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        QTRY_COMPARE(m_link.server->lastReceived(7, 9).body.left(4), le32(5));
        answer(pageBody(0, {}));
        window.slot_selectProject(tree->index(0, 0));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 3);
        QTRY_COMPARE(m_link.server->lastReceived(7, 9).body.left(4), le32(0));
        QVERIFY(window.filter().projects.isEmpty());
    }

    // A tree that comes again (the projects tab reloaded, another login's
    // tree) keeps the chosen project chosen while it holds it; without it
    // the list goes back to every project, shown and asked so.
    void chosenProjectOutlivesANewTree()
    {
        TrmTableWidget window;
        answerFirstLoad();
        NodeInfoList nodes = projectsTasksAndTeams();
        giveProjects(nodes);
        auto* tree = qobject_cast<CompoBoxTreeModel*>(window.projectTree()->model());
        QVERIFY(tree);
        window.slot_selectProject(tree->findIndex(QStringLiteral("project"), 6));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        answer(pageBody(0, {}));

        giveProjects(nodes);
        tree = qobject_cast<CompoBoxTreeModel*>(window.projectTree()->model());
        QCOMPARE(window.projectTree()->currentIndex(), tree->findIndex(QStringLiteral("project"), 6));
        QCOMPARE(window.filter().projects, QList<int>{6});

        nodes[0].children.removeAt(1);
        giveProjects(nodes);
        QCOMPARE(window.projectTree()->currentIndex().row(), 0);
        QVERIFY(window.filter().projects.isEmpty());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 3);
        QTRY_COMPARE(m_link.server->lastReceived(7, 9).body.left(4), le32(0));
    }

    // In a dialog that embeds the list (a picker, with "&ОК" its default
    // button), Enter in the filter pane does what it does there and no
    // more: the dialog stays open. On a project it chooses the project.
    void enterInTheFilterStaysThere_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("project tree") << "projects";
        QTest::newRow("serial number") << "serial";
        QTest::newRow("organisation") << "org";
    }

    void enterInTheFilterStaysThere()
    {
        QFETCH(QString, field);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* window = new TrmTableWidget(&dialog);
        layout->addWidget(window);
        auto* ok = new QPushButton(QStringLiteral("&ОК"), &dialog);
        ok->setDefault(true);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        NodeInfoList nodes;
        nodes.append(NodeInfo(info(5, QStringLiteral("Банкоматы Москвы"), "project"), nullptr));
        giveProjects(nodes);
        dialog.resize(1000, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QWidget* target = window->serialField()->lineEdit();
        if (field == QLatin1String("projects")) {
            target = window->projectTree();
            window->projectTree()->setCurrentIndex(window->projectTree()->model()->index(1, 0));
        } else if (field == QLatin1String("org")) {
            target = window->orgCombo()->lineEdit();
        }
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(window->filter().projects, field == QLatin1String("projects") ? QList<int>{5} : QList<int>());
    }

    // The context menu by the user's rights, check mode and where it opens.
    void contextMenu_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<bool>("checkMode");
        QTest::addColumn<int>("row");  // -1: below the rows
        QTest::addColumn<QStringList>("items");

        const QString edit = QStringLiteral("Редактировать\tAlt+E");
        const QStringList marks{QStringLiteral("Отметить Выделеное"), QStringLiteral("Снять Выделеное"),
                                QStringLiteral("Отметить Все"), QStringLiteral("Снять Все")};
        QTest::newRow("cfgEdit, own row")
            << CfgEdit << quint64(0) << false << 0
            << QStringList{"Обновить", "Создать заявку", "-", "Добавить", edit, "Удалить", "Права доступа",
                           "-", "-", "Карточка оборудования", "-"};
        QTest::newRow("trmEdit, read-only row")
            << quint64(0) << TrmEdit << false << 1
            << QStringList{"Обновить", "Создать заявку", "-", "Добавить",
                           edit + " [off: Нет прав на изменение оборудования]",
                           "Удалить [off: Нет прав на удаление оборудования]", "Права доступа", "-", "-",
                           "Карточка оборудования", "-"};
        // The server adds no terminal for a user who may change none.
        QTest::newRow("no editing rights, own row")
            << quint64(0) << quint64(0) << false << 0
            << QStringList{"Обновить", "Создать заявку", "-", "Добавить [off: Нет прав на добавление оборудования]",
                           edit, "Права доступа", "-", "-", "Карточка оборудования", "-"};
        QTest::newRow("cfgEdit, empty space")
            << CfgEdit << quint64(0) << false << -1
            << QStringList{"Обновить", "Создать заявку [off]", "-", "Добавить", edit + " [off]", "Удалить [off]",
                           "-", "-", "-"};
        QTest::newRow("trmEdit, empty space")
            << quint64(0) << TrmEdit << false << -1
            << QStringList{"Обновить", "Создать заявку [off]", "-", "Добавить", edit + " [off]", "-", "-", "-"};
        QTest::newRow("trmEdit, check mode, own row")
            << quint64(0) << TrmEdit << true << 0
            << (QStringList{"Обновить", "Создать заявку", "-", "Добавить", edit, "Права доступа", "-", "-", "-"}
                + marks);
        QTest::newRow("cfgEdit, check mode, own row")
            << CfgEdit << quint64(0) << true << 0
            << (QStringList{"Обновить", "Создать заявку", "-", "Добавить", edit, "Удалить", "Права доступа", "-",
                            "-", "-"}
                + marks);
        QTest::newRow("cfgEdit, check mode, empty space")
            << CfgEdit << quint64(0) << true << -1
            << (QStringList{"Обновить", "Создать заявку [off]", "-", "Добавить", edit + " [off]", "Удалить [off]",
                            "-", "-", "-"}
                + marks);
    }

    // On a terminal whose own word lacks a right, what needs it is greyed
    // with the reason; a user without the request right is told so first.
    void refusalsOnARow_data()
    {
        QTest::addColumn<quint64>("task");
        QTest::addColumn<quint64>("permission");
        QTest::addColumn<QStringList>("items");
        const QString noReg = QStringLiteral("Нет прав на регистрацию заявок");
        const QString off = QStringLiteral(" [off: %1]");
        const QString editOff = QStringLiteral("Редактировать\tAlt+E") + off.arg("Нет прав на изменение оборудования");
        const QString deleteOff = QStringLiteral("Удалить") + off.arg("Нет прав на удаление оборудования");
        QTest::newRow("read only")
            << Reg << quint64(Permission::Read)
            << QStringList{"Обновить", "Создать заявку" + off.arg(noReg), "-", "Добавить", editOff, deleteOff,
                           "Права доступа", "-", "-",
                           "Карточка оборудования" + off.arg("Нет прав на просмотр карточки оборудования"), "-"};
        QTest::newRow("read and create, no request right")
            << quint64(0) << quint64(Reader)
            << QStringList{"Обновить", "Создать заявку" + off.arg(noReg), "-", "Добавить", editOff, deleteOff,
                           "Права доступа", "-", "-", "Карточка оборудования", "-"};
    }

    void refusalsOnARow()
    {
        QFETCH(quint64, task);
        QFETCH(quint64, permission);
        QFETCH(QStringList, items);
        setRights(CfgEdit, 0, task);
        TrmTableWidget window;
        showLoaded(window, QJsonArray{terminal(14, 1, permission, QStringLiteral("ATM00014"))});
        std::unique_ptr<QMenu> menu(window.contextMenuAt(pointAt(window, 0)));
        QVERIFY(menu);
        QCOMPARE(entries(menu.get()), items);
    }

    void contextMenu()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(bool, checkMode);
        QFETCH(int, row);
        QFETCH(QStringList, items);
        setRights(general, trm, Reg);
        TrmTableWidget window;
        showLoaded(window, TwoTerminals);
        if (checkMode)
            window.setCheckLists(CheckIdLists());
        std::unique_ptr<QMenu> menu(window.contextMenuAt(pointAt(window, row)));
        QVERIFY(menu);
        QCOMPARE(entries(menu.get()), items);
    }

    // The menu's entries act on the row it opened on; an accepted add or
    // edit loads the list again.
    void menuEntriesOpenTheirWindows()
    {
        TrmTableWidget window;
        NodeInfoList nodes;
        nodes.append(NodeInfo(info(5, QStringLiteral("Банкоматы Москвы"), "project"), nullptr));
        giveProjects(nodes);
        showLoaded(window, TwoTerminals);
        const int loads = m_link.server->receivedCount(7, 9);

        std::unique_ptr<QMenu> menu(window.contextMenuAt(pointAt(window, 0)));
        for (const char* text : {"Карточка оборудования", "Создать заявку", "Редактировать\tAlt+E", "Добавить"})
            entry(menu.get(), QString::fromUtf8(text))->trigger();
        // The entries act once the menu is over.
        QVERIFY(m_opened.isEmpty());
        QTRY_COMPARE(m_opened.size(), 4);
        QCOMPARE(m_opened.at(0).kind, WindowKind::TrmCard);
        QCOMPARE(m_opened.at(0).id, 12);
        QCOMPARE(m_opened.at(1).kind, WindowKind::TaskNew);
        QCOMPARE(m_opened.at(1).id, 12);
        QCOMPARE(m_opened.at(2).kind, WindowKind::TrmEditor);
        QCOMPARE(m_opened.at(2).id, 12);
        QCOMPARE(m_opened.at(3).kind, WindowKind::TrmEditor);
        QCOMPARE(m_opened.at(3).id, 0);
        QCOMPARE(m_link.server->receivedCount(7, 9), loads);

        m_opened.at(2).context.onAccepted();
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), loads + 1);
        answer(pageBody(2, TwoTerminals));
        m_opened.at(3).context.onAccepted();
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), loads + 2);
        answer(pageBody(2, TwoTerminals));

        // Without the request right the entry is there but opens nothing.
        setRights(CfgEdit, TrmEdit, 0);
        menu.reset(window.contextMenuAt(pointAt(window, 0)));
        entry(menu.get(), QStringLiteral("Создать заявку"))->trigger();
        entry(menu.get(), QStringLiteral("Обновить"))->trigger();
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), loads + 3);
        QCOMPARE(m_opened.size(), 4);
    }

    // The letter keys by their physical key under a Russian layout, Return,
    // and none of them in check mode.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("checkMode");
        QTest::addColumn<int>("kind");  // -1: nothing opens
        QTest::addColumn<bool>("asks");

        const int alt = Qt::AltModifier;
        const int card = int(WindowKind::TrmCard);
        const int log = int(WindowKind::TrmLog);
        const int editor = int(WindowKind::TrmEditor);
        // X11 key codes of L, E and D; keysyms of Д, У and В.
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << 36u << 0xff0du << 0 << false << card << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 104u << 0xff8du << 0
                                      << false << -1 << false;
        QTest::newRow("Alt+Д") << 0x0414 << alt << 46u << 0x6c4u << 0 << false << log << false;
        QTest::newRow("Alt+У") << 0x0423 << alt << 26u << 0x6d5u << 0 << false << editor << false;
        QTest::newRow("Alt+У, read-only row") << 0x0423 << alt << 26u << 0x6d5u << 1 << false << -1 << false;
        QTest::newRow("Alt+В") << 0x0412 << alt << 40u << 0x6d7u << 0 << false << -1 << true;
        QTest::newRow("Alt+В, read-only row") << 0x0412 << alt << 40u << 0x6d7u << 1 << false << -1 << false;
        QTest::newRow("Return, check mode") << int(Qt::Key_Return) << 0 << 36u << 0xff0du << 0 << true << -1
                                            << false;
        QTest::newRow("Alt+Д, check mode") << 0x0414 << alt << 46u << 0x6c4u << 0 << true << -1 << false;
        QTest::newRow("Alt+У, check mode") << 0x0423 << alt << 26u << 0x6d5u << 0 << true << -1 << false;
        QTest::newRow("Alt+В, check mode") << 0x0412 << alt << 40u << 0x6d7u << 0 << true << -1 << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(uint, keysym);
        QFETCH(int, row);
        QFETCH(bool, checkMode);
        QFETCH(int, kind);
        QFETCH(bool, asks);
        TrmTableWidget window;
        showLoaded(window, TwoTerminals);
        if (checkMode)
            window.setCheckLists(CheckIdLists());
        // Terminal 13 is deletable as far as the replicated table goes.
        TrmTableRow trm;
        trm.id = 13;
        trm.intnum = QStringLiteral("ATM00013");
        m_root->dataModel->staticTableModel->trmTableModel->table()->append(trm);
        QStringList questions;
        window.setQuestionAsker([&questions](const QString& text) {
            questions << text;
            return false;
        });
        window.view()->setCurrentIndex(window.viewModel()->index(row, 1));
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, keysym, 0);
        QApplication::sendEvent(window.view(), &event);
        QApplication::processEvents();
        if (kind < 0) {
            QVERIFY(m_opened.isEmpty());
        } else {
            QCOMPARE(m_opened.size(), 1);
            QCOMPARE(int(m_opened.first().kind), kind);
            QCOMPARE(m_opened.first().id, window.viewModel()->rowAt(row)->id);
        }
        QCOMPARE(questions.size(), asks ? 1 : 0);
    }

    void doubleClickOpensTheCard()
    {
        TrmTableWidget window;
        showLoaded(window, TwoTerminals);
        window.tableViewDoubleClicked(window.viewModel()->index(1, 3));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().kind, WindowKind::TrmCard);
        QCOMPARE(m_opened.first().id, 13);
        window.setCheckLists(CheckIdLists());
        window.tableViewDoubleClicked(window.viewModel()->index(0, 3));
        QCOMPARE(m_opened.size(), 1);
    }

    // The question names the terminal's internal number on its second line;
    // a confirmed delete goes out as command 5 and its result code decides.
    void deleteAsksSendsAndWaits()
    {
        TrmTableWidget window;
        showLoaded(window, TwoTerminals);
        QStringList questions;
        bool confirm = false;
        window.setQuestionAsker([&](const QString& text) {
            questions << text;
            return confirm;
        });
        const auto chooseDelete = [&window](int row) {
            std::unique_ptr<QMenu> menu(window.contextMenuAt(pointAt(window, row)));
            entry(menu.get(), QStringLiteral("Удалить"))->trigger();
            QApplication::processEvents();
        };

        chooseDelete(0);
        QCOMPARE(questions, QStringList{QStringLiteral("Вы хотите удалить\nATM00012")});
        QTest::qWait(50);
        QCOMPARE(m_link.server->receivedCount(7, 5), 0);

        // A terminal the replicated table does not hold is not asked about.
        setRights(CfgEdit, TrmEdit, Reg);
        window.viewModel()->setFilter(window.filter());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        answer(pageBody(2, {terminal(12, 1, Owner), terminal(13, 2, Owner)}));
        chooseDelete(1);
        QCOMPARE(questions.size(), 1);

        confirm = true;
        const QByteArray wire = hex("fe 0c 00 00 00 00 07 05 0c 00 00 00");
        const int loads = m_link.server->receivedCount(7, 9);
        chooseDelete(0);
        QCOMPARE(questions.size(), 2);
        QTRY_COMPARE(m_link.server->receivedCount(7, 5), 1);
        QCOMPARE(m_link.server->lastReceived(7, 5).body.toHex(' '), wire.mid(8).toHex(' '));
        QVERIFY(window.deleteWaiter()->isWaiting());
        announceReply(comm(), 7, 6, le32(3));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Ошибка 3"));
        QCOMPARE(m_link.server->receivedCount(7, 9), loads);
        QToolTip::hideText();
        QTRY_VERIFY(QToolTip::text().isEmpty());

        // Done: the list loads again.
        chooseDelete(0);
        QTRY_COMPARE(m_link.server->receivedCount(7, 5), 2);
        announceReply(comm(), 7, 6, le32(0));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), loads + 1);
        QVERIFY(QToolTip::text().isEmpty());
        answer(pageBody(2, TwoTerminals));

        // No answer in time.
        comm()->rxTimeout->setValue(100, nullptr);
        chooseDelete(0);
        QTRY_COMPARE(m_link.server->receivedCount(7, 5), 3);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
        QVERIFY(!window.deleteWaiter()->isWaiting());
    }

    // A picker: the organisation set while the first load runs is loaded
    // when it ends, and the marks come back as added and removed ids.
    void picker()
    {
        MoxUserSettings().setValue(QStringLiteral("TrmTableWidget/_cityWidget"), QStringLiteral("Тверь"));
        {
            TrmTableWidget window;
            window.setOrgFilter(2);
            QVERIFY(!window.orgCombo()->isEnabled());
            QCOMPARE(window.orgCombo()->text(), QStringLiteral("ВТБ"));
            QVERIFY(window.filterCombos().at(2)->text().isEmpty());
            QCOMPARE(window.filter().orgs, QList<int>{2});
            QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
            QVERIFY(window.viewModel()->hasPendingLoad());
            answer(pageBody(0, {}));
            QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
            QCOMPARE(m_link.server->lastReceived(7, 9).body.mid(4, 4), le32(2));

            CheckIdLists lists;
            lists.ids = {12};
            window.setCheckLists(lists);
            answer(pageBody(2, {terminal(12, 2, Owner), terminal(13, 2, Reader)}));
            QCOMPARE(shownIds(window), (QList<int>{12, 13}));
            QCOMPARE(window.viewModel()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

            std::unique_ptr<QMenu> menu(window.contextMenuAt(pointAt(window, 0)));
            entry(menu.get(), QStringLiteral("Отметить Все"))->trigger();
            QTRY_COMPARE(window.checkLists().added, QList<int>{13});
            menu.reset(window.contextMenuAt(pointAt(window, 0)));
            entry(menu.get(), QStringLiteral("Снять Все"))->trigger();
            QTRY_COMPARE(window.checkLists().removed, QList<int>{12});
            QVERIFY(window.checkLists().added.isEmpty());

            window.view()->selectRow(1);
            menu.reset(window.contextMenuAt(pointAt(window, 1)));
            entry(menu.get(), QStringLiteral("Отметить Выделеное"))->trigger();
            QTRY_COMPARE(window.checkLists().added, QList<int>{13});
            menu.reset(window.contextMenuAt(pointAt(window, 1)));
            entry(menu.get(), QStringLiteral("Снять Выделеное"))->trigger();
            QTRY_VERIFY(window.checkLists().added.isEmpty());
        }
        // The picker emptied the fields for itself; the list's own choice stays.
        QCOMPARE(MoxUserSettings().value(QStringLiteral("TrmTableWidget/_cityWidget")).toString(),
                 QStringLiteral("Тверь"));
    }

    // A new terminal table sorts the list again and finds the current
    // terminal; status sets leave the selection alone.
    void followsTheModels()
    {
        TrmTableWidget window;
        showLoaded(window, TwoTerminals);
        window.view()->selectRow(1);
        QCOMPARE(window.currentId(), 13);
        window.view()->horizontalHeader()->setSortIndicator(TrmTableViewModel::IdColumn, Qt::DescendingOrder);
        QCOMPARE(shownIds(window), (QList<int>{13, 12}));
        m_root->dataModel->staticTableModel->trmTableModel->emitChanged(nullptr);
        QCOMPARE(window.view()->currentIndex().row(), 0);
        QCOMPARE(window.currentId(), 13);

        window.view()->selectRow(1);
        QCOMPARE(window.currentId(), 12);
        m_root->dataModel->trmListModelPtr->emitChanged(nullptr);
        QCOMPARE(window.view()->currentIndex().row(), 1);
        QVERIFY(window.view()->selectionModel()->isRowSelected(1, QModelIndex()));
    }

private:
    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void answer(const QByteArray& body) { announceReply(comm(), 7, 10, body); }

    // The window's first load, answered with no terminal.
    void answerFirstLoad()
    {
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        answer(pageBody(0, {}));
    }

    // A project with a task and a sub-project (6), beside a team.
    static NodeInfoList projectsTasksAndTeams()
    {
        NodeInfoList nodes;
        NodeInfo& project = nodes.append(NodeInfo(info(5, QStringLiteral("Банкоматы Москвы"), "project"), nullptr));
        project.children.append(NodeInfo(info(40, QStringLiteral("Задача"), "task"), &project));
        project.children.append(NodeInfo(info(6, QStringLiteral("Центр"), "project"), &project));
        nodes.append(NodeInfo(info(9, QStringLiteral("Инженеры"), "team"), nullptr));
        return nodes;
    }

    // The projects tree as every terminal list takes it. The tree the list
    // asked for itself never comes on this link, which logged nobody in.
    static void giveProjects(const NodeInfoList& nodes) { TerminalProjects::current()->takeTree(nodes); }

    // Answers the window's first load with these terminals.
    void showLoaded(TrmTableWidget& window, const QJsonArray& devices)
    {
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        answer(pageBody(devices.size(), devices));
        QCOMPARE(window.viewModel()->rowCount(), devices.size());
    }

    static QPoint pointAt(TrmTableWidget& window, int row)
    {
        if (row < 0)
            return QPoint(5, window.view()->viewport()->height() - 5);
        return window.view()->visualRect(window.viewModel()->index(row, 1)).center();
    }

    static QList<int> shownIds(const TrmTableWidget& window)
    {
        QList<int> ids;
        for (int row = 0; row < window.viewModel()->rowCount(); ++row)
            ids << window.viewModel()->rowAt(row)->id;
        return ids;
    }

    // A node the user reads and creates in: a project he may put a
    // terminal in.
    static TreeItem::ItemInfo info(int id, const QString& title, const char* type,
                                   quint64 permission = Permission::Read | Permission::Create)
    {
        TreeItem::ItemInfo item;
        item.id = id;
        item.title = title;
        item.type = QLatin1String(type);
        item.permission = permission;
        return item;
    }

    std::unique_ptr<MoxApplication> m_app;
    std::unique_ptr<RootModel> m_root;
    SocketToStandin m_link;
    QList<Opened> m_opened;
};

QTEST_MAIN(tst_TrmTableWidget)
#include "tst_trmtablewidget.moc"
