/*
 * Defines the constructor and virtual destructor shared by the table-owning models.
 */
#include "TableModel.h"

TableModel::TableModel(MoxModel* parent, const QString& name)
    : MoxModel(parent, name)
{
}

TableModel::~TableModel() = default;
