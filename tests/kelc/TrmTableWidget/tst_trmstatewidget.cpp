#include "TrmStateWidget.h"

#include "CredentialStore.h"
#include "KelcClientHandler.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "StandinServer.h"
#include "StandinTrmStatusDevice.h"
#include "StreamTestUtil.h"
#include "TestApplication.h"
#include "TrmListModel.h"
#include "TrmStatusCvdh.h"

#include <QGridLayout>
#include <QLabel>
#include <QtTest>

namespace {

const QColor Grey(0xCC, 0xCC, 0xCC);

// Reads the colour from the palette, so a panel need not be shown or painted first.
QColor background(const QLabel* label)
{
    return label->palette().brush(QPalette::Active, QPalette::Window).color();
}

// Returns what follows the first line break, which is the change time. A label without a time
// still ends in a line break, so this gives an empty string for it.
QString secondLine(const QLabel* label)
{
    return label->text().section(QLatin1Char('\n'), 1);
}

// Writes the bytes lowest first whatever the host's own order, so 1 becomes 01 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(v, out.data());
    return out;
}

// A status set of one record with every change time at `time`.
QByteArray statusSet(int id, quint64 state, quint32 time)
{
    // The reader takes fields purely by position, so their order and widths matter: three 4-byte
    // numbers with the terminal id in the middle, one single byte, the 8-byte state, then fourteen
    // 4-byte times.
    QByteArray body = le32(1) + le32(quint32(id)) + le32(0);
    body.append(char(20));
    QByteArray s(8, '\0');
    qToLittleEndian<quint64>(state, s.data());
    body += s;
    for (int i = 0; i < 14; ++i)
        body += le32(time);
    return body;
}

} // namespace

class TestTrmStateWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
        // Installed once, before init() builds the first model; the store is a member, so it stays
        // alive through all the tests.
        CredentialStore::setInstance(&m_store);
    }
    void init()
    {
        m_root.reset(new RootModel);
        // The global must point at the new model before a test creates its panel, since the
        // panel's constructor receives only a parent and a terminal id.
        rootModelPtr = m_root.data();
        m_reader.reset(new TrmStatusCvdh(m_root->dataModel));
    }
    void cleanup()
    {
        // The reader goes first because it was built on the root's data model, and the global is
        // cleared before the model it points to is deleted.
        m_reader.reset();
        rootModelPtr = nullptr;
        m_root.reset();
        MoxUserSettings s;
        // Wipes the user settings, so nothing a test stored there carries over into the next one.
        s.settings()->clear();
    }

    void layout();
    void neverReported();
    void colours_data();
    void colours();
    void changeTimes();
    void redrawsForOwnRecordsOnly();
    void scriptedPushOverLoopback();

private:
    DataModel* data() { return m_root->dataModel.typed(); }
    // Feeds the bytes to the reader as if they had arrived from a server. A failed QVERIFY here
    // leaves only this helper: the test is marked as failed, but its remaining lines still run.
    void apply(const QByteArray& body)
    {
        MoxFixedBuf buf = wire::bufferOf(body);
        MoxIStream in(&buf, 0);
        QVERIFY(m_reader->readStates(in));
    }

    // Members are destroyed in reverse order, so the application, declared first, outlives the
    // models and the reader.
    QScopedPointer<MoxApplication> m_app;
    MemoryCredentialStore m_store;
    QScopedPointer<RootModel> m_root;
    QScopedPointer<TrmStatusCvdh> m_reader;
};

void TestTrmStateWidget::layout()
{
    TrmStateWidget w(nullptr, 7);
    QCOMPARE(w.objectName(), QStringLiteral("TrmStateWidget"));
    QCOMPARE(w.title(), QStringLiteral("Состояние"));
    // Codes 0, 1 and 18 lie just outside the range and must give null, so callers can probe a code
    // without a range check.
    QVERIFY(!w.label(0));
    QVERIFY(!w.label(1));
    QVERIFY(!w.label(18));
    auto* grid = qobject_cast<QGridLayout*>(w.layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 2);
    // Label codes by grid position, row by row. Code 6 is at the top left and code 12 at the
    // bottom right; the codes do not run in reading order.
    const int order[4][4] = {{6, 5, 16, 17}, {3, 4, 7, 8}, {9, 10, 11, 13}, {14, 15, 2, 12}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            QLabel* label = w.label(order[row][column]);
            QVERIFY(label);
            int r, c, rs, cs;
            grid->getItemPosition(grid->indexOf(label), &r, &c, &rs, &cs);
            // QPoint takes x first, so the column comes before the row on both sides.
            QCOMPARE(QPoint(c, r), QPoint(column, row));
            QCOMPARE(cs, 1);
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            QCOMPARE(label->frameShape(), QFrame::Box);
            QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QVERIFY(label->autoFillBackground());
            QCOMPARE(label->textInteractionFlags(), Qt::TextSelectableByMouse);
        }
    }
    // Asking for the panel made the terminal's models.
    QVERIFY(data()->trmListModelPtr->findTrm(7));
}

// Before any record arrives, each label shows its caption with placeholders and an empty second
// line, and all are grey because the terminal does not count as online.
void TestTrmStateWidget::neverReported()
{
    TrmStateWidget w(nullptr, 7);
    QCOMPARE(w.label(2)->text(), QStringLiteral("Терминал: -\n"));
    QCOMPARE(w.label(11)->text(), QStringLiteral("Диспенсер:  -\n"));
    QCOMPARE(w.label(8)->text(), QStringLiteral("Чековый принтер: - ?\n"));
    QCOMPARE(w.label(12)->text(), QStringLiteral("Дисп кассеты:  0?-0?-0?-0?\n"));
    QCOMPARE(w.label(16)->text(), QStringLiteral("Антискиммер: -\n"));
    QCOMPARE(w.label(2)->toolTip(), QStringLiteral("Терминал: -\nИзменен: "));
    for (int code = 2; code <= 17; ++code)
        QCOMPARE(background(w.label(code)), Grey);
}

void TestTrmStateWidget::colours_data()
{
    QTest::addColumn<quint64>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    // The watchdog field sits at bit 26. Only value 1 means online and lets a device's own value
    // choose the colour; 0, 2 and 3 turn the label grey while its text still tells the device
    // state.
    const quint64 wd1 = 1ull << 26;
    const quint64 wd2 = 2ull << 26;
    // These colours carry an alpha of 0xC8, which the comparison includes; the grey is fully
    // opaque.
    QTest::newRow("online PWAC 2 yellow") << (wd1 | 2ull << 32) << 3 << "Питание AC: Нет" << QColor::fromRgba(0xC8FFFF00);
    QTest::newRow("online AS 2 red") << (wd1 | 2ull << 2) << 16 << "Антискиммер: Тревога" << QColor::fromRgba(0xC8FF0000);
    QTest::newRow("online CR 0 white") << wd1 << 7 << "Картридер: -" << QColor::fromRgba(0xC8FFFFFF);
    QTest::newRow("offline CR 3 grey") << (wd2 | 3ull << 10) << 7 << "Картридер: Ошибка" << Grey;
    QTest::newRow("offline AS 2 grey") << (wd2 | 2ull << 2) << 16 << "Антискиммер: Тревога" << Grey;
    QTest::newRow("WD 0 grey") << (3ull << 10) << 7 << "Картридер: Ошибка" << Grey;
    QTest::newRow("WD 3 grey") << (3ull << 26 | 1ull << 10) << 7 << "Картридер: OK" << Grey;
}

void TestTrmStateWidget::colours()
{
    QFETCH(quint64, state);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    TrmStateWidget w(nullptr, 7);
    // Time 0 means no change time, so the expected text ends right after the line break.
    apply(statusSet(7, state, 0));
    QCOMPARE(w.label(code)->text(), text + QLatin1Char('\n'));
    QCOMPARE(background(w.label(code)), colour);
    // All three palette groups must match, or the colour would change when the window loses focus
    // or the panel is disabled.
    QCOMPARE(w.label(code)->palette().brush(QPalette::Disabled, QPalette::Window).color(), colour);
    QCOMPARE(w.label(code)->palette().brush(QPalette::Inactive, QPalette::Window).color(), colour);
}

void TestTrmStateWidget::changeTimes()
{
    TrmStateWidget w(nullptr, 7);
    const quint32 t = 1428998000;
    apply(statusSet(7, 1ull << 26 | 3ull << 10, t));
    // Built with the same formatting helper and local time conversion, so the test does not depend
    // on the machine's time zone or date format.
    const QString when = dateTimeText(QDateTime::fromSecsSinceEpoch(t).toLocalTime());
    QVERIFY(!when.isEmpty());
    QCOMPARE(w.label(7)->text(), QStringLiteral("Картридер: Ошибка\n") + when);
    QCOMPARE(w.label(7)->toolTip(), QStringLiteral("Картридер: Ошибка\nИзменен: ") + when);
    // Labels 12, 16 and 17 show no change time even though the record fills every time slot; the
    // tooltip keeps its caption with nothing after it.
    for (int code : {12, 16, 17}) {
        QCOMPARE(secondLine(w.label(code)), QString());
        QVERIFY(w.label(code)->toolTip().endsWith(QStringLiteral("Изменен: ")));
    }
    for (int code : {2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15})
        QCOMPARE(secondLine(w.label(code)), when);
}

void TestTrmStateWidget::redrawsForOwnRecordsOnly()
{
    TrmStateWidget seven(nullptr, 7);
    TrmStateWidget eight(nullptr, 8);
    apply(statusSet(7, 1ull << 26, 1000000000) + statusSet(8, 1ull << 26, 1000000000).mid(4));
    // The text for time 1000000000. Both panels are compared with it to tell whether they have
    // been redrawn.
    const QString old = secondLine(seven.label(7));

    // Times are stored silently: a record for terminal 8 that changes
    // nothing else redraws only its own panel.
    TrmChangeTimes& times = data()->changedTrmStateContainerModel->container().trmTimes(7);
    // Changes the stored time through a reference and tells no one. Panel 7 would show this time
    // if the record for terminal 8 redrew it too.
    times.set(7, 1500000000);
    apply(statusSet(8, 1ull << 26, 1000000000));
    QCOMPARE(secondLine(seven.label(7)), old);
    QCOMPARE(secondLine(eight.label(7)), old);

    // A record for 7 that repeats every value still redraws panel 7, which
    // then shows the new time the record carries.
    apply(statusSet(7, 1ull << 26, 1600000000));
    QCOMPARE(secondLine(seven.label(7)),
             dateTimeText(QDateTime::fromSecsSinceEpoch(1600000000).toLocalTime()));
    QCOMPARE(secondLine(eight.label(7)), old);
}

void TestTrmStateWidget::scriptedPushOverLoopback()
{
    StandinServer server;
    QString error;
    QVERIFY2(server.data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
    // Listening has to come first, because the client is given the port the server reports
    // afterwards.
    QVERIFY(server.listen());
    StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(&server);
    CommClientModel* comm = m_root->commClientModel.typed();
    comm->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), server.serverPort()), nullptr);
    KelcClientHandler client(nullptr, m_root->commClientModel, m_root->dataModel);
    comm->login->setValue(QStringLiteral("demo"), nullptr);
    comm->password->setValue(QStringLiteral("demo"), nullptr);
    // Switched on last, once the address, login and password are all in place.
    comm->isEnable->setValue(true, nullptr);

    const int t = status->terminalIds().at(0);
    const int u = status->terminalIds().at(1);
    TrmListModel* list = data()->trmListModelPtr.typed();
    // The list arrives through the event loop, so this waits up to ten seconds. The panels and
    // findTrm() calls below need the terminals to be there.
    QTRY_COMPARE_WITH_TIMEOUT(list->terminals().size(), status->terminalIds().size(), 10000);
    TrmStateWidget panelT(nullptr, t);
    TrmStateWidget panelU(nullptr, u);
    panelT.show();
    panelU.show();

    // Make both terminals' card readers fatal: on the server for T, only in
    // the client's model (silently) for U. Only T's record is pushed.
    const quint64 fatalCr = 3ull << 10;
    // Clears both card reader bits before setting them, so the other fields keep their values. The
    // model now says fatal while panel U still shows the old text; a stray redraw would reveal it.
    list->findTrm(u)->trmState->setValueQuietly(
        TrmState((list->findTrm(u)->trmState->value().value() & ~(3ull << 10)) | fatalCr));
    const QString uBefore = panelU.label(7)->text();
    QVERIFY(status->setState(t, (status->state(t) & ~(3ull << 10)) | fatalCr));
    // By the time T's panel changes, the push has been handled, so an unchanged U panel shows that
    // the redraw was limited to T.
    QTRY_VERIFY(panelT.label(7)->text().startsWith(QStringLiteral("Картридер: Ошибка\n")));
    QCOMPARE(panelU.label(7)->text(), uBefore);
    // Guards the check above: had U shown the error from the start, an unchanged text would prove
    // nothing.
    QVERIFY(!uBefore.contains(QStringLiteral("Ошибка")));
    // Switches the client off while the server and both panels still exist; they are destroyed
    // only when the function returns.
    comm->isEnable->setValue(false, nullptr);
}

QTEST_MAIN(TestTrmStateWidget)
#include "tst_trmstatewidget.moc"
