#ifndef FILESIZELIMIT_H
#define FILESIZELIMIT_H

// A disk that fills up half-way through a write: while it lives, no file
// of the process may grow past the given size. A write across the limit
// fails (EFBIG) instead of raising SIGXFSZ, which is ignored meanwhile.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_saved = getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        if (!m_saved)
            return;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_previous;
        small.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        if (!m_saved)
            return;
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_previous {};
    void (*m_handler)(int) = SIG_DFL;
    bool m_saved = false;
    bool m_set = false;
};

#endif // FILESIZELIMIT_H
