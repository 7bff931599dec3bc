// The catalogue windows against the stand-in over loopback: browsing,
// filters, sorting, changes, the refusal without zipEdit, and a new login
// after the connection dropped.

#include "ListLoad.h"
#include "LoopbackSession.h"
#include "PageAttempts.h"
#include "ReplyWaiter.h"
#include "StandinConnection.h"
#include "StandinZipDevices.h"
#include "TableView.h"
#include "ZipCategoryEditWidget.h"
#include "ZipCategoryTableViewModel.h"
#include "ZipCategoryTableWidget.h"
#include "ZipTypeEditWidget.h"
#include "ZipTypeTableViewModel.h"
#include "ZipTypeTableWidget.h"
#include "WireBytes.h"
#include "ZipTypeWidget.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(StandinReplyScript)

class TestZipLoopback : public QObject
{
    Q_OBJECT

private:
    static constexpr int ShortReplyTimeout = 300 * KELC_TEST_TIMEOUT_FACTOR;

    LoopbackSession m_session;
    QScopedPointer<ZipTypeTableWidget> m_window;

    StandinZipCatalog& catalog()
    {
        return static_cast<StandinZipDevice*>(m_session.server->device(21))->catalog();
    }

    void login(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    }

    ZipTypeTableWidget* openWindow()
    {
        m_window.reset(new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget")));
        m_window->show();
        return m_window.data();
    }

    static QString title(int total) { return QStringLiteral("Типы запчастей - %1").arg(total); }

    // The server's count for a list as the window asks it.
    int serverCount(qint32 categoryId, const QString& find)
    {
        return catalog().select(0x0040, 0, categoryId, find).size();
    }

    // Fills an add or edit dialog once its lists are in.
    static void fill(ZipTypeEditWidget& dialog, const QString& name)
    {
        QTRY_COMPARE_WITH_TIMEOUT(dialog.vendorField()->count(), 20, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.categoryField()->count() >= 12, 10000);
        dialog.vendorField()->setCurrentIndex(3);
        dialog.categoryField()->setCurrentIndex(2);
        dialog.nameField()->setText(name);
        dialog.originalNameField()->setText(QStringLiteral("Test part"));
    }

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        m_window.reset();
        QToolTip::hideText();
        m_session.stop();
    }

    void browseFilterSortAndChange()
    {
        login(QStringLiteral("demo"));
        ZipTypeTableWidget* window = openWindow();
        const int all = catalog().types.size();
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), title(all), 10000);
        QTRY_VERIFY(window->model()->rowCount() >= 50);
        QVERIFY(!window->model()->index(0, 2).data().toString().isEmpty());
        QVERIFY(!window->model()->index(0, 4).data().toString().isEmpty());

        // Sorted by article, descending, by the server.
        window->view()->sortByColumn(1, Qt::DescendingOrder);
        QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() >= 50 && (window->model()->sortWord() & 0xFF) == 0x88, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::compare(window->model()->index(0, 1).data().toString(),
                             window->model()->index(49, 1).data().toString(), Qt::CaseInsensitive) > 0, 10000);

        // A category from the list, then a search.
        ZipCategoryTableWidget* list = window->categories();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 13, 10000);
        const int category = list->model()->index(2, 1).data().toInt();
        list->tableViewClicked(list->model()->index(2, 0));
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), title(serverCount(category, QString())), 10000);
        window->findField()->setText(QStringLiteral("РЕМЕНЬ"));
        window->findSlot();
        const int found = serverCount(0, QStringLiteral("РЕМЕНЬ"));
        QVERIFY(found > 0);
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), title(found), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window->model()->index(0, 2).data().toString().contains(QStringLiteral("Ремень")),
                                 10000);

        // Add a type, then change it.
        {
            ZipTypeEditWidget add(window, 0);
            fill(add, QStringLiteral("Ремень испытательный"));
            add.request();
            QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        }
        QCOMPARE(catalog().types.size(), all + 1);
        const StandinZipCatalog::Type added = catalog().types.last();
        QCOMPARE(added.name, QStringLiteral("Ремень испытательный"));
        QCOMPARE(added.article, QString());
        window->model()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), title(found + 1), 10000);
        {
            ZipTypeEditWidget edit(window, added.id);
            QTRY_VERIFY_WITH_TIMEOUT(edit.okButton()->isEnabled() && !edit.isListening(), 10000);
            QCOMPARE(edit.nameField()->text(), added.name);
            // The row came: its load is over.
            QCOMPARE(edit.loadTipText(), QString());
            QCOMPARE(edit.vendorField()->currentData().toInt(), added.vendorId);
            QCOMPARE(edit.categoryField()->currentData().toInt(), added.categoryId);
            edit.articleField()->setText(QStringLiteral("T-0001"));
            edit.request();
            QTRY_COMPARE_WITH_TIMEOUT(edit.result(), int(QDialog::Accepted), 10000);
        }
        QCOMPARE(catalog().type(added.id)->article, QStringLiteral("T-0001"));

        // A category added and renamed.
        {
            ZipCategoryEditWidget add(window, 0);
            add.nameField()->setText(QStringLiteral("Прочее"));
            add.request();
            QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        }
        const int newCategory = catalog().categories.last().id;
        {
            ZipCategoryEditWidget edit(window, newCategory);
            QTRY_VERIFY_WITH_TIMEOUT(edit.okButton()->isEnabled(), 10000);
            QCOMPARE(edit.nameField()->text(), QStringLiteral("Прочее"));
            edit.nameField()->setText(QStringLiteral("Прочие детали"));
            edit.request();
            QTRY_COMPARE_WITH_TIMEOUT(edit.result(), int(QDialog::Accepted), 10000);
        }
        QCOMPARE(catalog().category(newCategory)->name, QStringLiteral("Прочие детали"));
        list->model()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 14, 10000);
    }

    // zipView alone: the window hides the changes, and the server refuses
    // them all the same.
    void refusedWithoutZipEdit()
    {
        login(QStringLiteral("ikuznetsov"));
        ZipTypeTableWidget* window = openWindow();
        QVERIFY(!window->actions().add->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window->model()->total() > 0, 10000);
        const int types = catalog().types.size();
        const int categories = catalog().categories.size();

        ZipTypeEditWidget add(window, 0);
        fill(add, QStringLiteral("Не положено"));
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
        QCOMPARE(add.result(), int(QDialog::Rejected));

        ZipCategoryEditWidget category(window, 0);
        category.nameField()->setText(QStringLiteral("Не положено"));
        category.request();
        QTRY_VERIFY_WITH_TIMEOUT(!category.waiter()->isWaiting(), 10000);
        QCOMPARE(category.result(), int(QDialog::Rejected));

        QVERIFY(ZipCategoryVD::sendReqRemove(commSocket(), 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(23, 9), 1, 10000);
        QCOMPARE(catalog().types.size(), types);
        QCOMPARE(catalog().categories.size(), categories);
    }

    // Type pages lost for a while: each list of types says it is
    // loading, then that the server does not answer, and shows the types by
    // itself once the server answers again.
    void outageIsSaidAndEndsOnceAnswered_data()
    {
        QTest::addColumn<bool>("card");
        QTest::addColumn<StandinReplyScript>("script");
        StandinReplyScript lost;
        lost.silent = true;
        QTest::newRow("types window, pages lost") << false << lost;
        QTest::newRow("models of a type card, pages lost") << true << lost;
    }

    void outageIsSaidAndEndsOnceAnswered()
    {
        QFETCH(bool, card);
        QFETCH(StandinReplyScript, script);
        login(QStringLiteral("demo"));
        auto* device = static_cast<StandinZipDevice*>(m_session.server->device(21));
        device->setScript(1, script);

        // An assembly, whose card lists its modules.
        int assembly = 0;
        int modules = 0;
        for (const StandinZipCatalog::Type& type : catalog().types) {
            if (type.parentId > 0 && (assembly == 0 || type.parentId == assembly)) {
                assembly = type.parentId;
                ++modules;
            }
        }
        QVERIFY(modules > 0);
        std::unique_ptr<ZipTypeWidget> typeCard;
        ZipTypeTableViewModel* model = nullptr;
        std::function<QString()> tip;
        if (card) {
            typeCard.reset(new ZipTypeWidget(nullptr, assembly, QString()));
            typeCard->show();
            model = typeCard->modelsModel();
            tip = [&typeCard] { return typeCard->loadTipText(); };
        } else {
            ZipTypeTableWidget* window = openWindow();
            model = window->model();
            tip = [window] { return window->loadTipText(); };
        }
        model->setReplyTimeout(ShortReplyTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(tip(), QStringLiteral("Загрузка ..."), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(tip(), QStringLiteral("Не отвечает"), 10000);
        QTRY_COMPARE(m_session.server->receivedCount(21, 1), PageAttempts::Max);
        QCOMPARE(model->rowCount(), 0);

        device->clearScripts();
        const int expected = card ? qMin(modules, 50) : 50;
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() == expected && tip().isEmpty(), 10000);
    }

    // The category list lost for a while says so in its view, and comes
    // back at the next refresh once the server answers again.
    void categoryOutageIsSaidAndEndsAtTheNextRefresh()
    {
        login(QStringLiteral("demo"));
        auto* device = static_cast<StandinZipDevice*>(m_session.server->device(23));
        StandinReplyScript lost;
        lost.silent = true;
        device->setScript(1, lost);
        ZipTypeTableWidget* window = openWindow();
        ZipCategoryTableWidget* categories = window->categories();
        categories->model()->setReplyTimeout(ShortReplyTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(categories->loadTipText(), QStringLiteral("Загрузка ..."), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(categories->loadTipText(), QStringLiteral("Не отвечает"), 10000);
        QTRY_COMPARE(m_session.server->receivedCount(23, 1), PageAttempts::Max);
        QCOMPARE(categories->model()->rowCount(), 0);

        device->clearScripts();
        categories->model()->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(categories->model()->rowCount() > 1 && categories->loadTipText().isEmpty(), 10000);
    }

    // An edit dialog whose row never comes says so after the session's
    // reply time-out instead of waiting for ever, keeps its fields disabled
    // and closes with Escape; a row that comes late still fills it. A
    // refusal of the row is said at once, and the dialog closes as well.
    void editedRowNeverComes_data()
    {
        QTest::addColumn<bool>("type");
        // The server's result code for the row; 0: no answer.
        QTest::addColumn<int>("refusal");
        QTest::newRow("type") << true << 0;
        QTest::newRow("category") << false << 0;
        QTest::newRow("type refused") << true << 5;
        QTest::newRow("category refused") << false << 5;
    }

    void editedRowNeverComes()
    {
        QFETCH(bool, type);
        QFETCH(int, refusal);
        login(QStringLiteral("demo"));
        // A refusal is said long before the load would give up.
        m_session.comm()->rxTimeout->setValue(refusal != 0 ? 60000 * KELC_TEST_TIMEOUT_FACTOR : ShortReplyTimeout,
                                              nullptr);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        const quint8 device = type ? 21 : 23;
        // Every request of the load held: no answer ever in time. Refused,
        // the first request's answer is held, and the refusal goes out.
        connection->holdReplies(device, 4, refusal != 0 ? 1 : PageAttempts::Max);

        std::unique_ptr<QDialog> dialog;
        std::function<QString()> tip;
        QLineEdit* name = nullptr;
        QString expected;
        if (type) {
            const StandinZipCatalog::Type& row = catalog().types.first();
            auto* edit = new ZipTypeEditWidget(nullptr, row.id);
            dialog.reset(edit);
            tip = [edit] { return edit->loadTipText(); };
            name = edit->nameField();
            expected = row.name;
        } else {
            const auto& row = catalog().categories.first();
            auto* edit = new ZipCategoryEditWidget(nullptr, row.id);
            dialog.reset(edit);
            tip = [edit] { return edit->loadTipText(); };
            name = edit->nameField();
            expected = row.name;
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_COMPARE_WITH_TIMEOUT(tip(), QStringLiteral("Загрузка ..."), 10000);
        if (refusal != 0) {
            // The row's request is out and its answer held: the server
            // refuses it instead.
            QTRY_COMPARE(connection->heldReplies(), 1);
            QVERIFY(connection->send(device, 4, wire::le32(refusal)));
            QTRY_COMPARE(tip(), QStringLiteral("Ошибка %1").arg(refusal));
            QVERIFY(!name->isEnabled());
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            QTRY_VERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(tip(), QStringLiteral("Не отвечает"), 10000);
        QTRY_COMPARE(connection->heldReplies(), PageAttempts::Max);
        QVERIFY(!name->isEnabled());

        // The late row fills the fields and ends the tip.
        connection->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(name->text(), expected, 10000);
        QTRY_VERIFY(name->isEnabled() && tip().isEmpty());

        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // Two editors of a kind open for different rows, the server answering
    // the second's row before the first's: each reply names its row, so each
    // editor shows its own row, the first still loading until its own comes.
    void twoEditorsAnsweredOutOfOrder_data()
    {
        QTest::addColumn<bool>("type");
        QTest::newRow("type") << true;
        QTest::newRow("category") << false;
    }

    void twoEditorsAnsweredOutOfOrder()
    {
        QFETCH(bool, type);
        login(QStringLiteral("demo"));
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        const quint8 device = type ? 21 : 23;

        struct Editor
        {
            std::unique_ptr<QDialog> dialog;
            std::function<QString()> tip;
            QLineEdit* name = nullptr;
            QString expected;
            bool shows() const { return name->text() == expected && name->isEnabled() && tip().isEmpty(); }
        };
        const auto open = [this, type](int n) {
            Editor editor;
            if (type) {
                const StandinZipCatalog::Type& row = catalog().types.at(n);
                auto* edit = new ZipTypeEditWidget(nullptr, row.id);
                editor.dialog.reset(edit);
                editor.tip = [edit] { return edit->loadTipText(); };
                editor.name = edit->nameField();
                editor.expected = row.name;
            } else {
                const auto& row = catalog().categories.at(n);
                auto* edit = new ZipCategoryEditWidget(nullptr, row.id);
                editor.dialog.reset(edit);
                editor.tip = [edit] { return edit->loadTipText(); };
                editor.name = edit->nameField();
                editor.expected = row.name;
            }
            editor.dialog->show();
            return editor;
        };

        // The first editor's row held until the second's has come.
        connection->holdReplies(device, 4, 1);
        Editor first = open(0);
        QTRY_COMPARE_WITH_TIMEOUT(connection->heldReplies(), 1, 10000);
        Editor second = open(1);
        QVERIFY(first.expected != second.expected);
        QTRY_VERIFY_WITH_TIMEOUT(second.shows(), 10000);
        QCOMPARE(first.tip(), QStringLiteral("Загрузка ..."));
        QVERIFY(!first.name->isEnabled());

        connection->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(first.shows(), 10000);
        QVERIFY(second.shows());

        for (Editor* editor : {&second, &first}) {
            QTest::keyClick(editor->dialog.get(), Qt::Key_Escape);
            QTRY_VERIFY(!editor->dialog->isVisible());
        }
    }

    // After a drop and a new login the window loads again by itself.
    void reloadsAfterADrop()
    {
        login(QStringLiteral("demo"));
        ZipTypeTableWidget* window = openWindow();
        const int all = catalog().types.size();
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), title(all), 10000);

        m_session.server->connections().first()->close(QStringLiteral("test drop"));
        QTRY_VERIFY(appState() < int(APPSTATE_LOGIN_SUCCESS));
        const int asked = m_session.server->receivedCount(21, 1);
        login(QStringLiteral("demo"));
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(21, 1) > asked, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), title(all), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 50, 10000);
    }
};

QTEST_MAIN(TestZipLoopback)
#include "tst_ziploopback.moc"
