// The comment editor with the hyperlink dialog replaced by a recorder: the
// comment text form, the link search, edits inside a link, the length
// limit, drops, the read-only link menu and which links may be uploaded.

#include "CommentLinks.h"
#include "DragDropTextEdit.h"
#include "MoxApplication.h"
#include "MoxHelpers.h"

#include <QtTest>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>

namespace {

// Drives a real editor through key presses, drop events and menus, and compares the resulting
// comment text. In place of the hyperlink dialog, install() plugs in a function that records the
// question and returns a prepared anchor, so no modal dialog blocks a run. A test therefore calls
// install() first, sets the answer before the step that may ask, then checks both the recorded
// questions and the text. This href is shared by the tests that need a web link and is built
// before main() starts.
const QString WebHref = QStringLiteral("/link/YWJj/1400000000/web/") + encodeLinkName(QStringLiteral("http://h/x"));

// One question put to the replaced dialog: the address found and the name proposed for it.
struct Asked
{
    QString link;
    QString name;
};

} // namespace

class TestDragDropTextEdit : public QObject
{
    Q_OBJECT

private:
    // Shared by the editors of a test, and emptied by each install(), so counts start again from
    // zero with every new editor.
    QList<Asked> m_asked;
    // What the replaced dialog returns; empty means that no link was made. install() does not
    // reset it, so a value stays until some test sets another.
    QString m_answer;

    // The lambda reads m_answer when it is called, not now, so a test may change the answer after
    // installing. The timer is stopped so that a pending tick does not start a search before the
    // test asks for one.
    void install(DragDropTextEdit& edit)
    {
        m_asked.clear();
        edit.setLinkAsker([this](const QString& link, const QString& name) {
            m_asked.append({link, name});
            return m_answer;
        });
        edit.linkSearchTimer()->stop();
    }

    // Calls the slot by name and, being in the same thread, returns after it has run. A failed
    // QVERIFY here marks the test as failed but leaves only this helper, not the calling test.
    static void search(DragDropTextEdit& edit)
    {
        QVERIFY(QMetaObject::invokeMethod(&edit, "slot_searchHyperLink"));
    }

    // Creates a readable file, which buildLinkHref needs to give an href at all. The directory is
    // the caller's and must outlive the use of the path, because its destructor removes the file.
    static QString makeFile(QTemporaryDir& dir, const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("data");
        file.close();
        return path;
    }

private slots:
    // Text in the comment form must come back unchanged, although QTextEdit keeps its own document
    // in between. A single leading space shows up as two in the plain text. An empty editor gives
    // an empty string, not an HTML skeleton.
    void commentTextForm()
    {
        DragDropTextEdit edit;
        install(edit);
        const QString anchor = hyperlinkAnchor(WebHref, QStringLiteral("abc"));
        const QString text = QStringLiteral("one<br />two") + anchor + QStringLiteral("end");
        edit.setCommentHtml(text);
        QCOMPARE(edit.commentText(), text);
        edit.setCommentHtml(QStringLiteral(" lead"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("  lead"));
        edit.clear();
        QCOMPARE(edit.commentText(), QString());
    }

    void linkSearchLeavesTheLastWord()
    {
        DragDropTextEdit edit;
        install(edit);
        m_answer = hyperlinkAnchor(WebHref, QStringLiteral("h"));
        edit.setPlainText(QStringLiteral("http://h/x blank word"));
        search(edit);
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.first().link, QStringLiteral("http://h/x"));
        QCOMPARE(m_asked.first().name, QString());
        QVERIFY(edit.commentText().contains(QStringLiteral("<a href=\"") + WebHref));
        QVERIFY(edit.commentText().endsWith(QStringLiteral("blank word")));
        // Nothing changed since: no second question.
        search(edit);
        QCOMPARE(m_asked.size(), 1);

        DragDropTextEdit single;
        install(single);
        single.setPlainText(QStringLiteral("http://h/x"));
        search(single);
        QCOMPARE(m_asked.size(), 0);
    }

    // The document is "xx abcdef yy", so position 6 lies between "c" and "d". The key adds a "z"
    // there and Backspace takes it out again; only the second step makes the text shorter and
    // raises the question, with the address the href stands for. The answer replaces the whole
    // link and leaves the text around it alone.
    void deletingInsideALinkAsks()
    {
        DragDropTextEdit edit;
        install(edit);
        edit.show();
        const QString anchor = hyperlinkAnchor(WebHref, QStringLiteral("abcdef"));
        edit.setCommentHtml(QStringLiteral("xx") + anchor + QStringLiteral("yy"));
        // Typing inside the link's text lengthens the HTML: no question.
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(6);
        edit.setTextCursor(cursor);
        QTest::keyClick(&edit, Qt::Key_Z);
        QCOMPARE(m_asked.size(), 0);
        // Deleting inside it asks for the link.
        m_answer = hyperlinkAnchor(WebHref, QStringLiteral("new"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.first().link, QStringLiteral("http://h/x"));
        QVERIFY(edit.commentText().contains(QStringLiteral(">new</span></a>")));
        QVERIFY2(edit.commentText().startsWith(QStringLiteral("xx")), qPrintable(edit.commentText()));
        QVERIFY(edit.commentText().endsWith(QStringLiteral("yy")));
    }

    // linkAt() takes the position by reference. Off a link it turns the document position into an
    // index into the comment text; on a link the returned CommentLink is what counts.
    void positionsOutsideLinks()
    {
        DragDropTextEdit edit;
        install(edit);
        const QString anchor = hyperlinkAnchor(WebHref, QStringLiteral("abc"));
        const QString text = QStringLiteral("ab<br />cd") + anchor + QStringLiteral("ef");
        edit.setCommentHtml(text);
        // Document "ab\ncd abc ef": 0 'a', 3 'c', 7 in "abc", 11 'e'.
        int pos = 1;
        QVERIFY(!edit.linkAt(pos).isLink());
        QCOMPARE(pos, 1);
        // The break is one character in the document but six in the comment text, so position 4
        // becomes index 9, the "d".
        pos = 4;
        QVERIFY(!edit.linkAt(pos).isLink());
        QCOMPARE(text.mid(pos, 1), QStringLiteral("d"));
        pos = 7;
        const CommentLink link = edit.linkAt(pos);
        QVERIFY(link.isLink());
        QCOMPARE(link.cachePath, QStringLiteral("abc"));
        // Position 10 is the "e" after the link. In the comment text ten characters and the whole
        // anchor come before it, so the index must skip the markup as well.
        pos = 10;
        QVERIFY(!edit.linkAt(pos).isLink());
        QCOMPARE(text.mid(pos, 2), QStringLiteral("ef"));
    }

    // The limit is applied when the user edits: after Backspace 49 characters are still too many,
    // and the text is cut to exactly the maximum. The message box is found as a child of the
    // editor after the key press has returned, so it must not block.
    void lengthLimit()
    {
        DragDropTextEdit edit;
        install(edit);
        edit.show();
        edit.setCommentHtml(QString(DragDropTextEdit::MaxCommentLength + 50, QLatin1Char('a')));
        edit.moveCursor(QTextCursor::End);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.commentText().size(), DragDropTextEdit::MaxCommentLength);
        QMessageBox* box = edit.findChild<QMessageBox*>();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Ограничение"));
        QCOMPARE(box->text(), QStringLiteral("Максимальный розмер комментария: 10240 символов\n"));
        box->close();
    }

    // A limit of 20 falls inside the opening tag, so the cut moves back to where the tag starts
    // and keeps the space before it. In the same way 4 falls inside the line break, and only "ab"
    // remains. A limit equal to the length changes nothing.
    void cutKeepsAnchorsWhole()
    {
        const QString anchor = hyperlinkAnchor(WebHref, QStringLiteral("abc"));
        const QString text = QStringLiteral("12345") + anchor;
        QCOMPARE(DragDropTextEdit::cutCommentText(text, 20), QStringLiteral("12345 "));
        QCOMPARE(DragDropTextEdit::cutCommentText(text, text.size()), text);
        QCOMPARE(DragDropTextEdit::cutCommentText(QStringLiteral("ab<br />cd"), 4), QStringLiteral("ab"));
    }

    // The drop point is near the start of the text, yet the link must go to the end. The events
    // are sent to the viewport, which is where a scroll area receives them, with the enter event
    // before the drop as in a real drag.
    void dropAppendsAtTheEnd()
    {
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("report.txt"));
        DragDropTextEdit edit;
        install(edit);
        edit.projectId = 7;
        edit.show();
        edit.setCommentHtml(QStringLiteral("first second"));
        TrasportFileInfo info;
        info.sourcePath = path;
        info.title = QStringLiteral("report");
        info.projectId = 7;
        m_answer = hyperlinkAnchor(buildLinkHref(info, 1), info.title);
        QMimeData mime;
        mime.setText(QStringLiteral("file://") + path);
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &drop);
        QVERIFY2(m_asked.size() == 1, qPrintable(droppedLinkText(&mime) + " " + QString::number(drop.isAccepted())));
        QCOMPARE(m_asked.first().link, path);
        QCOMPARE(edit.commentText(), QStringLiteral("first second") + m_answer);
        // The file was added to this editor by a drop, so its link counts as an attachment.
        // Compare shownLinksAreNeverUploaded, where the same kind of link arrives as ready text
        // and does not.
        const QList<TrasportFileInfo> files = edit.attachedFileLinks(edit.commentText());
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().sourcePath, path);
        QCOMPARE(files.first().projectId, 7);

        // A drop that gives no anchor changes nothing.
        m_answer.clear();
        QCoreApplication::sendEvent(edit.viewport(), &enter);
        QDropEvent again(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Taken after the enter event, so the comparison covers the drop alone.
        const QString before = edit.commentText();
        QCoreApplication::sendEvent(edit.viewport(), &again);
        QCOMPARE(edit.commentText(), before);
    }

    // The file exists and can be read, so the empty list is due to how the link got into the
    // editor and not to a missing file. Otherwise a received text could name any local path and
    // have that file sent.
    void shownLinksAreNeverUploaded()
    {
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("secret.txt"));
        TrasportFileInfo info;
        info.sourcePath = path;
        info.title = QStringLiteral("x");
        info.projectId = 3;
        const QString text = hyperlinkAnchor(buildLinkHref(info, 1), info.title);
        DragDropTextEdit edit;
        install(edit);
        // A text from the server (a comment being edited, pasted HTML).
        edit.setCommentHtml(text);
        QVERIFY(edit.attachedFileLinks(edit.commentText()).isEmpty());
    }

    // The link starts at position 2 in "x abcdef ", so position 5 is well inside it. The
    // anchorAt() check makes sure the computed point hits the link before the menu is judged.
    void readOnlyWebLinkMenu()
    {
        DragDropTextEdit edit;
        install(edit);
        edit.resize(400, 200);
        edit.show();
        edit.setReadOnly(true);
        edit.setCommentHtml(QStringLiteral("x") + hyperlinkAnchor(WebHref, QStringLiteral("abcdef")));
        QTextCursor cursor(edit.document());
        cursor.setPosition(5);
        const QPoint at = edit.cursorRect(cursor).center();
        QCOMPARE(edit.anchorAt(at), WebHref);

        QStringList entries;
        // Must be queued before showLinkMenu(), which does not return while the menu is open. The
        // timer fires in the menu's own event loop, reads the labels and closes it; without that
        // close the test would hang.
        QTimer::singleShot(0, [&entries] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) {
                    if (!action->isSeparator())
                        entries << action->text();
                }
                menu->close();
            }
        });
        edit.showLinkMenu(at);
        QCOMPARE(entries, QStringList({QStringLiteral("Открыть как"), QStringLiteral("Свойства")}));
    }

    void hyperlinkSubmenu()
    {
        DragDropTextEdit edit;
        install(edit);
        edit.resize(400, 200);
        edit.show();
        edit.setCommentHtml(QStringLiteral("text") + hyperlinkAnchor(WebHref, QStringLiteral("abcdef")));
        // Opens the context menu at a document position and returns the entries of the hyperlink
        // submenu with their enabled state. The timer writes to a local by reference, which works
        // because the emit blocks until the menu is closed.
        auto entriesAt = [&edit](int position) {
            QTextCursor cursor(edit.document());
            cursor.setPosition(position);
            const QPoint at = edit.cursorRect(cursor).center();
            QMap<QString, bool> entries;
            QTimer::singleShot(0, [&entries] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction* action : menu->actions()) {
                    if (action->menu() && action->text() == QStringLiteral("Гиперссылка")) {
                        for (QAction* entry : action->menu()->actions())
                            entries.insert(entry->text(), entry->isEnabled());
                    }
                }
                menu->close();
            });
            emit edit.customContextMenuRequested(at);
            return entries;
        };
        // Position 1 is in the plain word "text", where a link can only be added. Position 8 below
        // is the "d" of "abcdef", where the existing one can be edited or removed but no other
        // added.
        QMap<QString, bool> off = entriesAt(1);
        QCOMPARE(off.value(QStringLiteral("Добавить")), true);
        QCOMPARE(off.value(QStringLiteral("Редактировать")), false);
        QCOMPARE(off.value(QStringLiteral("Удалить")), false);
        QMap<QString, bool> on = entriesAt(8);
        // value() gives false for a missing label too, so the count shows that the disabled entry
        // is really there.
        QCOMPARE(on.size(), 3);
        QCOMPARE(on.value(QStringLiteral("Добавить")), false);
        QCOMPARE(on.value(QStringLiteral("Редактировать")), true);
        QCOMPARE(on.value(QStringLiteral("Удалить")), true);
        // Opening the menu triggers none of its actions, so no question may have been asked.
        QVERIFY(m_asked.isEmpty());
    }
};

// Same order as needed by any widget test: the QApplication first, so that it outlives the editors
// the tests create.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MoxApplication mox(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717);
    TestDragDropTextEdit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dragdroptextedit.moc"
