#ifndef DICTIONARYVIEWMODEL_H
#define DICTIONARYVIEWMODEL_H

#include "CheckIdLists.h"
#include "MoxModel.h"
#include "ShownText.h"
#include "TableModel.h"
#include "ViewModelSort.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// The view model of a dictionary page: its own copy of the replicated rows,
// sorted by one column with viewModelSortOrder, copied and sorted again
// whenever one of the watched table models changes.
class DictionaryViewModel : public QAbstractTableModel, public MoxHandler
{
public:
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The header's request: keeps column and order, then sorts. A column
    // below 0 (no sort indicator) changes nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Order 0 ascending, 1 descending; any other keeps the rows.
    void sortRows(int column, int order);
    int sortColumn() const { return m_sortColumn; }
    int sortOrder() const { return m_sortOrder; }

    // The cell's value: empty outside the copy or the columns.
    virtual QVariant cellData(int row, int column) const = 0;
    // Copies the replicated rows again (no reset, no sort).
    virtual void reload() = 0;

    // Check mode: column 0 carries a box per row, ticked by the lists.
    // Takes the three lists, switches check mode on and resets the model.
    void setCheckLists(const CheckIdLists& lists);
    const CheckIdLists& checkLists() const { return m_checks; }

protected:
    explicit DictionaryViewModel(const QStringList& headers);

    void watch(const MoxModelPtr& model);
    // The first sort of a model that starts on another column than 1.
    void setInitialSort(int column, int order)
    {
        m_sortColumn = column;
        m_sortOrder = order;
    }
    // Within a model reset: copy, then sort by the kept column and order.
    void refresh();
    // order[k] is the old index of the row that goes to position k.
    virtual void reorderRows(const QVector<int>& order) = 0;
    // False for a model that keeps the copy's order: a sort request then
    // only keeps column and order.
    virtual bool reorders() const { return true; }
    // Qt::Checked or Qt::Unchecked for the id in check mode; empty outside.
    QVariant checkStateOf(int id) const;

    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    QStringList m_headers;
    int m_sortColumn = 1;
    int m_sortOrder = 0;
    QList<MoxModelPtr> m_watched;
    CheckIdLists m_checks;
};

// The copy of the rows of one replicated table model; accepts() picks the
// rows that are listed.
template<class M>
class DictionaryViewModelOf : public DictionaryViewModel
{
public:
    using Row = typename M::TableType::RowType;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }

    // Null outside the copy.
    const Row* rowAt(int row) const { return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr; }

    void reload() override
    {
        m_rows.clear();
        const M* model = m_source.typed();
        if (!model)
            return;
        const auto& rows = model->table()->rows();
        m_rows.reserve(rows.size());
        for (const Row* row : rows) {
            if (accepts(*row))
                m_rows.append(*row);
        }
    }

protected:
    DictionaryViewModelOf(const QStringList& headers, const MoxTModelPtr<M>& source)
        : DictionaryViewModel(headers), m_source(source)
    {
        watch(source);
    }

    const MoxTModelPtr<M>& source() const { return m_source; }

    virtual bool accepts(const Row& row) const
    {
        Q_UNUSED(row)
        return true;
    }

    void reorderRows(const QVector<int>& order) override
    {
        QVector<Row> sorted;
        sorted.reserve(order.size());
        for (int index : order)
            sorted.append(m_rows.at(index));
        m_rows.swap(sorted);
    }

private:
    MoxTModelPtr<M> m_source;
    QVector<Row> m_rows;
};

// A dictionary copy whose column 0 offers a check box per row: ticked by the
// check lists in check mode, with no state outside it. The view's clicks
// change nothing here; the picker that shows the page keeps the choice.
template<class M>
class CheckableDictionaryViewModelOf : public DictionaryViewModelOf<M>
{
public:
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() >= this->rowCount())
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return ShownText::bounded(this->cellData(index.row(), index.column()));
        case Qt::EditRole:
            return this->cellData(index.row(), index.column());
        case Qt::CheckStateRole:
            if (index.column() != 0)
                return QVariant();
            return this->checkStateOf(this->rowAt(index.row())->id);
        default:
            return QVariant();
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override
    {
        Q_UNUSED(index)
        Q_UNUSED(value)
        Q_UNUSED(role)
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (index.column() == 0)
            return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }

protected:
    using DictionaryViewModelOf<M>::DictionaryViewModelOf;
};

#endif // DICTIONARYVIEWMODEL_H
