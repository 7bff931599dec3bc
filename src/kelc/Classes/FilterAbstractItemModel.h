#ifndef FILTERABSTRACTITEMMODEL_H
#define FILTERABSTRACTITEMMODEL_H

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>

// List of a dictionary's names with check boxes, shown by the popup of a
// FilterComboBox. Rows whose id does not occur in the owning window's data
// (the present ids) take no room. Subclasses supply the rows.
class FilterAbstractItemModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit FilterAbstractItemModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setPresentIds(const QList<int>& ids);
    bool isPresent(int id) const { return m_presentIds.contains(id); }
    bool hasPresentIds() const { return !m_presentIds.isEmpty(); }

    // In the order they were checked; the same name may appear twice.
    const QStringList& checkedNames() const { return m_checkedNames; }
    QString checkedText() const;
    // Empty parts of a non-empty text are kept.
    void setCheckedText(const QString& text);

    static const QChar Separator;

    // The name a row is checked and filtered by: its whole name (the edit
    // role), which its view shows bounded; the shown one where the model
    // keeps no other.
    static QString nameOf(const QModelIndex& index);

protected:
    // For a subclass's size-hint role: no room for rows absent from the data.
    QVariant sizeHintForId(int id) const;

    QStringList m_columnTitles;

private:
    QSet<int> m_presentIds;
    QStringList m_checkedNames;
};

#endif // FILTERABSTRACTITEMMODEL_H
