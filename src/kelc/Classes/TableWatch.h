#ifndef TABLEWATCH_H
#define TABLEWATCH_H

#include "MoxModel.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;
class TipLabel;

// A window that shows rows of the replicated tables follows them: its fill
// function runs at once and again after each completed update of any of
// the named tables (the login's download, a push, a login as another user
// that empties them), and when the load that brings them changes its
// state. A window may open before its tables came: it says it waits
// ("Загрузка ...", "Не отвечает" while the server is silent) until then.
//
// A table has come once it holds rows or the load that brings it is over:
// the login's round of device 4 for the subscribed tables, the terminal
// table's load for "Trm". A table no load brings (or one outside any
// session) counts as come.
class TableWatch : public QObject, public MoxHandler
{
    Q_OBJECT
public:
    // The TipLabel::State values.
    enum State : int { Loading = 0, NoAnswer = 1, Loaded = 2 };

    // Table names as StaticTableModel names them ("User", "Trm", "org", ...).
    TableWatch(const QByteArrayList& tables, std::function<void()> fill, QObject* parent);
    ~TableWatch() override;

    // Loaded once every named table has come; else NoAnswer when a load
    // they wait for went unanswered, else Loading.
    State state() const;
    // "Загрузка ..." or "Не отвечает" while waiting; empty once come.
    QString waitText() const;
    // A value read from the tables, or the wait while they have not come.
    QString orWait(const QString& value) const { return value.isEmpty() ? waitText() : value; }

    static State tableState(const QByteArray& name);

    // Something else the window's choices come from (a list no table
    // holds): its state counts as a table's. Whoever keeps it calls
    // refill() when it changes.
    void alsoWaitFor(std::function<State()> state);

    // A tip over place says the state while the tables have not come.
    void sayOn(QWidget* place);
    // Disabled, with the wait said as its tip, while the tables have not
    // come or ready says no; ready runs at every fill.
    void holdBack(QAbstractButton* button, std::function<bool()> ready = {});
    QString shownTip() const;

    // Runs the fill (and the state said) now.
    void refill();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void showState();

    QByteArrayList m_names;
    QList<MoxModelPtr> m_models;
    std::function<void()> m_fill;
    QPointer<QWidget> m_place;
    QPointer<TipLabel> m_tip;
    QPointer<QAbstractButton> m_button;
    std::function<bool()> m_ready;
    QList<std::function<State()>> m_others;
};

#endif // TABLEWATCH_H
