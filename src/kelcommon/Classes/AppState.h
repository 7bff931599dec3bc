#ifndef APPSTATE_H
#define APPSTATE_H

#include <QString>

// Value of the application state model; the session runs through it from
// connecting to logged in. Views fetch data only above APPSTATE_NOT_AUTHORISE.
enum AppState {
    APPSTATE_QUIT = 1,
    APPSTATE_DISCONNECTED_FROM_SRV = 2,
    APPSTATE_CONNECTING_TO_SRV = 3,
    APPSTATE_CANNOT_CONNECT_TO_SRV = 4,
    APPSTATE_CONNECTED_TO_SRV = 5,
    APPSTATE_CHECK_APP_UPDATE = 6,
    APPSTATE_APP_UPDATE = 7,
    APPSTATE_INSTALL_UPDATE = 8,
    APPSTATE_REQ_LOGIN = 9,
    APPSTATE_WAIT_LOGIN = 10,
    APPSTATE_NOT_LOGIN_ANSWER = 11,
    APPSTATE_LOGIN_FAIL = 12,
    APPSTATE_LOGOUT = 13,
    APPSTATE_SELF_LOGOUT = 14,
    APPSTATE_SELF_CHANGESERVER = 15,
    APPSTATE_NOT_AUTHORISE = 16,
    APPSTATE_LOGIN_SUCCESS = 17,
    APPSTATE_IDLE = 18
};

// Display name of a state; empty for the unnamed ones (quit, install).
QString appStateName(int state);

// The names in the TAB form of the enumeration model: one "value\tname"
// line per named state, in ascending order.
QString appStateNames();

#endif // APPSTATE_H
