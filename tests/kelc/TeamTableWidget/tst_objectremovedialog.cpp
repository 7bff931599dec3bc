/*
 * Checks the dialog that removes a user and settles what becomes of the user's objects, from its
 * widgets down to the message the server receives. One login serves the whole run, and init()
 * rebuilds the object trees and empties the message log before each test. removals() follows one
 * answer through the OK button, the body read back by lastSent(), and the trees and user data
 * changed by it.
 */
#include <QtTest>

#include "CurrentUser.h"
#include "ObjectRemoveDialog.h"
#include "StandinObjectTrees.h"
#include "TreeSessionFixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using UserMap = QMap<int, QString>;

// The user removal dialog against the stand-in on loopback (demo is 10).
class TestObjectRemoveDialog : public QObject
{
    Q_OBJECT

private:
    TreeSessionFixture f;

    // Gives each entry as "text=id", so that one list comparison covers the captions, the ids
    // behind them and their order.
    static QStringList items(QComboBox* combo)
    {
        QStringList result;
        for (int i = 0; i < combo->count(); ++i)
            result.append(QStringLiteral("%1=%2").arg(combo->itemText(i)).arg(combo->itemData(i).toInt()));
        return result;
    }

    // The body of the last removal: type, id, new owner.
    struct Sent
    {
        QString type;
        qint32 id = -1;
        // The removals expect the owners 10, 11 and 0, so a default of 1 keeps an owner that was
        // not read from passing for an expected one, above all for 0.
        quint32 owner = 1;
        bool whole = false;
    };
    Sent lastSent()
    {
        Sent sent;
        wire::Reader body(f.server->lastReceived(8, 15).body);
        // The fields are read in the order they lie in the body, and the first failed read stops
        // the chain. Bytes left over after the owner also leave whole false.
        sent.whole = body.in.readString(sent.type) && body.in.readInt32(sent.id) && body.in.readInt32(sent.owner)
                     && body.in.remaining() == 0;
        return sent;
    }

private slots:
    void initTestCase()
    {
        f.initApp();
        TREE_LOGIN(f);
        QCOMPARE(currentUserId(), 10);
    }

    void init()
    {
        f.trees()->build(f.server->data());
        f.server->clearReceived();
    }

    void cleanupTestCase() { f.stop(); }

    void combo_data()
    {
        QTest::addColumn<UserMap>("users");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("only the current and the removed")
            << UserMap{{10, "Демо"}, {12, "Кузнецов"}} << 12
            << QStringList{"<текущего пользователя>=10"};
        // 12 is left out and 10 comes first under its own caption. The rest follow as 11, 13, 31,
        // and both entries of the same name stay, told apart by id.
        QTest::newRow("by ascending id, namesakes kept")
            << UserMap{{31, "Петров"}, {10, "Демо"}, {13, "Петров"}, {12, "Кузнецов"}, {11, "Смирнова"}} << 12
            << QStringList{"<текущего пользователя>=10", "Смирнова=11", "Петров=13", "Петров=31"};
        // The current user is offered even when the map does not hold him.
        QTest::newRow("empty map") << UserMap() << 12 << QStringList{"<текущего пользователя>=10"};
    }

    void combo()
    {
        QFETCH(UserMap, users);
        QFETCH(int, removed);
        QFETCH(QStringList, expected);
        ObjectRemoveDialog dialog(users, "Кузнецов", "user", removed);
        QCOMPARE(items(dialog.userCombo()), expected);
        QCOMPARE(dialog.userCombo()->currentIndex(), 0);
        QVERIFY(dialog.reassignRadio()->isChecked());
        QVERIFY(!dialog.removeAllRadio()->isChecked());
        // The dialog is not shown here, so isVisible() would be false for any child; isHidden()
        // tells whether the label itself was hidden.
        QVERIFY(dialog.errorLabel()->isHidden());
        QCOMPARE(dialog.windowTitle(), QString("Удаление Кузнецов(user)"));
        QCOMPARE(dialog.titleLabel()->text(),
                 QString("Вы действительно хотите\nудалить \"Кузнецов\"?\nУкажите что нужно сделать с его объектами:"));
        QCOMPARE(dialog.titleLabel()->textFormat(), Qt::PlainText);
    }

    // The two answers and what the stand-in does with them; OK sends once.
    void removals_data()
    {
        QTest::addColumn<bool>("removeAll");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<quint32>("owner");
        QTest::addColumn<int>("removed");
        // chosen is a row of the combo box: 0 gives the current user 10, 1 gives user 11. Each row
        // removes a different user, because a removal also takes the user out of the server data
        // that init() builds from.
        QTest::newRow("to the current user") << false << 0 << quint32(10) << 13;
        QTest::newRow("to another user") << false << 1 << quint32(11) << 14;
        QTest::newRow("delete the objects") << true << 0 << quint32(0) << 16;
    }

    void removals()
    {
        QFETCH(bool, removeAll);
        QFETCH(int, chosen);
        QFETCH(quint32, owner);
        QFETCH(int, removed);
        QVERIFY(f.trees()->contains({"user", removed}));
        QVERIFY(f.server->data().indexOfId("User", removed) >= 0);
        // Project 1 belongs to demo; it becomes the removed user's (demo's
        // other objects, the administrators' team among them, stay his).
        const StandinObjectTrees::Object project = *f.trees()->object({"project", 1});
        f.trees()->addObject(project.key, project.title, {}, removed, project.desc);
        QCOMPARE(f.trees()->object({"project", 1})->ownerId, removed);

        ObjectRemoveDialog dialog({{10, "Демо"}, {11, "Смирнова"}, {removed, "Волков"}}, "Волков", "user", removed);
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.userCombo()->setCurrentIndex(chosen);
        if (removeAll)
            dialog.removeAllRadio()->setChecked(true);
        QPushButton* ok = dialog.buttonBox()->button(QDialogButtonBox::Ok);
        ok->click();
        // The first click disables the button, and click() on a disabled button does nothing, so
        // one message is expected below.
        ok->click();
        QVERIFY(!ok->isEnabled());
        QCOMPARE(accepted.count(), 0);
        QTRY_COMPARE(accepted.count(), 1);
        // Accepted on a timer after sending, not on the server's reading.
        QTRY_COMPARE_WITH_TIMEOUT(f.server->receivedCount(8, 15), 1, 20000);
        const Sent sent = lastSent();
        QVERIFY(sent.whole);
        QCOMPARE(sent.type, QString("user"));
        QCOMPARE(sent.id, removed);
        QCOMPARE(sent.owner, owner);

        QTRY_VERIFY(!f.trees()->contains({"user", removed}));
        // Owner 0 takes the project away together with the user; any other owner inherits it.
        if (owner == 0)
            QVERIFY(!f.trees()->contains({"project", 1}));
        else
            QCOMPARE(f.trees()->object({"project", 1})->ownerId, int(owner));
        QVERIFY(f.server->data().indexOfId("User", removed) < 0);
    }

    void otherTypesAreRefused()
    {
        ObjectRemoveDialog dialog({}, "Инженеры", "team", 4);
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dialog.errorLabel()->isVisible());
        QCOMPARE(dialog.errorLabel()->text(), QString("no support removing type team"));
        // Leaves time for a delayed acceptance or a message to show up before both are checked to
        // be absent.
        QTest::qWait(400);
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(f.server->receivedCount(8, 15), 0);
        QVERIFY(dialog.buttonBox()->button(QDialogButtonBox::Ok)->isEnabled());
    }
};

QTEST_MAIN(TestObjectRemoveDialog)
#include "tst_objectremovedialog.moc"
