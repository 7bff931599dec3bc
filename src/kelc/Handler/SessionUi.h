#ifndef SESSIONUI_H
#define SESSIONUI_H

#include <QString>
#include <QUrl>

// What the session needs of the desktop while it dispatches messages: a
// modal error box, the update question and the browser. The client installs
// the widget implementation; tests install their own.
class SessionUi
{
public:
    virtual ~SessionUi();

    // The server's error text, shown as plain text in a modal box "Ошибка".
    virtual void showServerError(const QString& text) = 0;
    // "Доступны обновления \n Загрузить?": true to fetch the update.
    virtual bool askForUpdate() = 0;
    // Opens a web address in the desktop's browser.
    virtual void openUrl(const QUrl& url) = 0;

    // Null until one is installed: nothing is shown and no update is fetched.
    static SessionUi* instance();
    static void setInstance(SessionUi* ui);
};

#endif // SESSIONUI_H
