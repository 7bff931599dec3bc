// Hyperlinks of comments: hrefs and anchors written literally, the href
// parser, link kinds, default names, the HTML reduction through the
// off-screen page and the positions of the links of a comment text.

#include "CommentLinks.h"
#include "CurrentUser.h"
#include "EditHyperlinkDialog.h"
#include "MoxApplication.h"

#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWebFrame>
#include <QWebPage>

// Feeds small literal inputs to the link helpers and compares whole strings, parsed fields and
// offsets, so a change in the stored href or anchor format shows up as a failed comparison. QtTest
// runs the private slots as separate tests, and parseHref is repeated for the rows that
// parseHref_data supplies. The slots share no fields, so no test depends on what another left
// behind. Files are made in temporary directories that go away with the slot, and the one server
// listens on the local machine only.
class TestCommentLinks : public QObject
{
    Q_OBJECT

private slots:
    // The part after the date says where the file belongs. A nonzero projectId gives "proj/7";
    // with projectId 0 the second argument is used instead and gives "user/15". The next part
    // depends on the file's content, so it is computed with fileMd5Prefix rather than written out.
    void hrefOfFileLink()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Closing flushes the byte to disk. Until then it may sit in QFile's buffer, and the
        // digest could be taken of an empty file.
        file.close();
        TrasportFileInfo info;
        info.title = QStringLiteral("abc");
        info.created = 1400000000;
        info.projectId = 7;
        info.sourcePath = path;
        const QString href = buildLinkHref(info, 15);
        QVERIFY(href.startsWith(QStringLiteral("/link/YWJj/1400000000/proj/7/") + fileMd5Prefix(path) + "/"));
        info.projectId = 0;
        QVERIFY(buildLinkHref(info, 15).startsWith(QStringLiteral("/link/YWJj/1400000000/user/15/")));
        // A file that cannot be read makes no link.
        info.sourcePath = dir.filePath(QStringLiteral("missing.txt"));
        QCOMPARE(buildLinkHref(info, 15), QString());
    }

    // A web href carries neither an owner nor a file digest, so the whole string can be compared.
    // The 15 passed in leaves no trace in it.
    void hrefOfWebLink()
    {
        TrasportFileInfo info;
        info.title = QStringLiteral("abc");
        info.created = 1400000000;
        info.sourcePath = QStringLiteral("ftp://h/");
        QCOMPARE(buildLinkHref(info, 15), QStringLiteral("/link/YWJj/1400000000/web/ZnRwOi8vaC8eEQq"));
    }

    // Each row pairs an href with the fields it must parse into. Rows that are not file or web
    // links expect zero numbers and empty strings throughout.
    void parseHref_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<int>("projectId");
        QTest::addColumn<int>("ownerId");
        QTest::addColumn<int>("created");
        QTest::addColumn<QString>("remoteName");
        QTest::addColumn<QString>("sourcePath");
        QTest::addColumn<QString>("title");
        QTest::newRow("project file") << "/link/YWJj/1400000000/proj/7/0123456789/QzovYS50eHQeEQq" << 7 << 0
                                      << 1400000000 << "0123456789" << "C:/a.txt" << "abc";
        QTest::newRow("user file") << "/link/YWJj/1400000000/user/15/0123456789/QzovYS50eHQeEQq" << 0 << 15
                                   << 1400000000 << "0123456789" << "C:/a.txt" << "abc";
        QTest::newRow("web") << "/link/YWJj/1400000000/web/ZnRwOi8vaC8eEQq" << 0 << 0 << 1400000000 << ""
                             << "ftp://h/" << "abc";
        // Splitting at the slashes gives an empty part, "link", "YWJj", "1400000000" and "web":
        // five parts, one fewer than the web row above. Title and date are readable here, yet they
        // must stay unset, so a caller does not get a half-filled result.
        QTest::newRow("five parts") << "/link/YWJj/1400000000/web" << 0 << 0 << 0 << "" << "" << "";
        // The leading word is matched with its case, unlike the URL schemes in kinds().
        QTest::newRow("Link") << "/Link/YWJj/1400000000/web/ZnRwOi8vaC8eEQq" << 0 << 0 << 0 << "" << "" << "";
        QTest::newRow("empty") << "" << 0 << 0 << 0 << "" << "" << "";
        // The number in this form must not end up in ownerId.
        QTest::newRow("user link") << "userId=15" << 0 << 0 << 0 << "" << "" << "";
    }

    // Runs once per row; QTEST compares a field with the column of the given name. The open mode
    // has no column because parsing must leave it at OpenNone whatever the href.
    void parseHref()
    {
        QFETCH(QString, href);
        const TrasportFileInfo info = hrefToFileInfo(href);
        QTEST(info.projectId, "projectId");
        QTEST(info.ownerId, "ownerId");
        QTEST(info.created, "created");
        QTEST(info.remoteName, "remoteName");
        QTEST(info.sourcePath, "sourcePath");
        QTEST(info.title, "title");
        QCOMPARE(info.openMode, int(TrasportFileInfo::OpenNone));
    }

    void anchors()
    {
        const QString anchor = hyperlinkAnchor(QStringLiteral("H"), QStringLiteral("T"));
        QCOMPARE(anchor, QStringLiteral(" <a href=\"H\"><span style=\" text-decoration: underline; color:#0000ff;\">T</span></a> "));
        // The two spaces around the anchor belong to it and are taken off here. The remaining 82
        // characters are 80 of fixed markup plus one each for H and T.
        QCOMPARE(anchor.size() - 2, 82);
        QCOMPARE(ignoredLinkAnchor(QStringLiteral("  a   b ")).size() - 3, 81);
        // A title is text, never markup.
        QVERIFY(hyperlinkAnchor(QStringLiteral("H"), QStringLiteral("<b>x</b>")).contains(QStringLiteral("&lt;b&gt;x")));
    }

    // Schemes are recognised in either case. A path counts as a local file only when a file exists
    // there, which is why the directory itself gives None and the file is created before its own
    // check. An empty file is enough.
    void kinds()
    {
        QTemporaryDir dir;
        QCOMPARE(classifyLink(QString()), LinkKinds::None);
        QCOMPARE(classifyLink(QStringLiteral("FTP://x")), LinkKinds::Ftp);
        QCOMPARE(classifyLink(QStringLiteral("HTTP://x")), LinkKinds::Http);
        QCOMPARE(classifyLink(QStringLiteral("https://x")), LinkKinds::Https);
        QCOMPARE(classifyLink(dir.path()), LinkKinds::None);
        QCOMPARE(classifyLink(QStringLiteral("word")), LinkKinds::None);
        QFile file(dir.filePath(QStringLiteral("f.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(classifyLink(file.fileName()), LinkKinds::LocalFile);

        // Only the scheme matters for these URLs: web and FTP addresses pass, while local files,
        // relative paths and script URLs are refused.
        QVERIFY(isOpenableWebUrl(QUrl(QStringLiteral("HTTPS://x/"))));
        QVERIFY(isOpenableWebUrl(QUrl(QStringLiteral("ftp://x/"))));
        QVERIFY(!isOpenableWebUrl(QUrl(QStringLiteral("file:///x"))));
        QVERIFY(!isOpenableWebUrl(QUrl(QStringLiteral("/x"))));
        QVERIFY(!isOpenableWebUrl(QUrl(QStringLiteral("javascript:alert(1)"))));
    }

    // The name suggested for a link is the query if the URL has one, otherwise the host. For a
    // file it is the name up to the first dot, so "report.final.txt" gives "report" and not
    // "report.final". Text that is neither gives no suggestion.
    void defaultNames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.final.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(EditHyperlinkDialog::defaultName(QStringLiteral("http://host.ru/p?a=1")), QStringLiteral("a=1"));
        QCOMPARE(EditHyperlinkDialog::defaultName(QStringLiteral("https://host.ru/p")), QStringLiteral("host.ru"));
        QCOMPARE(EditHyperlinkDialog::defaultName(path), QStringLiteral("report"));
        QCOMPARE(EditHyperlinkDialog::defaultName(QStringLiteral("nothing")), QString());
    }

    // Drives the dialog without running its modal loop, so clicks are handled at once and the
    // outcome can be read from the labels. One character in the name is too short and two are
    // enough.
    void dialogButtons()
    {
        EditHyperlinkDialog dialog(7, {LinkKinds::Http, LinkKinds::LocalFile});
        QVERIFY(!dialog.okButton()->isEnabled());
        dialog.nameEdit()->setText(QStringLiteral("a"));
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(!dialog.ignoreButton()->isEnabled());
        dialog.nameEdit()->setText(QStringLiteral("ab"));
        QVERIFY(dialog.okButton()->isEnabled());
        // A kind not allowed here is refused without a dialog.
        QCOMPARE(dialog.editLink(QStringLiteral("ftp://h/"), QString()), QString());
        dialog.linkEdit()->setText(QStringLiteral("nothing"));
        // click() does nothing on a disabled button, so this step relies on the name "ab" still
        // being in place. The link text is judged only now, not while it is typed.
        dialog.okButton()->click();
        QCOMPARE(dialog.errorLabel()->text(), QStringLiteral("Это не файл и не веб-ссылка"));
        // Rejected is also the value a new dialog starts with, so this shows that the failed click
        // did not accept it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.linkEdit()->clear();
        dialog.okButton()->click();
        QCOMPARE(dialog.errorLabel()->text(), QStringLiteral("Все поля должны быть заполнены"));
    }

    void droppedText()
    {
        QMimeData text;
        text.setText(QStringLiteral("  file:///tmp/a b  "));
        QCOMPARE(droppedLinkText(&text), QStringLiteral("/tmp/a b"));
        QMimeData urls;
        urls.setUrls({QUrl(QStringLiteral("http://h/x"))});
        QCOMPARE(droppedLinkText(&urls), QStringLiteral("http://h/x"));
        QCOMPARE(droppedLinkText(nullptr), QString());
    }

    // QTextDocument rewrites the HTML it is given, so this checks that the reduction gets back to
    // the short comment form from toHtml() output. The flag decides whether anchors survive.
    void reduceDocumentHtml()
    {
        QTextDocument doc;
        const QString anchor = hyperlinkAnchor(QStringLiteral("/link/YWJj/1400000000/web/ZnRwOi8vaC8eEQq"),
                                               QStringLiteral("abc"));
        doc.setHtml(QStringLiteral("one<br />two") + anchor + QStringLiteral("three"));
        const QString kept = htmlToCommentText(doc.toHtml(), true);
        // The line break splits the body in two, so the last two lines are the comment. Taking
        // just those ignores whatever the document's header leaves in front.
        QCOMPARE(kept.section(QLatin1Char('\n'), -2), QStringLiteral("one\ntwo") + anchor + QStringLiteral("three"));
        const QString dropped = htmlToCommentText(doc.toHtml(), false);
        // The link goes together with its title, but the spaces on both sides of it remain, hence
        // two blanks before "three".
        QCOMPARE(dropped.section(QLatin1Char('\n'), -2), QStringLiteral("one\ntwo  three"));
    }

    void hostileHtmlRunsNothing()
    {
        // Scripts do not run and nothing is fetched: the page stays as sent.
        const QString html = QStringLiteral(
            "<html><body onload=\"document.body.innerHTML='x'\"><script>document.write('evil')</script>"
            "<img src=\"http://127.0.0.1:1/x.png\">safe</body></html>");
        QCOMPARE(htmlToCommentText(html, false).trimmed(), QStringLiteral("safe"));
        // The caller owns the page it gets, so the scoped pointer deletes it.
        QScopedPointer<QWebPage> page(newOffscreenPage());
        QVERIFY(!page->settings()->testAttribute(QWebSettings::JavascriptEnabled));
        QVERIFY(!page->settings()->testAttribute(QWebSettings::PluginsEnabled));
    }

    // Points each kind of embedded resource at a local server and expects no connection. The
    // results of the two calls do not matter here, only what they would have loaded.
    void hostileHtmlFetchesNothing()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // listen() was given no port, so the system picked a free one and it has to be read back.
        // The single arg() call below replaces every "%1" with this base.
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
        const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1s.css\"></head><body>"
                                            "<iframe src=\"%1frame\"></iframe><img src=\"%1i.png\">"
                                            "<object data=\"%1o.swf\"></object><a href=\"%1\">link</a>"
                                            "<div style=\"background:url(%1bg.png)\">text</div></body></html>")
                                 .arg(base);
        htmlToCommentText(html, true);
        fileLinksFromHtml(QStringLiteral("<a href=\"%1x\"><img src=\"%1y.png\">a</a>").arg(base));
        // Loading is asynchronous, and the server notices connections only while the event loop
        // runs. Without this wait the check would pass before a request could arrive.
        QTest::qWait(300);
        QVERIFY(!server.hasPendingConnections());
    }

    // Two sets of offsets are kept for a link: one into the HTML, with a line break counted as one
    // character, and one into the visible text. Ends are exclusive, so "abc" at 3 ends at 6.
    void linkPositions()
    {
        const QString a1 = hyperlinkAnchor(QStringLiteral("/link/YWJj/1400000000/web/ZnRwOi8vaC8eEQq"), QStringLiteral("abc"));
        const QString a2 = hyperlinkAnchor(QStringLiteral("/link/YWJj/1400000000/proj/7/0123456789/QzovYS50eHQeEQq"),
                                           QStringLiteral("de"));
        const QString text = QStringLiteral("x<br />") + a1 + QStringLiteral("y") + a2;
        const QList<CommentLink> links = fileLinksFromHtml(text);
        QCOMPARE(links.size(), 2);
        // The line break counts as one character.
        QCOMPARE(links.at(0).htmlStart, 3);
        QCOMPARE(links.at(0).htmlEnd, 3 + a1.size() - 2);
        // The hrefs of both links carry the same title part, yet the second link gives "de" below,
        // so this field comes from the visible text and not from the href.
        QCOMPARE(links.at(0).cachePath, QStringLiteral("abc"));
        QCOMPARE(links.at(0).sourcePath, QStringLiteral("ftp://h/"));
        QCOMPARE(links.at(0).textStart, 3);
        QCOMPARE(links.at(0).textEnd, 6);
        // Two characters for "x" and the break, the whole first anchor with its spaces, one for
        // "y" and one for the second anchor's leading space.
        QCOMPARE(links.at(1).htmlStart, 2 + a1.size() + 1 + 1);
        QCOMPARE(links.at(1).projectId, 7);
        QCOMPARE(links.at(1).cachePath, QStringLiteral("de"));
        // "x\n abc y de": the second text starts after " abc " "y" " ".
        QCOMPARE(links.at(1).textStart, 9);
        QCOMPARE(links.at(1).textEnd, 11);
    }
};

// The application object must exist before any widget or page is made, and as the first local it
// is destroyed last. The result of qExec becomes the exit code, nonzero when a test fails.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MoxApplication mox(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717);
    TestCommentLinks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commentlinks.moc"
