#ifndef EDITORANSWER_H
#define EDITORANSWER_H

#include "TestTimeouts.h"
#include "TrmEditWidget.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <utility>

// While it lives, hands the next terminal editor that runs modally to
// answer once; an editor still open after the deadline is closed, so that
// a test never hangs on it. A test that saves waits until the editor may
// send (its choices and projects came), as a person waits for "&ОК".
class EditorAnswer
{
public:
    enum class When { AtOnce, OnceItMaySend };

    explicit EditorAnswer(std::function<void(TrmEditWidget*)> answer, When when = When::AtOnce,
                          int deadlineMs = 30000)
        : m_answer(std::move(answer)), m_when(when)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(10);
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [] {
            if (auto* editor = qobject_cast<TrmEditWidget*>(QApplication::activeModalWidget()))
                editor->reject();
        });
        m_deadline.start(kelctest::testTimeout(deadlineMs));
    }

    bool answered() const { return m_answered; }

private:
    void poll()
    {
        auto* editor = qobject_cast<TrmEditWidget*>(QApplication::activeModalWidget());
        if (!editor || m_answered)
            return;
        if (m_when == When::OnceItMaySend && !editor->okButton()->isEnabled())
            return;
        m_answered = true;
        m_poll.stop();
        m_answer(editor);
    }

    std::function<void(TrmEditWidget*)> m_answer;
    When m_when;
    QTimer m_poll;
    QTimer m_deadline;
    bool m_answered = false;
};

#endif // EDITORANSWER_H
