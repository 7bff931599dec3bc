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
// login reaches them all the same way.
class NewLogin : public MoxHandler
{
public:
    // empty is called on each successful login after one this watch has
    // seen (a model made before the first login holds nothing of an
    // earlier one), synchronously, before any reply of the new session is
    // read.
    explicit NewLogin(std::function<void()> empty);
    ~NewLogin() override;

    // No more logins are told: a model that shows a fixed copy.
    void stop();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    std::function<void()> m_empty;
    MoxModelPtr m_appState;
    bool m_afterLogin = false;
};

#endif // NEWLOGIN_H
