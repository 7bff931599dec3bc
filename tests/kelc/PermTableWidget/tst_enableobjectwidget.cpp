#include <QtTest>

#include "EnableObjectModel.h"
#include "EnableObjectWidget.h"
#include "ListLoad.h"
#include "ShellResources.h"
#include "TreeSessionFixture.h"

#include <QJsonArray>
#include <QTabWidget>
#include <QTreeView>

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

    // The counts of requests below hold while no slice is asked again: on a
    // loaded machine a reply can come after the client's own deadline, so
    // the dialogs here wait as long as the test does.
    static void waitAsLongAsTheTest(EnableObjectWidget& dialog)
    {
        dialog.load()->setReplyTimeout(kelctest::testTimeout(60000));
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

        EnableObjectWidget dialog("Смирнова", 11);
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
    }

    void wholeChain()
    {
        EnableObjectWidget dialog("Смирнова", 11);
        waitAsLongAsTheTest(dialog);
        QTRY_COMPARE(f.server->receivedCount(32, 13), 5);
        QTRY_VERIFY(rows(dialog, EnableObjectWidget::TabProjects) > 0);
        QStringList types;
        for (const QJsonObject& request : f.requests(32, 13))
            types.append(request.value("type").toString());
        QCOMPARE(types, (QStringList{"team", "user", "device", "task", "project"}));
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
        waitAsLongAsTheTest(dialog);
        QTRY_COMPARE(f.server->receivedCount(32, 13), 5);
        QTRY_VERIFY(rows(dialog, EnableObjectWidget::TabProjects) > 0);
        dialog.askAnew();
        for (int tab = 0; tab < EnableObjectWidget::TabCount; ++tab)
            QCOMPARE(rows(dialog, EnableObjectWidget::Tab(tab)), 0);
        QCOMPARE(dialog.pendingSlices().size(), EnableObjectWidget::TabCount - 1);
        QCOMPARE(dialog.load()->state(), ListLoad::Loading);
        QTRY_COMPARE(f.server->receivedCount(32, 13), 10);
        QTRY_VERIFY(rows(dialog, EnableObjectWidget::TabProjects) > 0);
        QVERIFY(rows(dialog, EnableObjectWidget::TabGroups) > 0);
        QVERIFY(rows(dialog, EnableObjectWidget::TabTasks) > 0);
        QCOMPARE(dialog.loadTipText(), QString());
        QStringList types;
        for (const QJsonObject& request : f.requests(32, 13).mid(5))
            types.append(request.value("type").toString());
        QCOMPARE(types, (QStringList{"team", "user", "device", "task", "project"}));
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
};

QTEST_MAIN(TestEnableObjectWidget)
#include "tst_enableobjectwidget.moc"
