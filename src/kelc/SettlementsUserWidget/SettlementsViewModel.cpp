/*
 * Turns a JSON list of settlement lines into a read-only table model. A change of the replicated
 * table leads to a new request; the answer reaches takeList(), which rebuilds m_lines through
 * rowFromJson() inside a model reset. Views read the lines through data(), while
 * SettlementsUserWidget reads whole rows through rowAt(). Row numbers and row pointers therefore
 * hold only until the next reset.
 */
#include "SettlementsViewModel.h"

#include "ColumnHeader.h"
#include "JsonNumbers.h"
#include "RequestCoalescer.h"
#include "RootModel.h"
#include "SettlementsTableCvdh.h"
#include "ShownText.h"
#include "TableDataCvdh.h"
#include "VirtualDevHandler.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cfloat>
#include <cmath>

const QString SettlementsViewModel::ListDateFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss");
// Differs from the list's format only in the date separators: "2024.05.01 09:30:00" is shown as
// "2024-05-01 09:30:00".
const QString SettlementsViewModel::ShownDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

namespace {

// A JSON number as float32; one past the float range reads as 0 instead of
// an undefined conversion.
float floatNumber(const QJsonValue& value)
{
    // A number sent as a string, such as "12.5", also reads as 0.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // For example, 1e39 is a valid double but lies above FLT_MAX, about 3.4e38, so it gives 0.
    if (!std::isfinite(number) || std::fabs(number) > double(FLT_MAX))
        return 0;
    return float(number);
}

} // namespace

// The headers stand in the order of the Column enum and their count is the column count, so a new
// column needs an entry in both places and a case in data().
SettlementsViewModel::SettlementsViewModel()
    : JsonListModel(KelcDev::SettlementsTable, SettlementsTableCvdh::ResList,
                    [] { return SettlementsTableCvdh::sendReqList(); })
    , m_headers({tr("#"), tr("ID Пользователя "), tr("  Имя "), tr("№ задачи "), tr("Часы"), tr("Ставка "),
                 tr("Сумма к оплате"), tr("Дата создания"), tr("Оплачено")})
{
    setPushKind(RequestCoalescer::pushKind(KelcDev::TableData, TableDataCvdh::PushChanged, "settlements"));
    if (DataModel* data = dataModel()) {
        if (StaticTableModel* tables = data->staticTableModel.typed())
            m_replicated = tables->settlementsTableModel;
    }
    // Attached before the first request, so that a change made while the list is on its way is
    // noticed.
    attach(m_replicated);
    refresh();
}

SettlementsViewModel::~SettlementsViewModel()
{
    detach(m_replicated);
}

int SettlementsViewModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a line, and lines have no children.
    return parent.isValid() ? 0 : m_lines.size();
}

int SettlementsViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

const SettlementsTableRow* SettlementsViewModel::rowAt(int row) const
{
    return row >= 0 && row < m_lines.size() ? m_lines.rows().at(row) : nullptr;
}

const SettlementsTableRow* SettlementsViewModel::rowAt(const QModelIndex& index) const
{
    // An index of another model, such as a proxy, is refused; its row could name a different line
    // here.
    if (!index.isValid() || index.model() != this || index.column() < 0)
        return nullptr;
    return rowAt(index.row());
}

QVariant SettlementsViewModel::data(const QModelIndex& index, int role) const
{
    const SettlementsTableRow* line = rowAt(index);
    if (!line)
        return QVariant();
    // The two id roles answer for any column, so a caller needs no particular cell to identify a
    // line.
    switch (role) {
    case UserIdRole:
        return line->userId;
    case LineIdRole:
        return line->id;
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (index.column()) {
    case IdColumn: return line->id;
    case UserIdColumn: return line->userId;
    case UserNameColumn: return ShownText::bounded(QString(line->userName));
    case TaskIdColumn: return line->taskId;
    case HoursColumn: return line->hours;
    case RateColumn: return line->ratePerHour;
    // Text with two decimals, as in the totals below the table: 1234.5 gives "1234.50".
    case AmountColumn: return QString::number(double(line->paidAmount), 'f', 2);
    case CreateDateColumn: return line->createDate.isValid() ? line->createDate.toString(ShownDateFormat) : QString();
    case PaidUpColumn: return line->paidUp ? tr("Да") : tr("Нет");
    default: return QVariant();
    }
}

QVariant SettlementsViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return columnHeader(m_headers, section, orientation, role);
}

Qt::ItemFlags SettlementsViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Deliberately empty: SettlementsUserWidget hides rows by number and filters again only on a
// reset, so reordering without one would leave the wrong rows hidden.
void SettlementsViewModel::sort(int column, Qt::SortOrder order)
{
    Q_UNUSED(column)
    Q_UNUSED(order)
}

SettlementsTableRow SettlementsViewModel::rowFromJson(const QJsonObject& object)
{
    SettlementsTableRow row;
    row.id = jsonWholeInt32(object.value(QLatin1String("id")));
    row.userId = jsonWholeInt32(object.value(QLatin1String("userId")));
    row.userName = object.value(QLatin1String("userName")).toString();
    row.taskId = jsonWholeInt32(object.value(QLatin1String("taskId")));
    row.hours = jsonWholeInt32(object.value(QLatin1String("hours")));
    row.ratePerHour = floatNumber(object.value(QLatin1String("ratePerHour")));
    row.paidAmount = floatNumber(object.value(QLatin1String("paidAmount")));
    const QJsonValue date = object.value(QLatin1String("createDate"));
    // A text in another format, such as "2024-05-01 09:30:00", gives an invalid date, which data()
    // shows as an empty cell.
    if (date.isString())
        row.createDate = QDateTime::fromString(date.toString(), ListDateFormat);
    // Only a JSON true counts as paid; 1 or "true" gives 0.
    row.paidUp = object.value(QLatin1String("paidUp")).toBool(false) ? 1 : 0;
    return row;
}

void SettlementsViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    // A change of the settlements table ends here; other events go on to the base class.
    if (event->type == MOX_MODEL_CHANGED && event->model == m_replicated) {
        // The lines stay as they are until the list comes.
        pushed();
        return;
    }
    JsonListModel::changeModelEvent(event);
}

void SettlementsViewModel::takeList(const QJsonArray& list)
{
    // The reset encloses both clearing and filling, so views drop their indexes first.
    // endResetModel() emits modelReset, on which the tab filters again.
    beginResetModel();
    m_lines.clear();
    for (const QJsonValue& element : list) {
        // Elements that are not objects take no row: of [object, 5, object] the last becomes row
        // 1.
        if (element.isObject())
            m_lines.append(rowFromJson(element.toObject()));
    }
    endResetModel();
}
