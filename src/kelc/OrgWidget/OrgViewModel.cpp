#include "OrgViewModel.h"

#include "CommTcpSocket.h"
#include "DictionaryRows.h"
#include "JsonHandler.h"
#include "OrgTableCvdh.h"
#include "RootModel.h"
#include "ShownText.h"
#include "TableDataCvdh.h"
#include "VirtualDevHandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtDebug>

#include <cmath>
#include <limits>

namespace {

// A whole number within the int32 range; anything else reads as 0.
qint32 int32Of(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < double(std::numeric_limits<qint32>::min())
        || number > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(number);
}

} // namespace

OrgViewModel::OrgViewModel()
    : m_headers({tr("#"), tr("Название организации"), tr("Создатель"), tr("Тел"), tr("e-Mail"), tr("www")})
    , m_pushReloads([] { return OrgTableCvdh::sendReqList(); }, RequestCoalescer::sessionReplyTimeout(), this,
                    RequestCoalescer::ReloadGap)
    , m_load(new ListLoad([] { return OrgTableCvdh::sendReqList(); }, this))
    , m_newLogin([this] { emptyAndAskAgain(); })
{
    m_pushReloads.setPushKind(RequestCoalescer::pushKind(KelcDev::TableData, TableDataCvdh::PushChanged, "org"));
    if (CommClientModel* comm = commClientModel()) {
        m_comm = MoxTModelPtr<CommClientModel>(comm);
        m_rxBuf = comm->rxBuf;
    }
    m_replicated = DictionaryRows::tableModel(&StaticTableModel::orgTableModel);
    attach(m_replicated);
    attach(m_rxBuf);
    refresh();
}

OrgViewModel::~OrgViewModel()
{
    detach(m_rxBuf);
    detach(m_replicated);
}

int OrgViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.size();
}

int OrgViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant OrgViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.size())
        return QVariant();
    const OrgTableRow* org = m_list.rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return org->id;
        case 1: return ShownText::bounded(QString(org->name));
        case 2: return ShownText::bounded(QString(org->ownerName));
        case 3: return ShownText::bounded(QString(org->phone));
        case 4: return ShownText::bounded(QString(org->email));
        case 5: return ShownText::bounded(QString(org->site));
        default: return QVariant();
        }
    case IdRole:
        return org->id;
    case PermissionRole:
        return QVariant::fromValue<qulonglong>(qulonglong(org->permission));
    default:
        return QVariant();
    }
}

QVariant OrgViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    if (section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QStringLiteral("%1").arg(section + 1);
}

Qt::ItemFlags OrgViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void OrgViewModel::sort(int column, Qt::SortOrder order)
{
    Q_UNUSED(column)
    Q_UNUSED(order)
}

void OrgViewModel::emptyAndAskAgain()
{
    beginResetModel();
    m_list.clear();
    endResetModel();
    refresh();
}

void OrgViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED)
        return;
    if (event->model == m_replicated) {
        // Who may do what may have changed with the table: ask again.
        m_pushReloads.changed();
        return;
    }
    if (event->model != m_rxBuf)
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() == KelcDev::OrgTable && msg.msgId() == OrgTableCvdh::ResList) {
        readList(msg);
        m_load->answered();
        // Whoever asked, the answer reads every change pushed before it.
        m_pushReloads.answered();
    }
}

void OrgViewModel::readList(MoxIStream& body)
{
    beginResetModel();
    m_list.clear();
    QString errorText;
    QJsonValue data;
    const int status = JsonHandler::parseReply(errorText, body, data);
    if (status != 0 || !data.isArray()) {
        qDebug() << "incorrect response from server";
        endResetModel();
        return;
    }
    const QJsonArray array = data.toArray();
    for (const QJsonValue& element : array) {
        if (element.isObject())
            m_list.append(rowFromJson(element.toObject()));
    }
    endResetModel();
}

OrgTableRow OrgViewModel::rowFromJson(const QJsonObject& object)
{
    OrgTableRow row;
    row.id = int32Of(object.value(QLatin1String("id")));
    row.name = object.value(QLatin1String("name")).toString();
    row.phone = object.value(QLatin1String("phone")).toString();
    row.email = object.value(QLatin1String("email")).toString();
    // A 32-bit word widened with its sign, as the server's int is.
    row.permission = qint64(int32Of(object.value(QLatin1String("permission"))));
    row.ownerName = object.value(QLatin1String("owner_name")).toString();
    row.ownerId = int32Of(object.value(QLatin1String("owner_id")));
    row.site = object.value(QLatin1String("site")).toString();
    return row;
}
