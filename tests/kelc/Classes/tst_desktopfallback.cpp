#include "ShellHelpers.h"

#include <QtTest>

// Without a widget application there is no desktop widget to ask.
class TestDesktopFallback : public QObject
{
    Q_OBJECT

private slots:
    void fallbackRect()
    {
        QCOMPARE(desktopRect(), QRect(50, 50, 100, 100));
        QCOMPARE(centeredDesktopRect(), QRect(16, 16, 66, 66));
    }
};

QTEST_GUILESS_MAIN(TestDesktopFallback)
#include "tst_desktopfallback.moc"
