#include <QtTest>

#include "TableView.h"
#include "ViewModelSort.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <numeric>

using Rows = QVector<int>;

// The row order of the view models: which row goes where for one column's
// cells, and that the order never contradicts the comparisons the models
// are documented with.
class TestViewModelSort : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<QVariantList>("cells");
        QTest::addColumn<int>("order");
        QTest::addColumn<Rows>("rows");

        const QVariantList ints{3, 1, 2, 1, -5};
        QTest::newRow("ints ascending, equal ones keep their order") << ints << 0 << Rows{4, 1, 3, 2, 0};
        QTest::newRow("ints descending, equal ones keep their order") << ints << 1 << Rows{0, 2, 1, 3, 4};

        // compareVariants: "A" < "B" and "a" > "B", whatever "a" and "A" are
        // to each other.
        const QVariantList cased{"a", "B", "A"};
        QTest::newRow("lower case after every upper case") << cased << 0 << Rows{2, 1, 0};
        QTest::newRow("lower case first descending") << cased << 1 << Rows{0, 1, 2};
        const QVariantList cyrillic{QStringLiteral("а"), QStringLiteral("Б"), QStringLiteral("ё"), QStringLiteral("Ё"),
                                    QStringLiteral("Я")};
        QTest::newRow("cyrillic by code units") << cyrillic << 0 << Rows{3, 1, 4, 0, 2};
        QTest::newRow("prefix first") << QVariantList{"abc", "ab", "abd"} << 0 << Rows{1, 0, 2};
        const QVariantList names{QStringLiteral("Иванов"), QStringLiteral("Аникин"), QStringLiteral("Иванов")};
        QTest::newRow("equal names keep their order") << names << 0 << Rows{1, 0, 2};
        QTest::newRow("equal names keep their order descending") << names << 1 << Rows{0, 2, 1};

        // Cells that compare equal to everything stay behind, as they came;
        // an empty text is a text like any other.
        const QVariantList gaps{QVariant(), "b", QVariant(), "a", QString()};
        QTest::newRow("cells without a value last") << gaps << 0 << Rows{4, 3, 1, 0, 2};
        QTest::newRow("cells without a value last descending") << gaps << 1 << Rows{1, 3, 4, 0, 2};
        const QVariantList dates{QDate(2020, 5, 1).startOfDay(), QDate(2019, 1, 1).startOfDay(), QDate(2021, 1, 1)};
        QTest::newRow("dates keep their order") << dates << 0 << Rows{0, 1, 2};
        QTest::newRow("dates keep their order descending") << dates << 1 << Rows{0, 1, 2};
        const QVariantList reals{2.5, 1.5, float(0.5)};
        QTest::newRow("floating point keeps its order") << reals << 0 << Rows{0, 1, 2};
        QTest::newRow("wider ints keep their order") << QVariantList{qint64(2), qint64(1)} << 0 << Rows{0, 1};

        // Ints and texts never compare to each other: each block is sorted.
        const QVariantList mixed{"x", 2, "a", 1, QVariant()};
        QTest::newRow("ints then texts") << mixed << 0 << Rows{3, 1, 2, 0, 4};
        QTest::newRow("texts then ints descending") << mixed << 1 << Rows{0, 2, 1, 3, 4};

        QTest::newRow("another order keeps the rows") << QVariantList{2, 1} << 2 << Rows{0, 1};
        QTest::newRow("a negative order keeps the rows") << QVariantList{2, 1} << -1 << Rows{0, 1};
        QTest::newRow("nothing") << QVariantList{} << 0 << Rows{};
        QTest::newRow("one cell") << QVariantList{QVariant()} << 1 << Rows{0};
    }

    void order()
    {
        QFETCH(QVariantList, cells);
        QFETCH(int, order);
        QFETCH(Rows, rows);
        QCOMPARE(viewModelSortOrder(cells.toVector(), order), rows);
    }

    // Random columns drawn from cells that trip a pairwise sort: case
    // variants, ints and texts side by side, empty and undated cells. In
    // every result no pair stands against either comparison, and cells
    // that are the same value keep the order they came in.
    void neverAgainstTheComparisons_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("ascending") << 0;
        QTest::newRow("descending") << 1;
    }

    void neverAgainstTheComparisons()
    {
        QFETCH(int, order);
        const QVariantList pool{"a",  "A",  "b",  "B",  "ab", QStringLiteral("ё"), QStringLiteral("Ё"), QStringLiteral("Е"),
                                "",   0,    1,    -1,   7,    QVariant(),         QDate(2020, 1, 1),  1.5};
        QRandomGenerator random(20240611);
        for (int round = 0; round < 300; ++round) {
            const int n = int(random.bounded(40));
            QVector<QVariant> cells;
            for (int k = 0; k < n; ++k)
                cells.append(pool.at(int(random.bounded(pool.size()))));
            const Rows rows = viewModelSortOrder(cells, order);

            Rows sorted = rows;
            std::sort(sorted.begin(), sorted.end());
            Rows identity(n);
            std::iota(identity.begin(), identity.end(), 0);
            QCOMPARE(sorted, identity);

            const int wrong = order == 0 ? 1 : -1;
            for (int i = 0; i < n; ++i) {
                for (int j = i + 1; j < n; ++j) {
                    const QVariant& first = cells.at(rows.at(i));
                    const QVariant& later = cells.at(rows.at(j));
                    if (compareVariants(first, later) == wrong || compareSortValues(first, later) == wrong)
                        QFAIL(qPrintable(QStringLiteral("round %1: %2 (row %3) before %4 (row %5)")
                                             .arg(round)
                                             .arg(first.toString(), QString::number(rows.at(i)), later.toString(),
                                                  QString::number(rows.at(j)))));
                }
            }
            for (int i = 0; i < n; ++i) {
                for (int j = i + 1; j < n; ++j) {
                    const QVariant& first = cells.at(rows.at(i));
                    const QVariant& later = cells.at(rows.at(j));
                    if (first.userType() == later.userType() && first == later && rows.at(i) > rows.at(j))
                        QFAIL(qPrintable(QStringLiteral("round %1: equal cells of rows %2 and %3 swapped")
                                             .arg(round)
                                             .arg(rows.at(j))
                                             .arg(rows.at(i))));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestViewModelSort)
#include "tst_viewmodelsort.moc"
