/*
 * Checks what the client's session models keep between runs, where their secrets go, and how
 * permission words and group masks are read. The persistence tests work in two steps: one
 * RootModel is changed and destroyed, then a second one is built to show what came back from the
 * settings and the credential store. The settings file and the installed CredentialStore are
 * shared by the whole process, so init() installs a new in-memory store before a test function
 * runs and cleanup() empties the settings after it.
 */
#include <QtTest>

#include "CredentialStore.h"
#include "CurrentUser.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "Permission.h"
#include "RootModel.h"
#include "TestApplication.h"

#include <QFile>
#include <QSettings>

namespace {

class ChangeCounter : public MoxHandler
{
public:
    int changes = 0;
    void changeModelEvent(MoxChangeModelEvent*) override { ++changes; }
};

// Returns the raw text of the settings file, so that a test can search it for a secret under
// whatever key it might sit. The QSettings object only supplies the path. A file that can't be
// opened gives a null string, in which nothing is ever found.
QString settingsFileText()
{
    QSettings probe(QStringLiteral("Ulmar"), QStringLiteral("Brevantor"));
    QFile file(probe.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestSessionModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
    }

    void init()
    {
        m_store.reset(new MemoryCredentialStore);
        // Only a bare pointer is handed over and m_store stays the owner. The reset above has
        // already deleted the previous store, so this must follow before a model asks for a
        // secret.
        CredentialStore::setInstance(m_store.data());
    }

    void cleanup()
    {
        // QtTest runs this after each data row too, so saved values don't reach the next row or
        // test as its defaults.
        MoxUserSettings s;
        s.settings()->clear();
    }

    void freshProfileDefaults()
    {
        RootModel root;
        CommClientModel* comm = root.commClientModel.typed();
        QCOMPARE(comm->children().size(), 22);
        QCOMPARE(comm->hostAddressPort->value().port(), quint16(4243));
        QCOMPARE(comm->hostAddressPort->value().host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(comm->sessionKeepaliveTime->value(), 60000);
        QCOMPARE(comm->rxTimeout->value(), 5000);
        QCOMPARE(comm->reconnectTime->value(), 5000);
        QVERIFY(!comm->isEnable->value());
        QVERIFY(!comm->useProxy->value());
        QVERIFY(!comm->autoLogin->value());
        QVERIFY(comm->password->value().isEmpty());
        QVERIFY(!comm->loadTempFolder->value().contains(QLatin1Char('\\')));
        QVERIFY(comm->loadTempFolder->value().endsWith(QStringLiteral("/KELC")));

        AppStateModel* state = root.dataModel->appStateModel.typed();
        QCOMPARE(state->value(), 2);
        QCOMPARE(state->toString(), QStringLiteral("APPSTATE_DISCONNECTED_FROM_SRV"));

        QStringList names;
        for (MoxModel* child : root.children())
            names << child->name();
        // The lists are compared in order, so moving a child fails this just as renaming one does.
        QCOMPARE(names, (QStringList{QStringLiteral("dataModel"), QStringLiteral("commClientModel"),
                                     QStringLiteral("mainWindowModel")}));
    }

    void passwordNeverStored()
    {
        {
            // The inner scope destroys this root before the file is read and before a second root
            // loads from it.
            RootModel root;
            rootModelPtr = &root;
            CommClientModel* comm = root.commClientModel.typed();
            comm->login->setValue(QStringLiteral("demo"), nullptr);
            comm->password->setValue(QStringLiteral("TopSecret1"), nullptr);
            ProxySettings proxy;
            proxy.host = QStringLiteral("proxy.local");
            proxy.port = 3128;
            proxy.type = 3;
            proxy.user = QStringLiteral("pu");
            proxy.password = QStringLiteral("ProxySecret2");
            comm->proxySettings->setValue(proxy, nullptr);
            comm->proxySettings->storePassword();
        }
        // The global pointer was set to the root above and must have cleared itself when that root
        // was destroyed.
        QVERIFY(rootModelPtr.get() == nullptr);
        const QString text = settingsFileText();
        // The login must be found first: it proves that the file was read. On an empty text the
        // three negative checks below would pass without showing anything.
        QVERIFY(text.contains(QStringLiteral("demo")));
        QVERIFY(!text.contains(QStringLiteral("TopSecret1")));
        QVERIFY(!text.contains(QStringLiteral("ProxySecret2")));
        // The older text form held the password in Base64, as the "legacy password" row of
        // proxyText_data() shows, so a search for the plain word alone could miss it.
        QVERIFY(!text.contains(QString::fromLatin1(QByteArray("ProxySecret2").toBase64())));
        QCOMPARE(m_store->secret(QStringLiteral("commClientModel/proxySettings")), QStringLiteral("ProxySecret2"));

        // The second root has to join two sources: host, port and user come from the settings, the
        // proxy password from the credential store. The login password comes back empty.
        RootModel again;
        const ProxySettings loaded = again.commClientModel->proxySettings->value();
        QCOMPARE(loaded.host, QStringLiteral("proxy.local"));
        QCOMPARE(loaded.port, quint16(3128));
        QCOMPARE(loaded.user, QStringLiteral("pu"));
        QCOMPARE(loaded.password, QStringLiteral("ProxySecret2"));
        QVERIFY(again.commClientModel->password->value().isEmpty());
        QCOMPARE(again.commClientModel->login->value(), QStringLiteral("demo"));
    }

    void proxyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The fields are host, port, type, user and password, split by colons.
        QTest::newRow("full") << QStringLiteral("h:8080:3:u:") << QStringLiteral("h") << 8080 << 3 << QStringLiteral("u") << QString();
        QTest::newRow("legacy password") << QStringLiteral("h:1080:1:u:") + QString::fromLatin1(QStringLiteral("Пароль").toUtf8().toBase64())
                                         << QStringLiteral("h") << 1080 << 1 << QStringLiteral("u") << QStringLiteral("Пароль");
        // Reading stops at the first bad field and keeps what came before it: the host stays, the
        // port is 0, the type stays at its default 2 and the user is not taken.
        QTest::newRow("port not a number") << QStringLiteral("h:x:3:u:") << QStringLiteral("h") << 0 << 2 << QString() << QString();
        // The type is kept as read, 9, but the user after it is dropped.
        QTest::newRow("type 9") << QStringLiteral("h:1:9:u:") << QStringLiteral("h") << 1 << 9 << QString() << QString();
        // With too few fields nothing is taken, not even the host.
        QTest::newRow("two fields") << QStringLiteral("h:1") << QString() << 0 << 2 << QString() << QString();
    }

    void proxyText()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, type);
        QFETCH(QString, user);
        QFETCH(QString, password);
        MoxRootModel root;
        MoxModel* comm = new MoxModel(&root, QStringLiteral("commClientModel"));
        ProxySettingsModel* model = new ProxySettingsModel(comm, QStringLiteral("proxySettings"));
        model->fromVariant(text, nullptr);
        const ProxySettings v = model->value();
        QCOMPARE(v.host, host);
        QCOMPARE(int(v.port), port);
        QCOMPARE(v.type, type);
        QCOMPARE(v.user, user);
        QCOMPARE(v.password, password);
        // The text form never carries the password.
        QVERIFY(model->toVariant().toString().endsWith(QLatin1Char(':')));
        // No storePassword() call is made here: fromVariant() alone must have moved an old
        // password into the store.
        if (!password.isEmpty())
            QCOMPARE(m_store->secret(model->credentialKey()), password);
    }

    void unreachableStoreKeepsPasswordForTheRun()
    {
        MemoryCredentialStore offline;
        offline.setReachable(false);
        CredentialStore::setInstance(&offline);
        {
            RootModel root;
            ProxySettings proxy = root.commClientModel->proxySettings->value();
            proxy.host = QStringLiteral("p");
            proxy.port = 1;
            proxy.type = 3;
            proxy.password = QStringLiteral("RunOnly3");
            root.commClientModel->proxySettings->setValue(proxy, nullptr);
            root.commClientModel->proxySettings->storePassword();
            QCOMPARE(root.commClientModel->proxySettings->value().password, QStringLiteral("RunOnly3"));
        }
        // The local store dies with this function, so the shared one is put back before another
        // root is built.
        CredentialStore::setInstance(m_store.data());
        QVERIFY(!settingsFileText().contains(QStringLiteral("RunOnly3")));
        RootModel again;
        // The password lived only in the first root's memory, so neither source can give it back.
        QVERIFY(again.commClientModel->proxySettings->value().password.isEmpty());
    }

    void mainWindowFlagsPersist()
    {
        {
            RootModel root;
            MainWindowModel* mw = root.mainWindowModel.typed();
            QVERIFY(!mw->isVisibleLogWidget->value());
            QVERIFY(mw->isVisibleTrmTableWidget->value());
            mw->isVisibleLogWidget->setValue(true, nullptr);
            mw->isVisibleTrmsMapWidget->setValue(true, nullptr);
        }
        RootModel again;
        QVERIFY(again.mainWindowModel->isVisibleLogWidget->value());
        // This flag was set to true as well, yet starts at false again: unlike the log flag, it
        // lasts only for the run.
        QVERIFY(!again.mainWindowModel->isVisibleTrmsMapWidget->value());
    }

    // isSet() looks at the asked bits alone, while has() also lets the owner bit 32 stand for
    // other rights, though not for lock, bit 1. For 32 asked about 16, 32 & 16 is 0, so isSet() is
    // false and has() true.
    void permission_data()
    {
        QTest::addColumn<quint64>("word");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("has");
        QTest::addColumn<bool>("isSet");
        QTest::newRow("owner gives write") << quint64(32) << 16 << true << false;
        QTest::newRow("owner never lock") << quint64(32) << 1 << false << false;
        QTest::newRow("lock alone") << quint64(1) << 1 << true << true;
        // One matching bit is enough: 8 & 24 is 8.
        QTest::newRow("any of several") << quint64(8) << (8 | 16) << true << true;
        QTest::newRow("nothing") << quint64(0) << 2 << false << false;
        // The low byte of the upper half is 0xFF, so bit 2 would seem set if that half were folded
        // into the lower one.
        QTest::newRow("upper half ignored") << (quint64(0xFF) << 32) << 2 << false << false;
    }

    void permission()
    {
        QFETCH(quint64, word);
        QFETCH(int, right);
        QFETCH(bool, has);
        QFETCH(bool, isSet);
        const Permission p(word);
        QCOMPARE(p.has(right), has);
        QCOMPARE(p.isSet(right), isSet);
    }

    void permissionKeepsUpperHalf()
    {
        Permission p(Q_UINT64_C(0xABCD000000000002));
        // A lock by itself doesn't count as a right.
        QVERIFY(!Permission(1).hasAnyRight());
        QVERIFY(Permission(32).hasAnyRight());
        p.set(16);
        p.clear(16);
        p.clear(2);
        // The low byte went from 0x02 to 0x12, back to 0x02, then to 0, with the upper half
        // untouched.
        QCOMPARE(p.value(), Q_UINT64_C(0xABCD000000000000));
        QCOMPARE(Permission::rightName(64), QStringLiteral("Неизвестный"));
        QCOMPARE(Permission::rightName(0), QStringLiteral("Неизвестный"));
        QCOMPARE(Permission::rightName(16), QStringLiteral("Запись"));
    }

    void currentUserMasks()
    {
        // These first two checks need a process in which no group has been set yet; cleanup()
        // resets the settings, not the group.
        QCOMPARE(generalRights(), quint64(0));
        QVERIFY(!canEditCfgOrTrm());
        GroupTableRow row;
        row.id = 4;
        row.name = QStringLiteral("Инженеры");
        // With the general mask at zero, canEditCfgOrTrm() can't owe its answer to it. The masks
        // hold different values, so the 3 from issueRights() can only be masks[5].
        row.masks[0] = 0;
        row.masks[2] = 2;
        row.masks[5] = 3;
        setCurrentUserGroup(row);
        QVERIFY(canEditCfgOrTrm());
        QCOMPARE(issueRights(), quint64(3));
        QCOMPARE(currentUserGroup().name, QStringLiteral("Инженеры"));
    }

private:
    // Declared before m_store and so destroyed after it.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<MemoryCredentialStore> m_store;
};

QTEST_GUILESS_MAIN(TestSessionModels)
#include "tst_sessionmodels.moc"
