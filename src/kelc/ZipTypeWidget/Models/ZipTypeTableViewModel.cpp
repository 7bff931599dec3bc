/*
 * Shows the part types page by page, with filtering and sorting done by the server. The setters
 * change the filter record m_request or the sort word and schedule a reload; the base class then
 * calls sendPageRequest() for each page it wants. A reply goes through readPageHeader() and
 * readPageRows() into m_rows, from which data() serves the cells.
 */
#include "ZipTypeTableViewModel.h"

#include "AppState.h"
#include "ShownText.h"

namespace {

const char* const headerTexts[] = {"#", "Артикул", "Наименование", "Оригинальное наименование", "Поставщик",
                                   "Категория"};
// Has to match the number of header texts, since headerData() uses it as the bound of that array.
// sortKey() and cellValue() follow the same column order.
constexpr int ColumnCount = 6;

// Device 21 pushes nothing; no command has this number.
constexpr CommMsgHeader::MsgId NoPush = 0;

} // namespace

ZipTypeTableViewModel::ZipTypeTableViewModel(QObject* parent)
    : PagedViewModel(parent, ZipTypeVD::Device, ZipCmd::ResList, NoPush, ColumnCount, PageSize, InitialSortWord)
{
}

ZipTypeTableViewModel::~ZipTypeTableViewModel() = default;

// The columns stand in another order than the fields of the row, hence the mapping: column 1, the
// article, is the eighth field and sorts by key 8.
int ZipTypeTableViewModel::sortKey(int column)
{
    switch (column) {
    case 0:
        return ZipTypeVD::Row::IdKey;
    case 1:
        return ZipTypeVD::Row::ArticleKey;
    case 2:
        return ZipTypeVD::Row::NameKey;
    case 3:
        return ZipTypeVD::Row::OriginalNameKey;
    case 4:
        return ZipTypeVD::Row::VendorKey;
    case 5:
        return ZipTypeVD::Row::CategoryKey;
    default:
        return -1;
    }
}

const ZipTypeVD::Row* ZipTypeTableViewModel::rowAt(int row) const
{
    // The bound is the number of rows shown, not what m_rows holds, because rows of a page that
    // broke off may lie beyond it.
    return row >= 0 && row < loaded() ? m_rows.at(row) : nullptr;
}

QVariant ZipTypeTableViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const ZipTypeVD::Row* row = rowAt(index.row());
    if (!row)
        return QVariant();
    const QVariant value = cellValue(*row, index.column());
    // Just the displayed text is bounded; the edit role hands out the whole value.
    return role == Qt::DisplayRole ? ShownText::bounded(value) : value;
}


QVariant ZipTypeTableViewModel::cellValue(const ZipTypeVD::Row& row, int column)
{
    switch (column) {
    case 0:
        return row.id;
    case 1:
        return row.article;
    case 2:
        return row.name;
    case 3:
        return row.originalName;
    case 4:
        return row.vendorName;
    case 5:
        return row.categoryName;
    default:
        return QVariant();
    }
}

QVariant ZipTypeTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(headerTexts[section]);
    // Rows are numbered from 1, so section 0 reads "1".
    return QString::number(section + 1);
}

void ZipTypeTableViewModel::sort(int column, Qt::SortOrder order)
{
    const int key = sortKey(column);
    // The key is tested first, so a column without one never reaches applySort(). When applySort()
    // returns false the loaded pages stay.
    if (key < 0 || !applySort(key, order))
        return;
    scheduleReload();
}

void ZipTypeTableViewModel::setZipTypeId(int zipTypeId)
{
    m_request.zipTypeId = zipTypeId;
    scheduleReload();
}

void ZipTypeTableViewModel::setZipCategoryId(int zipCategoryId)
{
    m_request.zipCategoryId = zipCategoryId;
    // Without this the old search text would go on narrowing the newly chosen category.
    m_request.find.clear();
    scheduleReload();
}

void ZipTypeTableViewModel::setFind(const QString& text)
{
    if (text.isEmpty())
        return;
    // Both filters are dropped so that the search is not confined to the category or parent type
    // chosen before.
    m_request.zipTypeId = 0;
    m_request.zipCategoryId = 0;
    m_request.find = text;
    scheduleReload();
}

void ZipTypeTableViewModel::refresh()
{
    scheduleReload();
}

bool ZipTypeTableViewModel::sendPageRequest(qint32 cookie, int offset, int pageSize)
{
    // The page's tag, offset, count and sort go into a copy; m_request keeps the filters alone for
    // the next page.
    ZipTypeVD::ReqListHeader request = m_request;
    request.tag = cookie;
    request.offset = offset;
    request.count = pageSize;
    request.sort = qint16(sortWord());
    return ZipCatalog::sendRecord(ZipTypeVD::Device, ZipCmd::ReqList, request);
}

bool ZipTypeTableViewModel::readPageHeader(RxCommMsg& body, PageHeader& header)
{
    ZipTypeVD::ResListHeader head;
    if (!head.readDataFrom(body))
        return false;
    // Under a parent type only its own children count.
    if (m_request.zipTypeId > 0 && head.request.zipTypeId != m_request.zipTypeId)
        return false;
    // The cookie and offset are those the server echoed, so the base class learns which request
    // the page answers. The count is the number of rows that follow in the message.
    header.error = head.error;
    header.total = head.total;
    header.cookie = head.request.tag;
    header.offset = head.request.offset;
    header.count = head.request.count;
    return true;
}

int ZipTypeTableViewModel::readPageRows(RxCommMsg& body, int offset, int count)
{
    // A page is taken whole or not at all: rows read before a broken one
    // stay beyond the rows shown, where nobody sees them.
    const int read = m_rows.read(body, offset, count);
    // With 50 rows announced and 49 readable the result is 0, not 49.
    return read == count ? count : 0;
}

void ZipTypeTableViewModel::pageReplyRead()
{
    // Also other models' pages come here; the window's title is set
    // idempotently, so a repeat costs nothing.
    if (total() >= 0)
        emit totalChanged(total());
}
