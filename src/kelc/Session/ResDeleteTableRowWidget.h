#ifndef RESDELETETABLEROWWIDGET_H
#define RESDELETETABLEROWWIDGET_H

#include "MoxModel.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Modal wait for the reply to a delete request: int32, int32 result code,
// QString message. Attached to the receive buffer for its whole life, so a
// late reply still ends the wait.
class ResDeleteTableRowWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    ResDeleteTableRowWidget(QWidget* parent, int device, int command);
    ~ResDeleteTableRowWidget() override;

    void setTexts(const QString& title, const QString& text);
    int waitResult();

    QLabel* label() const { return m_label; }
    QPushButton* closeButton() const { return m_close; }
    // Starts the reply timer without running the dialog (for callers that
    // show it themselves).
    void startWaiting();
    // True while the reply timer runs: no whole reply came yet.
    bool waiting() const { return m_timerId != 0; }

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void recvResult();

    int m_timeout = 5000;
    int m_timerId = 0;
    QLabel* m_label = nullptr;
    QPushButton* m_close = nullptr;
    int m_device;
    int m_command;
    MoxModelPtr m_rxBuf;
};

#endif // RESDELETETABLEROWWIDGET_H
