#ifndef TETMASKCHECKWIDGET_H
#define TETMASKCHECKWIDGET_H

#include "Tetmask.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTableWidget;
class ReplyWaiter;

// The SMS notification rule of some users on one terminal: one row per
// event type. Mode 1 shows the rule with "X" marks; mode 2 edits it with
// check boxes and sends it with "&ОК" (device 20, command 9); any other mode
// shows the check boxes without "&ОК". Disabled while it waits for the
// reply; code 0 accepts it.
class TetmaskCheckWidget : public QDialog
{
    Q_OBJECT

public:
    enum Mode { ViewMode = 1, EditMode = 2 };
    enum Column { TypeColumn = 0, ValueColumn = 1 };
    static constexpr int Width = 256;
    static constexpr int Height = 400;
    static constexpr int RowHeight = 18;

    TetmaskCheckWidget(QWidget* parent, int mode, const int& trmId, const QList<int>& userIds, const Tetmask& mask);

    int mode() const { return m_mode; }
    QTableWidget* table() const { return m_table; }
    // Null outside mode 2.
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    ReplyWaiter* waiter() const { return m_waiter; }

    // The rule as the rows show it: a bit for every ticked check box.
    Tetmask checkedMask() const;

public slots:
    void pressOk();
    void stopWaiting();

private:
    void readReply(int code);

    int m_mode;
    int m_trmId;
    QList<int> m_userIds;
    Tetmask m_mask;
    QTableWidget* m_table = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    ReplyWaiter* m_waiter;
};

#endif // TETMASKCHECKWIDGET_H
