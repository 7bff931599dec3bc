#include "NewLogin.h"

#include "AppState.h"
#include "RootModel.h"

#include <utility>

NewLogin::NewLogin(std::function<void()> empty)
    : NewLogin(EveryLogin, std::move(empty))
{
}

NewLogin::NewLogin(Scope scope, std::function<void()> empty)
    : m_empty(std::move(empty))
    , m_scope(scope)
{
    if (DataModel* data = dataModel()) {
        m_appState = data->appStateModel;
        attach(m_appState);
    }
    // A model made while no session is logged in holds nothing of an
    // earlier one, and asks for its rows itself once the login comes.
    m_loggedIn = appState() == APPSTATE_LOGIN_SUCCESS;
    m_afterLogin = m_loggedIn;
}

NewLogin::~NewLogin()
{
    // The login state outlives every model: its list of observers would
    // otherwise keep an entry for each closed window until the next login.
    stop();
}

void NewLogin::stop()
{
    detach(m_appState);
}

bool NewLogin::otherUser()
{
    const DataModel* data = dataModel();
    return data && data->userBefore != 0 && data->userBefore != data->userId->value();
}

void NewLogin::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!(event->model == m_appState))
        return;
    // Nothing needs telling when a session is lost: no reply of it is read
    // any more, and the next login empties the model before any of its own.
    if (appState() != APPSTATE_LOGIN_SUCCESS) {
        m_loggedIn = false;
        return;
    }
    if (m_loggedIn)
        return;
    m_loggedIn = true;
    const bool empty = m_scope == OtherUser ? otherUser() : m_afterLogin;
    m_afterLogin = true;
    if (empty && m_empty)
        m_empty();
}
