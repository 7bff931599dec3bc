// What the client grants the logged-in user by his group before it asks the
// server: adding organisations and adding user accounts, each judged by the
// bits the server itself judges by, never by a neighbouring one.
#include "CurrentUser.h"
#include "GroupTable.h"

#include <QtTest>

class TestCurrentUser : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setCurrentUserGroup(GroupTableRow()); }

    void addRights_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<quint64>("general");
        QTest::addColumn<bool>("orgs");
        QTest::addColumn<bool>("users");
        const quint64 admin = 0x1;
        const quint64 cfgEdit = 0x2;
        const quint64 cfgView = 0x4;
        QTest::newRow("no bit") << 5 << quint64(0) << false << false;
        QTest::newRow("view only") << 5 << cfgView << false << false;
        QTest::newRow("administrator bit alone") << 5 << admin << false << true;
        QTest::newRow("cfgEdit alone") << 5 << cfgEdit << true << true;
        QTest::newRow("both bits") << 5 << (admin | cfgEdit) << true << true;
        QTest::newRow("administrators' group without bits") << 1 << quint64(0) << true << true;
    }

    void addRights()
    {
        QFETCH(int, group);
        QFETCH(quint64, general);
        QFETCH(bool, orgs);
        QFETCH(bool, users);
        GroupTableRow row;
        row.id = group;
        row.masks[0] = general;
        // Rights of other kinds never count for these.
        row.masks[2] = ~quint64(0);
        row.masks[5] = ~quint64(0);
        setCurrentUserGroup(row);
        QCOMPARE(canAddOrgs(), orgs);
        QCOMPARE(canAddUsers(), users);
    }
};

QTEST_GUILESS_MAIN(TestCurrentUser)
#include "tst_currentuser.moc"
