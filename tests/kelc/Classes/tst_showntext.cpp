// Texts as views and labels show them: a bounded prefix of any text, and
// the default delegate of the client's table and tree views that measures
// and paints a cell from it.
#include "ShownText.h"
#include "TableView.h"
#include "TreeView.h"

#include <QStandardItemModel>
#include <QtTest>

#include <memory>

class TestShownText : public QObject
{
    Q_OBJECT

private slots:
    void bounded_data()
    {
        const int max = ShownText::MaxLength;
        const QString ellipsis(QChar(0x2026));
        const QString pair = QString::fromUcs4(U"\U0001F600");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("null") << QString() << QString();
        QTest::newRow("short") << QStringLiteral("ул. Ленина, 1") << QStringLiteral("ул. Ленина, 1");
        QTest::newRow("exactly the bound") << QString(max, QChar(0x0434)) << QString(max, QChar(0x0434));
        QTest::newRow("one beyond") << QString(max + 1, QChar(0x0434)) << QString(max - 1, QChar(0x0434)) + ellipsis;
        QTest::newRow("half a million") << QString(500000, QLatin1Char('a')) << QString(max - 1, QLatin1Char('a')) + ellipsis;
        // A character outside the basic plane across the cut is dropped whole.
        QTest::newRow("pair at the cut") << QString(max - 2, QLatin1Char('a')) + pair + QStringLiteral("bcd")
                                         << QString(max - 2, QLatin1Char('a')) + ellipsis;
        QTest::newRow("pair before the cut") << QString(max - 3, QLatin1Char('a')) + pair + QStringLiteral("bcd")
                                             << QString(max - 3, QLatin1Char('a')) + pair + ellipsis;
    }

    void bounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ShownText::bounded(text), shown);
        QVERIFY(ShownText::bounded(text).size() <= ShownText::MaxLength);
        QCOMPARE(ShownText::bounded(QVariant(text)).toString(), shown);
    }

    void otherValuesPassAsTheyAre()
    {
        QCOMPARE(ShownText::bounded(QVariant(42)), QVariant(42));
        QCOMPARE(ShownText::bounded(QVariant()), QVariant());
        const QVariant bytes(QByteArray(ShownText::MaxLength + 10, 'x'));
        QCOMPARE(ShownText::bounded(bytes), bytes);
    }

    // Any model in the client's table and tree views: the cell is measured
    // (and painted) from its bounded text.
    void defaultDelegateOfTheViews_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::newRow("table") << false;
        QTest::newRow("tree") << true;
    }

    void defaultDelegateOfTheViews()
    {
        QFETCH(bool, tree);
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem(QString(100000, QChar(0x0434))));
        std::unique_ptr<QAbstractItemView> view;
        if (tree)
            view.reset(new TreeView(nullptr, QStringLiteral("LongTree")));
        else
            view.reset(new TableView(nullptr, QStringLiteral("LongTable")));
        view->setModel(&model);
        QStyleOptionViewItem option;
        option.initFrom(view.get());
        const int width = view->itemDelegate()->sizeHint(option, model.index(0, 0)).width();
        QVERIFY(width > 0);
        QVERIFY2(width < view->fontMetrics().horizontalAdvance(QString(2 * ShownText::MaxLength, QChar(0x0434))),
                 qPrintable(QString::number(width)));
    }
};

QTEST_MAIN(TestShownText)
#include "tst_showntext.moc"
