#include <QtTest>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "LoopbackSession.h"
#include "Permission.h"
#include "StandinServer.h"
#include "UserTableCvdh.h"
#include "UserViewModel.h"

using namespace DictionaryTest;

namespace {

// The result codes of device 8 as the client receives them.
class UserReplies : public MoxHandler
{
public:
    explicit UserReplies(CommClientModel* comm) : m_rxBuf(comm->rxBuf) { attach(m_rxBuf); }
    ~UserReplies() override { detach(m_rxBuf); }

    // command → the codes, in order.
    QMap<int, QList<int>> codes;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override
    {
        auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
        if (event->model != m_rxBuf || !buf)
            return;
        RxCommMsg msg(&buf->buffer());
        qint32 code = 0;
        if (msg.devId() == 8 && msg.msgId() % 2 == 0 && msg.msgId() != 2 && msg.readInt32(code))
            codes[msg.msgId()].append(code);
    }

private:
    MoxModelPtr m_rxBuf;
};

int rowOf(const UserViewModel& model, int id)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.rowAt(row)->id == id)
            return row;
    }
    return -1;
}

} // namespace

// The users device against the stand-in: the list with the session user's
// rights, an added user who logs in at once, an edit, and the refusals of a
// user without rights.
class TestUserSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        qRegisterMetaType<QMap<int, QString>>();
    }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        m_session.stopClient();
        m_session.server.reset();
        m_session.clearSettings();
    }

    UserTable* users() { return tables(m_session.root.data())->userTableModel->table(); }

    void login(const QString& user, const QString& password)
    {
        m_session.login(user, password);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(users()->size() > 10, 10000);
    }

    void addEditAndRefusals()
    {
        login(QStringLiteral("demo"), QStringLiteral("demo"));
        {
        UserViewModel model;
        model.clearFilter();
        // Every user listed; the administrator owns each.
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), users()->size(), 10000);
        const int smirnova = rowOf(model, 11);
        QVERIFY(smirnova >= 0);
        QCOMPARE(model.data(model.index(smirnova, 0), UserViewModel::PermissionRole).value<quint64>(), quint64(32));

        UserReplies replies(m_session.comm());
        UserTableRow added;
        added.name = QStringLiteral("Новиков Пётр");
        added.login = QStringLiteral("pnovikov");
        added.extraInt = 11;   // the engineers' group
        QVERIFY(UserTableCvdh::sendReqAdd(added, QStringLiteral("s3cret")));
        QTRY_COMPARE_WITH_TIMEOUT(replies.codes.value(4), QList<int>({0}), 10000);
        const auto newUserId = [this] {
            for (const UserTableRow* row : users()->rows()) {
                if (row->login == QLatin1String("pnovikov"))
                    return row->id;
            }
            return 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(newUserId() != 0, 10000);
        const int newId = newUserId();
        QVERIFY(newId >= 10);
        // The list names the creator.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(model, newId) >= 0, 10000);
        QCOMPARE(model.cellData(rowOf(model, newId), UserViewModel::OwnerColumn).toString(),
                 users()->rowById(10)->name);

        // The same login again is refused.
        QVERIFY(UserTableCvdh::sendReqAdd(added, QStringLiteral("other")));
        QTRY_COMPARE_WITH_TIMEOUT(replies.codes.value(4).size(), 2, 10000);
        QVERIFY(replies.codes.value(4).last() != 0);

        // An edit changes the replicated row.
        UserTableRow edited(*users()->rowById(11));
        edited.phone = QStringLiteral("+7 000");
        QVERIFY(UserTableCvdh::sendReqEdit(edited));
        QTRY_COMPARE_WITH_TIMEOUT(replies.codes.value(6), QList<int>({0}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(users()->rowById(11)->phone, QStringLiteral("+7 000"), 10000);
        // A system account is not changed.
        UserTableRow system(*users()->rowById(2));
        system.name = QStringLiteral("x");
        QVERIFY(UserTableCvdh::sendReqEdit(system));
        QTRY_COMPARE_WITH_TIMEOUT(replies.codes.value(6).size(), 2, 10000);
        QVERIFY(replies.codes.value(6).last() != 0);

        }

        // The new user logs in at once, with the password given.
        m_session.stopClient();
        m_session.createModels();
        m_session.createHandler();
        login(QStringLiteral("pnovikov"), QStringLiteral("s3cret"));
        UserViewModel own;
        UserReplies refusals(m_session.comm());
        own.clearFilter();
        QTRY_VERIFY_WITH_TIMEOUT(own.rowCount() > 10, 10000);
        const int other = rowOf(own, 11);
        // A new account without a group is given no write on anybody else.
        const quint64 word = own.data(own.index(other, 0), UserViewModel::PermissionRole).value<quint64>();
        QVERIFY(!Permission(word).has(Permission::Write));
        // Without the rights word every change is refused.
        UserTableRow foreign(*users()->rowById(11));
        foreign.phone = QStringLiteral("+7 111");
        QVERIFY(UserTableCvdh::sendReqEdit(foreign));
        QVERIFY(UserTableCvdh::sendReqSetPassword(11, QString(), QStringLiteral("x")));
        QVERIFY(UserTableCvdh::sendReqRemove(11));
        QTRY_COMPARE_WITH_TIMEOUT(refusals.codes.value(6).size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(refusals.codes.value(10).size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(refusals.codes.value(8).size(), 1, 10000);
        QVERIFY(refusals.codes.value(6).first() != 0);
        QVERIFY(refusals.codes.value(10).first() != 0);
        QVERIFY(refusals.codes.value(8).first() != 0);
        QCOMPARE(users()->rowById(11)->phone, QStringLiteral("+7 000"));
        QVERIFY(m_session.server->data().account(QStringLiteral("asmirnova"))->password.matches(QStringLiteral("demo")));
    }

private:
    LoopbackSession m_session;
};

QTEST_MAIN(TestUserSession)
#include "tst_usersession.moc"
