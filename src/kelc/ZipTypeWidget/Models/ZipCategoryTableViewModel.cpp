#include "ZipCategoryTableViewModel.h"

#include "CommClientModel.h"
#include "RequestCookie.h"
#include "RootModel.h"

#include <QTimerEvent>

ZipCategoryTableViewModel::ZipCategoryTableViewModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    if (RootModel* root = rootModelPtr.typed())
        m_comm = root->commClientModel;
    if (CommClientModel* comm = m_comm.typed())
        attach(comm->rxBuf);
}

ZipCategoryTableViewModel::~ZipCategoryTableViewModel() = default;

int ZipCategoryTableViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ZipCategoryTableViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ZipCategoryTableViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const ZipNamedRow& row = m_rows.at(index.row());
    if (index.column() == 0)
        return row.name;
    if (index.column() == 1)
        return row.id;
    return QVariant();
}

QVariant ZipCategoryTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section == 0)
        return QStringLiteral("#");
    if (orientation == Qt::Horizontal && section == 1)
        return QStringLiteral("Категория");
    return QString::number(section + 1);
}

Qt::ItemFlags ZipCategoryTableViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool ZipCategoryTableViewModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && (m_total < 0 || m_rows.size() < m_total);
}

void ZipCategoryTableViewModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !isCommConnected() || appState() <= APPSTATE_NOT_AUTHORISE || m_timerId)
        return;
    ZipCategoryVD::ReqListHeader request;
    request.tag = nextRequestCookie();
    request.count = RequestCount;
    ZipCatalog::sendListRequest(ZipCategoryVD::Device, request);
    if (CommClientModel* comm = m_comm.typed())
        attach(comm->rxBuf);
    m_timerId = startTimer(RequestTimeout);
}

void ZipCategoryTableViewModel::sort(int column, Qt::SortOrder order)
{
    Q_UNUSED(column)
    Q_UNUSED(order)
    refresh();
}

void ZipCategoryTableViewModel::refresh()
{
    beginResetModel();
    m_total = -1;
    m_rows.clear();
    endResetModel();
}

void ZipCategoryTableViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    CommClientModel* comm = m_comm.typed();
    if (comm && event->model == comm->rxBuf)
        readReply();
}

void ZipCategoryTableViewModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId) {
        // Silently: the view asks again when it next needs the list.
        stopWaiting();
        return;
    }
    QAbstractTableModel::timerEvent(event);
}

void ZipCategoryTableViewModel::stopWaiting()
{
    if (CommClientModel* comm = m_comm.typed())
        detach(comm->rxBuf);
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void ZipCategoryTableViewModel::readReply()
{
    CommClientModel* comm = m_comm.typed();
    if (!comm)
        return;
    RxCommMsg body(&comm->rxBuf->buffer());
    if (body.buffer()->len < CommMsgHeader::Size || body.devId() != ZipCategoryVD::Device
        || body.msgId() != ZipCmd::ResList)
        return;
    readList(body);
}

void ZipCategoryTableViewModel::readList(RxCommMsg& body)
{
    // The list carries no tag: whichever category list comes while the
    // model listens is the list.
    stopWaiting();
    beginResetModel();
    m_rows.clear();
    ZipNamedRow all;
    all.name = QStringLiteral("Все");
    m_rows.append(all);
    m_rows += ZipCatalog::readNamedRows(body);
    m_total = m_rows.size();
    endResetModel();
}
