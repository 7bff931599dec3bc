/*
 * Drives the two find fields through their child widgets and checks what their changed signal
 * carries and what the combo box keeps as history. The combo field trims the typed text, emits it
 * and moves it to the front of its list, while the line edit field emits the text as typed.
 * Buttons are reached by object name, and Return is sent to the input widget itself. The history
 * also travels as one string with a <sep> mark after each entry, which the round trip test carries
 * from one field to another.
 */
#include <QtTest>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "FindComboBox.h"
#include "FindLineEdit.h"

namespace {

// Reads the entries in list order with repeats kept, so comparing against this list checks order
// and duplicates as well as content.
QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

class TestFindFields : public QObject
{
    Q_OBJECT

private slots:
    void comboFind_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("emitted");
        QTest::addColumn<QStringList>("historyAfter");

        QTest::newRow("blanks trimmed") << QStringList() << "  abc  " << "abc" << QStringList{"abc"};
        // Empty and blank input still emits once, with an empty string, so listeners can drop
        // their filter; the history must not gain a blank entry.
        QTest::newRow("empty") << QStringList{"x"} << "" << "" << QStringList{"x"};
        QTest::newRow("blank") << QStringList{"x"} << "   " << "" << QStringList{"x"};
        // Both "abc" entries go and one comes back at the front: abc, de, abc becomes abc, de.
        QTest::newRow("duplicates removed") << QStringList{"abc", "de", "abc"} << "abc" << "abc"
                                            << QStringList{"abc", "de"};
        // Matching is case sensitive, so "Abc" is a new entry in front of "abc" rather than a
        // replacement for it.
        QTest::newRow("exact case") << QStringList{"abc"} << "Abc" << "Abc" << QStringList{"Abc", "abc"};
        QTest::newRow("older entry moves first") << QStringList{"a", "b", "c"} << "c" << "c"
                                                 << QStringList{"c", "a", "b"};
    }

    void comboFind()
    {
        QFETCH(QStringList, history);
        QFETCH(QString, typed);
        QFETCH(QString, emitted);
        QFETCH(QStringList, historyAfter);

        FindComboBox find;
        find.comboBox()->addItems(history);
        // The text is set after the history because adding items to an empty combo box selects the
        // first one and would overwrite it.
        find.comboBox()->setEditText(typed);
        // The spy starts after the setup, so the count of 1 below belongs to find() alone.
        QSignalSpy changed(&find, &FindComboBox::changed);
        find.find();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), emitted);
        QCOMPARE(items(find.comboBox()), historyAfter);
        // With a blank search nothing is put at the front, so index and text are checked just for
        // a real search.
        if (!emitted.isEmpty()) {
            QCOMPARE(find.comboBox()->currentIndex(), 0);
            QCOMPARE(find.currentText(), emitted);
        }
    }

    void historyText_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("written");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("twenty") << 20 << 20;
        // The written history stops at twenty entries: with 25 in the list, e0 to e19 are written
        // and e20 to e24 are left out.
        QTest::newRow("twenty-five") << 25 << 20;
    }

    void historyText()
    {
        QFETCH(int, entries);
        QFETCH(int, written);
        FindComboBox find;
        QString expected;
        for (int i = 0; i < entries; ++i) {
            find.comboBox()->addItem(QStringLiteral("e%1").arg(i));
            // Entries count from the front of the list, where find() puts the newest, so the cut
            // drops the oldest searches.
            if (i < written)
                expected += QStringLiteral("e%1<sep>").arg(i);
        }
        QCOMPARE(find.historyText(), expected);
    }

    void setHistoryText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("two entries") << "abc<sep>de<sep>" << QStringList{"abc", "de"};
        // Splitting gives "abc", "", " de " and ""; the parts are trimmed and the empty ones
        // dropped, which leaves abc and de.
        QTest::newRow("blanks and empty parts") << "abc<sep><sep> de <sep>" << QStringList{"abc", "de"};
        QTest::newRow("no trailing separator") << "abc" << QStringList{"abc"};
        QTest::newRow("empty") << "" << QStringList();
        // Loading does not remove repeats; that happens in find(), and there just for the text
        // searched.
        QTest::newRow("duplicates kept") << "a<sep>a<sep>" << QStringList{"a", "a"};
    }

    void setHistoryText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        FindComboBox find;
        find.setHistoryText(text);
        QCOMPARE(items(find.comboBox()), entries);
        // Loading may leave the first entry selected. Index -1 deselects it, and the edit text
        // must then be empty although the list is still filled.
        find.setCurrentIndex(-1);
        QCOMPARE(find.currentText(), QString());
    }

    void historyTextRoundTrip()
    {
        FindComboBox find;
        find.setHistoryText(QStringLiteral("one<sep>two<sep>"));
        find.comboBox()->setEditText(QStringLiteral("three"));
        find.find();
        FindComboBox restored;
        // The text of the first field is the sole link between the two, so the order three, one,
        // two must survive writing and reading.
        restored.setHistoryText(find.historyText());
        QCOMPARE(items(restored.comboBox()), (QStringList{"three", "one", "two"}));
    }

    void comboButtonsAndReturn()
    {
        FindComboBox find;
        QCOMPARE(find.comboBox()->objectName(), QStringLiteral("_findTextWidget"));
        QSignalSpy changed(&find, &FindComboBox::changed);

        find.comboBox()->setEditText(QStringLiteral("abc "));
        // Keys reach the combo box, which hands them to its line edit.
        QTest::keyClick(find.comboBox(), Qt::Key_Return);
        // One key press must give one signal; a second one would mean that Return is handled twice
        // on its way through the combo box and its line edit.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("abc"));
        QCOMPARE(items(find.comboBox()), QStringList{"abc"});

        // The object names are part of what the test relies on: under another name findChild
        // returns null and the click has no button to act on.
        find.findChild<QToolButton*>(QStringLiteral("_clearButtonWidget"))->click();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toString(), QString());
        QCOMPARE(find.currentText(), QString());
        // Clearing emits an empty text but leaves the history as it was.
        QCOMPARE(items(find.comboBox()), QStringList{"abc"});

        find.comboBox()->setEditText(QStringLiteral("de"));
        find.findChild<QToolButton*>(QStringLiteral("_findButtonWidget"))->click();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(items(find.comboBox()), (QStringList{"de", "abc"}));
    }

    void lineEditKeepsBlanks()
    {
        FindLineEdit find;
        QCOMPARE(find.lineEdit()->objectName(), QStringLiteral("_findTextWidget"));
        QSignalSpy changed(&find, &FindLineEdit::changed);
        find.lineEdit()->setText(QStringLiteral("  abc "));
        QTest::keyClick(find.lineEdit(), Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        // Blanks at both ends survive here, unlike in the combo field, which would emit "abc".
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("  abc "));
        QCOMPARE(find.text(), QStringLiteral("  abc "));

        find.findChild<QToolButton*>(QStringLiteral("_findButtonWidget"))->click();
        // The find button emits again although the text has not changed since Return, so a search
        // can be repeated.
        QCOMPARE(changed.count(), 2);

        find.findChild<QToolButton*>(QStringLiteral("_clearButtonWidget"))->click();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().at(0).toString(), QString());
        QCOMPARE(find.text(), QString());
    }
};

// The fields are widgets, so the test needs the QApplication that this macro creates. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFindFields)
#include "tst_findfields.moc"
