/*
 * Checks how tree nodes are read from JSON and written to it, and how in-memory node trees are
 * sorted, copied, searched and filtered. The JSON half builds replies from the inside out: node()
 * gives a complete object, envelope() adds status and data, and body() packs the text into a
 * counted block for TreeItem to read. The other half builds NodeInfo trees by hand with info() and
 * compares mostly the titles and ids that remain. No server is involved and each test makes its
 * own data, so the tests do not depend on their order.
 */
#include <QtTest>

#include "JsonHandler.h"
#include "StreamTestUtil.h"
#include "TreeItem.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Fills in all the keys that TreeItem::fromJson() requires, so a test can remove or replace one
// and know that nothing else is wrong.
QJsonObject node(int id, const QString& type, const QString& title, quint64 permission = 0, int childrenCount = 0)
{
    // JSON numbers are doubles and QJsonValue has no quint64 constructor, hence the cast; values
    // up to 2^53 come through exactly.
    return QJsonObject{{"id", id},
                       {"permission", double(permission)},
                       {"owner_id", 7},
                       {"children_count", childrenCount},
                       {"title", title},
                       {"owner_name", "Иванов"},
                       {"desc", ""},
                       {"type", type}};
}

// A reply body as the server writes it: one counted block of JSON text.
MoxFixedBuf body(const QByteArray& json)
{
    MoxOStream out;
    out.writeByteArray(json);
    return *out.buffer();
}

// The data may be an object or, as in the rows with an error text, a plain string.
MoxFixedBuf envelope(int status, const QJsonValue& data)
{
    return body(QJsonDocument(QJsonObject{{"status", status}, {"data", data}}).toJson());
}

// The node starts without a parent; append it to a tree and call rebuildParents() where a test
// depends on the links.
NodeInfo info(int id, const QString& type, const QString& title, quint64 permission = 0)
{
    TreeItem::ItemInfo i;
    i.id = id;
    i.type = type;
    i.title = title;
    i.permission = permission;
    return NodeInfo(i, nullptr);
}

// Turns a list into its titles, so that one comparison checks count, content and order.
QStringList titles(const NodeInfoList& list)
{
    QStringList result;
    for (const NodeInfo& n : list)
        result.append(n.info.title);
    return result;
}

} // namespace

class TestTreeItem : public QObject
{
    Q_OBJECT

private slots:
    void readsKeysInOrder_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("error");

        const QJsonObject full = node(1, "project", "Проект");
        // Both lambdas work on a copy of the full object, so the rows do not affect each other and
        // each has exactly one fault.
        auto without = [&](const char* key) { QJsonObject o = full; o.remove(key); return o; };
        auto with = [&](const char* key, const QJsonValue& v) { QJsonObject o = full; o.insert(key, v); return o; };
        QTest::newRow("no id") << without("id") << "not set id";
        // A number in a string is not converted: "1" is refused just like a missing id.
        QTest::newRow("string id") << with("id", "1") << "not set id";
        QTest::newRow("no permission") << without("permission") << "not set permission";
        QTest::newRow("no owner_id") << without("owner_id") << "not set owner_id";
        QTest::newRow("no children_count") << without("children_count") << "not set children_count";
        QTest::newRow("numeric title") << with("title", 5) << "not set title";
        // The key is present here, but a null value counts as not set.
        QTest::newRow("null owner_name") << with("owner_name", QJsonValue()) << "not set owner_name";
        QTest::newRow("no desc") << without("desc") << "not set desc";
        QTest::newRow("no type") << without("type") << "not set type";
        // The first failing key in the fixed order decides the text.
        QJsonObject two = without("type");
        two.remove("permission");
        QTest::newRow("permission before type") << two << "not set permission";
    }

    void readsKeysInOrder()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, error);
        TreeItem item;
        // A marker value: a failed read must leave the item as it was, so 99 has to be there
        // afterwards.
        item.info.id = 99;
        QString text;
        QVERIFY(!TreeItem::fromJson(text, item, object));
        QCOMPARE(text, error);
        QCOMPARE(item.info.id, 99);
    }

    void readsNumbersAndTopBit()
    {
        QJsonObject o = node(12, "team", "Группа", 0, 4);
        // The fraction is cut off, not rounded: 12.9 is read as 12.
        o.insert("id", 12.9);
        // The value is 2^63 + 4096. Doubles of this size are 2048 apart, so it is exact, and it
        // lies beyond the signed 64-bit range, so reading it through qint64 would lose the top
        // bit.
        o.insert("permission", 9223372036854775808.0 + 4096.0);
        o.insert("extra", "ignored");
        TreeItem item;
        // Left over from an earlier use of the item; a successful read has to clear it.
        item.info.parents = "old";
        QString text;
        QVERIFY(TreeItem::fromJson(text, item, o));
        QCOMPARE(item.info.id, 12);
        QCOMPARE(item.info.permission, (quint64(1) << 63) | 4096);
        QCOMPARE(item.info.owner_id, 7);
        QCOMPARE(item.info.children_count, 4);
        QCOMPARE(item.info.owner_name, QString("Иванов"));
        QVERIFY(item.info.parents.isEmpty());
        // An array in place of the node object is refused.
        QVERIFY(!TreeItem::fromJson(text, item, QJsonValue(QJsonArray())));
    }

    void readsChildren()
    {
        QJsonObject parent = node(1, "org", "Организация");
        // The faulty child sits between two good ones, to show that it alone is skipped: ids 2 and
        // 4 remain, the read still succeeds, and the text keeps the child's error.
        QJsonObject broken = node(3, "team", "Без id");
        broken.remove("id");
        QJsonObject grand = node(2, "team", "Группа");
        grand.insert("children", QJsonArray{node(5, "user", "Пользователь")});
        parent.insert("children", QJsonArray{grand, broken, node(4, "user", "Петров")});
        TreeItem item;
        QString text;
        QVERIFY(TreeItem::fromJson(text, item, parent));
        QCOMPARE(item.children.size(), 2);
        QCOMPARE(item.children.at(0).info.id, 2);
        QCOMPARE(item.children.at(0).children.size(), 1);
        QCOMPARE(item.children.at(1).info.id, 4);
        // A true result therefore does not mean an empty error text.
        QCOMPARE(text, QString("not set id"));

        // Children that are not an array are treated as no children, not as an error.
        QJsonObject notArray = node(1, "org", "Организация");
        notArray.insert("children", QJsonObject{{"id", 2}});
        TreeItem other;
        QVERIFY(TreeItem::fromJson(text, other, notArray));
        QVERIFY(other.children.isEmpty());
    }

    void readJsonCodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("id");

        // Cuts the data to the used length, as the buffer's storage may be longer than its
        // content.
        auto raw = [](const MoxFixedBuf& b) { return b.data.left(b.len); };
        QTest::newRow("ok") << raw(envelope(0, node(4, "org", "Орг"))) << 0 << QString() << 4;
        QTest::newRow("server error") << raw(envelope(3006, QString("Объект с таким именем уже существует")))
                                      << 3006 << "Объект с таким именем уже существует" << -1;
        // Status 0 alone is not enough: with data that is no object, or a node that lacks a key,
        // the result becomes 3000.
        QTest::newRow("data no object") << raw(envelope(0, QString("текст"))) << 3000 << "incorrect format data" << -1;
        QJsonObject bad = node(4, "org", "Орг");
        bad.remove("desc");
        QTest::newRow("bad node") << raw(envelope(0, bad)) << 3000 << "not set desc" << -1;
        // A bare node without status and data is still read, as id 8 shows; code 1000 tells the
        // caller that there was no envelope.
        QTest::newRow("no envelope") << raw(body(QJsonDocument(node(8, "team", "Т")).toJson())) << 1000 << QString() << 8;
        QTest::newRow("broken json") << raw(body("{\"status\": 0, \"data\": {")) << 3001 << "cannot parse JSON" << -1;
        // Fails a step earlier than the broken JSON: the block itself cannot be read. The code is
        // the same 3001, so only the text tells the two apart.
        QTest::newRow("short block") << QByteArray::fromHex("ff000000") << 3001 << "it is not ByteArray" << -1;
    }

    void readJsonCodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(int, id);
        // Kept in a named variable because the stream gets a pointer to it and reads from it
        // below.
        MoxFixedBuf buf = wire::bufferOf(bytes);
        TreeItem item;
        // In the failing rows the expected id is this same -1, which shows that the item was not
        // filled in.
        item.info.id = -1;
        item.children.append(TreeItem());
        QCOMPARE(item.readJson(MoxIStream(&buf, 0)), code);
        QCOMPARE(item.errorText, error);
        QCOMPARE(item.info.id, id);
    }

    void writesNodeAndDirectChildren()
    {
        TreeItem item;
        item.info.id = 0;
        // The child's children_count is never set here, so the 3 expected below can only come from
        // the three users appended to it.
        TreeItem::ItemInfo child;
        child.id = 5;
        child.type = "team";
        child.title = "Группа";
        child.permission = 2;
        TreeItem team(child);
        for (int i = 0; i < 3; ++i) {
            TreeItem::ItemInfo user;
            user.id = 10 + i;
            user.type = "user";
            team.appendChild(user);
        }
        item.children.append(team);
        MoxOStream out;
        item.writeJson(out);
        MoxIStream in(out.buffer(), 0);
        QByteArray text;
        QVERIFY(in.readByteArray(text));
        const QJsonObject written = QJsonDocument::fromJson(text).object();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and does not
        // show the order of writing.
        QCOMPARE(written.keys(), (QStringList{"children", "children_count", "desc", "id", "owner_id",
                                              "owner_name", "permission", "title", "type"}));
        const QJsonArray children = written.value("children").toArray();
        QCOMPARE(children.size(), 1);
        const QJsonObject t = children.at(0).toObject();
        QCOMPARE(t.value("children_count").toInt(), 3);
        // Writing goes one level deep: the team appears with its count, but its users are left
        // out.
        QVERIFY(!t.contains("children"));
        QCOMPARE(t.value("permission").toDouble(), 2.0);

        TreeItem leaf;
        MoxOStream out2;
        leaf.writeJson(out2);
        MoxIStream in2(out2.buffer(), 0);
        QVERIFY(in2.readByteArray(text));
        QCOMPARE(QJsonDocument::fromJson(text).object().value("children").toArray().size(), 0);
        // Needed besides the size check, because toArray() gives an empty array for a missing key
        // too. A leaf must write an empty list, not omit it.
        QVERIFY(QJsonDocument::fromJson(text).object().value("children").isArray());
    }

    void copyDropsErrorText()
    {
        TreeItem a;
        a.errorText = "x";
        a.info.id = 3;
        // The error text belongs to one read of one item, so a copy takes over the data but starts
        // without it.
        TreeItem b(a);
        QVERIFY(b.errorText.isEmpty());
        QCOMPARE(b.info.id, 3);
    }

    void siblingOrder()
    {
        // The input is mixed on purpose. Type decides first, in the order all_objects, org, team,
        // project, user; within a type the title does, so the teams come out as "a", "b", "Б".
        NodeInfoList list;
        list.append(info(1, "user", "Яков"));
        list.append(info(2, "team", "b"));
        list.append(info(3, "project", "Альфа"));
        list.append(info(4, "team", "a"));
        list.append(info(5, "org", "z"));
        list.append(info(6, "all_objects", "Все"));
        list.append(info(7, "user", "Анна"));
        list.append(info(8, "team", "Б"));
        list.sortSiblings();
        QCOMPARE(titles(list), (QStringList{"Все", "z", "a", "b", "Б", "Альфа", "Анна", "Яков"}));
        // row() has to give the new position after sorting, not the one at which the node was
        // appended.
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(list.at(i).row(), i);
    }

    void nodesKeepAddressesAndCopiesAreDeep()
    {
        NodeInfoList list;
        NodeInfo& first = list.append(info(1, "org", "Орг"));
        first.children.append(info(2, "team", "Группа"));
        NodeInfo::rebuildParents(list);
        const NodeInfo* address = &list.at(0);
        // A hundred more nodes would make a contiguous array reallocate. The first node must not
        // move, since its children hold a pointer to it as their parent.
        for (int i = 0; i < 100; ++i)
            list.append(info(100 + i, "org", "x"));
        QCOMPARE(&list.at(0), address);
        // Moving the list hands over the nodes themselves, so pointers to them stay valid.
        NodeInfoList moved = std::move(list);
        QCOMPARE(&moved.at(0), address);

        NodeInfoList copy = moved;
        QVERIFY(&copy.at(0) != address);
        // The copied child must point to the copied parent; a pointer into the original would
        // dangle once that list is gone.
        QCOMPARE(copy.at(0).children.at(0).parent, &copy.at(0));
        copy[0].children[0].info.title = "changed";
        QCOMPARE(moved.at(0).children.at(0).info.title, QString("Группа"));
    }

    void findAndFirstNotLoaded()
    {
        NodeInfo root = info(1, "org", "Орг");
        // The root and the whole first branch are marked as loaded; the second team and its user
        // are not.
        root.loaded = true;
        NodeInfo& team = root.children.append(info(2, "team", "Группа"));
        team.loaded = true;
        team.children.append(info(3, "user", "Петров")).loaded = true;
        NodeInfo& second = root.children.append(info(4, "team", "Вторая"));
        // The same user as in the first team, so find() has two matches and must return the
        // earlier one.
        second.children.append(info(3, "user", "Петров"));
        root.rebuildParents();
        QCOMPARE(root.find("user", 3), &root.children[0].children[0]);
        QCOMPARE(root.find("user", 9), nullptr);
        // The search includes the node it is called on.
        QCOMPARE(root.find("org", 1), &root);
        // The not-loaded team is taken before anything below it.
        QCOMPARE(root.firstNotLoaded(), &root.children[1]);
        root.children[1].loaded = true;
        // Once the team is loaded its own child is next; nullptr at the end means that nothing is
        // left to load.
        QCOMPARE(root.firstNotLoaded(), &root.children[1].children[0]);
        root.children[1].children[0].loaded = true;
        QCOMPARE(root.firstNotLoaded(), nullptr);
    }

    void keepType()
    {
        NodeInfo project = info(1, "project", "П");
        project.children.append(info(2, "project", "П1"));
        project.children.append(info(3, "task", "Задача"));
        project.children.append(info(4, "project", "П2"));
        // Set by hand to the count before filtering; it has to drop to 2 when the task is removed.
        project.info.children_count = 3;
        QVERIFY(project.keepType("project"));
        QCOMPARE(project.children.size(), 2);
        QCOMPARE(project.info.children_count, 2);

        NodeInfo org = info(5, "org", "Орг");
        NodeInfo& team = org.children.append(info(6, "team", "Группа"));
        // This project goes together with its team: keepType() does not lift matches out of a node
        // that it removes, unlike pruneByType().
        team.children.append(info(7, "project", "Скрытый"));
        org.children.append(info(8, "project", "Виден"));
        // The result tells whether the node itself is of the type. It is false for the
        // organisation, yet its children have been filtered all the same.
        QVERIFY(!org.keepType("project"));
        QCOMPARE(org.children.size(), 1);
        QCOMPARE(org.children.at(0).info.id, 8);
        QVERIFY(!org.find("project", 7));
    }

    void listOfType()
    {
        NodeInfo org = info(5, "org", "Орг");
        NodeInfo& p = org.children.append(info(1, "project", "A"));
        p.children.append(info(2, "project", "B"));
        org.children.append(info(3, "project", "C"));
        // A parent comes before its children and these before the next sibling, hence A, B, C; the
        // organisation is searched but not listed.
        const QList<QPair<int, QString>> expected{{1, "A"}, {2, "B"}, {3, "C"}};
        QCOMPARE(org.listOfType("project"), expected);
        QVERIFY(org.listOfType("user").isEmpty());
    }

    void pruneByRight()
    {
        // With right 2 the organisation does not pass for 8, so its children are returned in its
        // place.
        NodeInfo org = info(1, "org", "Орг", 2);
        // 32 passes when 8 is asked for, although 32 & 8 is 0, so the check is more than a test of
        // that one bit.
        org.children.append(info(2, "project", "A", 32));
        org.children.append(info(3, "project", "B", 32));
        NodeInfoList kept = org.pruneByRight(8);
        QCOMPARE(titles(kept), (QStringList{"A", "B"}));
        // The count on the organisation is updated even though the organisation is not in the
        // result.
        QCOMPARE(org.info.children_count, 2);

        // The team has the right itself, so it is returned as the single root. Its child 5 lacks
        // it and is replaced by child 6, whose 8 | 16 is enough.
        NodeInfo team = info(4, "team", "Группа", 8);
        NodeInfo& hidden = team.children.append(info(5, "project", "Скрыт", 2));
        hidden.children.append(info(6, "project", "Глубже", 8 | 16));
        kept = team.pruneByRight(8);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).info.id, 4);
        QCOMPARE(titles(kept.at(0).children), QStringList{"Глубже"});
    }

    // Projects nested in organisations and teams come up in their place,
    // each with its sub-projects; other nodes go.
    void pruneByType()
    {
        NodeInfo org = info(1, "org", "Орг");
        NodeInfo& team = org.children.append(info(2, "team", "Группа"));
        // Sits two levels below the organisation and holds one task and one sub-project: the task
        // goes, and the count becomes 1.
        NodeInfo& inTeam = team.children.append(info(3, "project", "В группе"));
        inTeam.children.append(info(4, "task", "Задача"));
        inTeam.children.append(info(5, "project", "Этап"));
        org.children.append(info(6, "user", "Петров"));
        org.children.append(info(7, "project", "В организации"));
        const NodeInfoList kept = org.pruneByType("project");
        // The lifted project takes the place of its team, so it comes before the one directly
        // under the organisation.
        QCOMPARE(titles(kept), (QStringList{"В группе", "В организации"}));
        QCOMPARE(titles(kept.at(0).children), QStringList{"Этап"});
        QCOMPARE(kept.at(0).info.children_count, 1);
        QVERIFY(kept.at(1).children.isEmpty());

        // A node that is of the type itself comes back as the only root; one without a match below
        // it gives an empty list.
        NodeInfo project = info(8, "project", "Проект");
        QCOMPARE(titles(project.pruneByType("project")), QStringList{"Проект"});
        NodeInfo empty = info(9, "org", "Пустая");
        QVERIFY(empty.pruneByType("project").isEmpty());
    }
};

QTEST_MAIN(TestTreeItem)
#include "tst_treeitem.moc"
