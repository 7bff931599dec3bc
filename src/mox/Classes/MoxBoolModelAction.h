#ifndef MOXBOOLMODELACTION_H
#define MOXBOOLMODELACTION_H

#include "MoxModel.h"
#include "MoxValueModels.h"

#include <QAction>

// A checkable action whose check mark follows a bool model; triggering it
// writes the new state into the model.
class MoxBoolModelAction : public QAction, public MoxHandler
{
    Q_OBJECT

public:
    MoxBoolModelAction(const QString& text, QObject* parent, const MoxTModelPtr<MoxBoolModel>& model);
    ~MoxBoolModelAction() override;

    const MoxTModelPtr<MoxBoolModel>& model() const { return m_model; }

    void changeModelEvent(MoxChangeModelEvent* event) override;

public slots:
    void triggeredSlot(bool checked = false);

private:
    MoxTModelPtr<MoxBoolModel> m_model;
};

#endif // MOXBOOLMODELACTION_H
