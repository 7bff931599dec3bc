/*
 * Checks that a StaticTableModel builds its fixed set of table models in one order, and that
 * position, typed member, table name and list accessor lead to the same objects. Tests that need a
 * tree build their own root and set, so no rows or models pass from one test to the next.
 * Positions such as 2 for Trm and 16 for settlements are written out in several tests, so a change
 * in the order of the children has to be carried through them together.
 */
#include "StaticTableModel.h"

#include <QtTest>

#include <memory>

class tst_StaticTableModel : public QObject
{
    Q_OBJECT

private slots:
    void childrenInOrder();
    void typedMembersPointAtTheirChildren();
    void findTableModel_data();
    void findTableModel();
    void findSkipsOtherChildren();
    void subscribedNames();
    void modelsGoWithTheTree();
};

void tst_StaticTableModel::childrenInOrder()
{
    // Locals are destroyed in reverse order, so the set goes before its parent. With the root
    // going first, its tree would be torn down while it still held an object on the stack.
    MoxRootModel root;
    StaticTableModel set(&root, QStringLiteral("staticTableModel"));
    QCOMPARE(root.child(QStringLiteral("staticTableModel")), &set);

    QStringList modelNames;
    QByteArrayList tableNames;
    for (MoxModel* child : set.children()) {
        modelNames.append(child->name());
        TableModel* model = dynamic_cast<TableModel*>(child);
        // QVERIFY returns from the test when the cast gives null, so the lines below never
        // dereference a child of another type.
        QVERIFY(model);
        tableNames.append(model->table()->name());
        QCOMPARE(model->table()->size(), 0);
        QCOMPARE(model->table()->cachedHash(), 0);
    }
    QCOMPARE(modelNames, QStringList({
        "userTableModel", "groupTableModel", "trmTableModel", "orgTableModel", "branchorgTableModel",
        "trmTypeTableModel", "regionTableModel", "cityTableModel", "trmEventTableModel",
        "taskTypeTableModel", "taskStateTableModel", "jobTableModel", "issueProjectTableModel",
        "contractTableModel", "liabilityTypeTableModel", "liabilityTableModel", "settlementsTableModel",
    }));
    // Runs parallel to modelNames: position 3 is orgTableModel there and org here. The spelling
    // counts, since lookups by table name are case-sensitive.
    QCOMPARE(tableNames, QByteArrayList({
        "User", "Group", "Trm", "org", "branchorg", "TrmType", "Region", "City", "TrmEvent",
        "TaskType", "TaskState", "Job", "IssueProject", "Contract", "LiabilityType", "Liability",
        "settlements",
    }));
    // The static list is available without an instance, so it has to be kept in step with the
    // children the constructor makes.
    QCOMPARE(StaticTableModel::tableNames(), tableNames);

    const QList<TableModel*> models = set.tableModels();
    QCOMPARE(models.size(), StaticTableModel::TableCount);
    for (int i = 0; i < models.size(); ++i) {
        QCOMPARE(models.at(i), set.children().at(i));
        QCOMPARE(set.tableModelAt(i), models.at(i));
    }
    // Both ends of the range are probed: -1 and TableCount give null, while TableCount - 1 (16) is
    // the last valid index.
    QCOMPARE(set.tableModelAt(-1), nullptr);
    QCOMPARE(set.tableModelAt(StaticTableModel::TableCount), nullptr);
}

void tst_StaticTableModel::typedMembersPointAtTheirChildren()
{
    MoxRootModel root;
    StaticTableModel set(&root, QStringLiteral("staticTableModel"));
    QCOMPARE(set.userTableModel.get(), set.children().at(0));
    QCOMPARE(set.trmTableModel.get(), set.children().at(2));
    QCOMPARE(set.cityTableModel.get(), set.children().at(7));
    QCOMPARE(set.settlementsTableModel.get(), set.children().at(16));

    // Typed all the way to the rows.
    CityTableRow row;
    row.id = 4;
    set.cityTableModel->table()->append(row);
    // The row is appended through the typed member and then seen through the lookup by name, which
    // shows that both reach one table.
    QCOMPARE(set.cityTableModel->table()->rowById(4)->id, 4);
    QCOMPARE(set.findTable("City")->size(), 1);
}

void tst_StaticTableModel::findTableModel_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("index"); // -1: none

    QTest::newRow("first") << QByteArray("User") << 0;
    QTest::newRow("terminals, not subscribed") << QByteArray("Trm") << 2;
    QTest::newRow("events, not subscribed") << QByteArray("TrmEvent") << 8;
    QTest::newRow("lower-case name") << QByteArray("org") << 3;
    QTest::newRow("last") << QByteArray("settlements") << 16;
    QTest::newRow("case differs") << QByteArray("city") << -1;
    QTest::newRow("case differs 2") << QByteArray("Org") << -1;
    QTest::newRow("prefix") << QByteArray("Cit") << -1;
    QTest::newRow("trailing blank") << QByteArray("City ") << -1;
    // The explicit length 5 keeps the zero byte in the name. Without it the array would end at the
    // zero and become City, which is found.
    QTest::newRow("trailing zero") << QByteArray("City\0", 5) << -1;
    QTest::newRow("model name") << QByteArray("cityTableModel") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void tst_StaticTableModel::findTableModel()
{
    QFETCH(QByteArray, name);
    QFETCH(int, index);

    MoxRootModel root;
    StaticTableModel set(&root, QStringLiteral("staticTableModel"));
    const MoxTModelPtr<TableModel> found = set.findTableModel(name);
    if (index < 0) {
        QVERIFY(!found);
        QCOMPARE(set.findTable(name), nullptr);
    } else {
        QCOMPARE(found.get(), set.children().at(index));
        QCOMPARE(set.findTable(name), found->table());
    }
}

void tst_StaticTableModel::findSkipsOtherChildren()
{
    MoxRootModel root;
    StaticTableModel set(&root, QStringLiteral("staticTableModel"));
    // The stray child bears a table's name but is no TableModel, so a search by child name would
    // wrongly stop at it. It is declared after the set and therefore destroyed before it.
    MoxModel stray(&set, QStringLiteral("User"));
    QCOMPARE(set.findTableModel("User").get(), set.children().at(0));
    QCOMPARE(set.tableModels().size(), StaticTableModel::TableCount);
}

void tst_StaticTableModel::subscribedNames()
{
    // The order of tableNames() with Trm and TrmEvent left out: 15 of the 17 names.
    QCOMPARE(StaticTableModel::subscribedTableNames(), QByteArrayList({
        "User", "Group", "org", "branchorg", "TrmType", "Region", "City", "TaskType", "TaskState",
        "Job", "IssueProject", "Contract", "LiabilityType", "Liability", "settlements",
    }));
}

void tst_StaticTableModel::modelsGoWithTheTree()
{
    auto root = std::make_unique<MoxRootModel>();
    // Allocated with new because the root deletes it along with the tree; a set on the stack could
    // not go that way.
    auto* set = new StaticTableModel(root.get(), QStringLiteral("staticTableModel"));
    const MoxTModelPtr<TrmTableModel> terminals = set->trmTableModel;
    TrmTableRow row;
    row.id = 1;
    terminals->table()->append(row);
    root.reset();
    // The pointer was copied out of the set and outlives it, so it must turn null by itself when
    // the model is destroyed.
    QVERIFY(!terminals);
}

QTEST_GUILESS_MAIN(tst_StaticTableModel)
#include "tst_statictablemodel.moc"
