#include <QtTest>

#include "IssueProjectEditDialog.h"
#include "ShownRuns.h"
#include "TreeSessionFixture.h"

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

// The node dialogs against the stand-in's trees on loopback.
class TestIssueProjectEditDialog : public QObject
{
    Q_OBJECT

private:
    TreeSessionFixture f;

    // Builds the record a dialog is opened on. Owner and child count keep their defaults, so a
    // test that checks them in the request must set them itself, as groupUnderGroup() does.
    static TreeItem::ItemInfo record(const QString& type, int id, const QString& title = QString(),
                                     const QString& desc = QString())
    {
        TreeItem::ItemInfo info;
        info.type = type;
        info.id = id;
        info.title = title;
        info.desc = desc;
        info.permission = 32;
        return info;
    }

    // Clicks the real button, so the dialog's own checks run before this returns. The server's
    // answer comes later through the event loop, which is why callers wait with QTRY_ macros for
    // anything that depends on it.
    static void pressOk(IssueProjectEditDialog& dialog)
    {
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
    }

    const StandinObjectTrees::Object* child(const StandinObjectTrees::Key& parent, const QString& type,
                                             const QString& title)
    {
        const StandinObjectTrees::Object* p = f.trees()->object(parent);
        if (!p)
            return nullptr;
        for (const auto& k : p->children) {
            const StandinObjectTrees::Object* o = f.trees()->object(k);
            if (o && k.first == type && o->title == title)
                return o;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        f.initApp();
        // The login lasts for the whole run; afterAReLogin() is the one test that breaks it, and
        // it logs in again before it ends.
        TREE_LOGIN(f);
    }

    // QtTest calls this before each test and before each data row, so every row of names() starts
    // with fresh trees and an empty log. Clearing the scripts matters too: repliesAndRefusals()
    // ends with device 31 still set to silence, and the next creation of a team would wait in
    // vain.
    void init()
    {
        f.trees()->build(f.server->data());
        f.treeDevice(30)->clearScripts();
        f.treeDevice(31)->clearScripts();
        f.server->clearReceived();
    }

    void cleanupTestCase() { f.stop(); }

    void builtAsTold()
    {
        TeamEditDialog create(record("team", 2), "team", nullptr);
        QCOMPARE(create.device(), 31);
        QCOMPARE(create.windowTitle(), QString("Создать"));
        QCOMPARE(create.objectName(), QString("IssueProjectEditDialog"));
        QVERIFY(create.nameEdit()->text().isEmpty());
        QVERIFY(create.errorLabel()->isHidden());

        IssueProjectEditDialog edit(record("project", 1, "Проект", "описание"), nullptr, 30);
        QCOMPARE(edit.windowTitle(), QString("Редактировать"));
        QCOMPARE(edit.nameEdit()->text(), QString("Проект"));
        QCOMPARE(edit.descEdit()->toPlainText(), QString("описание"));
    }

    // What OK does with a name: refuse it in red, or send it as typed.
    void names_data()
    {
        // An empty error column marks a name that must be accepted.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << "Укажите имя";
        // The limit is inclusive and counts characters, not bytes: 128 letters pass and 129 do
        // not, although U+0416 takes two bytes in UTF-8 and the accepted name is thus 256 bytes
        // long.
        QTest::newRow("129") << QString(129, QChar(0x0416)) << "Максимальная длина названия 128 символов";
        QTest::newRow("128") << QString(128, QChar(0x0416)) << QString();
        // Three blanks are not an empty name, and they must reach the server untrimmed.
        QTest::newRow("blanks") << QString("   ") << QString();
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        TeamEditDialog dialog(TreeItem::ItemInfo(), "team", nullptr);
        // Without this the error label could never report itself visible, since a child widget is
        // visible only when its window is.
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.nameEdit()->setText(name);
        pressOk(dialog);
        if (!error.isEmpty()) {
            QVERIFY(dialog.errorLabel()->isVisible());
            QCOMPARE(dialog.errorLabel()->text(), QString("<font color='red'>%1</font>").arg(error));
            // Gives a request sent by mistake time to arrive; a zero count read straight after the
            // click would prove nothing.
            QTest::qWait(50);
            QCOMPARE(f.server->receivedCount(31, 6), 0);
            // The refusal is made locally, so the dialog must not be left waiting for a reply.
            QVERIFY(!dialog.isWaiting());
            return;
        }
        QTRY_COMPARE(accepted.count(), 1);
        const QJsonObject sent = f.requests(31, 6).last();
        QCOMPARE(sent.value("title").toString(), name);
        // Id 0 stands for a node not created yet. With no parent given, the record sent is itself
        // the new node, so its children list is empty.
        QCOMPARE(sent.value("id").toInt(), 0);
        QCOMPARE(sent.value("type").toString(), QString("team"));
        QCOMPARE(sent.value("children").toArray(), QJsonArray());
        QVERIFY(child(f.trees()->allObjects(), "team", name));
    }

    void groupUnderGroup()
    {
        const StandinObjectTrees::Object* parent = f.trees()->object({"team", 3});
        QVERIFY(parent);
        TreeItem::ItemInfo info = record("team", 3, parent->title, parent->desc);
        info.owner_id = parent->ownerId;
        info.owner_name = parent->ownerName;
        // Set by hand to show below that the count travels as given: the request carries 2 here
        // although its children array holds one entry.
        info.children_count = 2;
        TeamEditDialog dialog(info, "team", nullptr);
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.nameEdit()->setText("Инженеры Казань");
        dialog.descEdit()->setPlainText("новая группа");
        pressOk(dialog);
        QTRY_COMPARE(accepted.count(), 1);

        // The parent's own record with the entered texts, and the new node
        // as its one child.
        const QJsonObject sent = f.requests(31, 6).last();
        // The outer record keeps the parent's id 3 while the nested one has id 0. Both carry the
        // entered title and description, so it is the id that tells the existing node from the new
        // one.
        QCOMPARE(sent.value("id").toInt(), 3);
        QCOMPARE(sent.value("type").toString(), QString("team"));
        QCOMPARE(sent.value("title").toString(), QString("Инженеры Казань"));
        QCOMPARE(sent.value("desc").toString(), QString("новая группа"));
        QCOMPARE(sent.value("owner_id").toInt(), parent->ownerId);
        QCOMPARE(sent.value("children_count").toInt(), 2);
        const QJsonArray children = sent.value("children").toArray();
        QCOMPARE(children.size(), 1);
        const QJsonObject created = children.at(0).toObject();
        QCOMPARE(created.value("id").toInt(), 0);
        QCOMPARE(created.value("type").toString(), QString("team"));
        QCOMPARE(created.value("title").toString(), QString("Инженеры Казань"));
        QCOMPARE(created.value("desc").toString(), QString("новая группа"));
        const StandinObjectTrees::Object* made = child({"team", 3}, "team", "Инженеры Казань");
        QVERIFY(made);
        QCOMPARE(made->desc, QString("новая группа"));
    }

    void topLevelProjectAndTakenName()
    {
        IssueProjectEditDialog dialog(TreeItem::ItemInfo(), "project", nullptr, 30);
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.nameEdit()->setText("Новый проект");
        pressOk(dialog);
        QTRY_COMPARE(accepted.count(), 1);
        const QByteArray body = f.server->lastReceived(30, 6).body;
        // Reads the body directly to check the form on the wire: a byte array holding the JSON
        // text.
        wire::Reader reader(body);
        QByteArray text;
        QVERIFY(reader.in.readByteArray(text));
        const QJsonObject sent = QJsonDocument::fromJson(text).object();
        // QJsonObject gives its keys sorted, so the expected list must be alphabetical. Comparing
        // the whole list also catches a field that was added, not just one that is missing.
        QCOMPARE(sent.keys(), (QStringList{"children", "children_count", "desc", "id", "owner_id", "owner_name",
                                           "permission", "title", "type"}));
        QCOMPARE(sent.value("type").toString(), QString("project"));
        QCOMPARE(sent.value("id").toInt(), 0);
        QCOMPARE(sent.value("children").toArray(), QJsonArray());
        QVERIFY(child(f.trees()->allObjects(), "project", "Новый проект"));

        // The same name beside it: the server says 3006, the dialog stays.
        IssueProjectEditDialog again(TreeItem::ItemInfo(), "project", nullptr, 30);
        again.show();
        QSignalSpy acceptedAgain(&again, &QDialog::accepted);
        again.nameEdit()->setText("Новый проект");
        pressOk(again);
        QTRY_VERIFY(again.errorLabel()->isVisible());
        QCOMPARE(again.errorLabel()->text(),
                 QString("<font color='red'>Объект с таким именем уже существует</font>"));
        QCOMPARE(acceptedAgain.count(), 0);
        QVERIFY(again.isVisible());

        // Another name then goes through.
        again.nameEdit()->setText("Новый проект 2");
        // The same dialog must be able to send again after a refusal, so the failed attempt may
        // not leave it waiting.
        pressOk(again);
        QTRY_COMPARE(acceptedAgain.count(), 1);
    }

    // A description is no markup: shown as it is, sent back unchanged.
    void descriptionKeptAsWritten()
    {
        // The text itself ends in a backslash and the letter n, not in a line break. Together with
        // the tags and the ampersand it would change if either direction treated it as markup or
        // as an escape sequence.
        const QString desc = "C:\\kels\\<b>не жирный</b> & \\n";
        f.trees()->addObject({"project", 1}, "Проект", {}, 10, desc);
        IssueProjectEditDialog dialog(record("project", 1, "Проект", desc), nullptr, 30);
        QCOMPARE(dialog.descEdit()->toPlainText(), desc);
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.nameEdit()->setText("Проект переименован");
        pressOk(dialog);
        QTRY_COMPARE(accepted.count(), 1);
        // The edit goes out as request 3 under the node's own id, with no children, unlike the
        // creation requests above.
        const QJsonObject sent = f.requests(30, 3).last();
        QCOMPARE(sent.value("desc").toString(), desc);
        QCOMPARE(sent.value("id").toInt(), 1);
        QCOMPARE(sent.value("children").toArray(), QJsonArray());
        QCOMPARE(f.trees()->object({"project", 1})->title, QString("Проект переименован"));
        QCOMPARE(f.trees()->object({"project", 1})->desc, desc);
    }

    // Only the dialog whose request is out takes a reply of its device; a
    // server error shows escaped, and silence leaves the dialog waiting.
    void repliesAndRefusals()
    {
        // Both dialogs are open on device 31, but only the second has sent anything, so the reply
        // must close that one and leave the first alone.
        TeamEditDialog idle(TreeItem::ItemInfo(), "team", nullptr);
        idle.show();
        QSignalSpy idleAccepted(&idle, &QDialog::accepted);
        TeamEditDialog busy(TreeItem::ItemInfo(), "team", nullptr);
        busy.show();
        QSignalSpy busyAccepted(&busy, &QDialog::accepted);
        busy.nameEdit()->setText("Группа без пары");
        pressOk(busy);
        QTRY_COMPARE(busyAccepted.count(), 1);
        QCOMPARE(idleAccepted.count(), 0);
        QVERIFY(idle.isVisible());

        StandinTreeDevice::Script refusal;
        refusal.kind = StandinTreeDevice::Script::Status;
        refusal.status = 3010;
        refusal.text = "<img src=\"http://example.com/x.png\">нет прав";
        f.treeDevice(31)->setScript(6, refusal);
        idle.nameEdit()->setText("Ещё группа");
        pressOk(idle);
        QTRY_VERIFY(idle.errorLabel()->isVisible());
        // The font tag is the dialog's own markup; the server's text inside it has its brackets
        // and quotes escaped, so it is displayed as text and not interpreted as an image tag.
        QCOMPARE(ShownRuns::withoutBreaks(idle.errorLabel()->text()),
                 QString("<font color='red'>&lt;img src=&quot;http://example.com/x.png&quot;&gt;нет прав</font>"));
        QCOMPARE(idleAccepted.count(), 0);

        StandinTreeDevice::Script silence;
        silence.kind = StandinTreeDevice::Script::Silence;
        f.treeDevice(31)->setScript(6, silence);
        // The log already holds the earlier requests of this test, so the next one is counted from
        // here.
        const int sent = f.server->receivedCount(31, 6);
        pressOk(idle);
        QTRY_COMPARE(f.server->receivedCount(31, 6), sent + 1);
        // Leaves time for a dialog that gave up or closed by itself to show it.
        QTest::qWait(300);
        QVERIFY(idle.isWaiting());
        QVERIFY(idle.isVisible());
        QCOMPARE(idleAccepted.count(), 0);
    }

    // The session drops while the dialog waits; after a new login the
    // same dialog sends again and is accepted.
    void afterAReLogin()
    {
        StandinTreeDevice::Script silence;
        silence.kind = StandinTreeDevice::Script::Silence;
        // Silence keeps the first request unanswered, so the connection drops while the dialog is
        // still waiting.
        f.treeDevice(30)->setScript(6, silence);
        IssueProjectEditDialog dialog(TreeItem::ItemInfo(), "project", nullptr, 30);
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.nameEdit()->setText("Проект после обрыва");
        pressOk(dialog);
        QTRY_COMPARE(f.server->receivedCount(30, 6), 1);

        f.server->connections().first()->close(QStringLiteral("test drop"));
        // The client learns of the drop through the event loop. Clicking before its state has
        // fallen would test a session that still looks logged in.
        QTRY_VERIFY_WITH_TIMEOUT(appState() < int(APPSTATE_LOGIN_SUCCESS), 10000);
        // Without a connection OK does nothing.
        pressOk(dialog);
        QCOMPARE(f.server->receivedCount(30, 6), 1);
        f.comm()->isEnable->setValue(false, nullptr);
        // Must come before the next click: with the silence script still in place the repeated
        // request would get no answer either.
        f.treeDevice(30)->clearScripts();
        f.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // The name typed before the drop is still in the field, and the unanswered first request
        // must not block this one.
        pressOk(dialog);
        QTRY_COMPARE(accepted.count(), 1);
        QVERIFY(child(f.trees()->allObjects(), "project", "Проект после обрыва"));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this .cpp and not in
// a header.
QTEST_MAIN(TestIssueProjectEditDialog)
#include "tst_issueprojecteditdialog.moc"
