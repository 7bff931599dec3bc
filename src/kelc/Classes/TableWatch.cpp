/*
 * Runs a fill function for a set of named tables and turns their readiness into one state, said by
 * a tip and a button. Construction attaches to the models it finds, connects to their loads and
 * fills once. After that a model event or a load's change ends in refill(), which fills first and
 * shows the state second, so that the button's ready check sees the filled data. The state is
 * worked out anew at each call.
 */
#include "TableWatch.h"

#include "ListLoad.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TableDataCvdh.h"
#include "TipLabel.h"
#include "TrmTableCvdh.h"

#include <QAbstractButton>

namespace {

StaticTableModel* programTables()
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

// The load that brings the table; null for one no load brings.
const ListLoad* loadOf(const QByteArray& name)
{
    if (name == "Trm")
        return TrmTableCvdh::sessionTableLoad();
    if (StaticTableModel::subscribedTableNames().contains(name))
        return TableDataCvdh::sessionRound();
    return nullptr;
}

} // namespace

TableWatch::TableWatch(const QByteArrayList& tables, std::function<void()> fill, QObject* parent)
    : QObject(parent)
    , m_names(tables)
    , m_fill(std::move(fill))
{
    if (StaticTableModel* all = programTables()) {
        for (const QByteArray& name : m_names) {
            const MoxModelPtr model = all->findTableModel(name);
            if (model.get()) {
                m_models.append(model);
                attach(model);
            }
        }
    }
    // The loads a table waits for; each is connected once.
    QList<const ListLoad*> loads;
    for (const QByteArray& name : tables) {
        const ListLoad* load = loadOf(name);
        // Subscribed tables share one round; connected once per table, it would run the fill
        // several times for one change.
        if (load && !loads.contains(load)) {
            loads.append(load);
            connect(load, &ListLoad::stateChanged, this, &TableWatch::refill);
        }
    }
    // Runs before the constructor returns, so the fill cannot count on the caller's pointer to
    // this watch being set.
    if (m_fill)
        m_fill();
}

TableWatch::~TableWatch()
{
    for (const MoxModelPtr& model : qAsConst(m_models))
        detach(model);
}

TableWatch::State TableWatch::tableState(const QByteArray& name)
{
    StaticTableModel* all = programTables();
    TableModel* model = all ? all->findTableModel(name).typed() : nullptr;
    if (model && model->table() && model->table()->size() > 0)
        return Loaded;
    const ListLoad* load = loadOf(name);
    if (!load)
        return Loaded;
    switch (load->state()) {
    case ListLoad::Loading: return Loading;
    case ListLoad::NoAnswer: return NoAnswer;
    // A refused load ends the wait as a finished one does: an empty table then counts as come.
    case ListLoad::Loaded:
    case ListLoad::Refused: break;
    }
    return Loaded;
}

TableWatch::State TableWatch::state() const
{
    // The enum's numbers do not rank the states, so the order is spelled out: Loading then
    // NoAnswer gives NoAnswer, and a later Loading does not lower it. With nothing to wait for the
    // result is Loaded.
    State worst = Loaded;
    const auto take = [&worst](State s) {
        if (s == NoAnswer || (s == Loading && worst == Loaded))
            worst = s;
    };
    for (const QByteArray& name : m_names)
        take(tableState(name));
    for (const std::function<State()>& other : m_others)
        take(other());
    return worst;
}

void TableWatch::alsoWaitFor(std::function<State()> state)
{
    m_others.append(std::move(state));
    showState();
}

QString TableWatch::waitText() const
{
    const State s = state();
    // The cast holds only while both enums keep the same numbers.
    return s == Loaded ? QString() : TipLabel::stateText(TipLabel::State(s));
}

void TableWatch::sayOn(QWidget* place)
{
    m_place = place;
    showState();
}

void TableWatch::holdBack(QAbstractButton* button, std::function<bool()> ready)
{
    m_button = button;
    m_ready = std::move(ready);
    showState();
}

QString TableWatch::shownTip() const
{
    return TipLabel::shownText(m_tip);
}

void TableWatch::refill()
{
    if (m_fill)
        m_fill();
    showState();
}

void TableWatch::showState()
{
    const State s = state();
    // No tip is made when there was nothing to wait for, but an existing one must hear of Loaded
    // to be hidden.
    if (m_place && (m_tip || s != Loaded))
        TipLabel::showLoadState(m_place, m_tip, s);
    if (m_button) {
        // ready runs only once the state is Loaded, so it may read the tables.
        const bool ready = s == Loaded && (!m_ready || m_ready());
        m_button->setEnabled(ready);
        m_button->setToolTip(ready ? QString() : waitText());
    }
}

void TableWatch::changeModelEvent(MoxChangeModelEvent* event)
{
    for (const MoxModelPtr& model : qAsConst(m_models)) {
        if (event->model == model) {
            // One refill per event is enough, even when a table was named twice.
            refill();
            return;
        }
    }
}
