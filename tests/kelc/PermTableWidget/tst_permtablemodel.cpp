#include <QtTest>

#include "PermTableModel.h"
#include "TreeSessionFixture.h"

#include <QJsonArray>
#include <QTextDocument>

namespace {

using Key = QPair<QString, int>;

// Builds a node by hand. The word is a bit set in which 2, 4, 8 and 16 stand behind columns 1 to
// 4. The desc, when given, is a JSON text that maps a bit's decimal value to the names of the
// groups the right comes from. The title is type and id joined, such as "team5".
TreeItem::ItemInfo record(int id, const QString& type, quint64 word, const QString& desc = QString())
{
    TreeItem::ItemInfo info;
    info.id = id;
    info.type = type;
    info.title = type + QString::number(id);
    info.permission = word;
    info.desc = desc;
    return info;
}

// The check states of the four right columns as a string: C checked,
// P inherited, U unchecked, - none.
QString states(const QAbstractItemModel& model, const QModelIndex& index)
{
    // Columns are taken from the index's row and parent, so an index of any column in the row
    // gives the same string. A word of 6 without sources reads "CCUU".
    QString result;
    for (int c = 1; c <= 4; ++c) {
        const QVariant v = model.index(index.row(), c, index.parent()).data(Qt::CheckStateRole);
        result += !v.isValid() ? '-' : v.toInt() == Qt::Checked ? 'C' : v.toInt() == Qt::PartiallyChecked ? 'P' : 'U';
    }
    return result;
}

} // namespace

class TestPermTableModel : public QObject
{
    Q_OBJECT

private:
    TreeSessionFixture f;

    // The load ended, with the tree or (an object the server does not
    // know) with an error.
    bool loaded(PermTableModel& model)
    {
        // Polls while events run, because the reply can only arrive through the event loop. After
        // ten seconds it gives up and returns false. It relies on isLoading() being true already
        // when it is called; otherwise it returns at once.
        QDeadlineTimer deadline(10000);
        while (model.isLoading() && !deadline.hasExpired())
            QTest::qWait(10);
        return !model.isLoading();
    }

    // A model over a tree of its own, without the server's tree.
    void installFixture(PermTableModel& model, const QList<TreeItem::ItemInfo>& records)
    {
        // The model asks the server for its tree on construction, so that load must end before the
        // tree is replaced, or a late reply could overwrite the records put in here.
        QVERIFY(loaded(model));
        NodeInfoList tree;
        for (const TreeItem::ItemInfo& r : records)
            tree.append(NodeInfo(r, nullptr));
        model.setTree(std::move(tree));
        model.slot_findParents();
        // Drops the requests made so far, so that a test's later look at the log sees only what
        // its own clicks caused.
        f.server->clearReceived();
    }

    // Looks the row up by type and id rather than by position, so the tests do not depend on the
    // order in which the server lists its objects.
    QModelIndex cell(PermTableModel& model, const QString& type, int id, int column)
    {
        const QModelIndex i = model.findIndex(type, id);
        return model.index(i.row(), column, i.parent());
    }

    // The records of the rights changes sent so far: "mode|type id:word ...".
    QStringList sentChanges()
    {
        // Each request becomes one line: the edited object with its own word, a bar, then the
        // changed records. Adding right 8 to team 5 while project 9 is edited gives
        // "project9:0|team5:10". Words are read as doubles because toInt() would give 0 for one
        // that does not fit an int, such as those with bit 40 set.
        QStringList result;
        for (const QJsonObject& r : f.requests(32, 11)) {
            QString line = QString("%1%2:%3|").arg(r.value("type").toString()).arg(r.value("id").toInt())
                               .arg(r.value("permission").toDouble(), 0, 'f', 0);
            QStringList children;
            for (const QJsonValue& c : r.value("children").toArray()) {
                const QJsonObject o = c.toObject();
                children.append(QString("%1%2:%3").arg(o.value("type").toString()).arg(o.value("id").toInt())
                                    .arg(o.value("permission").toDouble(), 0, 'f', 0));
            }
            result.append(line + children.join(" "));
        }
        return result;
    }

private slots:
    void initTestCase()
    {
        f.initApp();
        TREE_LOGIN(f);
    }

    void init()
    {
        f.trees()->build(f.server->data());
        f.treeDevice(32)->clearScripts();
        f.server->clearReceived();
    }

    void cleanupTestCase() { f.stop(); }

    void checkStatesFromTheServer()
    {
        PermTableModel model(nullptr, 1, "project", false);
        QVERIFY(loaded(model));
        // The request names the edited object by owner_id and owner_name, the latter holding its
        // type and not its title. The empty desc means that no filter is set.
        const QJsonObject first = f.requests(32, 1).first();
        QCOMPARE(first.value("owner_id").toInt(), 1);
        QCOMPARE(first.value("owner_name").toString(), QString("project"));
        QCOMPARE(first.value("desc").toString(), QString());
        QCOMPARE(first.value("id").toInt(), 0);
        QCOMPARE(model.columnCount(), 6);

        // Administrators own everything: inherited, with the source's name.
        QCOMPARE(states(model, model.findIndex("team", 1)), QString("PPPP"));
        QCOMPARE(cell(model, "team", 1, 2).data(Qt::ToolTipRole).toString(), QString("Все объекты"));
        QCOMPARE(states(model, model.findIndex("team", 3)), QString("CCUU"));
        QCOMPARE(states(model, model.findIndex("team", 4)), QString("PPUU"));
        // The tooltip is the title of team 3, from which team 4 has its rights. The next check
        // shows that a right without a source has no tooltip.
        QCOMPARE(cell(model, "team", 4, 1).data(Qt::ToolTipRole).toString(), QString("Сервисные инженеры"));
        QCOMPARE(cell(model, "team", 4, 3).data(Qt::ToolTipRole), QVariant());
        // The project's owner (demo, user 10): all four, direct, not editable.
        QCOMPARE(states(model, model.findIndex("user", 10)), QString("CCCC"));
        // The owner's cell lacks both the editable and the enabled flag but stays checkable, so
        // its boxes are still drawn.
        QCOMPARE(cell(model, "user", 10, 1).flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        QCOMPARE(cell(model, "team", 3, 1).flags(),
                 Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        QCOMPARE(cell(model, "team", 3, 0).flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(cell(model, "team", 3, 5).flags(), Qt::ItemIsEnabled);
        QCOMPARE(cell(model, "team", 3, 5).data(Qt::CheckStateRole), QVariant());
        QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsEnabled);
        QCOMPARE(cell(model, "team", 3, 0).data().toString(), QString("Сервисные инженеры"));
        QCOMPARE(cell(model, "team", 3, 2).data(), QVariant());
    }

    void checkStateRules_data()
    {
        // Each row gives a node, the states its four columns must show, and whether its cells may
        // be edited. The two are decided apart: 30 with sources for 32 shows all rights as
        // inherited and is still editable, while a word of 32 is not.
        QTest::addColumn<TreeItem::ItemInfo>("node");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("editable");
        QTest::newRow("owner alone") << record(3, "team", 32) << "CCCC" << false;
        QTest::newRow("owner with sources") << record(3, "team", 32, R"({"32": ["Admins"]})") << "PPPP" << false;
        QTest::newRow("inherited through 32") << record(4, "team", 30, R"({"32": ["Admins"]})") << "PPPP" << true;
        // Sources that name a right twice are no sources, as a torn text is.
        QTest::newRow("no sources") << record(4, "team", 30) << "CCCC" << true;
        QTest::newRow("torn sources") << record(4, "team", 30, R"({"32": ["Admins"])") << "CCCC" << true;
        QTest::newRow("sources naming a right twice")
            << record(4, "team", 30, R"({"32": ["Admins"], "32": ["Admins"], "32": ["Admins"]})") << "CCCC" << true;
        // The word 10 holds rights 2 and 8, and only 8 has a source, hence "CUPU". The key "x" and
        // the text given for 16 in place of a list are passed over without spoiling the valid
        // entry.
        QTest::newRow("one key") << record(5, "user", 2 | 8, R"({"8": ["Группа"], "x": ["y"], "16": "no"})")
                                 << "CUPU" << true;
        QTest::newRow("lock") << record(6, "user", 1) << "UUUU" << true;
        // The project being edited shows all rights even with a word of 0 and cannot be changed. A
        // team in the same position, in the next row, shows its real word and can.
        QTest::newRow("edited itself") << record(9, "project", 0) << "CCCC" << false;
        QTest::newRow("edited team itself") << record(9, "team", 2) << "CUUU" << true;
        // Without a type the cells have no check state at all. Their flags still say editable, so
        // the refusal has to come from setData().
        QTest::newRow("no type") << record(7, "", 30) << "----" << true;
        QTest::newRow("id 0") << record(0, "org", 2) << "CUUU" << false;
    }

    void checkStateRules()
    {
        QFETCH(TreeItem::ItemInfo, node);
        QFETCH(QString, expected);
        QFETCH(bool, editable);
        // The edited object is project 9 except in the row whose node is team 9, where the model
        // must edit that very team for the node to count as the edited one.
        PermTableModel model(nullptr, 9, node.type == "team" && node.id == 9 ? "team" : "project", false);
        installFixture(model, {node});
        const QModelIndex index = model.index(0, 0);
        QCOMPARE(states(model, index), expected);
        QCOMPARE(bool(model.index(0, 1).flags() & Qt::ItemIsEditable), editable);
        QCOMPARE(bool(model.index(0, 1).flags() & Qt::ItemIsEnabled), editable);
        QCOMPARE(model.index(0, 1).data(Qt::BackgroundRole),
                 node.permission == 1 ? QVariant(QColor(Qt::lightGray)) : QVariant());
        // What is not editable is refused, and so is a node without a type;
        // nothing is sent.
        if (!editable || node.type.isEmpty()) {
            QVERIFY(!model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
            QVERIFY(!model.isChanged());
        }
    }

    void sourcesTooltipIsLiteral()
    {
        PermTableModel model(nullptr, 9, "project", false);
        // The names hold markup on purpose: they must be escaped in the tooltip, or the tags would
        // be taken as formatting and vanish from the text shown.
        installFixture(model, {record(5, "team", 2, R"({"2": ["<b>Админы</b>", "Гости"], "4": ["Прочие"]})")});
        // Markup that shows the names as typed, one a line.
        const QString tip = model.index(0, 1).data(Qt::ToolTipRole).toString();
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument shown;
        shown.setHtml(tip);
        // QTextDocument may give a line break inside a paragraph as a line separator character, so
        // it is turned into a newline before comparing.
        QCOMPARE(shown.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')), QString("<b>Админы</b>\nГости"));
        // The word here is 2 and lacks right 4, yet column 2 has a tooltip: it follows from the
        // sources alone, not from the word.
        QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), QString("Прочие"));
    }

    void wordsSent_data()
    {
        QTest::addColumn<TreeItem::ItemInfo>("node");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("sent");
        // Taking 2 out of 2 leaves no right. A project is then sent with 1, while all_objects in
        // the next row is sent with 0.
        QTest::newRow("last right of a project") << record(5, "project", 2) << 1 << int(Qt::Unchecked)
                                                 << "project9:0|project5:1";
        QTest::newRow("last right of all objects") << record(1, "all_objects", 2) << 1 << int(Qt::Unchecked)
                                                   << "project9:0|all_objects1:0";
        // Column 3 stands for 8, so 2 | 8 gives 10. The word sent is the whole new word, not just
        // the bit that changed.
        QTest::newRow("add create") << record(5, "team", 2) << 3 << int(Qt::Checked) << "project9:0|team5:10";
        QTest::newRow("inherited made direct") << record(5, "team", 8) << 3 << int(Qt::PartiallyChecked)
                                               << "project9:0|team5:8";
        // Column 4 adds 16 to 2^40 + 2, which gives 1099511627794. A word cut to 32 bits on the
        // way would lose the high bit and fail here.
        QTest::newRow("upper bits kept") << record(5, "user", (quint64(1) << 40) | 2) << 4 << int(Qt::Checked)
                                         << "project9:0|user5:1099511627794";
        QTest::newRow("lock cleared by a right") << record(5, "user", 1) << 2 << int(Qt::Checked)
                                                 << "project9:0|user5:5";
    }

    void wordsSent()
    {
        QFETCH(TreeItem::ItemInfo, node);
        QFETCH(int, column);
        QFETCH(int, state);
        QFETCH(QString, sent);
        PermTableModel model(nullptr, 9, "project", false);
        installFixture(model, {node});
        // Only the check state role changes a right. The same value under another role is refused,
        // and the comparison with a single expected request below would show it if it had been
        // sent.
        QVERIFY(!model.setData(model.index(0, column), state, Qt::DisplayRole));
        QVERIFY(model.setData(model.index(0, column), state, Qt::CheckStateRole));
        QVERIFY(model.isChanged());
        QTRY_COMPARE_WITH_TIMEOUT(sentChanges(), QStringList{sent}, 10000);
        // The node itself waits for the reload.
        QCOMPARE(model.itemInfo(model.index(0, 0)).permission, node.permission);
    }

    void readOnlyModel()
    {
        // The last argument makes the model read only. The states are still shown, but the cells
        // lose the editable and enabled flags and setData() refuses, though the same record could
        // be edited otherwise.
        PermTableModel model(nullptr, 9, "project", true);
        installFixture(model, {record(5, "team", 2 | 4)});
        QCOMPARE(states(model, model.index(0, 0)), QString("CCUU"));
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(model.index(0, c).flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        QVERIFY(!model.setData(model.index(0, 3), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!model.isChanged());
    }

    void resetRights()
    {
        PermTableModel model(nullptr, 9, "project", false);
        TreeItem::ItemInfo inherited = record(4, "team", 2, R"({"2": ["Группа"]})");
        // Only team 5 has direct rights to reset: team 4 has its right from a group, and user 6
        // has none. Team 5 is there twice to show that a reset of the whole tree names it once.
        installFixture(model, {record(5, "team", 6), inherited, record(6, "user", 0), record(5, "team", 6)});
        model.slot_resetRole(model.index(1, 0));
        model.slot_resetRole(model.index(2, 0));
        QTest::qWait(50);
        QVERIFY(f.requests(32, 11).isEmpty());
        // The index is of column 2, yet the whole record is reset: 6 becomes 0, not just 6 without
        // 4.
        model.slot_resetRole(model.index(0, 2));
        QTRY_COMPARE_WITH_TIMEOUT(sentChanges(), QStringList{"project9:0|team5:0"}, 10000);
        f.server->clearReceived();
        model.slot_resetRole();
        QTRY_COMPARE_WITH_TIMEOUT(sentChanges(), QStringList{"project9:0|team5:0"}, 10000);
    }

    void filters()
    {
        PermTableModel model(nullptr, 1, "project", false);
        QVERIFY(loaded(model));
        const int all = model.rowCount(model.index(0, 0));
        f.server->clearReceived();
        // Made after the load, so that only resets caused by the filter calls are counted. The two
        // calls together reset the model once, and neither asks the server for a tree.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.slot_setFilter(PermTableModel::FilterAll);
        model.slot_setFilter(PermTableModel::FilterKeep);
        QCOMPARE(reset.count(), 1);
        model.slot_checkProb(true);
        QCOMPARE(reset.count(), 2);
        QTest::qWait(50);
        QVERIFY(f.requests(32, 1).isEmpty());

        model.slot_setFilter(PermTableModel::FilterDirect);
        QVERIFY(loaded(model));
        // This filter is applied by the server, so the model must ask again. Team 4, whose rights
        // are inherited, is gone from the answer, while team 3 with direct rights stays.
        QCOMPARE(f.requests(32, 1).first().value("desc").toString(), QString("direct"));
        QCOMPARE(model.filter(), PermTableModel::FilterDirect);
        QVERIFY(model.findIndex("team", 3).isValid());
        QVERIFY(!model.findIndex("team", 4).isValid());
        QVERIFY(model.rowCount(model.index(0, 0)) < all);

        // Needed because the check below takes the first request in the log, which would otherwise
        // still be the one for "direct".
        f.server->clearReceived();
        model.slot_setFilter(PermTableModel::FilterAllow);
        QVERIFY(loaded(model));
        QCOMPARE(f.requests(32, 1).first().value("desc").toString(), QString("allow"));
        QVERIFY(model.findIndex("team", 4).isValid());
    }

    void commitAndDiscard()
    {
        PermTableModel model(nullptr, 1, "project", false);
        QVERIFY(loaded(model));
        QSignalSpy close(&model, &PermTableModel::signal_close);
        // With nothing changed, neither saving nor discarding sends a request.
        model.save(true);
        model.save(false);
        QTest::qWait(50);
        QVERIFY(f.requests(32, 11).isEmpty());

        QSignalSpy done(&model, &TeamTableModel::signal_loadAll);
        QVERIFY(model.setData(cell(model, "team", 3, 3), Qt::Checked, Qt::CheckStateRole));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QCOMPARE(states(model, model.findIndex("team", 3)), QString("CCCU"));
        QCOMPARE(close.count(), 0);
        const Key team3("team", 3);
        const Key project1("project", 1);
        QCOMPARE(f.trees()->directWord(team3, project1), quint64(6));

        model.save(true);
        QTRY_COMPARE_WITH_TIMEOUT(close.count(), 1, 10000);
        // A save is itself a rights change with no records, told apart by the edited object's
        // word: 16 commits and 1 discards. After the commit the stored word is 14.
        QCOMPARE(sentChanges().last(), QString("project1:16|"));
        QCOMPARE(f.trees()->directWord(team3, project1), quint64(14));

        // Counts from the loads seen so far, as the wait is for the reload after this edit. The
        // edit would make the word 30, but the discard leaves 14 stored, and signal_close comes
        // for a discard as well.
        const int loads = done.count();
        QVERIFY(model.setData(cell(model, "team", 3, 4), Qt::Checked, Qt::CheckStateRole));
        QTRY_VERIFY_WITH_TIMEOUT(done.count() > loads, 10000);
        model.save(false);
        QTRY_COMPARE_WITH_TIMEOUT(close.count(), 2, 10000);
        QCOMPARE(sentChanges().last(), QString("project1:1|"));
        QCOMPARE(f.trees()->directWord(team3, project1), quint64(14));
    }

    void refusalIsReported()
    {
        PermTableModel model(nullptr, 1, "project", false);
        QVERIFY(loaded(model));
        StandinTreeDevice::Script script;
        script.kind = StandinTreeDevice::Script::Status;
        script.status = 3010;
        script.text = "Нет прав";
        f.treeDevice(32)->setScript(11, script);
        QSignalSpy errors(&model, &TeamTableModel::signal_error);
        QSignalSpy close(&model, &PermTableModel::signal_close);
        // setData() returns true although the server will refuse: the result says that the change
        // was taken up, and the refusal comes later through signal_error with the server's text.
        // The model must then be out of its loading state and must not ask to be closed.
        QVERIFY(model.setData(cell(model, "team", 3, 3), Qt::Checked, Qt::CheckStateRole));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() && errors.last().at(0).toString() == "Нет прав", 10000);
        QVERIFY(!model.isLoading());
        QCOMPARE(close.count(), 0);
    }
};

// The test class is declared in a .cpp file, so the generated moc file has to be included after
// it, or its meta-object code would be missing at link time.
QTEST_MAIN(TestPermTableModel)
#include "tst_permtablemodel.moc"
