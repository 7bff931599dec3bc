// The terminal editor over a model tree filled by hand: the KMX parameter
// text it reads and sends, the order of its checks, the dependent combos,
// what an edit keeps of the stored terminal, and how it takes the replies.
#include "CoordinateBox.h"
#include "KmxParamsPage.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "OfferedProjects.h"
#include "ReceiveTestUtil.h"
#include "RootModel.h"
#include "SocketToStandin.h"
#include "StandinTrmTableDevice.h"
#include "StaticTableModel.h"
#include "StreamTestUtil.h"
#include "TestApplication.h"
#include "TrmEditWidget.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolTip>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The id storedTerminal() gives its row; a dialog opened with it edits that row once addTerminal()
// has put it in the table.
constexpr int StoredTrm = 40;
// An id no row in the table has, which makes the editor start a new terminal.
constexpr int NewTrm = 0;

// All eighteen items at their least values, in the order they are sent.
const char* const LeastParams = ",DC1_HI=0,DC1_LOW=0,DC1_TM=1,DC2_HI=0,DC2_LOW=0,DC2_TM=1,DC3_HI=0,DC3_LOW=0,DC3_TM=1"
                                ",AC1_HI=0,AC1_LOW=0,AC1_TM=1,DI1_TM=1,DI1_INV=0,DI2_TM=1,DI2_INV=0,DI3_TM=1,DI3_INV=0";

// The value a KMX field shows: volts or seconds, whole volts, or 1 / 0.
double kmxValue(const TrmEditWidget& dialog, const QString& key)
{
    // Each KMX field carries its parameter key as object name, so the key from the text also finds
    // the widget. The widget's type then decides how its value is read.
    QWidget* field = dialog.kmxPage()->findChild<QWidget*>(key);
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        return box->value();
    if (auto* box = qobject_cast<QSpinBox*>(field))
        return box->value();
    if (auto* box = qobject_cast<QCheckBox*>(field))
        return box->isChecked() ? 1 : 0;
    // No field was found, or one of another kind. No test expects -1, so a renamed or missing
    // field fails the comparison instead of passing as 0.
    return -1;
}

// Chooses by the id stored with the entry. An unknown id clears the combo; checkOrder() makes use
// of this when it asks for project 7 while no project is offered.
void choose(QComboBox* combo, int id)
{
    combo->setCurrentIndex(combo->findData(id));
}

} // namespace

// Every test and every data row starts from a new model tree that init() fills and cleanup() takes
// down. Most tests open the editor and read rowToSend(), which gives the row without sending it.
// The tests of replies and request bytes also connect m_link to a server whose terminal table
// device is told to stay silent.
class TestTrmEditWidget : public QObject
{
    Q_OBJECT

private slots:
    // The application object is made once and outlives all the model trees; the widgets of every
    // test need it.
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        // The editor is given just a parent and a terminal id, so it finds its tables through the
        // global rootModelPtr. The pointer has to be set before any dialog is built.
        m_root.reset(new RootModel);
        rootModelPtr = m_root.get();
        StaticTableModel* t = tables();
        auto org = [&](int id, const QString& name) {
            OrgTableRow row;
            row.id = id;
            row.name = name;
            t->orgTableModel->table()->append(row);
        };
        // Two separate chains, so that a dependent combo with a wrong filter shows the wrong
        // entries: organisation 2 has contract 11 with terms 21, and organisation 3 has contract
        // 12 with terms 22 and 23. The stored terminal belongs to the second chain.
        org(2, QStringLiteral("ПАО «Севторгбанк»"));
        org(3, QStringLiteral("АО «Волжский кредит»"));
        auto contract = [&](int id, int orgId, const QString& number) {
            ContractTableRow row;
            row.id = id;
            row.orgId = orgId;
            row.number = number;
            t->contractTableModel->table()->append(row);
        };
        contract(11, 2, QStringLiteral("СО-2021/014"));
        contract(12, 3, QStringLiteral("СО-2022/031"));
        LiabilityTypeTableRow type;
        type.id = 1;
        type.name = QStringLiteral("Стандарт");
        t->liabilityTypeTableModel->table()->append(type);
        auto terms = [&](int id, int contractId, int typeId) {
            LiabilityTableRow row;
            row.id = id;
            row.contractId = contractId;
            row.typeId = typeId;
            row.weekDays = 5;
            // The hours are two numbers in one: 918 is 9 * 100 + 18 and shows as "9-18". With five
            // week days the terms read "Стандарт:5:9-18:0:0", which storedTerminalShown() checks.
            row.serviceHours = 918;
            t->liabilityTableModel->table()->append(row);
        };
        terms(21, 11, 1);
        terms(22, 12, 1);
        terms(23, 12, 9);  // unknown type: no text, never offered
        auto region = [&](int id, const QString& name) {
            RegionTableRow row;
            row.id = id;
            row.name = name;
            t->regionTableModel->table()->append(row);
        };
        region(1, QStringLiteral("Москва"));
        region(2, QStringLiteral("Ленинградская область"));
        // One city for each region, so the city combo has exactly one entry after a region is
        // chosen. Stored terminals use city 32 and thereby region 2.
        addCity(31, 1, QStringLiteral("Москва"));
        addCity(32, 2, QStringLiteral("Гатчина"));
        TrmTypeTableRow model;
        model.id = 5;
        model.name = QStringLiteral("NCR SelfServ 22");
        t->trmTypeTableModel->table()->append(model);
        // Offered anew for every row, because checkOrder() replaces the list with an empty one in
        // some of its rows.
        offerTerminalProjects(projects());
    }

    // Runs after failed rows too. The link is closed while the model tree it works with still
    // exists, and the global pointer is cleared before the tree is deleted, so it is not left
    // dangling. Clearing the settings keeps a saved window geometry from changing the size in the
    // next row.
    void cleanup()
    {
        QToolTip::hideText();
        m_link.close();
        WindowOpeners::clear();
        rootModelPtr = nullptr;
        m_root.reset();
        MoxUserSettings().settings()->clear();
    }

    // The editor opens wide enough for its longest choice and inside the
    // screen.
    void sizedForItsChoices()
    {
        OrgTableRow row;
        row.id = 4;
        // Wider than two thirds of the test screen, where Qt's first size
        // stops, and narrower than the screen.
        row.name = QStringLiteral("АО «Межрегиональный коммерческий банк»");
        tables()->orgTableModel->table()->append(row);
        // The long name is in the table before the dialog is built, so the first size has to allow
        // for it.
        TrmEditWidget dialog(nullptr, NewTrm);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The test screen is lower than the form: only its width is checked.
        QVERIFY(dialog.frameGeometry().left() >= screen.left() && dialog.frameGeometry().right() <= screen.right());
        // Page 0 is the properties page. A combo's size hint follows its longest entry, so a combo
        // at least that wide shows each choice in full. The widths count only after show(), when
        // the layout has been applied.
        const QList<QComboBox*> combos = dialog.tabWidget()->widget(0)->findChildren<QComboBox*>();
        QVERIFY(!combos.isEmpty());
        for (const QComboBox* combo : combos)
            QVERIFY2(combo->width() >= combo->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(combo->width()).arg(combo->sizeHint().width())));
    }

    // Which terminals get the KMX tab, and what parameter text goes back.
    void kmxTabAndSentText_data()
    {
        QTest::addColumn<int>("trmId");
        QTest::addColumn<int>("wdha");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("typedWdha");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<QString>("sent");
        // The tab is decided when the dialog opens, from the stored wdha and the stored text: wdha
        // must not be 0 and the text must hold at least one item that is not empty. Here the text
        // has none, so there is no tab and the text goes back as it came.
        QTest::newRow("wdha 5, empty text: no tab, sent unchanged")
            << StoredTrm << 5 << QString() << 5 << false << QString();
        // The text is not empty, but splitting it at the commas leaves nothing. A plain check for
        // an empty string would show the tab here.
        QTest::newRow("wdha 5, only empty items: no tab, sent unchanged")
            << StoredTrm << 5 << QStringLiteral(",,") << 5 << false << QStringLiteral(",,");
        // A terminal stored with wdha 0 loses its text, and typing another number does not bring
        // it back.
        QTest::newRow("wdha 0 with a text, WDID typed 7: empty")
            << StoredTrm << 0 << QStringLiteral(",DC1_HI=5") << 7 << false << QString();
        // An unknown key is enough for the tab, but it is not sent back. The text is built from
        // the eighteen fields, each at its least value: 0 for limits and flags, 1 (0.01 s) for
        // times.
        QTest::newRow("wdha 5 with one item: every item at its least")
            << StoredTrm << 5 << QStringLiteral(",X=1") << 5 << true << QString::fromLatin1(LeastParams);
        // Typing 0 does not take the tab away again: what is sent depends on the tab that was
        // opened, not on the number now in the box.
        QTest::newRow("wdha 5 with a text, WDID typed 0: the grid's text")
            << StoredTrm << 5 << QStringLiteral(",X=1") << 0 << true << QString::fromLatin1(LeastParams);
        // The stored row is in the table here as well; the editor for id 0 must take nothing from
        // it.
        QTest::newRow("new terminal") << NewTrm << 0 << QString() << 9 << false << QString();
    }

    void kmxTabAndSentText()
    {
        QFETCH(int, trmId);
        QFETCH(int, wdha);
        QFETCH(QString, stored);
        QFETCH(int, typedWdha);
        QFETCH(bool, tab);
        QFETCH(QString, sent);
        addTerminal(storedTerminal(wdha, stored));
        TrmEditWidget dialog(nullptr, trmId);
        QCOMPARE(dialog.isKmxTabShown(), tab);
        // Without the tab the page itself is gone, not just disabled.
        QCOMPARE(dialog.tabWidget()->count(), tab ? 2 : 1);
        QCOMPARE(dialog.tabWidget()->tabText(0), QStringLiteral("Свойства"));
        if (tab)
            QCOMPARE(dialog.tabWidget()->tabText(1), QStringLiteral("Параметры KMX"));
        dialog.wdhaBox()->setValue(typedWdha);
        QCOMPARE(dialog.rowToSend().kmxParams, sent);
        QCOMPARE(dialog.rowToSend().wdha, typedWdha);
    }

    void kmxValuesScaledAndRounded()
    {
        // One item is enough to get the tab; the fields the text does not name start at their
        // least values.
        addTerminal(storedTerminal(5, QStringLiteral(",DC1_HI=1")));
        TrmEditWidget dialog(nullptr, StoredTrm);
        QVERIFY(dialog.isKmxTabShown());
        // 1.10 and 649.99 have no exact binary form, so multiplied by 100 they may land just
        // beside 110 and 64999. The text must hold the nearest whole number; cutting off the
        // fraction could give one less.
        dialog.kmxPage()->findChild<QDoubleSpinBox*>(QStringLiteral("DC1_HI"))->setValue(1.10);
        dialog.kmxPage()->findChild<QDoubleSpinBox*>(QStringLiteral("DC3_TM"))->setValue(649.99);
        // Whole volts are sent as they are: 242 stays 242, where a DC limit would be multiplied by
        // 100.
        dialog.kmxPage()->findChild<QSpinBox*>(QStringLiteral("AC1_HI"))->setValue(242);
        dialog.kmxPage()->findChild<QCheckBox*>(QStringLiteral("DI3_INV"))->setChecked(true);
        const QString text = dialog.rowToSend().kmxParams;
        QCOMPARE(text, QStringLiteral(",DC1_HI=110,DC1_LOW=0,DC1_TM=1,DC2_HI=0,DC2_LOW=0,DC2_TM=1,DC3_HI=0,DC3_LOW=0"
                                      ",DC3_TM=64999,AC1_HI=242,AC1_LOW=0,AC1_TM=1,DI1_TM=1,DI1_INV=0,DI2_TM=1"
                                      ",DI2_INV=0,DI3_TM=1,DI3_INV=1"));

        // Opened again from what was sent, the same values show.
        m_root->dataModel->staticTableModel->trmTableModel->table()->clear();
        // The table has been emptied before this, since the new row has the same id 40 and a
        // search by id must not find the first one.
        addTerminal(storedTerminal(5, text));
        TrmEditWidget again(nullptr, StoredTrm);
        QCOMPARE(kmxValue(again, QStringLiteral("DC1_HI")), 1.10);
        QCOMPARE(kmxValue(again, QStringLiteral("DC3_TM")), 649.99);
        QCOMPARE(kmxValue(again, QStringLiteral("AC1_HI")), 242.0);
        QCOMPARE(kmxValue(again, QStringLiteral("DI3_INV")), 1.0);
        // Reading the text and writing it again changes nothing, so opening and saving a terminal
        // does not shift its limits.
        QCOMPARE(again.rowToSend().kmxParams, text);
    }

    void kmxTextRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("shown");
        // The two commas in a row make an empty item, which has to be skipped without losing those
        // after it.
        const QString mixed = QStringLiteral(",DC1_HI=1234,,DI2_INV=1,AC1_LOW=220");
        QTest::newRow("hundredths of a volt") << mixed << "DC1_HI" << 12.34;
        QTest::newRow("inverted input") << mixed << "DI2_INV" << 1.0;
        QTest::newRow("whole volts") << mixed << "AC1_LOW" << 220.0;
        QTest::newRow("missing limit: 0") << mixed << "DC2_LOW" << 0.0;
        // A missing time reads as 0, which lies below the field's range, so the field shows its
        // least value, 0.01. Limits may be 0 and stay there.
        QTest::newRow("missing time: 0.01") << mixed << "DC1_TM" << 0.01;
        QTest::newRow("missing flag: clear") << mixed << "DI1_INV" << 0.0;
        // The item is not read as DC1_HI, but it still counts as an item, so the tab is shown and
        // the field stays at 0.
        QTest::newRow("keys are case-sensitive") << QStringLiteral(",dc1_hi=500") << "DC1_HI" << 0.0;
        QTest::newRow("a key's prefix is not the key") << QStringLiteral(",DC1_HIGH=500") << "DC1_HI" << 0.0;
        QTest::newRow("the first of two items") << QStringLiteral(",DC1_HI=300,DC1_HI=400") << "DC1_HI" << 3.0;
        // Only the value 1 sets a flag; other numbers do not count as true.
        QTest::newRow("flag 2 is not set") << QStringLiteral(",DI1_INV=2") << "DI1_INV" << 0.0;
        // The value has to be a number as a whole. Reading just the leading digits would show
        // 0.12.
        QTest::newRow("not a number") << QStringLiteral(",DC1_HI=12a") << "DC1_HI" << 0.0;
        // 12000 hundredths are 120.00 V, more than the field takes, so it shows its upper limit.
        QTest::newRow("beyond the limit") << QStringLiteral(",DC1_HI=12000") << "DC1_HI" << 99.99;
        // 70000 would be 700.00 s. The DC3 time has its own limit of 649.99, well above the 99.99
        // of the voltage fields.
        QTest::newRow("DC3 time reaches 649.99") << QStringLiteral(",DC3_TM=70000") << "DC3_TM" << 649.99;
        QTest::newRow("AC beyond 300") << QStringLiteral(",AC1_HI=301") << "AC1_HI" << 300.0;
        // -5 is a valid number and gives -0.05, which the field raises to its least time.
        QTest::newRow("negative") << QStringLiteral(",DC2_TM=-5") << "DC2_TM" << 0.01;
        // This does not fit 32 bits, so it counts as no number and gives 0. Were it only cut to
        // the range, the field would show 300 as in the row for 301.
        QTest::newRow("beyond int32") << QStringLiteral(",AC1_LOW=99999999999") << "AC1_LOW" << 0.0;
    }

    void kmxTextRead()
    {
        QFETCH(QString, stored);
        QFETCH(QString, key);
        QFETCH(double, shown);
        // The wdha of 5 is needed for the tab; without it there would be no fields to read.
        addTerminal(storedTerminal(5, stored));
        TrmEditWidget dialog(nullptr, StoredTrm);
        QVERIFY(dialog.isKmxTabShown());
        // Comparing doubles with QCOMPARE allows a tiny relative difference, so a value such as
        // 12.34 need not match to the last bit.
        QCOMPARE(kmxValue(dialog, key), shown);
    }

    void storedTerminalShown()
    {
        TrmTableRow row = storedTerminal(0, QString());
        row.blocked = true;
        addTerminal(row);
        TrmEditWidget dialog(nullptr, StoredTrm);
        QVERIFY(!dialog.isNewTerminal());
        QCOMPARE(dialog.objectName(), QStringLiteral("TrmEditWidget"));
        // Project 8 is the second one offered, so this fails if the editor merely takes the first
        // entry.
        QCOMPARE(dialog.projectCombo()->currentData().toInt(), 8);
        // An edit offers only the terminal's own organisation.
        QCOMPARE(dialog.orgCombo()->count(), 1);
        // The row stores the organisation and the terms but no contract. The editor has to get
        // from terms 22 to contract 12 before it can show it.
        QCOMPARE(dialog.orgCombo()->currentData().toInt(), 3);
        QCOMPARE(dialog.contractCombo()->currentData().toInt(), 12);
        // Terms without a text are not offered.
        QCOMPARE(dialog.liabilityCombo()->count(), 1);
        QCOMPARE(dialog.liabilityCombo()->currentData().toInt(), 22);
        QCOMPARE(dialog.liabilityCombo()->currentText(), QStringLiteral("Стандарт:5:9-18:0:0"));
        QCOMPARE(dialog.modelCombo()->currentData().toInt(), 5);
        // The region is not in the terminal's row either; it comes from city 32, which lies in
        // region 2. The city combo is then limited to that region.
        QCOMPARE(dialog.regionCombo()->currentData().toInt(), 2);
        QCOMPARE(dialog.cityCombo()->count(), 1);
        QCOMPARE(dialog.cityCombo()->currentData().toInt(), 32);
        QCOMPARE(dialog.serialEdit()->text(), QStringLiteral("SN100200300"));
        QCOMPARE(dialog.addressEdit()->text(), QStringLiteral("ул. Ленина, д. 5"));
        QVERIFY(dialog.blockedBox()->isChecked());
    }

    // Only the terminal's own project is chosen: a terminal without one, or
    // with one the list does not offer, is never moved into another one.
    void projectChoice_data()
    {
        QTest::addColumn<int>("trmId");
        QTest::addColumn<int>("storedProject");
        // 0 stands for no project, both in the row that is sent and in the check that the combo
        // has no choice.
        QTest::addColumn<int>("shownProject");
        QTest::newRow("the terminal's project") << StoredTrm << 8 << 8;
        QTest::newRow("no project yet: none") << StoredTrm << 0 << 0;
        QTest::newRow("a project not offered: none") << StoredTrm << 99 << 0;
        // The table holds a terminal with project 8, so the row shows that a new terminal does not
        // pick up a project from elsewhere.
        QTest::newRow("new terminal: none") << NewTrm << 8 << 0;
    }

    void projectChoice()
    {
        QFETCH(int, trmId);
        QFETCH(int, storedProject);
        QFETCH(int, shownProject);
        TrmTableRow stored = storedTerminal(0, QString());
        stored.project_id = storedProject;
        addTerminal(stored);
        TrmEditWidget dialog(nullptr, trmId);
        // A project that is not offered is not added to the list either: the count stays 2 for the
        // stored project 99.
        QCOMPARE(dialog.projectCombo()->count(), 2);
        QCOMPARE(dialog.rowToSend().project_id, shownProject);
        // Sending project 0 and having nothing chosen must go together; otherwise the user would
        // see a project that is not sent, or the reverse.
        QCOMPARE(dialog.projectCombo()->currentIndex() < 0, shownProject == 0);
    }

    // The fields the form does not show go back as they came; the
    // coordinates take the whole globe.
    void editKeepsWhatItDoesNotShow()
    {
        TrmTableRow stored = storedTerminal(0, QString());
        // Both numbers are exact as float and as double, so they can be compared exactly after
        // passing through the boxes. They are negative to show that neither field stops at 0.
        stored.lat = -75.5f;
        stored.lon = -170.25f;
        addTerminal(stored);
        TrmEditWidget dialog(nullptr, StoredTrm);
        // One shown field is changed, so the row is a real edit and not just the stored one handed
        // back.
        dialog.addressEdit()->setText(QStringLiteral("ул. Гагарина, д. 1"));
        const TrmTableRow sent = dialog.rowToSend();
        QCOMPARE(sent.id, StoredTrm);
        QCOMPARE(sent.intnum, QStringLiteral("A-17"));
        QCOMPARE(sent.trmSoftId, 3);
        QCOMPARE(sent.cts, stored.cts);
        QCOMPARE(sent.assignts, stored.assignts);
        QCOMPARE(sent.crtUserId, 10);
        QCOMPARE(sent.owner_id, 10);
        QCOMPARE(sent.owner_name, QStringLiteral("Демидов Олег Павлович"));
        // The id, internal number, software, dates, creator, owner and permission have no field in
        // the form. rowToSend() has to take them from the stored row, because a row built from the
        // form alone would send defaults in their place.
        QCOMPARE(sent.permission, quint64(32));
        QCOMPARE(sent.lat, -75.5f);
        QCOMPARE(sent.lon, -170.25f);
        QCOMPARE(sent.cityAddr, QStringLiteral("ул. Гагарина, д. 1"));
        QCOMPARE(sent.project_id, 8);
        QCOMPARE(sent.liabilityId, 22);
        QCOMPARE(sent.cityId, 32);
        QCOMPARE(sent.blocked, false);
    }

    void newTerminalRow()
    {
        TrmEditWidget dialog(nullptr, 77);  // not in the table: a new terminal
        QVERIFY(dialog.isNewTerminal());
        // A new terminal may belong to any organisation, so both are listed and none is chosen; an
        // edit lists just one.
        QCOMPARE(dialog.orgCombo()->count(), 2);
        QCOMPARE(dialog.orgCombo()->currentIndex(), -1);
        QCOMPARE(dialog.modelCombo()->currentIndex(), -1);
        QCOMPARE(dialog.regionCombo()->currentIndex(), -1);
        QCOMPARE(dialog.projectCombo()->currentIndex(), -1);
        dialog.latitudeBox()->setValue(55.123456);
        const TrmTableRow sent = dialog.rowToSend();
        // The row carries 0 and not the 77 the dialog was opened with, so an id missing from the
        // table is not sent to the server.
        QCOMPARE(sent.id, 0);
        QCOMPARE(sent.project_id, 0);
        QVERIFY(!sent.cts.isValid());
        // Software 1 and an assignment on 1 January 2000, midnight local time, are the editor's
        // defaults for a new terminal. The creation time stays invalid and the number empty.
        QCOMPARE(sent.trmSoftId, 1);
        QCOMPARE(sent.assignts.toDateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        QVERIFY(sent.intnum.isEmpty());
        QCOMPARE(sent.permission, quint64(0));
        QCOMPARE(sent.owner_id, 0);
        // The model has no choice here either. It is sent as 0, and checkOrder() does not count it
        // among the required fields.
        QCOMPARE(sent.trmTypeId, 0);
        QCOMPARE(sent.lat, 55.123456f);

        // Opened again, the box shows the float that was stored, not what
        // was typed.
        TrmTableRow stored = storedTerminal(0, QString());
        stored.lat = sent.lat;
        addTerminal(stored);
        TrmEditWidget again(nullptr, StoredTrm);
        // Floats near 55 lie about 0.0000038 apart, so 55.123456 is stored as the nearest one,
        // which is 55.12345505 to eight decimals. The box has to show enough decimals to make that
        // visible.
        QCOMPARE(again.latitudeBox()->value(), 55.12345505);
        QCOMPARE(again.latitudeBox()->decimals(), 8);
    }

    // "&ОК" stops at the first combo without a choice, in a fixed order,
    // shows the required-field tip there and sends nothing.
    void checkOrder_data()
    {
        QTest::addColumn<bool>("withProjects");
        // The number of combos filled in, counted from the front of the order given here. With 2
        // the organisation and the project are chosen, so the contract, index 2, is the first one
        // missing.
        QTest::addColumn<int>("chosen");   // organisation, project, contract, terms, region, city
        QTest::addColumn<int>("focused");  // 0 organisation ... 5 city
        QTest::addColumn<QString>("tip");
        const QString required = QStringLiteral("Заполните обязательное поле");
        const QString noProject = QStringLiteral("Нет проекта, в который вам разрешено поместить оборудование");
        QTest::newRow("organisation first") << true << 0 << 0 << required;
        QTest::newRow("project") << true << 1 << 1 << required;
        QTest::newRow("contract") << true << 2 << 2 << required;
        QTest::newRow("terms") << true << 3 << 3 << required;
        QTest::newRow("region") << true << 4 << 4 << required;
        QTest::newRow("city") << true << 5 << 5 << required;
        // No project the user may put a terminal in: said before anything
        // else, however much is filled in.
        QTest::newRow("no project offered") << false << 0 << 1 << noProject;
        // All six choices are tried, but project 7 is not in the empty list, so that combo stays
        // without a choice while the others are filled.
        QTest::newRow("no project offered, all else filled") << false << 6 << 1 << noProject;
    }

    void checkOrder()
    {
        QFETCH(bool, withProjects);
        QFETCH(int, chosen);
        QFETCH(int, focused);
        QFETCH(QString, tip);
        // Offered before the dialog is built, replacing the list from init().
        offerTerminalProjects(withProjects ? projects() : TerminalProjects::List());
        TrmEditWidget dialog(nullptr, NewTrm);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // focusWidget() returns a widget only while its window is active. The focus is first put
        // on the button, so that finding it on a combo later proves that the check moved it there.
        QApplication::setActiveWindow(&dialog);
        dialog.okButton()->setFocus();
        // The column "focused" is an index into this list, so its order must match the order in
        // which the editor checks the combos.
        const QList<QComboBox*> required{dialog.orgCombo(),       dialog.projectCombo(), dialog.contractCombo(),
                                         dialog.liabilityCombo(), dialog.regionCombo(),  dialog.cityCombo()};
        // Filled from the front, which also suits the dependent combos: each contract, terms and
        // city is chosen after the entry that fills its list.
        const QList<QPair<QComboBox*, int>> choices{{dialog.orgCombo(), 2},
                                                    {dialog.projectCombo(), 7},
                                                    {dialog.contractCombo(), 11},
                                                    {dialog.liabilityCombo(), 21},
                                                    {dialog.regionCombo(), 1},
                                                    {dialog.cityCombo(), 31}};
        for (int i = 0; i < chosen; ++i)
            choose(choices.at(i).first, choices.at(i).second);
        dialog.okButton()->click();
        // Polled, because the focus may move only when events are handled.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(required.at(focused)));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
        // No wait has started and the form is usable, so the missing choice was found before the
        // request was sent.
        QVERIFY(!dialog.isWaiting());
        QVERIFY(dialog.isEnabled());
    }

    // A stored coordinate that is no number shows as an empty field, not as
    // the field's limit, and goes back as it came until the user gives one;
    // so does one beyond the field's range.
    void coordinatesThatAreNoNumbers_data()
    {
        QTest::addColumn<float>("lat");
        QTest::addColumn<float>("lon");
        QTest::addColumn<double>("latShown");   // NaN: an empty field
        QTest::addColumn<double>("lonShown");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("NaN") << nan << nan << none << none;
        QTest::newRow("infinite") << inf << -inf << none << none;
        QTest::newRow("latitude only") << nan << 37.5f << none << 37.5;
        // The fields show their limits, 90 and -180, yet the stored 95 and -200 are sent back as
        // long as nobody changes them. A plain copy from the field would quietly move the
        // terminal.
        QTest::newRow("beyond the range") << 95.0f << -200.0f << 90.0 << -180.0;
    }

    void coordinatesThatAreNoNumbers()
    {
        QFETCH(float, lat);
        QFETCH(float, lon);
        QFETCH(double, latShown);
        QFETCH(double, lonShown);
        TrmTableRow stored = storedTerminal(0, QString());
        stored.lat = lat;
        stored.lon = lon;
        addTerminal(stored);
        TrmEditWidget dialog(nullptr, StoredTrm);
        // Builds the expected text with the box's own locale and eight decimals, so the decimal
        // sign fits wherever the test runs. NaN stands for an empty field.
        const auto shown = [](const CoordinateBox* box, double value) {
            return std::isnan(value) ? QString() : box->locale().toString(value, 'f', 8);
        };
        QCOMPARE(dialog.latitudeBox()->text(), shown(dialog.latitudeBox(), latShown));
        QCOMPARE(dialog.longitudeBox()->text(), shown(dialog.longitudeBox(), lonShown));
        dialog.addressEdit()->setText(QStringLiteral("ул. Гагарина, д. 1"));
        TrmTableRow sent = dialog.rowToSend();
        // Compared bit by bit, because NaN does not equal itself with ==. It also shows that the
        // stored value went back untouched and not some other NaN.
        QVERIFY(sameBits(sent.lat, lat));
        QVERIFY(sameBits(sent.lon, lon));

        // A value the user types is sent; the other field stays as stored.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QApplication::setActiveWindow(&dialog);
        dialog.longitudeBox()->setFocus();
        // The typed text has to replace the shown one; without the selection the digits would be
        // put into the number already there.
        dialog.longitudeBox()->selectAll();
        // The decimal sign comes from the box's locale, since a fixed point might be refused where
        // a comma is used.
        QTest::keyClicks(dialog.longitudeBox(), QStringLiteral("44") + dialog.longitudeBox()->locale().decimalPoint()
                                                    + QStringLiteral("25"));
        QCOMPARE(dialog.longitudeBox()->value(), 44.25);
        sent = dialog.rowToSend();
        QVERIFY(sameBits(sent.lat, lat));
        QCOMPARE(sent.lon, 44.25f);
        // Stepping an empty field starts from 0.
        dialog.latitudeBox()->stepBy(1);
        // An empty latitude steps from 0 to 1. In the row with 95 the field shows 90, its upper
        // limit, so a step up leaves it there. The step still counts as the user's change: 90 is
        // sent now and no longer the stored 95.
        QCOMPARE(dialog.rowToSend().lat, std::isnan(latShown) ? 1.0f : 90.0f);
    }

    void newOrganisationClearsContract()
    {
        TrmEditWidget dialog(nullptr, NewTrm);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QApplication::setActiveWindow(&dialog);
        choose(dialog.projectCombo(), 7);
        choose(dialog.orgCombo(), 2);
        QCOMPARE(dialog.contractCombo()->count(), 1);
        // Even a single contract is not chosen for the user; the same holds for the city after a
        // new region.
        QCOMPARE(dialog.contractCombo()->currentIndex(), -1);
        choose(dialog.contractCombo(), 11);
        choose(dialog.liabilityCombo(), 21);
        choose(dialog.regionCombo(), 2);
        QCOMPARE(dialog.cityCombo()->currentIndex(), -1);
        choose(dialog.cityCombo(), 32);

        // Contract 11 belongs to organisation 2, so it must leave the list together with the
        // choice.
        choose(dialog.orgCombo(), 3);
        QCOMPARE(dialog.contractCombo()->count(), 1);
        QCOMPARE(dialog.contractCombo()->itemData(0).toInt(), 12);
        QCOMPARE(dialog.contractCombo()->currentIndex(), -1);
        // The terms stay until a contract is chosen...
        QCOMPARE(dialog.liabilityCombo()->currentData().toInt(), 21);
        // ...and the contract stops the send all the same.
        dialog.request();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.contractCombo()));
        QVERIFY(!dialog.isWaiting());

        // Contract 12 has terms 22 and 23, but 23 has an unknown type and thus no text, so one
        // entry is left. The old terms 21 belong to contract 11 and are dropped here.
        choose(dialog.contractCombo(), 12);
        QCOMPARE(dialog.liabilityCombo()->count(), 1);
        QCOMPARE(dialog.liabilityCombo()->currentIndex(), -1);
    }

    // A pushed change of the city table shows at once and keeps the city the
    // user chose while it is there.
    void cityTableChange()
    {
        TrmEditWidget dialog(nullptr, NewTrm);
        choose(dialog.regionCombo(), 1);
        choose(dialog.cityCombo(), 31);
        addCity(33, 1, QStringLiteral("Зеленоград"));
        // Adding to the table tells nobody; this signal makes the open editor read the cities
        // again.
        tables()->cityTableModel->emitChanged(nullptr);
        QCOMPARE(dialog.cityCombo()->count(), 2);
        // The choice is kept by id. The list was rebuilt with a new entry, so the old position
        // alone would not do.
        QCOMPARE(dialog.cityCombo()->currentData().toInt(), 31);

        tables()->cityTableModel->table()->clear();
        addCity(33, 1, QStringLiteral("Зеленоград"));
        tables()->cityTableModel->emitChanged(nullptr);
        QCOMPARE(dialog.cityCombo()->count(), 1);
        // City 31 is gone. The choice is cleared and does not fall to city 33, so the user cannot
        // send a city nobody picked.
        QCOMPARE(dialog.cityCombo()->currentIndex(), -1);
    }

    void cityLinkOpensTheDictionary()
    {
        int opened = 0;
        // Starts as a value other than the expected one, so the last check holds only if the
        // opener was called with application modality.
        Qt::WindowModality modality = Qt::NonModal;
        // Stands in for the real city window and notes how it was asked for. It refers to local
        // variables; cleanup() removes it before the next test.
        WindowOpeners::setOpener(WindowKind::CityTableWindow,
                                 [&](QWidget*, int, int, Qt::WindowModality m, const WindowContext&) {
                                     ++opened;
                                     modality = m;
                                     return true;
                                 });
        TrmEditWidget dialog(nullptr, NewTrm);
        QLabel* link = nullptr;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // The link is found by its exact text, markup included, so changing either the caption
            // or the target makes the QVERIFY below fail.
            if (label->text() == QStringLiteral("<a href='CityTableWidget'>Город</a>"))
                link = label;
        }
        QVERIFY(link);
        // The signal is emitted directly, which spares the test from finding the link's place for
        // a mouse click.
        emit link->linkActivated(QStringLiteral("CityTableWidget"));
        QCOMPARE(opened, 1);
        QCOMPARE(modality, Qt::ApplicationModal);
    }

    // How the wait for reply 2 or 4 ends.
    void replies_data()
    {
        QTest::addColumn<int>("dev");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<QString>("tip");
        // The reply's body is a 32-bit code with the low byte first, so 05000000 is code 5 and
        // gives the tip "Ошибка 5". 0 means success.
        const QByteArray code0 = wire::hex("00000000");
        QTest::newRow("code 0 accepts") << 7 << 2 << code0 << true << false << QString();
        QTest::newRow("reply 4 is taken as well") << 7 << 4 << code0 << true << false << QString();
        QTest::newRow("another code") << 7 << 2 << wire::hex("05000000") << false << false
                                      << QStringLiteral("Ошибка 5");
        // Three bytes are one too few for the code. The wait must still end, or the form would
        // stay disabled; the dialog is not accepted.
        QTest::newRow("a short body ends the wait silently") << 7 << 2 << wire::hex("000000") << false << false
                                                             << QString();
        // This row and the next carry a good code from the wrong sender or for the wrong command.
        // The dialog must ignore them and go on waiting.
        QTest::newRow("another device") << 24 << 2 << code0 << false << true << QString();
        QTest::newRow("the delete reply") << 7 << 6 << code0 << false << true << QString();
        // Device 0 marks the row in which no reply is announced. The tip has the wording for
        // errors of the connection, unlike the one for a code from the server.
        QTest::newRow("time-out") << 0 << 0 << QByteArray() << false << false << QStringLiteral("Error code: 2");
    }

    void replies()
    {
        QFETCH(int, dev);
        QFETCH(int, cmd);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(bool, waiting);
        QFETCH(QString, tip);
        QVERIFY(m_link.connect());
        // Replies come from the test alone.
        static_cast<StandinTrmTableDevice*>(m_link.server->device(7))->script().silent = true;
        const bool timeOut = dev == 0;
        // The short limit lets the time-out row end soon. The long one makes sure that in the
        // other rows nothing but the announced reply can end the wait.
        comm()->rxTimeout->setValue(timeOut ? 50 : 100000, nullptr);
        TrmEditWidget dialog(nullptr, NewTrm);
        chooseAll(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        // The wait and the disabled form begin within request() itself, before any event is
        // handled, so a second click cannot send the terminal twice.
        QVERIFY(dialog.isWaiting());
        QVERIFY(!dialog.isEnabled());
        // The request has to reach the server before a reply is announced, so that the reply comes
        // in the order it would have in use.
        QTRY_COMPARE(m_link.server->receivedCount(7, 1), 1);
        if (!timeOut)
            wire::announceReply(comm(), quint8(dev), quint8(cmd), body);
        QTRY_COMPARE(dialog.isWaiting(), waiting);
        QCOMPARE(dialog.isEnabled(), !waiting);
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (tip.isEmpty()) {
            QVERIFY(!QToolTip::isVisible());
        } else {
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), tip);
            // After an error the form stays open with what was typed, so the user can try again.
            QVERIFY(dialog.isVisible());
        }
    }

    // What an add sends, byte for byte.
    void addRequestBytes()
    {
        QVERIFY(m_link.connect());
        static_cast<StandinTrmTableDevice*>(m_link.server->device(7))->script().silent = true;
        TrmEditWidget dialog(nullptr, NewTrm);
        // The six required choices without a model, which is why the model goes out as 0 in the
        // bytes below.
        chooseAll(dialog);
        dialog.serialEdit()->setText(QStringLiteral("S1"));
        dialog.latitudeBox()->setValue(-0.5);
        dialog.longitudeBox()->setValue(2.0);
        dialog.wdhaBox()->setValue(258);
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(7, 1), 1);
        // Midnight is local time, so the number depends on the machine's time zone and is worked
        // out here instead of being written into the expected bytes.
        const qint64 assign = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
        // Numbers go out with the low byte first: wdha 258 is 0x0102 and gives 02010000, city 31
        // gives 1f000000, terms 21 give 15000000. The coordinates are 32-bit floats: -0.5 is
        // bf000000 and becomes 000000bf, 2.0 becomes 00000040. Organisation 2, software 1 and
        // project 7 can be found in the same way.
        const QByteArray expected = wire::hex("00000000" "0000000000000000" "00" "00000000" "02010000" "02000000"
                                              "00000000" "01000000" "00000000" "1f000000" "00000000")
            + wire::hex("000000bf" "00000040" "00000000") + wire::text(QStringLiteral("S1"))
            + wire::hex("00000000") + wire::le64(assign)
            + wire::hex("15000000" "0000000000000000" "00000000" "00000000" "07000000" "00000000");
        QCOMPARE(m_link.server->lastReceived(7, 1).body, expected);
    }

private:
    // Valid between init() and cleanup() only, since it reads the current tree; a pointer kept
    // from one test would dangle in the next.
    StaticTableModel* tables() { return m_root->dataModel->staticTableModel.typed(); }
    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    static TerminalProjects::List projects()
    {
        // Project 8 is the stored terminal's and 7 is the one chosen for new terminals, so a
        // mix-up of the two shows in the row that is sent.
        return {{7, QStringLiteral("Внедрение системы мониторинга")}, {8, QStringLiteral("Сервис Поволжья")}};
    }

    // Fills the table without announcing it. That is enough before a dialog is built; an open one
    // needs emitChanged() as well.
    void addCity(int id, int region, const QString& name)
    {
        CityTableRow row;
        row.id = id;
        row.region = region;
        row.name = name;
        tables()->cityTableModel->table()->append(row);
    }

    void addTerminal(const TrmTableRow& row) { tables()->trmTableModel->table()->append(row); }

    // A terminal whose ids all exist in the tables of init(): organisation 3, terms 22 under
    // contract 12, city 32 in region 2, model 5, project 8. The fields the form does not show get
    // values unlike the defaults for a new terminal, such as software 3 where the default is 1, so
    // a lost value is noticed.
    static TrmTableRow storedTerminal(int wdha, const QString& params)
    {
        TrmTableRow row;
        row.id = StoredTrm;
        row.cts = QDateTime(QDate(2019, 4, 2), QTime(11, 30));
        row.crtUserId = 10;
        row.wdha = wdha;
        row.orgId = 3;
        row.trmTypeId = 5;
        row.trmSoftId = 3;
        row.descrip = QStringLiteral("Банкомат в отделении банка");
        row.cityId = 32;
        row.cityAddr = QStringLiteral("ул. Ленина, д. 5");
        row.intnum = QStringLiteral("A-17");
        row.srnum = QStringLiteral("SN100200300");
        row.pcnum = QStringLiteral("40012345");
        row.assignts = QDateTime(QDate(2019, 4, 20), QTime(9, 0));
        row.liabilityId = 22;
        row.permission = 32;
        row.owner_id = 10;
        row.owner_name = QStringLiteral("Демидов Олег Павлович");
        row.project_id = 8;
        row.kmxParams = params;
        return row;
    }

    static bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    // Makes the six choices the editor requires, each after the one its list depends on. Choosing
    // the organisation later would clear the contract again and stop the request.
    static void chooseAll(TrmEditWidget& dialog)
    {
        choose(dialog.orgCombo(), 2);
        choose(dialog.projectCombo(), 7);
        choose(dialog.contractCombo(), 11);
        choose(dialog.liabilityCombo(), 21);
        choose(dialog.regionCombo(), 1);
        choose(dialog.cityCombo(), 31);
    }

    // Members are destroyed in reverse order, so the link goes first, then the model tree and the
    // application last.
    std::unique_ptr<MoxApplication> m_app;
    std::unique_ptr<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestTrmEditWidget)
#include "tst_trmeditwidget.moc"
