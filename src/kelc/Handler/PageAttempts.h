#ifndef PAGEATTEMPTS_H
#define PAGEATTEMPTS_H

// The requests made for one page of a list or one window of a log. A server
// that loses or garbles an answer now and then is given another chance; one
// that keeps doing so is not asked for ever, and the view says so.
class PageAttempts
{
public:
    static constexpr int Max = 3;

    void restart() { m_made = 0; }
    void asked() { ++m_made; }
    bool isFirst() const { return m_made == 1; }
    bool mayAskAgain() const { return m_made < Max; }

private:
    int m_made = 0;
};

#endif // PAGEATTEMPTS_H
