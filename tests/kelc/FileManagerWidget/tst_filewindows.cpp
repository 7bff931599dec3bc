#include <QtTest>

#include "DesktopShell.h"
#include "FileListWidget.h"
#include "FileManagerCvdh.h"
#include "FileManagerTransfers.h"
#include "FileManagerUi.h"
#include "FileManagerWindows.h"
#include "FileTransfer.h"
#include "FileTransferWidget.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "MoxStream.h"
#include "ReceiveTestUtil.h"
#include "SharedDevHandlers.h"
#include "ShownText.h"
#include "ShellRegistry.h"
#include "StandinFileTransferDevice.h"
#include "StandinServer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>
#include <utility>

namespace {

// The file device of a server that loses a request now and then: the
// reads named are never answered, each once.
class LosingFileDevice : public StandinFileTransferDevice
{
public:
    explicit LosingFileDevice(QList<int> lostReads)
        : m_lostReads(std::move(lostReads))
    {
    }

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override
    {
        // Reads are counted from 1, and a repeated request counts as a read of its own. The test
        // of msgId comes first so that other commands leave the count alone. With {2, 4, 6}, read
        // 2 is dropped, its repeat is read 3 and is answered, read 4 is dropped, and so on.
        if (header.msgId == 11 && m_lostReads.contains(++m_reads))
            return;
        StandinFileTransferDevice::handle(connection, header, body);
    }

private:
    QList<int> m_lostReads;
    int m_reads = 0;
};

} // namespace

class TestFileWindows : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, but started in init() and stopped in cleanup(), so a server pointer
    // must not be kept from one test to the next.
    LoopbackSession m_session;
    QScopedPointer<QTemporaryDir> m_dir;

    StandinFileTransferDevice* device()
    {
        // The cast is unchecked: whatever is registered for this device must derive from
        // StandinFileTransferDevice, as LosingFileDevice does.
        return static_cast<StandinFileTransferDevice*>(m_session.server->device(KelcDev::FileTransfer));
    }

    // (command, handle/requester, offset, size) of every device-27 request.
    QList<QList<qint32>> requests() const
    {
        QList<QList<qint32>> out;
        for (const StandinServer::Received& r : m_session.server->received()) {
            if (r.devId != KelcDev::FileTransfer)
                continue;
            QList<qint32> fields{r.msgId};
            if (r.msgId == 5) {
                // Only the first four bytes of an open, the requester, are taken. The rest of its
                // body is not a plain run of integers as with the other commands.
                fields.append(qFromLittleEndian<qint32>(r.body.constData()));
            } else {
                // Reads the body as consecutive little-endian integers and ignores a tail shorter
                // than four bytes. A 12-byte read request gives three fields, so the entry becomes
                // {11, handle, offset, size}.
                for (int at = 0; at + 4 <= r.body.size(); at += 4)
                    fields.append(qFromLittleEndian<qint32>(r.body.constData() + at));
            }
            out.append(fields);
        }
        return out;
    }

private slots:
    void initTestCase() { m_session.initApp(); }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        LOOPBACK_START(m_session);
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // Forgets the login's traffic, so that the counts and the positions in requests() start
        // with the test's own first request.
        m_session.server->clearReceived();
    }

    void cleanup()
    {
        // The providers capture locals of the test function by reference, so none may stay
        // installed once that function has returned.
        FileListWidget::setSaveFileNameProvider(nullptr);
        m_session.stop();
        // Removes the directory and the files saved in it, after the session has stopped.
        m_dir.reset();
    }

    void fileWindowReadsInPiecesOf1024()
    {
        // Exactly two pieces of 1024: the second comes back full, so the window can learn of the
        // end only from a third read, at 2048.
        QByteArray content(2048, 'a');
        content[100] = '\0';        // binary: the view stops at the zero, the file does not
        content.replace(1024, 4, "\xC4\xE5\xEC\xEE");   // "Демо" in cp1251
        device()->setFile(QStringLiteral("license.txt"), content);
        const QString local = m_dir->path() + QStringLiteral("/license.txt");
        FileListWidget::setSaveFileNameProvider([&](QWidget*) { return local; });
        FileListWidget window;
        // The handle is given back last, so once command 7 has arrived the whole exchange can be
        // compared.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(KelcDev::FileTransfer, 7), 1, 10000);
        // Entry 0 is the open and entry 1 the first read, whose first field after the command is
        // the handle the server chose.
        const qint32 handle = requests().at(1).at(1);
        QCOMPARE(requests(), (QList<QList<qint32>>{{5, window.requester()},
                                                   {11, handle, 0, 1024},
                                                   {11, handle, 1024, 1024},
                                                   {11, handle, 2048, 1024},
                                                   {9, handle, 0, -1},
                                                   {7, handle}}));
        QCOMPARE(window.handle(), -1);
        QFile file(local);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // The view puts each piece in a paragraph of its own, so two pieces with data give two
        // paragraphs.
        const QStringList paragraphs = window.textView()->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(paragraphs.size(), 2);
        // The first piece is shown up to its zero byte at index 100, hence 100 letters, though the
        // file compared above holds all 2048 bytes.
        QCOMPARE(paragraphs.at(0), QString(100, QLatin1Char('a')));
        // The view maps bytes one to one as Latin-1, so the cp1251 bytes C4 E5 EC EE show as
        // "Äåìî" and not as Cyrillic letters.
        QCOMPARE(paragraphs.at(1), QString::fromLatin1(content.mid(1024)));
        QCOMPARE(device()->openHandles(), 0);
    }

    // Pieces lost one after the other mid-read: each is asked for again,
    // with a round of attempts of its own, from where the read stands, and
    // the read ends with the whole file.
    void lostPiecesAreAskedAgain()
    {
        // The second, fourth and sixth reads: the pieces at 1024, 2048 and
        // 3072, each lost once.
        auto* losing = static_cast<LosingFileDevice*>(
            m_session.server->registerDevice(std::make_unique<LosingFileDevice>(QList<int>{2, 4, 6})));
        // Running numbers make every stretch of the content different, so a piece that was
        // skipped, doubled or put in the wrong place would show in the comparison. The 3500 bytes
        // make three full pieces and one of 428.
        QByteArray content;
        for (int i = 0; content.size() < 3500; ++i)
            content += QByteArray::number(i) + ' ';
        content.truncate(3500);
        losing->setFile(QStringLiteral("license.txt"), content);
        const QString local = m_dir->path() + QStringLiteral("/license.txt");
        FileListWidget::setSaveFileNameProvider([&](QWidget*) { return local; });
        FileListWidget window;
        // A lost request is waited for no longer than this.
        window.load()->setReplyTimeout(2000);
        // Three lost reads cost about 2 seconds of waiting each, so the usual 10 seconds would
        // leave little room on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(KelcDev::FileTransfer, 7), 1, 30000);
        QCOMPARE(window.handle(), -1);
        QCOMPARE(window.load()->state(), ListLoad::Loaded);
        QCOMPARE(window.loadTipText(), QString());
        QFile file(local);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // The line breaks come from the view, one between pieces; the content has none, so
        // removing them gives back the text as sent.
        QCOMPARE(window.textView()->toPlainText().remove(QLatin1Char('\n')), QString::fromLatin1(content));
        int lostPieces = 0;
        for (const QList<qint32>& request : requests()) {
            // Counts the reads at 1024, 2048 and 3072. The first piece, at 0, and a read at the
            // end, at 3500, are left out because neither is lost here.
            if (request.at(0) == 11 && request.at(2) > 0 && request.at(2) < 3500)
                ++lostPieces;
        }
        // Three pieces asked for twice each, at the least.
        QVERIFY2(lostPieces >= 6, qPrintable(QString::number(lostPieces)));
    }

    // A hostile server answers the window's reads with more than it asked
    // for and never reaches the end: each reply gives no more than the
    // window asked for, and past the window's bound the read ends (its
    // handle given back) with the view and the file holding what came
    // until then. Replies are put in the receive buffer one after the
    // other, before the stand-in's own answers come, each at the offset
    // the window asks for next.
    void endlessFileIsCut()
    {
        const QString local = m_dir->path() + QStringLiteral("/endless.txt");
        FileListWidget::setSaveFileNameProvider([&](QWidget*) { return local; });
        FileListWidget window;
        // Starts the load at once instead of waiting for the event loop, so the window is already
        // expecting an answer when the first reply is put in.
        window.doLoadFile();
        const qint32 handle = 4242;
        const auto reply = [](auto write) {
            MoxFixedBuf buf;
            {
                MoxOStream out(&buf);
                write(out);
            }
            // The stream's block has ended by now, so the length is final; the cut drops the
            // unused rest of the fixed buffer.
            return buf.data.left(buf.len);
        };
        wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 6, reply([&](MoxOStream& out) {
            out.writeInt8(quint8(0));
            out.writeInt32(window.requester());
            out.writeString(QStringLiteral("license.txt"));
            out.writeInt8(quint8(1));
            out.writeInt32(handle);
        }));
        // The reply is handled within announceReply, so its effect can be checked without waiting.
        QCOMPARE(window.handle(), handle);
        const auto chunk = [&](const QByteArray& data, qint32 offset) {
            return reply([&](MoxOStream& out) {
                out.writeInt8(quint8(0));
                out.writeInt32(handle);
                out.writeInt32(offset);
                out.writeInt32(data.size());
                out.writeByteArray(data);
            });
        };
        // One reply of 1048576 bytes to a request for ReadSize: only the first ReadSize of them
        // may reach the view.
        wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 12, chunk(QByteArray(1 << 20, 'x'), 0));
        QCOMPARE(window.textView()->toPlainText().size(), int(FileListWidget::ReadSize));

        const QByteArray piece(FileListWidget::ReadSize, 'y');
        // Eight pieces more than the bound holds, so the loop is sure to pass it; piece 0 was the
        // oversized reply above.
        const qint64 pieces = FileListWidget::MaxListBytes / FileListWidget::ReadSize + 8;
        // Ends as soon as the window drops the handle. If it never did, the count would end the
        // loop and the check after it would fail.
        for (qint64 i = 1; i <= pieces && window.handle() == handle; ++i) {
            wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 12,
                                chunk(piece, qint32(i * FileListWidget::ReadSize)));
        }
        QCOMPARE(window.handle(), -1);
        // characterCount() also counts paragraph separators, so one extra character is allowed for
        // each piece.
        QVERIFY(window.textView()->document()->characterCount() <= FileListWidget::MaxListBytes + pieces);
        QVERIFY(QFileInfo(local).size() <= FileListWidget::MaxListBytes);
        // Together with the line above: the file ends less than one piece short of the bound, so
        // the data that came before the cut is kept.
        QVERIFY(QFileInfo(local).size() > FileListWidget::MaxListBytes - FileListWidget::ReadSize);
    }

    // A request made again after its time-out may be answered twice: the
    // second answer to the open gives its handle back, the second answer
    // to a piece adds nothing to the view or the file.
    void lateAnswersToRepeatedRequestsChangeNothing()
    {
        const QString local = m_dir->path() + QStringLiteral("/twice.txt");
        FileListWidget::setSaveFileNameProvider([&](QWidget*) { return local; });
        FileListWidget window;
        window.doLoadFile();
        const auto reply = [](auto write) {
            MoxFixedBuf buf;
            {
                MoxOStream out(&buf);
                write(out);
            }
            return buf.data.left(buf.len);
        };
        // Both open answers carry the same requester and name and differ only in the handle, as
        // when the server has served a request and its repeat.
        const auto opened = [&](qint32 handle) {
            return reply([&](MoxOStream& out) {
                out.writeInt8(quint8(0));
                out.writeInt32(window.requester());
                out.writeString(QStringLiteral("license.txt"));
                out.writeInt8(quint8(1));
                out.writeInt32(handle);
            });
        };
        const auto chunk = [&](const QByteArray& data, qint32 offset) {
            return reply([&](MoxOStream& out) {
                out.writeInt8(quint8(0));
                out.writeInt32(4242);
                out.writeInt32(offset);
                out.writeInt32(data.size());
                out.writeByteArray(data);
            });
        };
        wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 6, opened(4242));
        // The window already holds 4242, so 4343 must not replace it.
        wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 6, opened(4343));
        QCOMPARE(window.handle(), 4242);
        const QByteArray first(FileListWidget::ReadSize, 'a');
        wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 12, chunk(first, 0));
        // After the first copy the read stands at ReadSize, so a piece for offset 0 no longer fits
        // and is dropped.
        wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 12, chunk(first, 0));
        wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 12, chunk("end", FileListWidget::ReadSize));
        // An empty piece at ReadSize + 3, just past "end", marks the end of the file.
        wire::announceReply(m_session.comm(), KelcDev::FileTransfer, 12, chunk(QByteArray(), FileListWidget::ReadSize + 3));
        QCOMPARE(window.textView()->toPlainText(), QString(first) + QStringLiteral("\nend"));
        // The surplus handle goes back over the socket, so the server sees it only after a while,
        // hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(requests().contains(QList<qint32>{7, 4343}), 10000);
    }

    void cancelledDialogAsksAgain()
    {
        int asked = 0;
        FileListWidget::setSaveFileNameProvider([&](QWidget*) {
            ++asked;
            // An empty name is how the provider says that the dialog was cancelled.
            return QString();
        });
        FileListWidget window;
        QTRY_COMPARE(asked, 1);
        QVERIFY(window.textView()->toPlainText().isEmpty());
        window.findChild<QPushButton*>()->click();
        QCOMPARE(asked, 2);
        // Gives an open sent by mistake time to reach the server; without the wait the count of 0
        // would prove nothing.
        QTest::qWait(50);
        QCOMPARE(m_session.server->receivedCount(KelcDev::FileTransfer, 5), 0);
    }

    void twoWindowsKeepToTheirOwnReplies()
    {
        const QString a = m_dir->path() + QStringLiteral("/a.txt");
        const QString b = m_dir->path() + QStringLiteral("/b.txt");
        QStringList names{a, b};
        // Names go out in the order the windows ask. Which window gets which does not matter,
        // since both files must end up with the same text, but a third call would find the list
        // empty.
        FileListWidget::setSaveFileNameProvider([&](QWidget*) { return names.takeFirst(); });
        FileListWidget first;
        FileListWidget second;
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(KelcDev::FileTransfer, 7), 2, 10000);
        QVERIFY(first.requester() != second.requester());
        for (const QString& path : {a, b}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), StandinFileTransferDevice::licenseText());
        }
        QCOMPARE(first.textView()->toPlainText(), second.textView()->toPlainText());
    }

    void unknownFileShowsNothing()
    {
        device()->setFile(QStringLiteral("license.txt"), QByteArray());
        const QString local = m_dir->path() + QStringLiteral("/l.txt");
        FileListWidget::setSaveFileNameProvider([&](QWidget*) { return local; });
        FileListWidget window;
        // The window must give its handle back even when no text has come.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(KelcDev::FileTransfer, 7), 1, 10000);
        QVERIFY(window.textView()->toPlainText().isEmpty());
    }

    void backgroundTransferAndPanel()
    {
        const QString local = m_dir->path() + QStringLiteral("/t.txt");
        auto* transfer = new FileTransfer(nullptr, QStringLiteral("license.txt"), local);
        QSignalSpy changed(FileTransferContainer::instance(), &FileTransferContainer::changed);
        QVERIFY(FileTransferContainer::instance()->transfers().contains(transfer));
        // The handle is -1 before the open is answered as well as after the end, so only an offset
        // above 0 tells a finished download from one not yet begun.
        QTRY_VERIFY_WITH_TIMEOUT(transfer->handle() == -1 && transfer->offset() > 0, 10000);
        QCOMPARE(transfer->size(), StandinFileTransferDevice::licenseText().size());
        QVERIFY(changed.count() >= 4);
        QFile file(local);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), StandinFileTransferDevice::licenseText());
        delete transfer;

        const QString panelPath = m_dir->path() + QStringLiteral("/p.txt");
        auto* panel = new FileTransferWidget(nullptr, QStringLiteral("license.txt"), panelPath);
        FileTransferListWidget* list = FileTransferListWidget::instance();
        QCOMPARE(list->windowTitle(), QStringLiteral("Загрузки"));
        QCOMPARE(list->objectName(), QStringLiteral("FileTransferListWidget"));
        // Made without a parent, the panel puts itself into the shared list window.
        QCOMPARE(panel->parentWidget(), list);
        QCOMPARE(list->panels().size(), 1);
        // No event has been processed since the panel was made, so this is its text before any
        // answer.
        QCOMPARE(panel->statusText(), QStringLiteral("Начало загрузки"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->progress(), 100, 10000);
        // Waited for separately, as progress may reach 100 before the handle is given back.
        QTRY_COMPARE(panel->handle(), -1);
        QVERIFY(!panel->findChild<QPushButton*>()->isEnabled());
        // Takes the panel with it as its child, so later tests start with no panels left over.
        delete list;
    }

    // A refused open ends the download: nothing more is asked of the
    // server, for the panel as for the download without a window.
    void panelShowsErrors()
    {
        auto* panel = new FileTransferWidget(nullptr, QStringLiteral("нет такого"), m_dir->path() + QStringLiteral("/n"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->statusText(), QStringLiteral("Err: 2"), 10000);
        QCOMPARE(panel->progress(), 0);
        // Whatever the refused panel asked went out before this open, on
        // the same socket: once the server has the open, it has all of it.
        auto* transfer = new FileTransfer(nullptr, QStringLiteral("нет такого"), m_dir->path() + QStringLiteral("/m"));
        QSignalSpy changed(transfer, &FileTransfer::changed);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 10000);
        // One open for the panel and one for the download without a window: neither tried again
        // after the refusal.
        QCOMPARE(m_session.server->receivedCount(KelcDev::FileTransfer, 5), 2);
        QCOMPARE(transfer->handle(), -1);
        QCOMPARE(m_session.server->receivedCount(KelcDev::FileTransfer, 9), 0);
        delete transfer;
        delete FileTransferListWidget::instance();
    }

    // A file name the server lists may be one word of any length: the
    // panel shows a bounded, wrapped name and stays narrow.
    void panelWrapsALongName()
    {
        // A single word without spaces, which a label could not break by itself and which would
        // set the panel's minimum width.
        const QString name(100000, QChar(0x0444));
        auto* panel = new FileTransferWidget(nullptr, name, m_dir->path() + QStringLiteral("/long"));
        QLabel* nameLabel = nullptr;
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            // The label is found by its first letter, so the shortened name must still begin as
            // the full one does.
            if (label->text().startsWith(QChar(0x0444)))
                nameLabel = label;
        }
        QVERIFY(nameLabel);
        // Twice the limit leaves room for one added character, such as a break point, beside each
        // one shown.
        QVERIFY2(nameLabel->text().size() <= 2 * ShownText::MaxLength, qPrintable(QString::number(nameLabel->text().size())));
        QVERIFY2(panel->minimumSizeHint().width() < 800, qPrintable(QString::number(panel->minimumSizeHint().width())));
        delete FileTransferListWidget::instance();
    }

    void registrationWiresTheShell()
    {
        // Starts from an empty registry, so that what is found below can only come from this
        // registration.
        ShellRegistry::clear();
        registerFileManagerWindows();
        QVERIFY(ShellRegistry::toolOpener(ShellTool::FileManager));
        ShellFileTransfers* transfers = ShellRegistry::fileTransfers();
        QVERIFY(transfers);
        QVERIFY(SharedDevHandlers::list().contains(FileManagerCvdh::instance()));
        QVERIFY(!transfers->hasUploads());

        QSignalSpy progress(transfers, &ShellFileTransfers::signal_updateProgress);
        // The signal comes without any upload under way.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 2000);
        QSignalSpy finished(transfers, &ShellFileTransfers::uploadsFinished);
        TrasportFileInfo info;
        info.projectId = 1;
        info.remoteName = QStringLiteral("shell");
        // This path is never created, so the upload has nothing to read; it must still finish and
        // leave the queue, or hasUploads() would stay true.
        info.sourcePath = m_dir->path() + QStringLiteral("/missing");
        FileManagerCvdh::instance()->addUpload(info);
        QVERIFY(transfers->hasUploads());
        transfers->saveEditedFiles();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!transfers->hasUploads());
        // These objects outlive the session, so they are taken down here: first the registry that
        // leads to them, and the handler itself last.
        ShellRegistry::clear();
        FileManagerUi::setInstance(nullptr);
        DesktopShell::setInstance(nullptr);
        delete FileManagerCvdh::instance();
    }
};

// Creates the application before the test object, so the session member and the widgets are built
// with one in place.
QTEST_MAIN(TestFileWindows)
#include "tst_filewindows.moc"
