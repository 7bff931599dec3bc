/*
 * Checks the about box, the change history dialog and the network access manager behind the
 * dialog's web page. The blocking calls are tested with a zero-length timer queued beforehand,
 * whose handler inspects and closes the window from inside the modal loop. Links are followed by a
 * real mouse click into a recording receiver, while requests are sorted by the type of reply they
 * get. The last tests drive the manager alone, without a page, to pin what it refuses and what it
 * still serves.
 */
#include "AboutBox.h"
#include "ChangeHistoryDialog.h"
#include "MoxApplication.h"
#include "ResourceOnlyNetworkAccessManager.h"
#include "ShellResources.h"
#include "TestApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkReply>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>
#include <QtTest>

// Keeps the URLs in order of arrival, so that comparing the whole list also catches a click
// delivered twice.
class LinkReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> links;

public slots:
    void linkClicked(const QUrl& url) { links << url; }
};

class TestAboutBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aboutBox();
    void historyShowsTheEmbeddedPage();
    void historyLinksGoToTheReceiver();
    void historyRunsModally();
    void historyPageReachesNoNetwork();
    void networkRefused_data();
    void networkRefused();
    void resourcesServed();

private:
    // Made once in initTestCase and kept for all test functions. QTEST_MAIN creates the test
    // object after its own QApplication, so this is destroyed before that one.
    QScopedPointer<MoxApplication> m_app;
};

void TestAboutBox::initTestCase()
{
    m_app.reset(newTestApplication());
    initShellResources();
}

void TestAboutBox::aboutBox()
{
    // The text is pinned to the letter, without a trailing newline, so a new version or time stamp
    // has to be entered here as well.
    QCOMPARE(aboutBoxText(), QStringLiteral("Name: Brevantor\nVersion: 1.4.2\nTimeStamp: 6717"));

    QWidget parent;
    QString title;
    QString text;
    QWidget* boxParent = nullptr;
    // The handler cannot run before showAboutBox enters its modal event loop, and by then the box
    // is the active modal widget. Results are copied out because the box may be gone once the call
    // returns.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        boxParent = box->parentWidget();
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        QCOMPARE(box->icon(), QMessageBox::Information);
        // Ends the modal loop; without it showAboutBox would not return and the test would hang.
        box->accept();
    });
    showAboutBox(&parent);
    QCOMPARE(title, QStringLiteral("Brevantor"));
    QCOMPARE(text, aboutBoxText());
    QCOMPARE(boxParent, &parent);
}

void TestAboutBox::historyShowsTheEmbeddedPage()
{
    ChangeHistoryDialog dialog(nullptr, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("История изменений приложения"));
    // Half the screen in both directions: a 1920 by 1080 screen gives 960 by 540.
    QCOMPARE(dialog.minimumSize(), QGuiApplication::primaryScreen()->size() / 2);

    QWebView* view = dialog.webView();
    // No event loop runs between the constructor and this read, so the page text has to be in
    // place when the constructor returns.
    const QString text = view->page()->mainFrame()->toPlainText();
    QVERIFY2(text.contains(QLatin1String("1.4.2")), qPrintable(text.left(200)));
    QVERIFY(text.contains(QStringLiteral("Brevantor: история изменений")));
    // Versions newest first.
    QVERIFY(text.indexOf(QLatin1String("1.4.2")) < text.indexOf(QLatin1String("1.0.0")));

    QWebSettings* settings = view->page()->settings();
    QVERIFY(!settings->testAttribute(QWebSettings::JavascriptEnabled));
    QVERIFY(!settings->testAttribute(QWebSettings::PluginsEnabled));
    QVERIFY(!settings->testAttribute(QWebSettings::LocalContentCanAccessRemoteUrls));
    QVERIFY(qobject_cast<ResourceOnlyNetworkAccessManager*>(view->page()->networkAccessManager()));
    // With this policy WebKit emits a signal for a clicked link and does not navigate, which
    // historyLinksGoToTheReceiver relies on.
    QCOMPARE(view->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
}

void TestAboutBox::historyLinksGoToTheReceiver()
{
    // Declared before the dialog so that it outlives it.
    LinkReceiver receiver;
    ChangeHistoryDialog dialog(&receiver, nullptr);
    QWebView* view = dialog.webView();

    // A page with a link, clicked for real: nothing loads inside the view.
    view->setHtml(QStringLiteral("<html><body style='margin:0'>"
                                 "<a href='https://example.org/notes' style='display:block;width:200px;"
                                 "height:50px'>notes</a></body></html>"));
    dialog.resize(400, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The body has no margin and the link is a block of 200 by 50 pixels, so the point (20, 20)
    // falls inside it.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTRY_COMPARE(receiver.links, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/notes"))}));
    // setHtml without a base URL leaves the view with an empty or blank address. A followed link
    // would change the address and replace the text checked next.
    QVERIFY(view->url().isEmpty() || view->url() == QUrl(QStringLiteral("about:blank")));
    QVERIFY(view->page()->mainFrame()->toPlainText().contains(QLatin1String("notes")));
}

void TestAboutBox::historyRunsModally()
{
    LinkReceiver receiver;
    QWidget parent;
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<ChangeHistoryDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        shown = true;
        QCOMPARE(dialog->parentWidget(), &parent);
        dialog->reject();
    });
    showChangeHistory(&receiver, &parent);
    // Shows that the handler got past its check for the dialog; a call that returned without
    // opening one would leave this false.
    QVERIFY(shown);
    // Discarded once closed.
    QVERIFY(parent.findChildren<ChangeHistoryDialog*>().isEmpty());
}

void TestAboutBox::historyPageReachesNoNetwork()
{
    ChangeHistoryDialog dialog(nullptr, nullptr);
    QWebPage* page = dialog.webView()->page();
    auto* manager = qobject_cast<ResourceOnlyNetworkAccessManager*>(page->networkAccessManager());
    QVERIFY(manager);
    // The engine deletes its replies; note what each request got instead.
    QStringList served;
    QStringList refused;
    connect(manager, &QNetworkAccessManager::finished, this, [&](QNetworkReply* reply) {
        (qobject_cast<RefusedNetworkReply*>(reply) ? refused : served) << reply->url().toString();
    });

    // What a tampered history could pull in.
    page->mainFrame()->setHtml(QStringLiteral("<html><head>"
                                              "<link rel='stylesheet' href='http://example.org/style.css'>"
                                              "</head><body><img src='https://example.org/track.png'>"
                                              "<iframe src='http://example.org/frame'></iframe>"
                                              "<img src='qrc:/Icon/appicon.png'></body></html>"),
                               QUrl());
    // Stylesheet, frame and two images make four requests. Waiting for the sum lets a wrongly
    // served one end the wait too, and the comparisons below then name it.
    QTRY_COMPARE(served.size() + refused.size(), 4);
    QCOMPARE(served, QStringList{"qrc:/Icon/appicon.png"});
    // Replies may finish in any order. Sorted, the "http:" addresses come before "https:" because
    // a colon sorts before the letter s.
    refused.sort();
    QCOMPARE(refused, (QStringList{"http://example.org/frame", "http://example.org/style.css",
                                   "https://example.org/track.png"}));
}

void TestAboutBox::networkRefused_data()
{
    QTest::addColumn<QString>("url");
    // The enum travels as an int, which QVariant carries without a registered type.
    QTest::addColumn<int>("operation");
    QTest::newRow("http") << "http://127.0.0.1:9/changes" << int(QNetworkAccessManager::GetOperation);
    QTest::newRow("https") << "https://example.org/" << int(QNetworkAccessManager::GetOperation);
    QTest::newRow("local file") << "file:///etc/hostname" << int(QNetworkAccessManager::GetOperation);
    // Refused although a data URL needs no network: the rule goes by what is allowed, not by what
    // would leave the machine.
    QTest::newRow("data") << "data:text/plain,hello" << int(QNetworkAccessManager::GetOperation);
    QTest::newRow("ftp") << "ftp://example.org/x" << int(QNetworkAccessManager::GetOperation);
    // The scheme is one that resourcesServed gets an answer for, so this row pins that the
    // operation counts too.
    QTest::newRow("post to qrc") << "qrc:/Help/changelog.html" << int(QNetworkAccessManager::PostOperation);
}

void TestAboutBox::networkRefused()
{
    QFETCH(QString, url);
    QFETCH(int, operation);

    ResourceOnlyNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    QScopedPointer<QNetworkReply> reply(operation == QNetworkAccessManager::PostOperation
                                            ? manager.post(request, QByteArray("x"))
                                            : manager.get(request));
    QVERIFY(qobject_cast<RefusedNetworkReply*>(reply.data()));
    // The spies are attached after the request was made, so the refusal has to be signalled later,
    // from the event loop. Signals emitted inside get() or post() would be missed and the counts
    // would stay at 0.
    QSignalSpy finished(reply.data(), &QNetworkReply::finished);
    QSignalSpy failed(reply.data(), &QNetworkReply::errorOccurred);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 1000);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
    QVERIFY(reply->isFinished());
    QVERIFY(reply->readAll().isEmpty());
}

void TestAboutBox::resourcesServed()
{
    ResourceOnlyNetworkAccessManager manager;
    QScopedPointer<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(QStringLiteral("qrc:/Icon/appicon.png")))));
    QVERIFY(!qobject_cast<RefusedNetworkReply*>(reply.data()));
    QSignalSpy finished(reply.data(), &QNetworkReply::finished);
    // Polls the state and not the signal, so a reply that finished early passes as well.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 1000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // A PNG file begins with these four bytes. The hex escape ends at the P, which is not a hex
    // digit.
    QVERIFY(reply->readAll().startsWith("\x89PNG"));
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
