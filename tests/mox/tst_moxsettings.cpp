#include <QtTest>
#include <QHeaderView>
#include <QMainWindow>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>

#include "MoxApplication.h"
#include "MoxSettings.h"
#include "MoxValueModels.h"

#include "FileModes.h"

namespace {

class ChangeCounter : public MoxHandler
{
public:
    int changes = 0;
    const void* source = nullptr;
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        ++changes;
        source = e->source;
    }
};

QByteArray headerBlob(const QVector<qint32>& fields)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    for (qint32 f : fields)
        out << f;
    return blob;
}

} // namespace

class TestMoxSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app.reset(new MoxApplication(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"),
                                       QStringLiteral("Ulmar"), "UTF8", 6717));
    }

    void cleanup()
    {
        MoxUserSettings s;
        s.settings()->clear();
    }

    void handlesShareOneStore()
    {
        auto* first = new MoxUserSettings;
        auto* second = new MoxUserSettings(*first);
        QVERIFY(first->settings() == second->settings());
        QVERIFY(first->settings() != nullptr);
        first->setValue(QStringLiteral("k"), 1);
        delete first;
        QVERIFY(second->settings() != nullptr);
        QCOMPARE(second->value(QStringLiteral("k")).toInt(), 1);
        delete second;
        // The last handle wrote the store to disk, under organisation/application.
        QSettings plain(QStringLiteral("Ulmar"), QStringLiteral("Brevantor"));
        QCOMPARE(plain.value(QStringLiteral("k")).toInt(), 1);
        MoxUserSettings third;
        QCOMPARE(third.value(QStringLiteral("k")).toInt(), 1);
    }

    void modelsUnderTheirPath()
    {
        MoxRootModel root;
        MoxModel* comm = new MoxModel(&root, QStringLiteral("commClientModel"));
        MoxTModelPtr<MoxHostAddressPortModel> host(comm, QStringLiteral("hostAddressPort"),
                                                   MoxHostAddressPort(QStringLiteral("srv"), 4243));
        ChangeCounter c;
        c.attach(host);
        {
            MoxUserSettings s;
            s >> host;  // absent key: unchanged, no event
            QCOMPARE(c.changes, 0);
            s << host;
            QCOMPARE(s.value(QStringLiteral("commClientModel/hostAddressPort")).toString(), QStringLiteral("srv:4243"));
            s.setValue(QStringLiteral("commClientModel/hostAddressPort"), QStringLiteral("other:1"));
            s >> host;
            QCOMPARE(host->toString(), QStringLiteral("other:1"));
            QCOMPARE(c.changes, 1);
            QCOMPARE(c.source, static_cast<const void*>(static_cast<MoxSettings*>(&s)));
            QVERIFY(s.writeModel(MoxModelPtr()));
            QVERIFY(s.readModel(MoxModelPtr()));
        }
    }

    void readInt()
    {
        MoxUserSettings s;
        int v = 7;
        QVERIFY(s.read(QStringLiteral("absent"), v));
        QCOMPARE(v, 7);
        s.setValue(QStringLiteral("text"), QStringLiteral("abc"));
        QVERIFY(!s.read(QStringLiteral("text"), v));
        QCOMPARE(v, 0);
        s.setValue(QStringLiteral("num"), QStringLiteral("42"));
        QVERIFY(s.read(QStringLiteral("num"), v));
        QCOMPARE(v, 42);
        QString str = QStringLiteral("keep");
        QVERIFY(s.read(QStringLiteral("absent"), str));
        QCOMPARE(str, QStringLiteral("keep"));
    }

    void geometry()
    {
        QWidget w;
        w.setGeometry(10, 20, 300, 200);
        MoxUserSettings s;
        w.setObjectName(QString());
        s.saveWidgetGeometry(&w);
        QVERIFY(s.settings()->allKeys().isEmpty());

        w.setObjectName(QStringLiteral("Probe"));
        s.restoreWidgetGeometry(&w);
        QCOMPARE(w.geometry(), QRect(10, 20, 300, 200));
        s.restoreWidgetGeometry(&w, QRect(5, 6, 150, 100));
        QCOMPARE(w.geometry(), QRect(5, 6, 150, 100));

        w.setGeometry(30, 40, 320, 240);
        s.saveWidgetGeometry(&w);
        QCOMPARE(s.value(QStringLiteral("Probe/WidgetGeometry")).toRect(), QRect(30, 40, 320, 240));
        w.setGeometry(0, 0, 100, 100);
        s.restoreWidgetGeometry(&w);
        QCOMPARE(w.geometry(), QRect(30, 40, 320, 240));

        QWidget unnamed;
        unnamed.setGeometry(1, 2, 110, 120);
        s.restoreWidgetGeometry(&unnamed, QRect(5, 6, 150, 100));
        QCOMPARE(unnamed.geometry(), QRect(1, 2, 110, 120));
    }

    void mainWindowState()
    {
        QMainWindow w;
        w.setObjectName(QStringLiteral("Main"));
        MoxUserSettings s;
        s.saveWidgetState(&w);
        QCOMPARE(s.value(QStringLiteral("Main/WidgetState")).toByteArray(), w.saveState(0));
        s.restoreWidgetState(&w);
    }

    void headerBlobBytes()
    {
        QStandardItemModel model(1, 3);
        QTableView view;
        view.setModel(&model);
        QHeaderView* header = view.horizontalHeader();
        header->setMinimumSectionSize(20);
        header->resizeSection(0, 50);
        header->resizeSection(1, 60);
        header->resizeSection(2, 70);
        header->setSortIndicator(2, Qt::DescendingOrder);
        MoxUserSettings s;
        s.saveHeaderState(QStringLiteral("View/headerState"), header);
        QCOMPARE(s.value(QStringLiteral("View/headerState")).toByteArray(),
                 QByteArray::fromHex("0000001a" "00000001" "00000002" "00000032" "0000003c" "00000046"));
    }

    void headerRestore_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QVector<int>>("sizes");
        QTest::addColumn<int>("sortSection");
        // Five sections, minimum size 20, current size 40 each.
        QTest::newRow("three stored, two get the minimum")
            << headerBlob({26, 1, 1, 50, 60, 70}) << QVector<int>{50, 60, 70, 20, 20} << 1;
        QTest::newRow("clamped above and below")
            << headerBlob({26, 0, 0, 3000, 0, 30, 30, 30}) << QVector<int>{1024, 20, 30, 30, 30} << 0;
        QTest::newRow("extra sizes ignored")
            << headerBlob({26, 0, 4, 30, 30, 30, 30, 30, 99, 99}) << QVector<int>{30, 30, 30, 30, 30} << 4;
        QTest::newRow("table view blob ignored")
            << headerBlob({28, 1, 1, 50, 60, 70}) << QVector<int>{40, 40, 40, 40, 40} << -1;
        QTest::newRow("empty ignored") << QByteArray() << QVector<int>{40, 40, 40, 40, 40} << -1;
    }

    void headerRestore()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QVector<int>, sizes);
        QFETCH(int, sortSection);
        QStandardItemModel model(1, 5);
        QTableView view;
        view.setModel(&model);
        QHeaderView* header = view.horizontalHeader();
        header->setMinimumSectionSize(20);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        for (int i = 0; i < 5; ++i)
            header->resizeSection(i, 40);
        MoxUserSettings s;
        s.setValue(QStringLiteral("V/headerState"), blob);
        s.restoreHeaderState(QStringLiteral("V/headerState"), header);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(header->sectionSize(i), sizes.at(i));
        QCOMPARE(header->sortIndicatorSection(), sortSection);
    }

    void systemSettingsUseConfPath()
    {
        QTemporaryDir dir;
        MoxApplication::setVariable("CONF_PATH", dir.path());
        {
            MoxSystemSettings s;
            s.setValue(QStringLiteral("a"), 1);
        }
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/Brevantor.conf")));
    }

    // The store keeps the last login and the server's address: private
    // from its first write, closed again when an older version left it
    // open, and still private after QSettings has rewritten it.
    void userStoreIsPrivate()
    {
        UmaskScope mask(022);
        QString file;
        {
            MoxUserSettings s;
            file = s.settings()->fileName();
        }
        const QString folder = QFileInfo(file).absolutePath();
        QCOMPARE(folder, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Ulmar"));
        QVERIFY(QDir(folder).removeRecursively());

        {
            MoxUserSettings s;
            s.setValue(QStringLiteral("k"), 1);
        }
        QCOMPARE(fileModeOf(folder), 0700);
        QCOMPARE(fileModeOf(file), 0600);

        QVERIFY(setFileMode(folder, 0755));
        QVERIFY(setFileMode(file, 0644));
        {
            MoxUserSettings s;
            QCOMPARE(fileModeOf(folder), 0700);
            QCOMPARE(fileModeOf(file), 0600);
            s.setValue(QStringLiteral("k2"), 2);
        }
        QCOMPARE(fileModeOf(file), 0600);
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("k2")).toInt(), 2);
    }

private:
    QScopedPointer<MoxApplication> m_app;
};

QTEST_MAIN(TestMoxSettings)
#include "tst_moxsettings.moc"
