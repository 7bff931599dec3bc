#ifndef PERMTABLEMODEL_H
#define PERMTABLEMODEL_H

#include "TeamTableModel.h"

#include <QMap>

// The rights of one edited object as a tree of subjects (device 32): a
// check box per editable right that tells a direct right from one the
// subject inherits. Each change goes to the server at once; the dialog
// commits or discards them all when it closes.
class PermTableModel : public TeamTableModel
{
    Q_OBJECT
public:
    enum FilterType { FilterKeep = 0, FilterAll = 1, FilterAllow = 2, FilterDirect = 3 };
    Q_ENUM(FilterType)

    // Rights change modes (the permission of the request's root node).
    static constexpr quint64 ModeChange = 0;
    static constexpr quint64 ModeDiscard = 1;
    static constexpr quint64 ModeCommit = 16;

    // Source names per right, per node key ("type_id").
    using ParentsMap = QMap<QString, QMap<quint64, QStringList>>;

    PermTableModel(QObject* parent, int editedId, const QString& editedType, bool readOnly);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList childTypes() const override;

    int editedId() const { return m_editedId; }
    QString editedType() const { return m_editedType; }
    FilterType filter() const { return m_filter; }
    bool isReadOnly() const { return m_readOnly; }
    bool isChanged() const { return m_changed; }
    const ParentsMap& parentsMap() const { return m_parents; }

    static QString nodeKey(const QString& type, int id);
    // The editable right of a column (1 to 4), 0 for any other column.
    static quint64 rightOfColumn(int column);

    // Sends the records with their new words (mode 0), or a commit (16) or
    // discard (1) without records. The tree changes only by the reload
    // that the reply brings.
    bool sendRightsChange(const QList<TreeItem::ItemInfo>& records, quint64 mode);

public slots:
    void slot_setFilter(PermTableModel::FilterType filter = FilterKeep);
    void slot_checkProb(bool on);
    void save(bool commit);
    void slot_resetRole(const QModelIndex& index = QModelIndex());
    void slot_findParents();

signals:
    void signal_close();
    void signal_loadAllPermissions();

protected:
    // A model that is handed its tree and loads nothing itself.
    enum NoLoad { NoOwnLoad };
    PermTableModel(QObject* parent, int editedId, const QString& editedType, bool readOnly, NoLoad);

    bool sendReqChildren(const QString& type, int id) override;
    void parseBufEvent(int command, const TreeItem& reply) override;

private:
    bool isEditedObject(const TreeItem::ItemInfo& info) const;
    bool hasSources(const TreeItem::ItemInfo& info) const;
    void collectRecords(const NodeInfo& node, QList<TreeItem::ItemInfo>& out) const;

    QString m_editedType;
    int m_editedId;
    FilterType m_filter = FilterAll;
    bool m_readOnly;
    bool m_changed = false;
    ParentsMap m_parents;
};

#endif // PERMTABLEMODEL_H
