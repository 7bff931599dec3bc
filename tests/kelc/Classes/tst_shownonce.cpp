// Whether a view was ever on the screen (ShownOnce): a widget shown and
// hidden again before its window saves keeps its state as shown; one never
// shown does not.
#include "ShownOnce.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

class TestShownOnce : public QObject
{
    Q_OBJECT

private slots:
    void wasShown_data()
    {
        QTest::addColumn<bool>("shownBeforeWatch");
        QTest::addColumn<bool>("showAfterWatch");
        QTest::addColumn<bool>("hideBeforeSave");
        QTest::addColumn<bool>("shown");
        QTest::newRow("never shown") << false << false << false << false;
        QTest::newRow("shown at the save") << false << true << false << true;
        QTest::newRow("shown, then hidden before the save") << false << true << true << true;
        QTest::newRow("watched while shown, hidden before the save") << true << false << true << true;
    }

    void wasShown()
    {
        QFETCH(bool, shownBeforeWatch);
        QFETCH(bool, showAfterWatch);
        QFETCH(bool, hideBeforeSave);
        QFETCH(bool, shown);
        QWidget window;
        auto* view = new QWidget(&window);
        if (shownBeforeWatch)
            window.show();
        ShownOnce::watch(view);
        if (showAfterWatch)
            window.show();
        if (hideBeforeSave)
            window.hide();
        QCOMPARE(ShownOnce::wasShown(view), shown);
        // Watched again (a window that builds a part anew), it forgets nothing.
        ShownOnce::watch(view);
        QCOMPARE(ShownOnce::wasShown(view), shown);
    }
};

QTEST_MAIN(TestShownOnce)
#include "tst_shownonce.moc"
