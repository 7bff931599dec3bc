/*
 * Feeds the category list view with two columns, the name in 0 and the id in 1. The view drives
 * the loading: while the total is unknown canFetchMore() says yes, fetchMore() sends one request
 * and starts the wait, and the reply in the session's receive buffer replaces the rows in a single
 * reset. A time-out comes back through notAnswered(), which either repeats the request or gives up
 * until a refresh, a probe or a late list.
 */
#include "ZipCategoryTableViewModel.h"

#include "RequestCookie.h"
#include "RootModel.h"
#include "ShownText.h"


ZipCategoryTableViewModel::ZipCategoryTableViewModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_wait(new ZipReplyWait(this))
    , m_newLogin([this] {
        // The request of the lost session never comes: the view asks anew.
        m_wait->end();
        refresh();
    })
{
    connect(m_wait, &ZipReplyWait::message, this, &ZipCategoryTableViewModel::readReply);
    connect(m_wait, &ZipReplyWait::timedOut, this, &ZipCategoryTableViewModel::notAnswered);
    // Listening starts before any request, so a category list that another object asked for can
    // fill the model too.
    m_wait->listen();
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
    // The row check keeps an index from before a reset from reading past the shorter list.
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const ZipNamedRow& row = m_rows.at(index.row());
    if (index.column() == 0)
        return role == Qt::DisplayRole ? ShownText::bounded(QVariant(row.name)) : QVariant(row.name);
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
    // A total of -1 means not loaded yet. After a reply the total equals the row count, so the
    // view stops asking.
    return !parent.isValid() && !m_gaveUp && (m_total < 0 || m_rows.size() < m_total);
}

void ZipCategoryTableViewModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent) || !isCommConnected() || appState() <= APPSTATE_NOT_AUTHORISE || m_wait->isPending())
        return;
    m_attempts.restart();
    ask();
}

void ZipCategoryTableViewModel::ask()
{
    m_attempts.asked();
    ZipCategoryVD::ReqListHeader request;
    request.tag = nextRequestCookie();
    request.count = RequestCount;
    // The result of the send is not looked at: a request that never left runs into the time-out
    // like an unanswered one.
    ZipCatalog::sendListRequest(ZipCategoryVD::Device, request);
    m_wait->begin();
    if (m_attempts.isFirst())
        emit stateChaged(PagedViewModel::Loading);
}

void ZipCategoryTableViewModel::notAnswered()
{
    if (m_attempts.mayAskAgain() && isCommConnected() && appState() > APPSTATE_NOT_AUTHORISE) {
        ask();
        return;
    }
    // The view would otherwise ask again at its next layout. The wait goes
    // on listening: a late list still counts.
    m_gaveUp = true;
    // The wait detached itself before it reported the time-out, so it has to be attached again
    // here.
    m_wait->listen();
    m_probe.start();
    emit stateChaged(PagedViewModel::NoAnswer);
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
    // The unknown total is what makes the view fetch again. A request still pending is left
    // running, and its reply fills the emptied model.
    m_total = -1;
    m_gaveUp = false;
    m_rows.clear();
    endResetModel();
}

void ZipCategoryTableViewModel::readReply()
{
    MoxFixedBuf* buf = ZipCatalog::messageOf(m_wait->rxBuf(), ZipCategoryVD::Device);
    if (!buf)
        return;
    RxCommMsg body(buf);
    if (body.msgId() == ZipCmd::ResList)
        readList(body);
}

void ZipCategoryTableViewModel::readList(RxCommMsg& body)
{
    // The list carries no tag: whichever category list comes while the
    // model listens is the list.
    m_wait->end();
    beginResetModel();
    m_rows.clear();
    ZipNamedRow all;
    all.name = QStringLiteral("Все");
    m_rows.append(all);
    m_rows += ZipCatalog::readNamedRows(body);
    // The total includes the heading row: three categories give 4, and an empty list gives 1,
    // which still counts as loaded.
    m_total = m_rows.size();
    m_gaveUp = false;
    endResetModel();
    emit stateChaged(PagedViewModel::Loaded);
}
