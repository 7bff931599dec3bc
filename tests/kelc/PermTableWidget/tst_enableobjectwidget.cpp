#include <QtTest>

#include "EnableObjectModel.h"
#include "EnableObjectWidget.h"
#include "JsonHandler.h"
#include "ListLoad.h"
#include "ReplyCounter.h"
#include "ShellResources.h"
#include "StandinConnection.h"
#include "StreamTestUtil.h"
#include "TreeSessionFixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>

#include <memory>
#include <vector>

// A user's available objects against the stand-in on loopback.
class TestEnableObjectWidget : public QObject
{
    Q_OBJECT

private:
    TreeSessionFixture f;

    static int rows(EnableObjectWidget& dialog, EnableObjectWidget::Tab tab)
    {
        return dialog.model(tab)->rowCount();
    }

    // The tests that count requests while a reply is held back by silence
    // wait as long as the test does: a slice asked again there would be
    // a request the count does not expect.
    static void waitAsLongAsTheTest(EnableObjectWidget& dialog)
    {
        dialog.load()->setReplyTimeout(kelctest::testTimeout(60000));
    }

    // The slice types the dialog asked for, a slice asked again once.
    QStringList askedTypes(int from = 0) const
    {
        QStringList types;
        for (const QJsonObject& request : f.requests(32, 13).mid(from)) {
            const QString type = request.value("type").toString();
            if (types.isEmpty() || types.last() != type)
                types.append(type);
        }
        return types;
    }

    // The top rows' titles of each tab.
    static QList<QStringList> titles(EnableObjectWidget& dialog)
    {
        QList<QStringList> all;
        for (int tab = 0; tab < EnableObjectWidget::TabCount; ++tab) {
            QStringList tabTitles;
            EnableObjectModel* model = dialog.model(EnableObjectWidget::Tab(tab));
            for (int row = 0; row < model->rowCount(); ++row)
                tabTitles.append(model->index(row, 0).data().toString());
            all.append(tabTitles);
        }
        return all;
    }

    // How often each tab's tree was put in, from when the spies were made.
    struct Fills
    {
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        explicit Fills(EnableObjectWidget& dialog)
        {
            for (int tab = 0; tab < EnableObjectWidget::TabCount; ++tab)
                spies.emplace_back(new QSignalSpy(dialog.model(EnableObjectWidget::Tab(tab)),
                                                  &QAbstractItemModel::modelReset));
        }
        QList<int> counts() const
        {
            QList<int> result;
            for (const auto& spy : spies)
                result.append(spy->count());
            return result;
        }
    };

    // What the dialog shows of a user once its whole chain came, asked
    // undisturbed, and how often it filled each tab.
    QList<QStringList> shownOf(int userId, QList<int>* fills = nullptr)
    {
        EnableObjectWidget dialog("", userId);
        Fills spies(dialog);
        [&] { QTRY_COMPARE(dialog.load()->state(), ListLoad::Loaded); }();
        if (fills)
            *fills = spies.counts();
        return titles(dialog);
    }

    static const QStringList& chain()
    {
        static const QStringList types{"team", "user", "device", "task", "project"};
        return types;
    }

    // A row for each slice of the chain, by its place in it.
    static void sliceRows()
    {
        QTest::addColumn<int>("slice");
        for (int i = 0; i < chain().size(); ++i)
            QTest::newRow(qPrintable(chain().at(i))) << i;
    }

private slots:
    void initTestCase()
    {
        f.initApp();
        initShellResources();
        TREE_LOGIN(f);
    }

    void init()
    {
        f.trees()->build(f.server->data());
        f.treeDevice(32)->clearScripts();
        f.server->clearReceived();
    }

    void cleanupTestCase() { f.stop(); }

    // One slice at a time, in order, each only after the last reply.
    void slicesInOrder()
    {
        StandinTreeDevice::Script silence;
        silence.kind = StandinTreeDevice::Script::Silence;
        silence.after = 1;
        f.treeDevice(32)->setScript(13, silence);

        std::unique_ptr<EnableObjectWidget> owned(new EnableObjectWidget("Смирнова", 11));
        EnableObjectWidget& dialog = *owned;
        waitAsLongAsTheTest(dialog);
        QCOMPARE(dialog.windowTitle(), QString("Доступные объекты пользольвателя Смирнова"));
        QCOMPARE(dialog.objectName(), QString("EnableObjectWidget"));
        QCOMPARE(dialog.size(), QSize(450, 500));
        QCOMPARE(dialog.tabWidget()->count(), 5);
        QStringList captions;
        for (int i = 0; i < 5; ++i)
            captions.append(dialog.tabWidget()->tabText(i));
        QCOMPARE(captions, (QStringList{"Группы", "Пользователи", "Проекты", "Оборудование", "Задачи"}));

        // The first goes out at once; the second waits for its reply, which
        // the script holds back.
        QTRY_COMPARE(f.server->receivedCount(32, 13), 2);
        QTest::qWait(200);
        QCOMPARE(f.server->receivedCount(32, 13), 2);
        const QList<QJsonObject> sent = f.requests(32, 13);
        QCOMPARE(sent.first().value("type").toString(), QString("team"));
        QCOMPARE(sent.first().value("id").toInt(), 11);
        QCOMPARE(sent.first().keys(), (QStringList{"children", "children_count", "desc", "id", "owner_id",
                                                  "owner_name", "permission", "title", "type"}));
        QCOMPARE(sent.first().value("children").toArray(), QJsonArray());
        QCOMPARE(sent.at(1).value("type").toString(), QString("user"));
        QVERIFY(rows(dialog, EnableObjectWidget::TabGroups) > 0);
        QCOMPARE(rows(dialog, EnableObjectWidget::TabUsers), 0);
        QVERIFY(dialog.pendingSlices() == (QStringList{"device", "task", "project"}));

        // A rights change answered meanwhile: its 32/12 is no slice.
        PermTableModel other(nullptr, 1, "project", false);
        other.sendRightsChange({}, PermTableModel::ModeDiscard);
        QTRY_COMPARE(f.server->receivedCount(32, 11), 1);
        QTest::qWait(300);
        QCOMPARE(f.server->receivedCount(32, 13), 2);
        QCOMPARE(rows(dialog, EnableObjectWidget::TabUsers), 0);

        // Closed with the slice unanswered, the dialog's request keeps its
        // place until its time-out: a refusal of it, come at last, is said
        // by no dialog and leaves nothing out for the next test's refusal.
        owned.reset();
        StandinConnection* connection = f.openConnection();
        QVERIFY(connection);
        ReplyCounter read(f.comm()->rxBuf, 32, 14);
        QVERIFY(connection->send(32, 14, wire::written([](MoxOStream& out) {
            JsonHandler::writeStatus(out, StandinTreeDevice::StatusRefused, QStringLiteral("нет прав"));
        })));
        QTRY_COMPARE(read.count, 1);
    }

    // With the client's own deadline: a slice a loaded machine answers late
    // is asked again, and its two answers move the chain once.
    void wholeChain()
    {
        EnableObjectWidget dialog("Смирнова", 11);
        QTRY_COMPARE(dialog.load()->state(), ListLoad::Loaded);
        QTRY_VERIFY(rows(dialog, EnableObjectWidget::TabProjects) > 0);
        QCOMPARE(askedTypes(), chain());
        QVERIFY(rows(dialog, EnableObjectWidget::TabGroups) > 0);
        QVERIFY(rows(dialog, EnableObjectWidget::TabDevices) > 0);
        QVERIFY(rows(dialog, EnableObjectWidget::TabTasks) > 0);
        QCOMPARE(dialog.loadTipText(), QString());

        // Read only: a click on a right's check box changes nothing.
        EnableObjectModel* projects = dialog.model(EnableObjectWidget::TabProjects);
        const QModelIndex cell = projects->index(0, 1);
        QVERIFY(!(projects->flags(cell) & Qt::ItemIsUserCheckable) || !(projects->flags(cell) & Qt::ItemIsEnabled));
        QVERIFY(!projects->setData(cell, Qt::Checked, Qt::CheckStateRole));
        QTest::qWait(100);
        QCOMPARE(f.server->receivedCount(32, 11), 0);
    }

    // Asked anew, the dialog empties its trees and goes through the chain
    // again from the first slice.
    void askedAnewStartsOver()
    {
        EnableObjectWidget dialog("Смирнова", 11);
        QTRY_COMPARE(dialog.load()->state(), ListLoad::Loaded);
        QTRY_VERIFY(rows(dialog, EnableObjectWidget::TabProjects) > 0);
        const int firstRound = f.server->receivedCount(32, 13);
        dialog.askAnew();
        for (int tab = 0; tab < EnableObjectWidget::TabCount; ++tab)
            QCOMPARE(rows(dialog, EnableObjectWidget::Tab(tab)), 0);
        QCOMPARE(dialog.pendingSlices().size(), EnableObjectWidget::TabCount - 1);
        QCOMPARE(dialog.load()->state(), ListLoad::Loading);
        QTRY_COMPARE(dialog.load()->state(), ListLoad::Loaded);
        QTRY_VERIFY(rows(dialog, EnableObjectWidget::TabProjects) > 0);
        QVERIFY(rows(dialog, EnableObjectWidget::TabGroups) > 0);
        QVERIFY(rows(dialog, EnableObjectWidget::TabTasks) > 0);
        QCOMPARE(dialog.loadTipText(), QString());
        QCOMPARE(askedTypes(firstRound), chain());
    }

    // An error ends the chain: the later tabs stay empty, and the refusal
    // is said over them.
    void errorEndsTheChain()
    {
        StandinTreeDevice::Script refusal;
        refusal.kind = StandinTreeDevice::Script::Status;
        refusal.status = 3010;
        refusal.text = "нет прав";
        refusal.after = 1;
        f.treeDevice(32)->setScript(13, refusal);
        EnableObjectWidget dialog("Смирнова", 11);
        waitAsLongAsTheTest(dialog);
        QTRY_COMPARE(f.server->receivedCount(32, 13), 2);
        QTest::qWait(300);
        QCOMPARE(f.server->receivedCount(32, 13), 2);
        QVERIFY(rows(dialog, EnableObjectWidget::TabGroups) > 0);
        QCOMPARE(dialog.loadTipText(), QString("Ошибка 3010"));
        for (auto tab : {EnableObjectWidget::TabUsers, EnableObjectWidget::TabProjects, EnableObjectWidget::TabDevices,
                         EnableObjectWidget::TabTasks})
            QCOMPARE(rows(dialog, tab), 0);
    }

    // One slice's answer overtaken: the dialog asks the slice again after
    // its deadline, the answer to the repeat comes, then the first. Each
    // slice moves the chain once, by its own answer; the late one changes
    // nothing, and the last slice still ends the load.
    void aSliceAnsweredTwice_data() { sliceRows(); }

    void aSliceAnsweredTwice()
    {
        QFETCH(int, slice);
        QList<int> expectedFills;
        const QList<QStringList> expected = shownOf(11, &expectedFills);
        f.server->clearReceived();

        StandinTreeDevice::Script late;
        late.kind = StandinTreeDevice::Script::Late;
        late.after = slice;
        late.times = 1;
        f.treeDevice(32)->setScript(13, late);
        EnableObjectWidget dialog("Смирнова", 11);
        Fills fills(dialog);
        dialog.load()->setReplyTimeout(kelctest::testTimeout(300));
        QTRY_COMPARE(dialog.load()->state(), ListLoad::Loaded);
        QCOMPARE(askedTypes(), chain());
        QVERIFY(f.requests(32, 13).size() > chain().size());
        QCOMPARE(titles(dialog), expected);
        QCOMPARE(dialog.loadTipText(), QString());
        // Nothing more is asked once the load ended.
        const int asked = f.server->receivedCount(32, 13);
        QTest::qWait(kelctest::testTimeout(900));
        QTRY_COMPARE(f.server->receivedCount(32, 13), asked);
        QCOMPARE(dialog.load()->state(), ListLoad::Loaded);
        QCOMPARE(titles(dialog), expected);
        // Each tab filled once: a repeated slice's second answer leaves the
        // tree the user may have opened as it is.
        QCOMPARE(fills.counts(), expectedFills);
    }

    // The dialog closed for one user before a slice came, and opened for
    // another: the first user's late slice, named by its user, fills none
    // of the second's tabs.
    void anotherUsersLateSlice_data() { sliceRows(); }

    void anotherUsersLateSlice()
    {
        QFETCH(int, slice);
        const int userA = 11;
        const int userB = 15;
        const QList<QStringList> shownA = shownOf(userA);
        const QList<QStringList> shownB = shownOf(userB);
        QVERIFY(shownA.at(slice) != shownB.at(slice));

        StandinConnection* connection = f.openConnection();
        QVERIFY(connection);
        StandinTreeDevice::Script late;
        late.kind = StandinTreeDevice::Script::Late;
        late.after = slice;
        late.times = 1;
        // The stand-in holds an answer of the Late script back until it has
        // answered the next request of the device: the tree of a rights
        // model, a reply that is no slice.
        const auto answerAnother = [&] {
            const int asked = f.server->receivedCount(32, 1);
            PermTableModel other(nullptr, 1, "project", false);
            QTRY_VERIFY(f.server->receivedCount(32, 1) > asked);
            QTRY_VERIFY(!other.isLoading());
        };

        f.server->clearReceived();
        f.treeDevice(32)->setScript(13, late);
        {
            EnableObjectWidget dialogA("Смирнова", userA);
            dialogA.load()->setReplyTimeout(kelctest::testTimeout(60000));
            QTRY_COMPARE(f.server->receivedCount(32, 13), slice + 1);
        }
        // A's slice goes out after the dialog closed, and the relay holds it.
        connection->holdReplies(32, 14, 1);
        answerAnother();
        QTRY_COMPARE(connection->heldReplies(), 1);

        f.server->clearReceived();
        f.treeDevice(32)->setScript(13, late);
        EnableObjectWidget dialogB("Лебедев", userB);
        dialogB.load()->setReplyTimeout(kelctest::testTimeout(60000));
        QTRY_COMPARE(f.server->receivedCount(32, 13), slice + 1);
        QCOMPARE(dialogB.pendingSlices().size(), chain().size() - slice - 1);
        // A's answer to the slice B waits for comes first, then B's own.
        connection->releaseHeld();
        answerAnother();
        QTRY_COMPARE(dialogB.load()->state(), ListLoad::Loaded);
        QCOMPARE(titles(dialogB), shownB);
        QCOMPARE(askedTypes(), chain());
        QCOMPARE(dialogB.loadTipText(), QString());
    }
};

QTEST_MAIN(TestEnableObjectWidget)
#include "tst_enableobjectwidget.moc"
