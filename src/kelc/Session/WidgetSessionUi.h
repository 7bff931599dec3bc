#ifndef WIDGETSESSIONUI_H
#define WIDGETSESSIONUI_H

#include "SessionUi.h"

// The desktop side of the session: message boxes and the browser.
class WidgetSessionUi : public SessionUi
{
public:
    void showServerError(const QString& text) override;
    bool askForUpdate() override;
    void openUrl(const QUrl& url) override;
};

#endif // WIDGETSESSIONUI_H
