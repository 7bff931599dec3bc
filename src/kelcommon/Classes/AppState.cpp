/*
 * Turns application states into text from a single table, so a state added there shows up in both
 * the lookup of one name and the full listing.
 */
#include "AppState.h"

#include <QStringList>

namespace {

struct NamedState
{
    AppState state;
    const char* name;
};

// Keep the rows in ascending order of value: appStateNames writes them as they stand, without
// sorting. Values 1 and 8 have no row, so the listing runs from 7 straight to 9.
const NamedState namedStates[] = {
    {APPSTATE_DISCONNECTED_FROM_SRV, "APPSTATE_DISCONNECTED_FROM_SRV"},
    {APPSTATE_CONNECTING_TO_SRV, "APPSTATE_CONNECTING_TO_SRV"},
    {APPSTATE_CANNOT_CONNECT_TO_SRV, "APPSTATE_CANNOT_CONNECT_TO_SRV"},
    {APPSTATE_CONNECTED_TO_SRV, "APPSTATE_CONNECTED_TO_SRV"},
    {APPSTATE_CHECK_APP_UPDATE, "APPSTATE_CHECK_APP_UPDATE"},
    {APPSTATE_APP_UPDATE, "APPSTATE_APP_UPDATE"},
    {APPSTATE_REQ_LOGIN, "APPSTATE_REQ_LOGIN"},
    {APPSTATE_WAIT_LOGIN, "APPSTATE_WAIT_LOGIN"},
    {APPSTATE_NOT_LOGIN_ANSWER, "APPSTATE_NOT_LOGIN_ANSWER"},
    {APPSTATE_LOGIN_FAIL, "APPSTATE_LOGIN_FAIL"},
    {APPSTATE_LOGOUT, "APPSTATE_LOGOUT"},
    {APPSTATE_SELF_LOGOUT, "APPSTATE_SELF_LOGOUT"},
    {APPSTATE_SELF_CHANGESERVER, "APPSTATE_SELF_CHANGESERVER"},
    {APPSTATE_NOT_AUTHORISE, "APPSTATE_NOT_AUTHORISE"},
    {APPSTATE_LOGIN_SUCCESS, "APPSTATE_LOGIN_SUCCESS"},
    {APPSTATE_IDLE, "APPSTATE_IDLE"},
};

} // namespace

QString appStateName(int state)
{
    for (const NamedState& named : namedStates) {
        if (named.state == state)
            return QLatin1String(named.name);
    }
    // Reached for values without a row, including numbers outside the enumeration such as 0 or 99.
    return QString();
}

QString appStateNames()
{
    QStringList lines;
    // The first line is "2", a TAB and "APPSTATE_DISCONNECTED_FROM_SRV"; join() leaves no line
    // break after the last.
    for (const NamedState& named : namedStates)
        lines.append(QString::number(int(named.state)) + QLatin1Char('\t') + QLatin1String(named.name));
    return lines.join(QLatin1Char('\n'));
}
