#ifndef NEWLOGIN_H
#define NEWLOGIN_H

#include "MoxModel.h"

#include <functional>

// Tells a model that a login has succeeded. A window and its models may
// outlive a lost session: the login dialog comes over them, and whoever
// logs in next (the same user, or another on the same window) must see
// none of the previous login's rows, also while the new session's reload
// is slow or lost. The model empties itself then and asks again.
//
// Every model that keeps rows from the server holds one, so that the new
// login reaches them all the same way. What lives for the whole run and
// serves the same user across logins (the file manager's queues) holds one
// that tells only a login as another user.
class NewLogin : public MoxHandler
{
public:
    enum Scope {
        // Each login after one the program has seen, whoever logs in.
        EveryLogin,
        // Only a login as another user than the login before it.
        OtherUser
    };

    // empty is called on each successful login after one this watch has
    // seen (a model made while no session is logged in holds nothing of an
    // earlier one), synchronously, before any reply of the new session is
    // read. With OtherUser, only when the login is of another user than
    // the one before it, whenever the watch was made.
    explicit NewLogin(std::function<void()> empty);
    NewLogin(Scope scope, std::function<void()> empty);
    ~NewLogin() override;

    // No more logins are told: a model that shows a fixed copy.
    void stop();

    // The login now announced is of another user than the one before it.
    static bool otherUser();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    std::function<void()> m_empty;
    MoxModelPtr m_appState;
    Scope m_scope = EveryLogin;
    bool m_afterLogin = false;
    bool m_loggedIn = false;
};

#endif // NEWLOGIN_H
