#ifndef SESSIONLOSSWATCH_H
#define SESSIONLOSSWATCH_H

#include "AppState.h"
#include "MoxModel.h"
#include "RootModel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <QtTest/qtestcase.h>

#include <functional>
#include <utility>

// Ends a session test at once when the session it runs in drops. Whatever
// the test waited for next would never come: it would wait out its
// time-outs, and a test with a main window would sit in the login dialog
// the program puts up after a drop until QtTest killed it. The watch sees
// the drop as the session controller reports it, before that dialog is
// scheduled, and stops the test there with what happened.
//
// A drop the test asked for is its own: a connection closed by the stand-in
// or the stand-in stopped, as the test told them, or the connection
// switched off on the client's side. A drop the client made by itself while
// the server still held the session (a keepalive unanswered in time, a
// reply it could not read) ends the test, unless the test said first that
// it drops its session on purpose (expectLoss).
class SessionLossWatch : public MoxHandler
{
public:
    // dropIsUnasked: whether a drop the client reports now is none of the
    // test's doing (the connection still switched on, the server's end of
    // the session still open).
    SessionLossWatch(AppStateModel* state, std::function<bool()> dropIsUnasked)
        : m_state(state)
        , m_dropIsUnasked(std::move(dropIsUnasked))
    {
        attach(state);
    }

    // The session may drop from now on (a server stopped, a connection cut
    // or a keepalive left unanswered by the test itself).
    void expectLoss(bool expected = true) { m_lossExpected = expected; }
    bool lossExpected() const { return m_lossExpected; }

    void changeModelEvent(MoxChangeModelEvent* event) override
    {
        if (event->model != m_state)
            return;
        const int state = m_state->value();
        if (state == APPSTATE_LOGIN_SUCCESS) {
            m_loggedIn = true;
            m_since.start();
            return;
        }
        if (!m_loggedIn || state != APPSTATE_DISCONNECTED_FROM_SRV)
            return;
        m_loggedIn = false;
        if (m_lossExpected || !m_dropIsUnasked())
            return;
        const QByteArray test = QTest::currentTestFunction() ? QTest::currentTestFunction() : "the test case";
        qFatal("%s: the client dropped its session to the stand-in %.1f s after its login (\"%s\"), while the "
               "stand-in still held it; nothing the test waits for can come now",
               test.constData(), m_since.elapsed() / 1000.0, qUtf8Printable(appStateName(state)));
    }

private:
    AppStateModel* m_state;
    std::function<bool()> m_dropIsUnasked;
    QElapsedTimer m_since;
    bool m_loggedIn = false;
    bool m_lossExpected = false;
};

#endif // SESSIONLOSSWATCH_H
