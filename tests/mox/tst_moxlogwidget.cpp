/*
 * Checks that lines written through a MoxLogFile show up in a log view that was never handed to
 * it, and that the dock holding such a view exists once at a time. The log directory is set before
 * the first test writes. Each view or dock is created before the lines it is checked for, and both
 * dock tests end by deleting the shared dock, so neither inherits the other's.
 */
#include "MoxLogFile.h"
#include "MoxLogWidget.h"

#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

class TestMoxLogWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keepsLastLines_data();
    void keepsLastLines();
    void markupShowsAsWritten();
    void singleDock();
    void dockGoesWithItsParent();

private:
    QTemporaryDir m_dir;
};

void TestMoxLogWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setLogDir(m_dir.path());
}

void TestMoxLogWidget::keepsLastLines_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("written");

    QTest::newRow("over the limit") << 500 << 510;
    QTest::newRow("under the limit") << 500 << 3;
}

void TestMoxLogWidget::keepsLastLines()
{
    QFETCH(int, limit);
    QFETCH(int, written);

    MoxLogWidget widget(nullptr, limit);
    MoxLogFile log(QStringLiteral("Widget"));
    for (int i = 0; i < written; ++i)
        log.write(MOX_LOG_NOTICE, QStringLiteral("line %1").arg(i));

    const QTextDocument *document = widget.textEdit()->document();
    const int kept = qMin(limit, written);
    QCOMPARE(document->blockCount(), kept);
    QVERIFY(document->firstBlock().text().endsWith(
            QStringLiteral("[N]: Widget: line %1").arg(written - kept)));
    QVERIFY(document->lastBlock().text().endsWith(
            QStringLiteral("[N]: Widget: line %1").arg(written - 1)));
}

void TestMoxLogWidget::markupShowsAsWritten()
{
    MoxLogWidget widget(nullptr, 10);
    MoxLogFile log(QStringLiteral("Widget"));
    const QString text = QStringLiteral("<a href='http://example.invalid/'>ссылка</a> <b>&amp;</b>");
    log.write(MOX_LOG_NOTICE, text);
    log.write(MOX_LOG_NOTICE, QStringLiteral("next"));

    const QTextDocument *document = widget.textEdit()->document();
    QCOMPARE(document->blockCount(), 2);
    QVERIFY(document->firstBlock().text().endsWith(QStringLiteral("[N]: Widget: ") + text));
    // Text shown as plain text is escaped in the HTML, so an unescaped anchor tag could only come
    // from a real link.
    QVERIFY(!widget.textEdit()->toHtml().contains(QStringLiteral("<a href")));
    QVERIFY(widget.textEdit()->anchorAt(QPoint(1, 1)).isEmpty());
}

void TestMoxLogWidget::singleDock()
{
    QMainWindow window;
    MoxLogDockWidget *dock =
            MoxLogDockWidget::createInstance(&window, Qt::BottomDockWidgetArea, 500);
    QVERIFY(dock);
    QCOMPARE(dock->parentWidget(), &window);
    QCOMPARE(window.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    QVERIFY(!(dock->features() & QDockWidget::DockWidgetClosable));

    // The later call's null parent, left area and limit of 10 have no effect: it returns the
    // existing dock, still limited to 500.
    QCOMPARE(MoxLogDockWidget::createInstance(nullptr, Qt::LeftDockWidgetArea, 10), dock);
    QCOMPARE(dock->logWidget()->textEdit()->document()->maximumBlockCount(), 500);

    MoxLogFile(QStringLiteral("Dock")).write(MOX_LOG_NOTICE, QStringLiteral("shown"));
    QVERIFY(dock->logWidget()->textEdit()->toPlainText().endsWith("Dock: shown"));

    // QPointer becomes null when its object dies, so the check also shows that the deletion is
    // immediate.
    QPointer<MoxLogDockWidget> guard(dock);
    MoxLogDockWidget::deleteInstance();
    QVERIFY(guard.isNull());
    MoxLogDockWidget::deleteInstance(); // none left: harmless

    MoxLogDockWidget *next = MoxLogDockWidget::createInstance(nullptr, Qt::LeftDockWidgetArea, 10);
    QVERIFY(next);
    QVERIFY(!next->parentWidget());
    MoxLogDockWidget::deleteInstance();
}

void TestMoxLogWidget::dockGoesWithItsParent()
{
    auto *window = new QMainWindow;
    MoxLogDockWidget::createInstance(window, Qt::BottomDockWidgetArea, 500);
    delete window; // takes the dock with it

    // The shared instance must not keep pointing at the deleted dock; the missing parent shows
    // that this is a new one.
    MoxLogDockWidget *second =
            MoxLogDockWidget::createInstance(nullptr, Qt::BottomDockWidgetArea, 500);
    QVERIFY(second);
    QVERIFY(!second->parentWidget());
    MoxLogDockWidget::deleteInstance();
}

QTEST_MAIN(TestMoxLogWidget)

#include "tst_moxlogwidget.moc"
