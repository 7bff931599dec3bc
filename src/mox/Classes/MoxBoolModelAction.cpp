/*
 * Keeps an action's check mark and a bool model in step. A user's trigger goes to the model
 * through triggeredSlot, and model changes come back through changeModelEvent.
 */
#include "MoxBoolModelAction.h"

MoxBoolModelAction::MoxBoolModelAction(const QString& text, QObject* parent,
                                       const MoxTModelPtr<MoxBoolModel>& model)
    : QAction(text, parent)
    , m_model(model)
{
    setCheckable(true);
    MoxBoolModel* m = m_model.typed();
    // Without a model the action starts unchecked, and triggering it changes no value.
    setChecked(m && m->value());
    connect(this, &QAction::triggered, this, &MoxBoolModelAction::triggeredSlot);
    attach(m_model);
}

MoxBoolModelAction::~MoxBoolModelAction() = default;

void MoxBoolModelAction::triggeredSlot(bool checked)
{
    // Names this action as the source of the change.
    if (MoxBoolModel* m = m_model.typed())
        m->setValue(checked, static_cast<QObject*>(this));
}

void MoxBoolModelAction::changeModelEvent(MoxChangeModelEvent* event)
{
    // setChecked() emits toggled, not triggered, so nothing is written back.
    if (event->model == m_model) {
        if (MoxBoolModel* m = m_model.typed())
            setChecked(m->value());
    }
}
