// Why the server would refuse a new node at the top of a tree ("Все
// объекты"), judged from the top nodes the tree delivered and from the
// organisations the user's tables hold: "Все объекты" passes its rights down
// to every organisation and team at the top, so one hidden or read-only
// among them refuses the whole, and a tree with nothing at the top gives no
// grounds for a yes.
#include "OrgTable.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TreeMoves.h"

#include <QtTest>

namespace {

constexpr quint64 Read = 2;
constexpr quint64 Create = 8;

struct Top
{
    QString type;
    int id;
    quint64 permission;
};

} // namespace

Q_DECLARE_METATYPE(QList<Top>)

class TestTopCreateRefusal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
    }

    void cleanupTestCase()
    {
        rootModelPtr = nullptr;
        m_root.reset();
    }

    void refusal_data()
    {
        QTest::addColumn<QList<int>>("organisations");
        QTest::addColumn<QList<Top>>("tops");
        QTest::addColumn<bool>("refused");
        const QList<int> orgs{1, 2};
        QTest::newRow("nothing at the top") << QList<int>() << QList<Top>() << true;
        QTest::newRow("nothing at the top, organisations held") << orgs << QList<Top>() << true;
        QTest::newRow("every organisation and team creatable")
            << orgs << QList<Top>{{"org", 1, Create}, {"org", 2, Create | Read}, {"team", 7, Create}} << false;
        QTest::newRow("one organisation read-only")
            << orgs << QList<Top>{{"org", 1, Create}, {"org", 2, Read}} << true;
        QTest::newRow("one team read-only")
            << orgs << QList<Top>{{"org", 1, Create}, {"org", 2, Create}, {"team", 7, Read}} << true;
        QTest::newRow("an organisation hidden from the tree")
            << orgs << QList<Top>{{"org", 1, Create}, {"team", 7, Create}} << true;
        QTest::newRow("\"Все объекты\" with create")
            << orgs << QList<Top>{{"all_objects", 0, Create}, {"org", 1, Read}} << false;
        QTest::newRow("\"Все объекты\" without create")
            << orgs << QList<Top>{{"all_objects", 0, Read}, {"org", 1, Create}, {"org", 2, Create}} << true;
    }

    void refusal()
    {
        QFETCH(QList<int>, organisations);
        QFETCH(QList<Top>, tops);
        QFETCH(bool, refused);
        OrgTable* table = m_root->dataModel->staticTableModel->orgTableModel->table();
        table->clear();
        for (int id : organisations) {
            OrgTableRow row;
            row.id = id;
            table->append(row);
        }
        NodeInfoList tree;
        for (const Top& top : tops) {
            TreeItem::ItemInfo info;
            info.type = top.type;
            info.id = top.id;
            info.permission = top.permission;
            info.title = top.type;
            tree.append(NodeInfo(info, nullptr));
        }
        const QString refusal = TreeMoves::topCreateRefusal(tree);
        QCOMPARE(refusal.isEmpty(), !refused);
        if (refused)
            QCOMPARE(refusal, QStringLiteral("Нет прав на добавление в «Все объекты»"));
    }

private:
    QScopedPointer<RootModel> m_root;
};

QTEST_MAIN(TestTopCreateRefusal)
#include "tst_topcreaterefusal.moc"
