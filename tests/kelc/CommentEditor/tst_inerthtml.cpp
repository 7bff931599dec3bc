// Stored HTML that names local files, through every way the comment editor
// and its views take it: shown, appended, pasted, measured and reduced to
// comment text. Each shows at once and no file is opened. Typed markup
// stays text on its way to the server and back.

#include "CommentLinks.h"
#include "DragDropTextEdit.h"
#include "HostileHtmlProbe.h"
#include "InertTextDocument.h"
#include "MoxApplication.h"

#include <QtTest>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextImageFormat>

#include <functional>
#include <memory>

namespace {

using Sink = std::function<QString(const QString& html)>;

// The size of every picture the document would paint.
QList<QSize> pictureSizes(QTextDocument* document)
{
    // Every picture adds an entry, even one that did not load: its resource casts to a null pixmap
    // and counts as 0 by 0.
    QList<QSize> sizes;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            // A fragment of ordinary text yields an image format that is not valid, so only
            // fragments that stand for a picture go further.
            if (!image.isValid())
                continue;
            // The size is taken from the resource the document resolves, not from width and height
            // in the tag, so markup alone cannot make a picture look loaded.
            const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(image.name()));
            sizes << qvariant_cast<QPixmap>(resource).size();
        }
    }
    return sizes;
}

// Gives the text that a test compares, or the words "picture shown" if a picture of the probe's
// size was loaded. That marker lacks the word which hostileHtmlReadsNothing() looks for, so a
// loaded picture fails the row even if the probe recorded no opened file.
QString shown(QTextEdit& edit)
{
    // Painting lays out and loads every picture.
    edit.grab();
    const QSize picture(HostileHtmlProbe::PictureWidth, HostileHtmlProbe::PictureHeight);
    if (pictureSizes(edit.document()).contains(picture))
        return QStringLiteral("picture shown");
    return edit.toPlainText();
}

} // namespace

// All tests share one probe, and its list of opened files carries over between them. A test that
// reads the list therefore calls takeOpened() once before its action, to drop older entries, and
// once after it.
class TestInertHtml : public QObject
{
    Q_OBJECT

private:
    // Must exist before the data functions run, because they take their cases from it.
    std::unique_ptr<HostileHtmlProbe> m_probe;

    // The caller owns the editor, which has no parent; the callers hold it in a unique_ptr.
    static DragDropTextEdit* newEditor()
    {
        auto* edit = new DragDropTextEdit;
        // Stopping the timer and answering each link question with an empty string keeps link
        // lookups out of what is measured here.
        edit->linkSearchTimer()->stop();
        edit->setLinkAsker([](const QString&, const QString&) { return QString(); });
        edit->resize(400, 200);
        edit->show();
        return edit;
    }

    // Every sink of the editor family, by name.
    static QMap<QString, Sink> sinks()
    {
        // The key serves twice: as the first half of a row's name and as the way the test finds
        // the function again. Each function builds its own widget or document, so nothing one row
        // loaded can be reused by the next.
        QMap<QString, Sink> all;
        all.insert(QStringLiteral("editor setCommentHtml"), [](const QString& html) {
            std::unique_ptr<DragDropTextEdit> edit(newEditor());
            edit->setCommentHtml(html);
            return shown(*edit);
        });
        all.insert(QStringLiteral("read-only view append"), [](const QString& html) {
            std::unique_ptr<DragDropTextEdit> edit(newEditor());
            edit->append(html);
            // The HTML goes in before the view turns read-only, so this covers content that is
            // appended and then only looked at.
            edit->setReadOnly(true);
            return shown(*edit);
        });
        all.insert(QStringLiteral("editor paste"), [](const QString& html) {
            std::unique_ptr<DragDropTextEdit> edit(newEditor());
            auto* mime = new QMimeData;
            mime->setHtml(html);
            // The clipboard takes ownership of the mime data, so it is not deleted here.
            QGuiApplication::clipboard()->setMimeData(mime);
            edit->paste();
            return shown(*edit);
        });
        // Nothing is painted by this function itself; it returns the reduced comment text, which
        // must still hold the visible word.
        all.insert(QStringLiteral("editor commentText"), [](const QString& html) {
            std::unique_ptr<DragDropTextEdit> edit(newEditor());
            edit->setCommentHtml(html);
            return edit->commentText();
        });
        all.insert(QStringLiteral("measured document"), [](const QString& html) {
            InertTextDocument document;
            document.setHtml(html);
            document.setTextWidth(300);
            // The size is not used. Asking for it forces the layout to finish, and layout is the
            // step that asks for pictures.
            document.documentLayout()->documentSize();
            if (pictureSizes(&document).contains(QSize(HostileHtmlProbe::PictureWidth, HostileHtmlProbe::PictureHeight)))
                return QStringLiteral("picture shown");
            return document.toPlainText();
        });
        all.insert(QStringLiteral("text browser"), [](const QString& html) {
            QTextBrowser browser;
            // Has to come before setHtml(): the HTML is parsed by whichever document is installed
            // at that moment, and a style sheet is requested during parsing.
            installInertDocument(&browser);
            browser.resize(400, 200);
            browser.show();
            browser.setHtml(html);
            return shown(browser);
        });
        return all;
    }

private slots:
    void initTestCase()
    {
        m_probe.reset(new HostileHtmlProbe);
        // A failure in initTestCase() makes QtTest skip the test functions, so none of them runs
        // with a probe that cannot record.
        QVERIFY(m_probe->isValid());
    }

    void cleanupTestCase()
    {
        m_probe.reset();
    }

    // The probe tells a reading document from an inert one.
    void plainDocumentWouldRead()
    {
        m_probe->takeOpened();
        QTextDocument plain;
        plain.setHtml(QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\" /><img src=\"%2\">")
                          .arg(m_probe->styleSheet, m_probe->picture));
        // Parsing asks for the style sheet but the picture waits for layout, so both steps must be
        // done before the list is taken.
        plain.documentLayout()->documentSize();
        const QStringList opened = m_probe->takeOpened();
        // This is the control for hostileHtmlReadsNothing(): an empty list there means something
        // only if the same probe does report files read by an ordinary document.
        QVERIFY2(opened.contains(QStringLiteral("style.css")), qPrintable(opened.join(',')));
        QVERIFY2(opened.contains(QStringLiteral("shown.png")), qPrintable(opened.join(',')));
    }

    void hostileHtmlReadsNothing_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<QString>("html");
        // Crosses each sink with each case, so with six sinks one new case in the probe adds six
        // rows.
        for (const QString& sink : sinks().keys()) {
            for (const HostileHtmlProbe::Case& c : m_probe->cases())
                QTest::newRow(qPrintable(sink + QStringLiteral(": ") + c.name)) << sink << c.html;
        }
    }

    void hostileHtmlReadsNothing()
    {
        QFETCH(QString, sink);
        QFETCH(QString, html);
        m_probe->takeOpened();
        // A device or FIFO read would hang or exhaust the test; the probe
        // records any file that was opened.
        const QString text = sinks().value(sink)(html);
        // Without this check a sink that threw the whole comment away would pass, since it opens
        // nothing either.
        QVERIFY2(text.contains(QStringLiteral("видно")), qPrintable(text));
        const QStringList opened = m_probe->takeOpened();
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(',')));
    }

    // The program's own embedded pictures still load.
    void embeddedResourcesLoad()
    {
        const QString path = QStringLiteral(":/Icon/add.png");
        const QSize size = QImage(path).size();
        // If the icon were not built into the test, both sizes below would be empty and would
        // compare equal, so that is ruled out first.
        QVERIFY(!size.isEmpty());
        // The same picture is asked for as qrc:/Icon/add.png here and as :/Icon/add.png in the
        // markup below; both spellings must load.
        const QVariant resource = InertTextDocument::resourceFor(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc") + path));
        QCOMPARE(qvariant_cast<QPixmap>(resource).size(), size);
        InertTextDocument document;
        document.setHtml(QStringLiteral("<img src=\"%1\">").arg(path));
        QCOMPARE(pictureSizes(&document), QList<QSize>{size});
        // Anything else is empty, yet not null: Qt has nothing to fall back to.
        const QVariant refused = InertTextDocument::resourceFor(QTextDocument::StyleSheetResource,
                                                                QUrl(QStringLiteral("file:///etc/passwd")));
        QVERIFY(!refused.isNull());
        QCOMPARE(refused.toString(), QString());
        QVERIFY(!InertTextDocument::resourceFor(QTextDocument::ImageResource, QUrl(m_probe->picture)).isNull());
    }

    void typedMarkupStaysText_data()
    {
        // "typed" is both what the keys enter and what the editor shows; "sent" is the comment
        // text made from it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("bold") << QStringLiteral("<b>x</b>") << QStringLiteral("&lt;b&gt;x&lt;/b&gt;");
        // Angle brackets and ampersands are replaced, while quotes stay as typed.
        QTest::newRow("link") << QStringLiteral("<link rel=\"stylesheet\" href=\"/dev/zero\">")
                              << QStringLiteral("&lt;link rel=\"stylesheet\" href=\"/dev/zero\"&gt;");
        // Text that already looks like an entity is escaped once more: the typed "&lt;" becomes
        // "&amp;lt;", so one unescaping gives back the four typed characters and not a bracket.
        QTest::newRow("entity") << QStringLiteral("a &lt; b & c") << QStringLiteral("a &amp;lt; b &amp; c");
        QTest::newRow("anchor") << QStringLiteral("<a href=\"/link/x\">y</a>")
                                << QStringLiteral("&lt;a href=\"/link/x\"&gt;y&lt;/a&gt;");
    }

    void typedMarkupStaysText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        std::unique_ptr<DragDropTextEdit> edit(newEditor());
        // Enters the text key by key, the way a user does, so it never passes through an HTML
        // setter.
        QTest::keyClicks(edit.get(), typed);
        QCOMPARE(edit->toPlainText(), typed);
        QCOMPARE(edit->commentText(), sent);
        // Shown back, by another client's view too, as typed.
        std::unique_ptr<DragDropTextEdit> view(newEditor());
        view->setCommentHtml(edit->commentText());
        QCOMPARE(view->toPlainText(), typed);
        QCOMPARE(view->commentText(), sent);
        // An escaped anchor must not be picked up as a link when the sent text is searched for
        // file links.
        QVERIFY(fileLinksFromHtml(sent).isEmpty());
    }

    // Escaped typed text in front of a link: positions still count what shows.
    void escapedTextBesideLinks()
    {
        std::unique_ptr<DragDropTextEdit> edit(newEditor());
        const QString anchor = hyperlinkAnchor(QStringLiteral("/link/YWJj/1400000000/web/ZnRwOi8vaC8eEQq"),
                                               QStringLiteral("abc"));
        const QString text = QStringLiteral("a&lt;b") + anchor + QStringLiteral("&amp;z");
        edit->setCommentHtml(text);
        QCOMPARE(edit->commentText(), text);
        // Document "a<b abc &z": 1 '<', 5 in "abc", 9 'z'.
        int pos = 1;
        // linkAt() takes a position in the document and leaves in the same variable the matching
        // offset in the comment text. This is why pos is set anew before each call and then used
        // to index text.
        QVERIFY(!edit->linkAt(pos).isLink());
        QCOMPARE(text.mid(pos, 4), QStringLiteral("&lt;"));
        pos = 5;
        const CommentLink link = edit->linkAt(pos);
        QVERIFY(link.isLink());
        QCOMPARE(link.cachePath, QStringLiteral("abc"));
        pos = 9;
        QVERIFY(!edit->linkAt(pos).isLink());
        // The 'z' is position 9 of the document but the last character of the text, because the
        // escapes and the anchor's tag take up more room there than they show.
        QCOMPARE(text.mid(pos), QStringLiteral("z"));
        // A cut never splits an escaped character.
        QCOMPARE(DragDropTextEdit::cutCommentText(QStringLiteral("ab&lt;cd"), 4), QStringLiteral("ab"));
        // The escape fills offsets 2 to 5. A limit of 4 would end inside it, so the cut falls back
        // to "ab"; a limit of 6 ends just behind it and keeps it whole.
        QCOMPARE(DragDropTextEdit::cutCommentText(QStringLiteral("ab&lt;cd"), 6), QStringLiteral("ab&lt;"));
        // A bare ampersand starts no escape, so it may be the last character kept.
        QCOMPARE(DragDropTextEdit::cutCommentText(QStringLiteral("a & b c"), 3), QStringLiteral("a &"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MoxApplication mox(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717);
    // Declared last, so it is destroyed first, while both application objects still exist.
    TestInertHtml test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inerthtml.moc"
