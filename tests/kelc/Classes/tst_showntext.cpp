// Texts as views and labels show them: a bounded prefix of any text, and
// the default delegate of the client's table and tree views that measures
// and paints a cell from it.
#include "InertTextBrowser.h"
#include "ShownRuns.h"
#include "ShownTextViews.h"
#include "TableView.h"
#include "TreeView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using ShownRuns::longestRun;
using ShownRuns::withoutBreaks;

// Lengths here are QString sizes, that is UTF-16 units, so a character outside the basic plane
// counts as two. Expected texts are built from the ShownText constants instead of fixed numbers,
// so that a changed limit moves the rows with it. Where a result contains break opportunities,
// withoutBreaks and longestRun from ShownRuns measure it.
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
        // The ellipsis counts towards the bound: max + 1 letters become max - 1 letters and the
        // ellipsis, max in all. A text of exactly max stays whole.
        QTest::newRow("one beyond") << QString(max + 1, QChar(0x0434)) << QString(max - 1, QChar(0x0434)) + ellipsis;
        QTest::newRow("half a million") << QString(500000, QLatin1Char('a')) << QString(max - 1, QLatin1Char('a')) + ellipsis;
        // A character outside the basic plane across the cut is dropped whole.
        QTest::newRow("pair at the cut") << QString(max - 2, QLatin1Char('a')) + pair + QStringLiteral("bcd")
                                         << QString(max - 2, QLatin1Char('a')) + ellipsis;
        // Here the pair just fits: max - 3 letters and its two units make max - 1, and the
        // ellipsis fills the last place. In the row above, one letter more would leave half a
        // pair, so the result is one shorter than the bound.
        QTest::newRow("pair before the cut") << QString(max - 3, QLatin1Char('a')) + pair + QStringLiteral("bcd")
                                             << QString(max - 3, QLatin1Char('a')) + pair + ellipsis;
    }

    void bounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ShownText::bounded(text), shown);
        QVERIFY(ShownText::bounded(text).size() <= ShownText::MaxLength);
        // The overload for a variant must give the same text as the one for a string.
        QCOMPARE(ShownText::bounded(QVariant(text)).toString(), shown);
    }

    void otherValuesPassAsTheyAre()
    {
        QCOMPARE(ShownText::bounded(QVariant(42)), QVariant(42));
        QCOMPARE(ShownText::bounded(QVariant()), QVariant());
        // Longer than the bound on purpose: a byte array is not a text, so even this one must come
        // back unchanged.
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
        // Declared after the model, so the view is destroyed before the model it shows.
        std::unique_ptr<QAbstractItemView> view;
        if (tree)
            view.reset(new TreeView(nullptr, QStringLiteral("LongTree")));
        else
            view.reset(new TableView(nullptr, QStringLiteral("LongTable")));
        view->setModel(&model);
        QStyleOptionViewItem option;
        // Gives the option the view's own font, the one the limit below is measured in; otherwise
        // the two widths could not be compared.
        option.initFrom(view.get());
        const int width = view->itemDelegate()->sizeHint(option, model.index(0, 0)).width();
        QVERIFY(width > 0);
        // The limit is the width of twice the bounded length in the same letter, which leaves room
        // for cell margins. Measuring all 100000 letters would go far beyond it.
        QVERIFY2(width < view->fontMetrics().horizontalAdvance(QString(2 * ShownText::MaxLength, QChar(0x0434))),
                 qPrintable(QString::number(width)));
    }

    void wrappable_data()
    {
        const QString pair = QString::fromUcs4(U"\U0001F600");
        const QString combining = QStringLiteral("e\u0301");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("short words") << QStringLiteral("ул. Ленина, д. 1") << ShownText::MaxLength;
        // The longest word that may stay unbroken; it guards against a break being added one
        // character too early.
        QTest::newRow("a word at the run") << QString(ShownText::MaxRun, QLatin1Char('a')) << ShownText::MaxLength;
        QTest::newRow("a million without a space") << QString(1000000, QChar(0x0434)) << ShownText::MaxLength;
        // A no-break space looks like a gap but gives a line no place to wrap, so a row of them
        // counts as one run.
        QTest::newRow("no-break spaces") << QString(1000000, QChar(0x00A0)) << ShownText::MaxLength;
        QTest::newRow("pairs") << pair.repeated(100000) << ShownText::MaxLength;
        // Each letter is followed by a combining accent, two units for one visible character. A
        // break between them would part the accent from its letter.
        QTest::newRow("marks") << combining.repeated(100000) << ShownText::MaxLength;
        // One letter first: a run's end falls on the second half of a pair,
        // on a mark.
        QTest::newRow("pairs after a letter") << QStringLiteral("a") + pair.repeated(100000) << ShownText::MaxLength;
        QTest::newRow("marks after a letter") << QStringLiteral("a") + combining.repeated(100000)
                                              << ShownText::MaxLength;
        QTest::newRow("document") << QString(1000000, QLatin1Char('x')) << ShownText::MaxDocumentLength;
    }

    // Bounded in length and in its runs; only break opportunities are
    // added, never between the halves of a pair or before a mark.
    void wrappable()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        const QString shown = ShownText::wrappable(text, maxLength);
        // The limit applies to the text itself; the added break opportunities come on top, so they
        // are removed before measuring.
        QVERIFY(withoutBreaks(shown).size() <= maxLength);
        // What remains must be a prefix of the input. If the text was cut, its last character is
        // the ellipsis, which is chopped off before comparing.
        QVERIFY(text.startsWith(withoutBreaks(shown).chopped(text.size() > maxLength ? 1 : 0)));
        // A text within both limits must come back exactly as it was, with no break added.
        if (text.size() <= maxLength && longestRun(text) <= ShownText::MaxRun)
            QCOMPARE(shown, text);
        // A run may end one unit late, because a break that would fall inside a pair or before a
        // mark has to move past it.
        const int slack = 1;
        QVERIFY2(longestRun(shown) <= ShownText::MaxRun + slack, qPrintable(QString::number(longestRun(shown))));
        for (int i = 0; i < shown.size(); ++i) {
            // U+200B is the zero-width space used as the break opportunity. At the very end of the
            // text nothing follows it, so there is nothing to look at.
            if (shown.at(i) == QChar(0x200B) && i + 1 < shown.size()) {
                QVERIFY(!shown.at(i + 1).isLowSurrogate());
                QVERIFY(!shown.at(i + 1).isMark());
            }
        }
    }

    // Markup: tags, entities and style sheets pass whole; only the shown
    // characters are counted and broken.
    void wrappableHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << QStringLiteral("<div><b>Иванов</b> - <a href='userId=3'>Петров</a></div>")
                               << QStringLiteral("<div><b>Иванов</b> - <a href='userId=3'>Петров</a></div>");
        const QString longHref =
            QStringLiteral("<a href='") + QString(100, QLatin1Char('h')) + QStringLiteral("'>x</a>");
        QTest::newRow("long attribute") << longHref << longHref;
        QTest::newRow("quoted '>'") << QStringLiteral("<a title='a>b'>x</a>") << QStringLiteral("<a title='a>b'>x</a>");
        // If the quoted '>' were taken for the end of the tag, the long value after it would count
        // as shown text and get a break, which would corrupt the attribute.
        const QString quotedRun = QStringLiteral("<a title='>") + QString(2 * ShownText::MaxRun, QLatin1Char('q'))
                                  + QStringLiteral("' href=\"x>y\">x</a>");
        QTest::newRow("quoted '>' before a long value") << quotedRun << quotedRun;
        const QString style = QStringLiteral("<style>") + QString(100, QLatin1Char('s')) + QStringLiteral("</style>");
        QTest::newRow("style sheet") << style << style;
        // An entity is five characters of markup but one on the screen. The break therefore comes
        // after MaxRun whole entities, never inside one.
        const QString entities = QStringLiteral("&amp;").repeated(30);
        QTest::newRow("entities are characters")
            << entities
            << QStringLiteral("&amp;").repeated(ShownText::MaxRun) + QChar(0x200B)
                   + QStringLiteral("&amp;").repeated(30 - ShownText::MaxRun);
        // A tag does not end a run, since nothing on the screen separates the letters around it.
        // The 20 letters before the tag are counted, so the break comes after MaxRun - 20 of those
        // behind it.
        QTest::newRow("a run across tags")
            << QString(20, QLatin1Char('a')) + QStringLiteral("<b>") + QString(20, QLatin1Char('b'))
            << QString(20, QLatin1Char('a')) + QStringLiteral("<b>") + QString(ShownText::MaxRun - 20, QLatin1Char('b'))
                   + QChar(0x200B) + QString(40 - ShownText::MaxRun, QLatin1Char('b'));
    }

    void wrappableHtml()
    {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        QCOMPARE(ShownText::wrappableHtml(html), shown);
    }

    // A million characters without a space in a comment's markup: the
    // document holds a bounded text in bounded runs.
    void wrappableHtmlOfAMillion()
    {
        const QString html = QStringLiteral("<div><b><u>12.01 10:00 - <a href='userId=1'>")
                             + QString(1000000, QChar(0x0434))
                             + QStringLiteral("</a></u></b></div><div>") + QString(1000000, QLatin1Char('x'))
                             + QStringLiteral("</div>");
        // The text is measured after a real document has parsed the markup, as this is what gets
        // laid out. Parsing also turns the border between the two divs into a line break, hence a
        // little slack in the length.
        QTextDocument document;
        document.setHtml(ShownText::wrappableHtml(html));
        const QString text = document.toPlainText();
        QVERIFY2(withoutBreaks(text).size() <= ShownText::MaxDocumentLength + 20,
                 qPrintable(QString::number(text.size())));
        QVERIFY(longestRun(text) <= ShownText::MaxRun + 1);
        QVERIFY(text.startsWith(QStringLiteral("12.01 10:00 - ")));
        // The ellipsis is the last character shown, so neither the closing tags nor a later div
        // add text behind the cut.
        QVERIFY(text.endsWith(QChar(0x2026)));
    }

    // A label and a combo box of a long server text stay within a screen.
    void widgetsStayNarrow()
    {
        const QString word(1000000, QChar(0x0448));
        QLabel label;
        ShownText::wrapLabel(&label);
        label.setText(ShownText::wrappable(word));
        // A wrapping label cannot get narrower than its longest unbreakable piece, so this width
        // depends on the breaks that wrappable added.
        QVERIFY2(label.minimumSizeHint().width() < 800, qPrintable(QString::number(label.minimumSizeHint().width())));
        QComboBox combo;
        combo.addItem(word, 1);
        combo.addItem(QStringLiteral("Проект"), 2);
        ShownText::fitCombo(&combo);
        // fitCombo shortens the items in place. The short item keeps its text, and the item data
        // stays with its row, so a lookup by data still works.
        QVERIFY(combo.itemText(0).size() <= ShownText::MaxLineLength);
        QCOMPARE(combo.itemText(1), QStringLiteral("Проект"));
        QCOMPARE(combo.itemData(0).toInt(), 1);
        QVERIFY2(combo.sizeHint().width() < 800, qPrintable(QString::number(combo.sizeHint().width())));
        // Over a model of its own, its texts are not measured.
        QStandardItemModel model;
        model.appendRow(new QStandardItem(word));
        QComboBox tree;
        // The combo box owns the proxy as its child, but the source model stays outside. With the
        // texts not rewritten, the size hint has to stay narrow without their help.
        auto* proxy = new QSortFilterProxyModel(&tree);
        proxy->setSourceModel(&model);
        tree.setModel(proxy);
        ShownText::fitCombo(&tree);
        QVERIFY2(tree.sizeHint().width() < 800, qPrintable(QString::number(tree.sizeHint().width())));
    }

    // A long word shown with its break opportunities is copied as the
    // server sent it, from each kind of widget a user copies from.
    void copiesCarryNoBreaks_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::newRow("document view") << QStringLiteral("document view");
        QTest::newRow("label") << QStringLiteral("label");
    }

    void copiesCarryNoBreaks()
    {
        QFETCH(QString, widget);
        QClipboard* clipboard = QApplication::clipboard();
        // The comma expression calls cleanCopies and yields true. Being a static initialiser it
        // runs once, on the first row, although this slot runs for each widget; a second call on
        // the same clipboard is avoided.
        static const bool installed = (ShownText::cleanCopies(clipboard), true);
        Q_UNUSED(installed)
        clipboard->clear();
        const QString link = QStringLiteral("https://portal.example/") + QString(300, QLatin1Char('x'));
        const QString shown = ShownText::wrappable(link);
        // A precondition of the test: without at least one break in the shown text, the checks
        // below would pass with no cleaning at all.
        QVERIFY(shown != link);
        std::unique_ptr<QWidget> owner;
        if (widget == QLatin1String("document view")) {
            auto* view = new InertTextBrowser;
            owner.reset(view);
            // The link is escaped first, so that it enters the document as text and not as markup.
            view->setHtml(ShownText::wrappableHtml(link.toHtmlEscaped()));
            view->selectAll();
            view->copy();
        } else {
            // Message boxes show their texts in such labels too.
            auto* label = new QLabel(shown);
            owner.reset(label);
            // A label is not selectable by default; without these flags there would be no
            // selection, and the copy shortcut would do nothing.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            label->show();
            // The selection is counted in characters of the shown text, breaks included; the
            // length of the link would leave its end out.
            label->setSelection(0, shown.size());
            QTest::keySequence(label, QKeySequence::Copy);
        }
        // The link must be found in one piece, so a break left inside it fails this check too. The
        // failure message is kept to 80 characters.
        QVERIFY2(clipboard->text().contains(link), qPrintable(clipboard->text().left(80)));
        QVERIFY(!clipboard->text().contains(QChar(0x200B)));
        // A rich copy keeps its markup, as clean.
        if (widget == QLatin1String("document view")) {
            // The clipboard owns this object, so it is read at once and not kept beyond the next
            // change of the clipboard.
            const QMimeData* copied = clipboard->mimeData();
            QVERIFY(copied && copied->hasHtml());
            QVERIFY2(copied->html().contains(link), qPrintable(copied->html().left(200)));
            QVERIFY(!copied->html().contains(QChar(0x200B)));
        }
    }

    // A server text in a window's title: one line, bounded.
    void inTitle_data()
    {
        const int max = ShownText::MaxTitleLength;
        const QString ellipsis(QChar(0x2026));
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("one line") << QStringLiteral("Смирнова") << QStringLiteral("Смирнова");
        // Each break character becomes one space and none are merged or trimmed: "\r\n" gives two
        // spaces, and the next row's three characters give three.
        QTest::newRow("line breaks and tabs") << QStringLiteral("Смирнова\nАнна\r\nВикторовна\tотдел")
                                              << QStringLiteral("Смирнова Анна  Викторовна отдел");
        QTest::newRow("breaks only") << QStringLiteral("\n\r\t") << QStringLiteral("   ");
        QTest::newRow("long, a break past the bound")
            << QString(max + 10, QLatin1Char('a')) + QLatin1Char('\n') << QString(max - 1, QLatin1Char('a')) + ellipsis;
        // "a b" takes three places and the ellipsis one, which leaves max - 4 for the letters.
        // Replacing a break by a space does not change the length, so the bound holds either way.
        QTest::newRow("long, a break within the bound")
            << QStringLiteral("a\nb") + QString(max, QLatin1Char('c'))
            << QStringLiteral("a b") + QString(max - 4, QLatin1Char('c')) + ellipsis;
    }

    void inTitle()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(ShownText::inTitle(text), title);
    }

    // Sort keys: what follows the first SortKeyLength characters orders
    // nothing, so that two names equal that far keep the order they came in.
    void compareKeys_data()
    {
        const int key = ShownText::SortKeyLength;
        const QString head(key, QChar(0x0431));
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal") << QStringLiteral("Белов") << QStringLiteral("Белов") << 0;
        QTest::newRow("less") << QStringLiteral("Белов") << QStringLiteral("Волков") << -1;
        QTest::newRow("greater") << QStringLiteral("Волков") << QStringLiteral("Белов") << 1;
        QTest::newRow("a prefix") << QStringLiteral("Бел") << QStringLiteral("Белов") << -1;
        // Letters compare by their code, not by the rules of a language: the small "б" is U+0431,
        // the capital "Б" U+0411, so the small one sorts later.
        QTest::newRow("case counts") << QStringLiteral("белов") << QStringLiteral("Белов") << 1;
        // The letters differ at index key - 1, the last position that still counts. One place
        // further, in the next row, the difference yields 0.
        QTest::newRow("differ at the last key character")
            << head.left(key - 1) + QLatin1Char('a') << head.left(key - 1) + QLatin1Char('b') << -1;
        QTest::newRow("differ past the key") << head + QLatin1Char('b') << head + QLatin1Char('a') << 0;
        QTest::newRow("one longer past the key") << head << head + QStringLiteral("ещё") << 0;
        QTest::newRow("a million past the key")
            << head + QString(1000000, QLatin1Char('z')) << head + QString(1000000, QLatin1Char('a')) << 0;
    }

    void compareKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // A comparison may return any positive or negative number, so just its sign is checked: 32
        // becomes 1, -32 becomes -1.
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(sign(ShownText::compareKeys(a, b)), order);
        // Swapping the arguments must reverse the order, and keyLess must agree with it both ways.
        // For equal keys it is false in both directions, as a sort requires; that lets a stable
        // sort keep such names in place.
        QCOMPARE(sign(ShownText::compareKeys(b, a)), -order);
        QCOMPARE(ShownText::keyLess(a, b), order < 0);
        QCOMPARE(ShownText::keyLess(b, a), order > 0);
    }
};

// Provides the main function with a QApplication, which the widgets and the clipboard need before
// the first slot runs.
QTEST_MAIN(TestShownText)
#include "tst_showntext.moc"
