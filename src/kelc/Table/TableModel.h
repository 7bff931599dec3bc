#ifndef TABLEMODEL_H
#define TABLEMODEL_H

#include "AbstractTable.h"
#include "MoxModel.h"

// A model owning one table. Observers get one change event after each
// completed update of the table.
class TableModel : public MoxModel
{
public:
    TableModel(MoxModel* parent, const QString& name);
    ~TableModel() override;

    virtual AbstractTable* table() = 0;
};

// The table lives and dies with its model.
template<class T>
class TableModelOf : public TableModel
{
public:
    using TableType = T;

    TableModelOf(MoxModel* parent, const QString& name) : TableModel(parent, name) {}
    ~TableModelOf() override = default;

    T* table() override { return &m_table; }
    const T* table() const { return &m_table; }

private:
    T m_table;
};

#endif // TABLEMODEL_H
