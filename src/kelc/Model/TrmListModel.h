#ifndef TRMLISTMODEL_H
#define TRMLISTMODEL_H

#include "MoxModel.h"
#include "MoxModelPtr.h"

#include <QDateTime>
#include <QMap>

// Live model of one terminal; the terminal views add their children to it.
class TrmModel : public MoxModel
{
public:
    using MoxModel::MoxModel;
};

// The live per-terminal models by terminal id, created on first sight of a
// terminal in a status update.
class TrmListModel : public MoxModel
{
public:
    using MoxModel::MoxModel;

    QMap<int, MoxTModelPtr<TrmModel>>& terminals() { return m_terminals; }
    const QMap<int, MoxTModelPtr<TrmModel>>& terminals() const { return m_terminals; }

private:
    QMap<int, MoxTModelPtr<TrmModel>> m_terminals;
};

// Per terminal and device code, the time of the device's last state change.
using ChangedTrmStateContainer = QMap<int, QMap<int, QDateTime>>;

class ChangedTrmStateContainerModel : public MoxModel
{
public:
    using MoxModel::MoxModel;

    ChangedTrmStateContainer& container() { return m_container; }
    const ChangedTrmStateContainer& container() const { return m_container; }

private:
    ChangedTrmStateContainer m_container;
};

#endif // TRMLISTMODEL_H
