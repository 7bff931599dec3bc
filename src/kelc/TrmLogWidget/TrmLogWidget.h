#ifndef TRMLOGWIDGET_H
#define TRMLOGWIDGET_H

#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "TipLabel.h"

#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

class CommClientModel;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;
class RTableView;
class TaskNewWidget;
class TrmLogViewModel;

// "Журнал": the event log of one terminal, the terminal card's log tab or a
// window of its own. The table loads by visible range; a log line can be
// turned into a new service request, and Return or a double click shows the
// line's event type.
class TrmLogWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 27;

    TrmLogWidget(QWidget* parent, int trmId);
    ~TrmLogWidget() override;

    int trmId() const { return m_trmId; }
    RTableView* view() const { return m_view; }
    TrmLogViewModel* model() const { return m_model; }
    // The event-type buttons, keys 0 ("Все") to 4; their bar is hidden
    // until the server agrees on a filter encoding.
    const QMap<int, QToolButton*>& filterButtons() const { return m_filterButtons; }
    QFrame* filterBar() const { return m_filterBar; }
    TipLabel* tipLabel() const { return m_tipLabel; }
    // Says in the middle of the table why the log is not shown; hidden
    // while there is nothing to say.
    QLabel* problemLabel() const { return m_problemLabel; }

    // The menu of a log line at a point of the view's viewport, not yet
    // shown (it deletes itself once closed); null on an empty part of the
    // table, on a line not loaded, or when the user may not register
    // service requests.
    QMenu* contextMenuAt(const QPoint& pos);
    // "<Дата> : <Событие>.\n" of the row.
    QString taskDescriptionOf(int row) const;
    // Opens the new-request dialog for the terminal with this description;
    // null when the user may not register requests.
    TaskNewWidget* openTaskDialog(const QString& description);

public slots:
    void updateFromRemote();
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& modelIndex);
    void tableViewKeyPress(QKeyEvent* event);
    void modelStateChaged(TipLabel::State state);
    void modelProblemChanged(const QString& text);
    void eventtypeChaged();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFilterBar(QFrame* bar);
    void openEventType(const QModelIndex& index);
    void restoreHeader();
    void placeProblemLabel();
    // "Журнал - " and the terminal's number once its row came.
    void showTitle();

    QPointer<TipLabel> m_tipLabel;
    const int m_trmId;
    MoxTModelPtr<CommClientModel> m_commClient;
    QMap<int, QToolButton*> m_filterButtons;
    QFrame* m_filterBar = nullptr;
    RTableView* m_view = nullptr;
    TrmLogViewModel* m_model = nullptr;
    QLabel* m_problemLabel = nullptr;
};

#endif // TRMLOGWIDGET_H
