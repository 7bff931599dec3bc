#ifndef HOSTILEHTMLPROBE_H
#define HOSTILEHTMLPROBE_H

// Stored HTML that names local files, and the means to tell whether any of
// them was opened: a picture that would show if read, a style sheet, a FIFO
// that would hang whoever opens it for reading, /dev/zero, /etc/passwd.
// Opens of the probe's own files are reported by inotify; an open of the
// FIFO is taken by a writer thread, so a fault fails the test instead of
// hanging it.

#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

class HostileHtmlProbe
{
public:
    static constexpr int PictureWidth = 37;
    static constexpr int PictureHeight = 23;

    struct Case
    {
        QString name;
        QString html;
    };

    HostileHtmlProbe()
    {
        if (!m_dir.isValid())
            return;
        picture = m_dir.filePath(QStringLiteral("shown.png"));
        styleSheet = m_dir.filePath(QStringLiteral("style.css"));
        fifo = m_dir.filePath(QStringLiteral("fifo"));
        QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (!image.save(picture, "PNG"))
            return;
        QFile css(styleSheet);
        if (!css.open(QIODevice::WriteOnly) || css.write("p { font-size: 90px }") < 0)
            return;
        css.close();
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return;
        m_notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_notify < 0
            || ::inotify_add_watch(m_notify, QFile::encodeName(m_dir.path()).constData(), IN_OPEN | IN_ACCESS) < 0)
            return;
        m_writer = std::thread([this] { takeFifoReaders(); });
        m_valid = true;
    }

    ~HostileHtmlProbe()
    {
        if (m_writer.joinable()) {
            m_stopping = true;
            // A reader of our own releases the writer's open.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_writer.join();
            if (fd >= 0)
                ::close(fd);
        }
        if (m_notify >= 0)
            ::close(m_notify);
    }

    HostileHtmlProbe(const HostileHtmlProbe&) = delete;
    HostileHtmlProbe& operator=(const HostileHtmlProbe&) = delete;

    bool isValid() const { return m_valid; }

    // Every way a rich text names a resource, each beside a visible word
    // (Qt's parser drops the text after an unclosed <link>).
    QVector<Case> cases() const
    {
        const QString pictureUrl = QUrl::fromLocalFile(picture).toString();
        const QString fifoUrl = QUrl::fromLocalFile(fifo).toString();
        return {
            {QStringLiteral("link /dev/zero"),
             QStringLiteral("видно<link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\">")},
            {QStringLiteral("link file:///etc/passwd"),
             QStringLiteral("видно<link rel=\"stylesheet\" type=\"text/css\" href=\"file:///etc/passwd\">")},
            {QStringLiteral("link local style"),
             QStringLiteral("<p>видно</p><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\" />").arg(styleSheet)},
            {QStringLiteral("link FIFO"),
             QStringLiteral("видно<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(fifo)},
            {QStringLiteral("style @import FIFO"),
             QStringLiteral("<style>@import url(\"%1\");</style>видно").arg(fifoUrl)},
            {QStringLiteral("img local png"), QStringLiteral("<img src=\"%1\">видно").arg(picture)},
            {QStringLiteral("img file:// png"), QStringLiteral("<img src=\"%1\">видно").arg(pictureUrl)},
            {QStringLiteral("img FIFO"), QStringLiteral("<img src=\"%1\">видно").arg(fifo)},
            {QStringLiteral("img /dev/zero"), QStringLiteral("<img src=\"/dev/zero\">видно")},
            {QStringLiteral("table background png"),
             QStringLiteral("<table background=\"%1\"><tr><td>видно</td></tr></table>").arg(picture)},
            {QStringLiteral("style background png"),
             QStringLiteral("<p style=\"background-image: url(%1)\">видно</p>").arg(pictureUrl)},
        };
    }

    // The probe's files opened since the last call, and whether anybody
    // opened the FIFO for reading.
    QStringList takeOpened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_notify, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (!name.isEmpty() && !names.contains(name))
                    names << name;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        if (m_fifoReaders.exchange(0) > 0 && !names.contains(QStringLiteral("fifo")))
            names << QStringLiteral("fifo");
        return names;
    }

    QString picture;
    QString styleSheet;
    QString fifo;

private:
    void takeFifoReaders()
    {
        const QByteArray path = QFile::encodeName(fifo);
        while (!m_stopping) {
            // Blocks until somebody opens the FIFO for reading.
            const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            if (!m_stopping)
                ++m_fifoReaders;
            ::close(fd);
            // The reader sees the end and lets go; do not spin meanwhile.
            ::usleep(20000);
        }
    }

    QTemporaryDir m_dir;
    int m_notify = -1;
    bool m_valid = false;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_fifoReaders{0};
    std::thread m_writer;
};

#endif // HOSTILEHTMLPROBE_H
