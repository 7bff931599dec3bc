/*
 * Shows a tree of objects with a check box column for each editable right, and turns edits into
 * requests to the server. data reads a node's permission word together with m_parents, the map of
 * inherited rights that slot_findParents builds from the JSON in the nodes' desc, so the map must
 * be rebuilt when the tree changes. Edits pass from setData or slot_resetRole to sendRightsChange,
 * which marks the model changed, and save then sends the commit or the discard.
 */
#include "PermTableModel.h"

#include "JsonHandler.h"
#include "Permission.h"
#include "ShownText.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// The names of the objects a right comes from, one a line, as a tooltip
// shows them: the tip holds no more than a tooltip shows, however many and
// however long the names.
QString sourcesTip(const QStringList& names)
{
    QString tip;
    for (const QString& name : names) {
        // The length is tested before a name is added, so the text can run past MaxLength by the
        // last shortened name; the names after it are dropped.
        if (tip.size() > ShownText::MaxLength)
            break;
        if (!tip.isEmpty())
            tip += QLatin1Char('\n');
        tip += ShownText::bounded(name, ShownText::MaxFieldLength);
    }
    return ShownText::toolTip(tip);
}

} // namespace

PermTableModel::PermTableModel(QObject* parent, int editedId, const QString& editedType, bool readOnly)
    : TeamTableModel(parent, 32)
    , m_editedType(editedType)
    , m_editedId(editedId)
    , m_readOnly(readOnly)
{
    // Connected before the load is asked for, so that its end is not missed and the inherited
    // rights are worked out from the tree it brought.
    connect(this, &TeamTableModel::signal_loadAll, this, &PermTableModel::slot_findParents);
    reloadTree();
}

// Neither asks for a tree nor connects slot_findParents: whoever sets the tree must call that
// slot, or no right shows as inherited.
PermTableModel::PermTableModel(QObject* parent, int editedId, const QString& editedType, bool readOnly, NoLoad)
    : TeamTableModel(parent, 32)
    , m_editedType(editedType)
    , m_editedId(editedId)
    , m_readOnly(readOnly)
{
    stopObserving();
}

QString PermTableModel::nodeKey(const QString& type, int id)
{
    return QStringLiteral("%1_%2").arg(type).arg(id);
}

quint64 PermTableModel::rightOfColumn(int column)
{
    const QList<quint64> rights = Permission::editableRights();
    // Column 0 is the name, so column 1 takes the first right of the list; a column past the last
    // right gives 0, which callers read as no check box.
    return column >= 1 && column <= rights.size() ? rights.at(column - 1) : 0;
}

int PermTableModel::columnCount(const QModelIndex&) const
{
    return 6;
}

bool PermTableModel::isEditedObject(const TreeItem::ItemInfo& info) const
{
    // A team or an org is not treated as the edited object even when its id and type match, so its
    // rights stay open to editing.
    return info.id == m_editedId && info.type == m_editedType && info.type != QLatin1String("team")
           && info.type != QLatin1String("org");
}

bool PermTableModel::hasSources(const TreeItem::ItemInfo& info) const
{
    return m_parents.contains(nodeKey(info.type, info.id));
}

QVariant PermTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() == 0)
        return TeamTableModel::data(index, role);
    const quint64 right = rightOfColumn(index.column());
    if (!right)
        return QVariant();
    const TreeItem::ItemInfo info = itemInfo(index);
    switch (role) {
    case Qt::BackgroundRole:
        return Permission(info.permission).has(Permission::Lock) ? QVariant(QColor(Qt::lightGray)) : QVariant();
    case Qt::ToolTipRole: {
        // An object or a right that is not in the map yields an empty list, so no tooltip is
        // shown.
        const QStringList names = m_parents.value(nodeKey(info.type, info.id)).value(right);
        return names.isEmpty() ? QVariant() : QVariant(sourcesTip(names));
    }
    case Qt::CheckStateRole: {
        if (info.type.isEmpty())
            return QVariant();
        Permission word(info.permission);
        // The owner's row and the edited object's own row are drawn from this fixed word, whatever
        // permission the node holds.
        if (word.isSet(Permission::Owner) || isEditedObject(info))
            word = Permission(30);
        if (!word.isSet(int(right)))
            return Qt::Unchecked;
        // Partially checked means inherited: the right is set and at least one source is named for
        // it. A right that is not set was already shown unchecked above, even if it has sources.
        if (!m_parents.value(nodeKey(info.type, info.id)).value(right).isEmpty())
            return Qt::PartiallyChecked;
        return Qt::Checked;
    }
    case Qt::DisplayRole:
        // The base would put the owner's name and the JSON of the sources
        // beside the check boxes.
        return QVariant();
    default:
        return TeamTableModel::data(index, role);
    }
}

Qt::ItemFlags PermTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!rightOfColumn(index.column()))
        return Qt::ItemIsEnabled;
    const TreeItem::ItemInfo info = itemInfo(index);
    // Leaving out ItemIsEditable is what makes setData refuse the cell; leaving out ItemIsEnabled
    // greys it in the view.
    if (m_readOnly || info.id == 0 || Permission(info.permission).has(Permission::Owner) || isEditedObject(info))
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool PermTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    // What the view shows as disabled is refused here too, whoever asks.
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const quint64 right = rightOfColumn(index.column());
    TreeItem::ItemInfo info = itemInfo(index);
    if (!right || info.type.isEmpty())
        return false;
    // Works on a copy: the node held here keeps its old permission, and the change goes out as a
    // request.
    Permission word(info.permission);
    const int state = value.toInt();
    if (state == Qt::Checked)
        word.set(int(right));
    else if (state == Qt::Unchecked)
        word.clear(int(right));
    // Clearing the last right does not leave an empty word: it becomes 1, except for all_objects,
    // where it becomes 0.
    if (!word.hasAnyRight())
        word = Permission(info.type == QLatin1String("all_objects") ? 0 : 1);
    info.permission = word.value();
    sendRightsChange({info}, ModeChange);
    return true;
}

QStringList PermTableModel::childTypes() const
{
    switch (m_filter) {
    case FilterAllow: return {QStringLiteral("allow")};
    case FilterDirect: return {QStringLiteral("direct")};
    default: return {};
    }
}

bool PermTableModel::sendReqChildren(const QString& type, int id)
{
    // The owner fields carry the edited object, not an owner, and desc carries the filter, empty
    // when neither allow nor direct is chosen.
    TreeItem request;
    request.info.id = id;
    request.info.type = type;
    request.info.owner_id = m_editedId;
    request.info.owner_name = m_editedType;
    request.info.desc = childTypes().join(QLatin1Char(','));
    return sendNode(CmdChildren, request);
}

bool PermTableModel::sendRightsChange(const QList<TreeItem::ItemInfo>& records, quint64 mode)
{
    TreeItem request;
    request.info.id = m_editedId;
    request.info.type = m_editedType;
    request.info.permission = mode;
    // Records go along only with ModeChange; a commit or a discard names just the edited object
    // and the mode.
    if (mode == ModeChange) {
        for (const TreeItem::ItemInfo& record : records)
            request.appendChild(record);
    }
    if (!sendNode(CmdMove, request))
        return false;
    // Set only after the request was sent, since save stays silent while nothing has been changed.
    m_changed = true;
    return true;
}

void PermTableModel::parseBufEvent(int command, const TreeItem& reply)
{
    // The base handles the reply first, so its work is done before signal_close reaches a
    // receiver.
    TeamTableModel::parseBufEvent(command, reply);
    if (command == CmdMoveReply && reply.info.permission != 0)
        emit signal_close();
}

void PermTableModel::save(bool commit)
{
    if (m_changed)
        sendRightsChange({}, commit ? ModeCommit : ModeDiscard);
}

void PermTableModel::slot_setFilter(PermTableModel::FilterType filter)
{
    // FilterKeep only redraws: the filter in force and the tree stay as they are.
    if (filter == FilterKeep) {
        beginResetModel();
        endResetModel();
        return;
    }
    if (filter == m_filter)
        return;
    // Stored before the reload because childTypes reads it when children are asked for.
    m_filter = filter;
    reloadTree();
}

void PermTableModel::slot_checkProb(bool)
{
    beginResetModel();
    endResetModel();
}

void PermTableModel::collectRecords(const NodeInfo& node, QList<TreeItem::ItemInfo>& out) const
{
    // A parent comes before its children, which settles which copy of a repeated object
    // slot_resetRole meets first.
    out.append(node.info);
    for (const NodeInfo& child : node.children)
        collectRecords(child, out);
}

void PermTableModel::slot_resetRole(const QModelIndex& index)
{
    // A valid index resets that one object; an invalid one resets the whole tree held. Either way
    // an object with inherited rights is passed over, as is one whose permission is already 0.
    if (index.isValid()) {
        TreeItem::ItemInfo info = itemInfo(index);
        if (info.permission != 0 && !hasSources(info)) {
            info.permission = 0;
            sendRightsChange({info}, ModeChange);
        }
        return;
    }
    QList<TreeItem::ItemInfo> all;
    for (const NodeInfo& top : rootItems())
        collectRecords(top, all);
    // The same object can stand under several parents. Its first copy decides and later ones are
    // skipped, so user 7 found in two teams is sent at most once.
    QSet<QString> seen;
    QList<TreeItem::ItemInfo> reset;
    for (TreeItem::ItemInfo info : all) {
        const QString key = nodeKey(info.type, info.id);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (info.permission != 0 && !hasSources(info)) {
            info.permission = 0;
            reset.append(info);
        }
    }
    // All the resets travel in one request, and none is sent when nothing qualifies.
    if (!reset.isEmpty())
        sendRightsChange(reset, ModeChange);
}

void PermTableModel::slot_findParents()
{
    // Starting from an empty map keeps sources of objects no longer in the tree from lingering,
    // which would show rights as inherited and block their reset.
    m_parents.clear();
    std::function<void(const NodeInfo&)> visit = [&](const NodeInfo& node) {
        const QJsonDocument document = JsonHandler::documentOf(node.info.desc.toUtf8());
        if (document.isObject()) {
            QMap<quint64, QStringList> sources;
            const QJsonObject object = document.object();
            // Each key is a right in decimal and its array names the sources: {"2":["A","B"]}
            // files A and B under right 2. Values that are not arrays and keys that are not
            // numbers are skipped.
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                if (!it.value().isArray())
                    continue;
                bool ok = false;
                const quint64 key = it.key().toULongLong(&ok);
                if (!ok)
                    continue;
                // Ownership stands for the four editable rights.
                const QList<quint64> rights = key == Permission::Owner ? Permission::editableRights()
                                                                       : QList<quint64>{key};
                const QJsonArray names = it.value().toArray();
                for (quint64 right : rights) {
                    // Names are appended, so a right listed both by itself and through ownership
                    // keeps the sources of both.
                    QStringList& list = sources[right];
                    for (const QJsonValue& name : names)
                        list.append(name.toString());
                }
            }
            // An object without a usable key gets no entry, so hasSources is false for it and
            // slot_resetRole may clear it. For an object met twice, the later entry replaces the
            // earlier.
            if (!sources.isEmpty())
                m_parents.insert(nodeKey(node.info.type, node.info.id), sources);
        }
        for (const NodeInfo& child : node.children)
            visit(child);
    };
    for (const NodeInfo& top : rootItems())
        visit(top);
}
