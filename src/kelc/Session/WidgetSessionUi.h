#ifndef WIDGETSESSIONUI_H
#define WIDGETSESSIONUI_H

#include "SessionUi.h"

#include <QObject>
#include <QPointer>
#include <QQueue>

#include <QMessageBox>

// The desktop side of the session: message boxes and the browser.
class WidgetSessionUi : public QObject, public SessionUi
{
    Q_OBJECT
public:
    // Error texts waiting behind the box on screen; a server that floods
    // errors loses the oldest ones beyond this.
    static constexpr int MaxPendingErrors = 20;

    using QObject::QObject;
    ~WidgetSessionUi() override;

    // Shows the box without a nested event loop, one at a time: it is called
    // while a message is being dispatched, and the socket must go on reading.
    void showServerError(const QString& text) override;
    bool askForUpdate() override;
    void openUrl(const QUrl& url) override;

    // The box on screen, if any (for tests).
    QMessageBox* errorBox() const { return m_errorBox; }
    int pendingErrorCount() const { return m_pendingErrors.size(); }

private:
    void showNextError();

    QPointer<QMessageBox> m_errorBox;
    QQueue<QString> m_pendingErrors;
};

#endif // WIDGETSESSIONUI_H
