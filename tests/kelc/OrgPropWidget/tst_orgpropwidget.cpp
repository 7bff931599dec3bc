// The organisation card over a model tree filled by hand: the strip and its
// plain-text values, the tabs and the index it shares with the terminal
// card, where it opens, how it closes, and how links open it.
#include "CardGeometry.h"
#include "ContractWidget.h"
#include "LiabilityWidget.h"
#include "LinkHandler.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "MoxWindowFit.h"
#include "OrgCardWindows.h"
#include "OrgPropWidget.h"
#include "RootModel.h"
#include "ShownRuns.h"
#include "StaticTableModel.h"
#include "TestApplication.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The order is fixed as name, phone, email, site, so one comparison against a list covers the
// whole strip. Expected lists in the tests must keep the same order.
QStringList stripTexts(const OrgPropWidget& card)
{
    return {card.nameLabel()->text(), card.phoneLabel()->text(), card.emailLabel()->text(),
            card.siteLabel()->text()};
}

// Cards are windows even when they have a parent, so scanning the top-level widgets finds both
// parentless cards and those opened from another widget. The result is a snapshot, and deleting
// its cards does not disturb a loop over it.
QList<OrgPropWidget*> openCards()
{
    QList<OrgPropWidget*> cards;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* card = qobject_cast<OrgPropWidget*>(w))
            cards.append(card);
    }
    return cards;
}

} // namespace

// The application object is shared by the whole run, while the model tree is rebuilt for each test
// and the stored settings are emptied after it. That matters because a card writes its geometry
// and tab index when it goes, and a leftover value would change where the next test's card opens.
class TestOrgPropWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    // Two organisations are known to every test: 2 with ordinary contacts and 9 with markup in its
    // name and phone. Id 77 has to stay absent, since the tests use it as the unknown
    // organisation.
    void init()
    {
        m_root.reset(new RootModel);
        // This global only borrows the tree that m_root owns, so it has to be set again whenever
        // the tree is replaced.
        rootModelPtr = m_root.get();
        OrgTable* orgs = m_root->dataModel->staticTableModel->orgTableModel->table();
        OrgTableRow org;
        org.id = 2;
        org.name = QStringLiteral("АО «Северный торговый банк»");
        org.phone = QStringLiteral("+7 (495) 781-44-10");
        org.email = QStringLiteral("atm@sevtorgbank.ru");
        org.site = QStringLiteral("www.sevtorgbank.ru");
        orgs->append(org);
        OrgTableRow html;
        html.id = 9;
        html.name = QStringLiteral("<b>Жирный</b> & <a href='orgId=2'>ссылка</a>");
        html.phone = QStringLiteral("<i>1</i>");
        orgs->append(html);
    }

    // The order matters. Cards go first, while the model tree still exists, and the global pointer
    // is nulled before the tree is freed. Settings are cleared after the cards are gone, because
    // destroying a card stores its geometry and tab index again.
    void cleanup()
    {
        // A failed check returns from its test at once and can leave a heap-allocated card behind;
        // it is collected here.
        for (OrgPropWidget* card : openCards())
            delete card;
        WindowOpeners::clear();
        rootModelPtr = nullptr;
        m_root.reset();
        MoxUserSettings().settings()->clear();
    }

    void composition()
    {
        OrgPropWidget card(nullptr, 2);
        QCOMPARE(card.objectName(), QStringLiteral("OrgPropWidget"));
        QCOMPARE(card.orgId(), 2);
        QVERIFY(card.windowTitle().isEmpty());
        QCOMPARE(stripTexts(card), (QStringList{QStringLiteral("АО «Северный торговый банк»"),
                                                QStringLiteral("+7 (495) 781-44-10"),
                                                QStringLiteral("atm@sevtorgbank.ru"),
                                                QStringLiteral("www.sevtorgbank.ru")}));
        // Value labels carry a style sheet and captions do not, so skipping styled labels leaves
        // the captions. A caption given a style of its own would drop out of this list and fail
        // the check below.
        QStringList captions;
        for (QLabel* label : card.centralWidget()->findChildren<QLabel*>()) {
            if (!label->styleSheet().isEmpty())
                continue;
            captions.append(label->text());
        }
        for (const char* caption : {"Организация", "Тел", "eMail", "www"})
            QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
        for (QLabel* value : {card.nameLabel(), card.phoneLabel(), card.emailLabel(), card.siteLabel()}) {
            QCOMPARE(value->styleSheet(), QStringLiteral("QLabel { background-color: #FFFFFF; }"));
            QVERIFY(value->textInteractionFlags() & Qt::TextSelectableByMouse);
            QCOMPARE(value->frameShape(), QFrame::Box);
            QCOMPARE(value->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            // A long value wraps and grows the strip down.
            QVERIFY(value->wordWrap());
            QCOMPARE(value->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
            QVERIFY(value->sizePolicy().hasHeightForWidth());
        }

        QTabWidget* tabs = card.tabWidget();
        // The tab order is part of the stored format: the settings keep a bare number, so 0 must
        // stay users, 1 contracts and 2 terms, or a saved index would open another tab.
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->widget(0), static_cast<QWidget*>(card.usersTab()));
        QCOMPARE(tabs->widget(1), static_cast<QWidget*>(card.contractsTab()));
        QCOMPARE(tabs->widget(2), static_cast<QWidget*>(card.termsTab()));
        for (int i = 0; i < tabs->count(); ++i) {
            QVERIFY(!tabs->tabText(i).isEmpty());
            // Each tab's caption has to equal the window title of the page inside it, so a renamed
            // page needs both to change together.
            QCOMPARE(tabs->tabText(i), tabs->widget(i)->windowTitle());
        }
        // The organisation reaches the tabs in two ways: contracts and terms keep the id
        // themselves, while the users tab holds it as a filter on its view model.
        QCOMPARE(card.contractsTab()->orgId(), 2);
        QCOMPARE(card.termsTab()->orgId(), 2);
        QCOMPARE(card.usersTab()->viewModel()->orgFilter(), 2);

        QCOMPARE(card.menuBar()->objectName(), QStringLiteral("mainMenuBar"));
        QCOMPARE(card.menuBar()->actions().size(), 1);
        QCOMPARE(card.menuBar()->actions().first()->text(), QStringLiteral("Файл"));
        QAction* close = card.findChild<QAction*>(QStringLiteral("CloseAction"));
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("Закрыть"));
        QCOMPARE(close->shortcut(), QKeySequence(Qt::ALT + Qt::Key_F4));
    }

    // Names and contacts come from the server: markup in them is shown as
    // typed, and a link in a name opens nothing.
    void serverTextIsPlain()
    {
        OrgPropWidget card(nullptr, 9);
        QCOMPARE(card.nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(ShownRuns::withoutBreaks(card.nameLabel()->text()),
                 QStringLiteral("<b>Жирный</b> & <a href='orgId=2'>ссылка</a>"));
        QCOMPARE(card.phoneLabel()->textFormat(), Qt::PlainText);
        // Plain text format alone is not the whole check: the label must also offer no mouse
        // access to links and must not hand them to an external browser.
        QVERIFY(!(card.nameLabel()->textInteractionFlags() & Qt::LinksAccessibleByMouse));
        QVERIFY(!card.nameLabel()->openExternalLinks());
    }

    // An id without a row leaves the strip empty, but the card is still built and its tabs still
    // ask for 77, not for 0 or another organisation.
    void unknownOrganisation()
    {
        OrgPropWidget card(nullptr, 77);
        QCOMPARE(stripTexts(card), (QStringList{QString(), QString(), QString(), QString()}));
        QCOMPARE(card.tabWidget()->count(), 3);
        QCOMPARE(card.contractsTab()->orgId(), 77);
        QCOMPARE(card.termsTab()->orgId(), 77);
        QCOMPARE(card.usersTab()->viewModel()->orgFilter(), 77);
    }

    void defaultGeometry_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        // The first rectangle is centred: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. The
        // second is centred only across, (1280 - 640) / 2 = 320; its top is 180, where vertical
        // centring would give 120, so centring alone does not reproduce both rows.
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(560, 240, 800, 600);
        QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << QRect(320, 180, 640, 480);
    }

    void defaultGeometry()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        QCOMPARE(cardGeometry(screen), expected);
    }

    // Without stored settings the card takes the default rectangle of the
    // screen it opens on; once closed, the next card opens where it was.
    void geometryIsStored()
    {
        // The full screen rectangle feeds the default geometry, while the available area, without
        // panels or taskbars, is what the result is fitted into.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QRect stored;
        {
            // The inner scope matters: the card is never closed here, so leaving the scope
            // destroys it and that is what writes the settings checked afterwards.
            OrgPropWidget card(nullptr, 2);
            // The default rectangle, grown where the card's layout needs more.
            const QSize needed = MoxWindowFit::neededSize(&card);
            QCOMPARE(card.geometry(), MoxWindowFit::fitRect(cardGeometry(screen), needed, available));
            // The wanted 500 by 400 may be smaller than the layout needs. Fitting it first gives a
            // rectangle the card can really keep, so the later comparison does not depend on fonts
            // or style.
            stored = MoxWindowFit::fitRect(QRect(30, 40, 500, 400), needed, available);
            card.setGeometry(stored);
        }
        QVERIFY(MoxUserSettings().contains(QStringLiteral("OrgPropWidget/WidgetGeometry")));
        QVERIFY(MoxUserSettings().contains(QStringLiteral("OrgPropWidget/WidgetState")));
        OrgPropWidget again(nullptr, 2);
        QCOMPARE(again.geometry(), stored);
    }

    void storedTabIndex_data()
    {
        // The column is a QVariant so that an invalid value can stand for a key that was never
        // written, which a plain int could not tell from a stored 0.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("current");
        QTest::newRow("none") << QVariant() << 0;
        QTest::newRow("terms") << QVariant(2) << 2;
        QTest::newRow("contracts") << QVariant(1) << 1;
        // With three tabs the valid range is 0 to 2. An index outside it falls back to the first
        // tab and is not clamped to the nearest one: 5 gives 0, not 2.
        QTest::newRow("beyond the tabs, left by a terminal card") << QVariant(5) << 0;
        QTest::newRow("negative") << QVariant(-1) << 0;
    }

    void storedTabIndex()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, current);
        if (stored.isValid())
            MoxUserSettings().setValue(QStringLiteral("tabWidgetCurrentIndex"), stored);
        {
            OrgPropWidget card(nullptr, 2);
            QCOMPARE(card.tabWidget()->currentIndex(), current);
            card.tabWidget()->setCurrentIndex(1);
        }
        // The plain key, not under the card's name: the terminal card reads it.
        QCOMPARE(MoxUserSettings().value(QStringLiteral("tabWidgetCurrentIndex")).toInt(), 1);
        QVERIFY(!MoxUserSettings().contains(QStringLiteral("OrgPropWidget/tabWidgetCurrentIndex")));
    }

    void closing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Alt+F4") << false;
    }

    // Other keys do nothing; Escape and the menu's shortcut close the card,
    // and the next card opens on the tab that was current.
    void closing()
    {
        QFETCH(bool, escape);
        // The card lives on the heap because WA_DeleteOnClose makes Qt delete it, which would be
        // fatal for a stack object. The guard turning null then proves that the key really closed
        // the card.
        auto* card = new OrgPropWidget(nullptr, 2);
        card->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<OrgPropWidget> guard(card);
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card));
        // Qt delivers a shortcut only within the active window, so Alt+F4 would go unnoticed if
        // the key were sent before activation.
        card->activateWindow();
        QTRY_VERIFY(card->isActiveWindow());
        // Tab 2 differs from the default 0, so the next card can only open there if closing stored
        // the index.
        card->tabWidget()->setCurrentIndex(2);
        QTest::keyClick(card, Qt::Key_A);
        QVERIFY(guard && guard->isVisible());
        if (escape)
            QTest::keyClick(card, Qt::Key_Escape);
        else
            QTest::keyClick(card, Qt::Key_F4, Qt::AltModifier);
        // Deletion on close is deferred to the event loop, hence the retrying check in place of an
        // immediate one.
        QTRY_VERIFY(!guard);

        OrgPropWidget next(nullptr, 2);
        QCOMPARE(next.tabWidget()->currentIndex(), 2);
    }

    // An expected id of 0 means that no card may open. The link name is case sensitive, and the
    // number must be a whole positive one: "orgId=x2" does not yield 2.
    void openedByLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("orgId");
        QTest::newRow("orgId=2") << QStringLiteral("orgId=2") << 2;
        QTest::newRow("unknown id still opens") << QStringLiteral("orgId=77") << 77;
        QTest::newRow("orgId=0") << QStringLiteral("orgId=0") << 0;
        QTest::newRow("no number") << QStringLiteral("orgId=") << 0;
        QTest::newRow("not a number") << QStringLiteral("orgId=x2") << 0;
        QTest::newRow("negative") << QStringLiteral("orgId=-3") << 0;
        QTest::newRow("other case") << QStringLiteral("OrgId=2") << 0;
    }

    void openedByLinks()
    {
        QFETCH(QString, link);
        QFETCH(int, orgId);
        registerOrgCardWindows();
        QWidget opener;
        opener.show();
        // The return value has to agree with the outcome: true exactly when a card was opened,
        // which the count of child cards below confirms.
        QCOMPARE(LinkHandler::decodeLink(&opener, link), orgId > 0);
        const QList<OrgPropWidget*> cards = opener.findChildren<OrgPropWidget*>();
        QCOMPARE(cards.size(), orgId > 0 ? 1 : 0);
        if (cards.isEmpty())
            return;
        // The card is a child of the stack-allocated opener yet a window of its own. Waiting for
        // it to vanish shows that closing deletes it, before the opener's destructor could do so
        // as its parent.
        QPointer<OrgPropWidget> card(cards.first());
        QCOMPARE(card->orgId(), orgId);
        QVERIFY(card->isWindow());
        QVERIFY(card->isVisible());
        QCOMPARE(card->windowModality(), Qt::ApplicationModal);
        QVERIFY(card->testAttribute(Qt::WA_DeleteOnClose));
        card->close();
        QTRY_VERIFY(!card);
    }

    // Here the opener is called directly, past the link parser, so it must refuse ids of 0 and
    // below by itself. Checking the registration first rules out that the refusal merely comes
    // from a missing opener.
    void openerRefusesNoOrganisation()
    {
        registerOrgCardWindows();
        QVERIFY(WindowOpeners::isRegistered(WindowKind::OrgCard));
        QVERIFY(!WindowOpeners::open(WindowKind::OrgCard, nullptr, 0));
        QVERIFY(!WindowOpeners::open(WindowKind::OrgCard, nullptr, -1));
        QVERIFY(openCards().isEmpty());
    }

private:
    // Members are destroyed in reverse order, so the model tree goes before the application.
    std::unique_ptr<MoxApplication> m_app;
    std::unique_ptr<RootModel> m_root;
};

QTEST_MAIN(TestOrgPropWidget)
#include "tst_orgpropwidget.moc"
