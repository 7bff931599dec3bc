#include "NewLogin.h"

#include "AppState.h"
#include "RootModel.h"

#include <utility>

NewLogin::NewLogin(std::function<void()> empty)
    : m_empty(std::move(empty))
{
    if (DataModel* data = dataModel()) {
        m_appState = data->appStateModel;
        attach(m_appState);
    }
    m_afterLogin = appState() == APPSTATE_LOGIN_SUCCESS;
}

NewLogin::~NewLogin() = default;

void NewLogin::stop()
{
    detach(m_appState);
}

void NewLogin::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!(event->model == m_appState) || appState() != APPSTATE_LOGIN_SUCCESS)
        return;
    if (m_afterLogin && m_empty)
        m_empty();
    m_afterLogin = true;
}
