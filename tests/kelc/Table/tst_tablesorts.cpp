/*
 * Checks the row orders that the tables produce, comparing ids with lists worked out by hand or
 * with a plain reference pass. Two kinds of sort meet here and differ on equal keys:
 * TableSort::exchangeSort and TrmTable must reproduce an exchange pass, ties included, while
 * UserTable must keep equal rows in their old order. The test functions share no table: those that
 * need one build it, sort it and read the ids back through idsOf. CityTable, OrgTable and
 * TrmTypeTable hand out their orders as vectors of ids. Random input comes from fixed seeds, so a
 * failure repeats.
 */
#include "CityTable.h"
#include "OrgTable.h"
#include "TableSort.h"
#include "TrmTable.h"
#include "TrmTypeTable.h"
#include "UserTable.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using Ids = QVector<int>;

} // namespace

// QTest::addColumn and QFETCH need a metatype for the column type. The macro specialises a Qt
// template, which has to happen at global scope, so the unnamed namespace is closed before it and
// opened again after it.
Q_DECLARE_METATYPE(QList<UserTableRow>)

namespace {

// Terminals in table order 3, 1, 5, 2, 4; see the columns below.
TrmTable* terminals()
{
    struct Sample { int id; qint64 cts; int org; int type; int city; const char* addr; const char* intnum; const char* srnum; const char* pcnum; int wdha; };
    // Several columns hold equal keys, such as organisations 9, 7, 7, 3, 3, or letters that differ
    // just in case, such as b and B. Changing a row means working out the expected lists in both
    // trm data functions again.
    static const Sample samples[] = {
        {3, 2000, 9, 2, 4, "a", "y", "S1", "q", 5},
        {1, 3000, 7, 2, 5, "b", "X", "s2", "p", 1},
        {5, 5000, 7, 1, 4, "B", "w", "s0", "r", 0},
        {2, 1000, 3, 1, 5, "A", "x", "s1", "P", 9},
        {4, 0, 3, 3, 6, "c", "X", "s3", "p", 2},
    };
    auto* table = new TrmTable;
    for (const Sample& s : samples) {
        TrmTableRow row;
        row.id = s.id;
        // fromMSecsSinceEpoch(0) would be a valid date in 1970, so 0 in the samples becomes an
        // invalid QDateTime. Terminal 4 has it and sorts before the earliest date.
        row.cts = s.cts ? QDateTime::fromMSecsSinceEpoch(s.cts) : QDateTime();
        row.orgId = s.org;
        row.trmTypeId = s.type;
        row.cityId = s.city;
        row.cityAddr = QLatin1String(s.addr);
        row.intnum = QLatin1String(s.intnum);
        row.srnum = QLatin1String(s.srnum);
        row.pcnum = QLatin1String(s.pcnum);
        row.wdha = s.wdha;
        table->append(row);
    }
    return table;
}

template<class TableT>
Ids idsOf(const TableT& table)
{
    Ids ids;
    for (const auto* row : table.rows())
        ids.append(row->id);
    return ids;
}

// The pass the sorts are defined by, written out plainly.
Ids naivePass(QVector<int> keys)
{
    // order holds original positions and goes through the same exchanges as keys, which is why
    // keys is taken by value. Keys 2, 2, 1 give order 2, 1, 0: position 2 is swapped to the front,
    // and after that nothing is smaller among the rest.
    Ids order(keys.size());
    for (int k = 0; k < order.size(); ++k)
        order[k] = k;
    for (int i = 0; i + 1 < keys.size(); ++i) {
        for (int j = i + 1; j < keys.size(); ++j) {
            if (keys.at(j) < keys.at(i)) {
                std::swap(keys[i], keys[j]);
                std::swap(order[i], order[j]);
            }
        }
    }
    return order;
}

UserTableRow user(int id, const QString& name, const QString& owner = QString(), float lat = 0)
{
    UserTableRow row;
    row.id = id;
    row.name = name;
    row.owner_name = owner;
    row.lat = lat;
    return row;
}

} // namespace

// Qt Test runs a slot ending in _data first, to fill a table of cases, and then the slot of the
// same name without the suffix once per case. Renaming one of a pair means renaming the other.
class tst_TableSorts : public QObject
{
    Q_OBJECT

private slots:
    void exchangeSortMatchesThePass();
    void exchangeSortMatchesThePassOnLongLists_data();
    void exchangeSortMatchesThePassOnLongLists();

    void trmSortByColumn_data();
    void trmSortByColumn();
    void trmSortTiesFollowTheExchangePass();
    void trmSortKeepsHashAndIndex();
    void trmSortByIdOrder_data();
    void trmSortByIdOrder();

    void cityOrders();
    void nameOrdersAreCached();

    void userSortByField_data();
    void userSortByField();
    void userSortWithNaNIsAStrictWeakOrder();
};

void tst_TableSorts::exchangeSortMatchesThePass()
{
    QRandomGenerator random(17);
    for (int round = 0; round < 200; ++round) {
        const int n = int(random.bounded(40));
        // With n from 0 to 39 this gives 1 to n + 1 possible key values, from all keys equal to
        // widely spread ones. The added 1s keep both bounds above zero when n is 0.
        const int distinct = 1 + int(random.bounded(n + 1));
        QVector<int> keys(n);
        for (int& key : keys)
            key = int(random.bounded(distinct));
        const Ids sorted = TableSort::exchangeSort(n, [&](int a, int b) { return keys.at(a) < keys.at(b); });
        QCOMPARE(sorted, naivePass(keys));
    }
}

// Long enough for passes that skip to their exchanges and for passes that
// make so many exchanges that they scan every position.
void tst_TableSorts::exchangeSortMatchesThePassOnLongLists_data()
{
    constexpr int n = 3000;
    QTest::addColumn<QVector<int>>("keys");
    QRandomGenerator random(29);
    QVector<int> keys(n);
    // 7 and 50 share no factor, so any 50 neighbours hold the keys 0 to 49 once, and the 3000 rows
    // hold 60 of each key.
    for (int k = 0; k < n; ++k)
        keys[k] = (k * 7) % 50;
    QTest::newRow("50 keys interleaved") << keys;
    for (int& key : keys)
        key = int(random.bounded(400));
    QTest::newRow("400 keys at random") << keys;
    // Gives 1500, 1499, 1499, 1498, 1498 and so on down to 0.
    for (int k = 0; k < n; ++k)
        keys[k] = (n - k) / 2;
    QTest::newRow("pairs in reverse order") << keys;
    for (int k = 0; k < n; ++k)
        keys[k] = k % 3 == 0 ? 0 : n - k;
    QTest::newRow("reverse order, a third equal") << keys;
    // The first 1500 rows hold random keys from 0 to 4 and the rest fall from 1500 to 1, so small
    // keys can tie across the two halves.
    for (int k = 0; k < n; ++k)
        keys[k] = k < n / 2 ? int(random.bounded(5)) : n - k;
    QTest::newRow("few keys, then reverse order") << keys;
}

void tst_TableSorts::exchangeSortMatchesThePassOnLongLists()
{
    QFETCH(QVector<int>, keys);
    const Ids sorted =
        TableSort::exchangeSort(keys.size(), [&](int a, int b) { return keys.at(a) < keys.at(b); });
    QCOMPARE(sorted, naivePass(keys));
}

void tst_TableSorts::trmSortByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<Ids>("ids");

    const Ids unchanged = {3, 1, 5, 2, 4};
    QTest::newRow("id up") << 0 << 0 << Ids{1, 2, 3, 4, 5};
    QTest::newRow("id down") << 0 << 1 << Ids{5, 4, 3, 2, 1};
    QTest::newRow("added up, none first") << 1 << 0 << Ids{4, 2, 3, 1, 5};
    QTest::newRow("added down") << 1 << 1 << Ids{5, 1, 3, 2, 4};
    QTest::newRow("organisation up") << 5 << 0 << Ids{2, 4, 1, 5, 3};
    // A sort that keeps ties in order would give 4, 3, 1, 5, 2. The pass swaps 3 with 4 in the
    // first round, which puts 3 behind 1, and swaps 5 with 3 in the third, which puts 5 behind 2.
    QTest::newRow("model down") << 6 << 1 << Ids{4, 1, 3, 2, 5};
    QTest::newRow("city up") << 9 << 0 << Ids{3, 5, 1, 2, 4};
    QTest::newRow("address up, no case") << 10 << 0 << Ids{3, 2, 5, 1, 4};
    // Not the address up list reversed: ties fall as the pass leaves them, with 5 before 1 in both
    // directions.
    QTest::newRow("address down") << 10 << 1 << Ids{4, 5, 1, 2, 3};
    QTest::newRow("internal number up") << 13 << 0 << Ids{5, 1, 2, 4, 3};
    QTest::newRow("serial up") << 14 << 0 << Ids{5, 3, 2, 1, 4};
    QTest::newRow("centre number down") << 15 << 1 << Ids{5, 3, 1, 2, 4};
    // The wdha values 5, 1, 0, 9, 2 are all different, so sorting by them would not leave this
    // order.
    QTest::newRow("watchdog column keeps order") << 4 << 0 << unchanged;
    QTest::newRow("column 17 keeps order") << 17 << 0 << unchanged;
    QTest::newRow("column 18 does nothing") << 18 << 0 << unchanged;
    QTest::newRow("negative column") << -1 << 0 << unchanged;
    QTest::newRow("order 2 does nothing") << 0 << 2 << unchanged;
}

void tst_TableSorts::trmSortByColumn()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(Ids, ids);

    // QCOMPARE returns from the function on failure; the scoped pointer deletes the table in that
    // case too.
    QScopedPointer<TrmTable> table(terminals());
    AbstractTable* abstract = table.data();
    abstract->sortByColumn(column, order);
    QCOMPARE(idsOf(*table), ids);
}

void tst_TableSorts::trmSortTiesFollowTheExchangePass()
{
    // Organisations 2, 2, 1: the pass swaps the third row to the front and
    // leaves the first behind the second, unlike a stable sort.
    TrmTable table;
    for (int id : {1, 2, 3}) {
        TrmTableRow row;
        row.id = id;
        row.orgId = id == 3 ? 1 : 2;
        table.append(row);
    }
    table.sortByColumn(5, 0);
    // A stable sort would give 3, 1, 2. The inner parentheses keep the commas of the braces from
    // splitting the macro arguments.
    QCOMPARE(idsOf(table), (Ids{3, 2, 1}));
}

void tst_TableSorts::trmSortKeepsHashAndIndex()
{
    QScopedPointer<TrmTable> table(terminals());
    // Taken before the sort; cachedHash() must still return it afterwards, so reordering rows must
    // not change it.
    const int hash = table->checksum();
    table->buildIdIndex();
    // The same pointer is expected back from the index and from position 1, so the sort may move
    // row pointers but not replace the rows.
    const TrmTableRow* two = table->rowById(2);
    table->sortByColumn(0, 0);
    QVERIFY(table->hasIdIndex());
    QCOMPARE(table->rowById(2), two);
    QCOMPARE(table->row(1), two);
    QCOMPARE(table->cachedHash(), hash);
}

void tst_TableSorts::trmSortByIdOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<Ids>("idOrder");
    QTest::addColumn<Ids>("ids");

    const Ids unchanged = {3, 1, 5, 2, 4};
    // A row's rank is the place of its organisation in idOrder: 7 gives 0, 3 gives 1, and 9, which
    // is not listed, comes after both.
    QTest::newRow("organisations 7 then 3, the rest after") << 5 << 0 << Ids{7, 3} << Ids{1, 5, 2, 4, 3};
    QTest::newRow("reverse, the rest first") << 5 << 1 << Ids{7, 3} << Ids{3, 2, 4, 1, 5};
    // City 6 counts at its first place, ahead of 4, so terminal 4 leads; counted at its last
    // place, it would fall behind terminals 3 and 5. Terminals 1 and 2 have the unlisted city 5.
    QTest::newRow("first occurrence counts") << 9 << 0 << Ids{6, 4, 6} << Ids{4, 5, 3, 2, 1};
    QTest::newRow("models") << 6 << 0 << Ids{3, 2, 1} << Ids{4, 1, 3, 2, 5};
    QTest::newRow("empty order") << 6 << 0 << Ids{} << unchanged;
    QTest::newRow("id column as sortByColumn") << 0 << 1 << Ids{1} << Ids{5, 4, 3, 2, 1};
    QTest::newRow("address as sortByColumn") << 10 << 0 << Ids{} << Ids{3, 2, 5, 1, 4};
    QTest::newRow("added keeps order") << 1 << 0 << Ids{1} << unchanged;
    QTest::newRow("column 18") << 18 << 0 << Ids{7} << unchanged;
    QTest::newRow("order 2") << 5 << 2 << Ids{7} << unchanged;
}

void tst_TableSorts::trmSortByIdOrder()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(Ids, idOrder);
    QFETCH(Ids, ids);

    QScopedPointer<TrmTable> table(terminals());
    AbstractTable* abstract = table.data();
    abstract->sortByIdOrder(column, order, idOrder);
    QCOMPARE(idsOf(*table), ids);
}

void tst_TableSorts::cityOrders()
{
    CityTable cities;
    const struct { int id; const char* name; int region; } samples[] = {
        {1, "b", 3}, {2, "C", 1}, {3, "a", 3}, {4, "d", 2}, {5, "E", 1},
    };
    for (const auto& s : samples) {
        CityTableRow row;
        row.id = s.id;
        row.name = QLatin1String(s.name);
        row.region = s.region;
        cities.append(row);
    }
    // Case is ignored; by character code the capitals C and E would come first.
    QCOMPARE(*cities.orderByName(), (Ids{3, 1, 2, 4, 5}));
    // The regions run 1, 1, 2, 3, 3. Cities 1 and 3 share region 3 and stay in row order; by name,
    // 3 would come before 1.
    QCOMPARE(*cities.orderByRegion(), (Ids{2, 5, 4, 1, 3}));
}

void tst_TableSorts::nameOrdersAreCached()
{
    CityTable cities;
    OrgTable orgs;
    TrmTypeTable types;
    const char* names[] = {"b", "C", "a"};
    for (int i = 0; i < 3; ++i) {
        CityTableRow city;
        city.id = i + 1;
        city.name = QLatin1String(names[i]);
        cities.append(city);
        OrgTableRow org;
        org.id = i + 1;
        org.name = QLatin1String(names[i]);
        orgs.append(org);
        TrmTypeTableRow type;
        type.id = i + 1;
        type.name = QLatin1String(names[i]);
        types.append(type);
    }
    const Ids expected = {3, 1, 2};
    const QVector<int>* cityOrder = cities.orderByName();
    QCOMPARE(*cityOrder, expected);
    QCOMPARE(*orgs.orderByName(), expected);
    QCOMPARE(*types.orderByName(), expected);

    // The city orders follow the rows: a new city takes its place, a renamed
    // one moves, and the vector handed out before is refilled, not freed.
    CityTableRow late;
    late.id = 4;
    late.name = QStringLiteral("0");
    cities.append(late);
    // This call refills the vector that cityOrder points to, so the content is compared after it.
    QCOMPARE(cities.orderByName(), cityOrder);
    QCOMPARE(*cityOrder, (Ids{4, 3, 1, 2}));
    CityTableRow renamed = *cities.rowById(3);
    renamed.name = QStringLiteral("z");
    cities.setRow(cities.rows().indexOf(cities.rowById(3)), renamed);
    QCOMPARE(*cities.orderByName(), (Ids{4, 1, 2, 3}));
    cities.removeRows(0, 1);
    QCOMPARE(*cities.orderByName(), (Ids{4, 2, 3}));
    cities.clear();
    QVERIFY(cities.orderByName()->isEmpty());
    QVERIFY(cities.orderByRegion()->isEmpty());
}

void tst_TableSorts::userSortByField_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<UserTableRow>>("users");
    QTest::addColumn<Ids>("ids");

    const QList<UserTableRow> names = {user(1, "b"), user(2, "A"), user(3, "a")};
    QTest::newRow("name up keeps equal names in order") << 3 << 0 << names << Ids{2, 3, 1};
    QTest::newRow("name down keeps equal names in order") << 3 << 1 << names << Ids{1, 2, 3};
    QTest::newRow("id down") << 0 << 1 << names << Ids{3, 2, 1};
    QTest::newRow("field 15 does nothing") << 15 << 0 << names << Ids{1, 2, 3};
    QTest::newRow("order 2 does nothing") << 3 << 2 << names << Ids{1, 2, 3};

    const QList<UserTableRow> owners = {user(1, "", "b"), user(2, "", "B"), user(3, "", "a")};
    // Owners compare by character code, so B comes before a and a before b; ignoring case would
    // give 3, 1, 2.
    QTest::newRow("owner with case") << 14 << 0 << owners << Ids{2, 3, 1};

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QList<UserTableRow> lats = {user(1, "", "", nan), user(2, "", "", 2), user(3, "", "", 1)};
    QTest::newRow("NaN after every number") << 11 << 0 << lats << Ids{3, 2, 1};
    QTest::newRow("NaN first going down") << 11 << 1 << lats << Ids{1, 2, 3};
    const QList<UserTableRow> lons = {user(1, "", "", 5), user(2, "", "", nan), user(3, "", "", 1),
                                      user(4, "", "", nan), user(5, "", "", 3)};
    QTest::newRow("NaNs in the middle keep their order") << 11 << 0 << lons << Ids{3, 5, 1, 2, 4};
}

void tst_TableSorts::userSortByField()
{
    QFETCH(int, field);
    QFETCH(int, order);
    QFETCH(QList<UserTableRow>, users);
    QFETCH(Ids, ids);

    UserTable table;
    for (const UserTableRow& row : users)
        table.append(row);
    table.sortByField(field, order);
    QCOMPARE(idsOf(table), ids);
}

// Many rows with undefined coordinates scattered among numbers and ties, as
// a server may send them: each direction gives the numbers in order, the
// NaNs together at one end, equal keys in their old order, and sorting the
// sorted table again changes nothing.
void tst_TableSorts::userSortWithNaNIsAStrictWeakOrder()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QRandomGenerator random(56);
    UserTable table;
    // Ids rise in row order, so among equal keys a smaller id means an earlier row. This holds for
    // the second direction as well, because the first sort must have kept ties in id order.
    for (int id = 1; id <= 2000; ++id) {
        const int pick = random.bounded(10);
        table.append(user(id, QString(), QString(), pick < 3 ? nan : float(pick)));
    }
    const auto keyOf = [&](int row) { return table.rows().at(row)->lat; };
    for (const int order : {0, 1}) {
        table.sortByField(11, order);
        const Ids sorted = idsOf(table);
        const int rows = table.rows().size();
        for (int row = 1; row < rows; ++row) {
            const float a = keyOf(row - 1);
            const float b = keyOf(row);
            // NaN is unequal to itself, so two NaNs need their own test. With a plain less-than,
            // NaN would tie with both 1 and 2 although 1 is less than 2, which is no valid order
            // for the standard sorts.
            const bool tie = (std::isnan(a) && std::isnan(b)) || a == b;
            if (tie) {
                QVERIFY2(sorted.at(row - 1) < sorted.at(row), "equal keys keep their order");
                continue;
            }
            // Ascending: numbers up, then the NaNs; descending the reverse.
            const bool inOrder = order == 0 ? (std::isnan(b) || (!std::isnan(a) && a < b))
                                            : (std::isnan(a) || (!std::isnan(b) && a > b));
            QVERIFY2(inOrder, qPrintable(QStringLiteral("rows %1 and %2 out of order").arg(row - 1).arg(row)));
        }
        table.sortByField(11, order);
        QCOMPARE(idsOf(table), sorted);
    }
}

// The moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_TableSorts)
#include "tst_tablesorts.moc"
