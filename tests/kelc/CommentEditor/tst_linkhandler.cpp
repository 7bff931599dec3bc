// The link handler: cards by id, windows by name, web links only for the
// web schemes through the browser seam, file links to the file manager in
// the open mode that the owner and project give.

#include "CommentLinks.h"
#include "FileManagerCvdh.h"
#include "LinkHandler.h"
#include "MoxApplication.h"
#include "MoxHelpers.h"
#include "RootModel.h"
#include "SessionUi.h"
#include "WindowOpeners.h"

#include <QLabel>
#include <QtTest>

namespace {

// Takes the place of the session's user interface: addresses are noted instead of reaching a
// browser, updates are declined and server errors are ignored.
class RecordingUi : public SessionUi
{
public:
    void showServerError(const QString&) override {}
    bool askForUpdate() override { return false; }
    void openUrl(const QUrl& url) override { opened.append(url); }
    // Addresses in the order they were requested. Nothing here empties the list by itself; links()
    // does so before each row.
    QList<QUrl> opened;
};

// Wraps an address as a web link. The leading parts are the same for each call, and the encoded
// address is the last part of the path.
QString webHref(const QString& address)
{
    return QStringLiteral("/link/YWJj/1400000000/web/") + encodeLinkName(address);
}

} // namespace

// The user interface and the window openers are registered for the whole process, not per test. A
// test that replaces an opener puts the recorder back at its end, because later tests count on it.
class TestLinkHandler : public QObject
{
    Q_OBJECT

private:
    // SessionUi is given the address of this member, so cleanupTestCase() takes it back before the
    // test object is destroyed.
    RecordingUi m_ui;
    struct Opened
    {
        QString card;
        int id;
        int mode;
        Qt::WindowModality modality;
    };
    QList<Opened> m_cards;
    // Counts only application-modal openings of the city window.
    int m_cityOpened = 0;

    // Makes an opener that notes its call under the given name. The name is captured by value, so
    // the opener stays usable after this call returns; its true result reports the window as
    // opened.
    WindowOpeners::Opener recorder(const QString& card)
    {
        return [this, card](QWidget*, int id, int mode, Qt::WindowModality modality, const WindowContext&) {
            m_cards.append({card, id, mode, modality});
            return true;
        };
    }

private slots:
    void initTestCase()
    {
        SessionUi::setInstance(&m_ui);
        WindowOpeners::setOpener(WindowKind::UserCard, recorder(QStringLiteral("user")));
        WindowOpeners::setOpener(WindowKind::OrgCard, recorder(QStringLiteral("org")));
        WindowOpeners::setOpener(WindowKind::CityTableWindow,
                                 [this](QWidget*, int, int, Qt::WindowModality modality, const WindowContext&) {
                                     // A window opened with another modality still reports success
                                     // but is not counted, so the "city" column catches it.
                                     if (modality == Qt::ApplicationModal)
                                         ++m_cityOpened;
                                     return true;
                                 });
    }

    void cleanupTestCase()
    {
        SessionUi::setInstance(nullptr);
        WindowOpeners::clear();
    }

    void links_data()
    {
        // An empty "card" means that no card may open, and an empty "browser" that no address may
        // be passed on. In those rows id and mode are only fillers and are not compared.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("city");
        QTest::addColumn<QString>("browser");
        QTest::newRow("userId=15") << "userId=15" << true << "user" << 15 << 4 << 0 << "";
        // An id has to be a positive number; zero, letters and negative values are refused and
        // open nothing.
        QTest::newRow("userId=0") << "userId=0" << false << "" << 0 << 0 << 0 << "";
        QTest::newRow("userId=abc") << "userId=abc" << false << "" << 0 << 0 << 0 << "";
        QTest::newRow("userId=-3") << "userId=-3" << false << "" << 0 << 0 << 0 << "";
        QTest::newRow("orgId=7") << "orgId=7" << true << "org" << 7 << 0 << 0 << "";
        QTest::newRow("CityTableWidget") << "CityTableWidget" << true << "" << 0 << 0 << 1 << "";
        // Window names must match exactly: a change of case or one trailing blank is enough to
        // refuse them.
        QTest::newRow("citytablewidget") << "citytablewidget" << false << "" << 0 << 0 << 0 << "";
        QTest::newRow("CityTableWidget blank") << "CityTableWidget " << false << "" << 0 << 0 << 0 << "";
        QTest::newRow("web https") << webHref(QStringLiteral("https://h/p?a=1")) << true << "" << 0 << 0 << 0
                                   << "https://h/p?a=1";
        QTest::newRow("web ftp") << webHref(QStringLiteral("ftp://h/")) << true << "" << 0 << 0 << 0 << "ftp://h/";
        // The web form of the link does not vouch for what it carries. The decoded address is
        // checked again, and a file scheme, a missing scheme or a script is refused.
        QTest::newRow("file url") << webHref(QStringLiteral("file:///x")) << false << "" << 0 << 0 << 0 << "";
        QTest::newRow("bare path") << webHref(QStringLiteral("/etc/passwd")) << false << "" << 0 << 0 << 0 << "";
        QTest::newRow("script") << webHref(QStringLiteral("javascript:alert(1)")) << false << "" << 0 << 0 << 0 << "";
        QTest::newRow("nothing") << "nothing" << false << "" << 0 << 0 << 0 << "";
    }

    void links()
    {
        QFETCH(QString, link);
        // The recorders only add to these, so what the previous row left must go before the link
        // is decoded.
        m_cards.clear();
        m_cityOpened = 0;
        m_ui.opened.clear();
        QTEST(LinkHandler::decodeLink(nullptr, link), "result");
        QFETCH(QString, card);
        QFETCH(int, id);
        QFETCH(int, mode);
        if (card.isEmpty()) {
            QVERIFY(m_cards.isEmpty());
        } else {
            QCOMPARE(m_cards.size(), 1);
            QCOMPARE(m_cards.first().card, card);
            QCOMPARE(m_cards.first().id, id);
            QCOMPARE(m_cards.first().mode, mode);
            QCOMPARE(m_cards.first().modality, Qt::ApplicationModal);
        }
        QTEST(m_cityOpened, "city");
        QFETCH(QString, browser);
        if (browser.isEmpty())
            QVERIFY(m_ui.opened.isEmpty());
        else
            QCOMPARE(m_ui.opened, QList<QUrl>({QUrl(browser)}));
    }

    void cardsWithoutOpenerDoNothing()
    {
        // A null opener removes the registration of this one kind; the other kinds keep theirs.
        WindowOpeners::setOpener(WindowKind::UserCard, nullptr);
        QVERIFY(!WindowOpeners::isRegistered(WindowKind::UserCard));
        QVERIFY(WindowOpeners::isRegistered(WindowKind::OrgCard));
        m_cards.clear();
        // The same link opens a card in links(), so the refusal here comes from the absent opener
        // alone.
        QVERIFY(!LinkHandler::decodeLink(nullptr, QStringLiteral("userId=15")));
        QVERIFY(m_cards.isEmpty());
        WindowOpeners::setOpener(WindowKind::UserCard, recorder(QStringLiteral("user")));
    }

    // The link's sender is the parent of what opens; a sender that is not a
    // widget opens it without one.
    void labelIsTheParent()
    {
        QList<QWidget*> parents;
        // The lambda refers to the local list, so it must be replaced before this function
        // returns.
        WindowOpeners::setOpener(WindowKind::OrgCard, [&](QWidget* parent, int, int, Qt::WindowModality,
                                                          const WindowContext&) {
            parents.append(parent);
            return true;
        });
        QLabel label;
        LinkHandler::connectLinks(&label, SIGNAL(linkActivated(QString)));
        emit label.linkActivated(QStringLiteral("orgId=3"));
        QObject plain;
        // objectNameChanged carries a QString, which makes a plain object able to send a link:
        // setting its name to "orgId=4" delivers that text from a sender that is no widget.
        connect(&plain, &QObject::objectNameChanged, LinkHandler::instance(), &LinkHandler::linkActivated);
        plain.setObjectName(QStringLiteral("orgId=4"));
        QCOMPARE(parents, (QList<QWidget*>{&label, nullptr}));
        WindowOpeners::setOpener(WindowKind::OrgCard, recorder(QStringLiteral("org")));
    }

    void numbers()
    {
        // Position 7 is the first character behind "userId=".
        QCOMPARE(LinkHandler::numberAt(QStringLiteral("userId=15"), 7), 15);
        // The whole rest of the text must be a number; "1x" is not read as 1. Zero stands for
        // failure, which is unambiguous because links() refuses zero as an id.
        QCOMPARE(LinkHandler::numberAt(QStringLiteral("userId=1x"), 7), 0);
        // A position before the start or beyond the end also gives 0 instead of reading outside
        // the text.
        QCOMPARE(LinkHandler::numberAt(QStringLiteral("userId=15"), -1), 0);
        QCOMPARE(LinkHandler::numberAt(QStringLiteral("x"), 5), 0);
    }

    void fileLinkModes_data()
    {
        // The test signs in as user 1, so "user/1" is the user's own file and "user/2" is not.
        // Project files and own files get 301, files of others 302.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("mode");
        QTest::newRow("project file") << "proj/7" << 301;
        QTest::newRow("own file") << "user/1" << 301;
        QTest::newRow("another user's file") << "user/2" << 302;
    }

    void fileLinkModes()
    {
        QFETCH(QString, target);
        QFETCH(int, mode);
        RootModel root;
        // The global pointer refers to a local model, so it is set back to null before the model
        // goes out of scope.
        rootModelPtr = &root;
        root.dataModel->userId->setValue(1, nullptr);
        const QString href = QStringLiteral("/link/YWJj/1400000000/") + target + QStringLiteral("/0123456789/")
                             + encodeLinkName(QStringLiteral("C:/a.txt"));
        FileManagerCvdh* manager = FileManagerCvdh::instance();
        // The manager is one shared instance and its downloads pile up from row to row, so the
        // test compares with the count before and looks at the last entry.
        const int before = manager->downloads().size();
        QVERIFY(LinkHandler::decodeLink(nullptr, href));
        QCOMPARE(manager->downloads().size(), before + 1);
        QCOMPARE(manager->downloads().last().openMode, mode);
        QCOMPARE(manager->downloads().last().sourcePath, QStringLiteral("C:/a.txt"));
        // Nothing is cleared in this test; the check relies on the last row of links() leaving the
        // list empty.
        QVERIFY(m_ui.opened.isEmpty());
        rootModelPtr = nullptr;
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MoxApplication mox(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717);
    TestLinkHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linkhandler.moc"
