/*
 * Keeps one table that ties each right's key to a bit of one of a group's masks and, where it has
 * one, to a dialog row. The dialog order, the rights text and the setting of single bits all work
 * from that table, so a right is added or moved there and nowhere else. Lookups by row go through
 * a second list, built once from the table. Nothing here stores a group: callers pass in the row
 * whose masks are read or changed.
 */
#include "GroupRights.h"

#include <QStringList>

namespace GroupRights {

namespace {

const char General[] = "Общее";
const char Terminals[] = "Оборудование";
const char Requests[] = "Заявки";
const char SpareParts[] = "Запчасти";
const char Tasks[] = "Задачи";

// The captions are the server operators' long-standing wording, spelling
// included: they match what other tools of the network show.
const QVector<Entry>& table()
{
    // Built on the first call and shared from then on. The columns are key, mask index, bit,
    // dialog row, category and caption. The order of the lines is the order of the rights text,
    // while the row column alone decides the place in the dialog.
    static const QVector<Entry> all = {
        {"admin", 0, 0, 0, General, "Администатор"},
        {"cfgEdit", 0, 1, 1, General, "Разрешить реактирование конфигурацию"},
        {"cfgView", 0, 2, 2, General, "Разрешить просмотр конфигурации"},
        {"internalUser", 0, 3, 3, General, "Внутрений пользователь"},
        {"trmView", 2, 0, 4, Terminals, "Отображать окно оборудования"},
        {"trmEdit", 2, 1, 5, Terminals, "Разрешить реактирование оборудования"},
        {"trmEventEdit", 2, 2, -1, "", ""},
        {"wdTrmCmd", 2, 3, 6, Terminals, "Разрешить команды для WD"},
        {"allTrm", 2, 4, 7, Terminals, "Просмотр всего оборудования"},
        {"allOrgTrm", 2, 5, 8, Terminals, "Просмотр всего оборудования своей организации"},
        {"", 3, 0, 9, Requests, "Отображать окно заявок"},
        {"allowother", 3, 1, 10, Requests, "Разрешить редактировать не свои заявки"},
        {"comment", 3, 2, 11, Requests, "Разрешить добавление коментариев"},
        {"reg", 3, 3, 12, Requests, "Разрешить регистрацию заявок"},
        {"assign", 3, 4, 13, Requests, "Разрешить назначение заявок"},
        {"accept", 3, 5, 14, Requests, "Разрешить принимать заявку"},
        {"agreement", 3, 6, 15, Requests, "Разрешить согласование заявок"},
        {"suspend", 3, 7, 16, Requests, "Разрешить приостановку заявок"},
        {"suspend_intr", 3, 8, 17, Requests, "Разрешить внутренюю приостановку заявок"},
        {"suspend_intr_zip", 3, 9, 18, Requests, "Разрешить внутренюю приостановку по запчастям заявок"},
        {"suspend_client", 3, 10, 19, Requests, "Разрешить приостановку заявок для клиента"},
        {"success", 3, 11, 20, Requests, "Разрешить статус \"Выполнена\""},
        {"report", 3, 12, 21, Requests, "Разрешить статус \"Проведеные работы\""},
        {"report_zip", 3, 13, 22, Requests, "Разрешить статус \"Запчасти\""},
        {"complete", 3, 14, 23, Requests, "Разрешить статус \"Завершена\""},
        {"close", 3, 15, 24, Requests, "Разрешить статус \"Закрыта\""},
        {"reject", 3, 16, 25, Requests, "Разрешить отклонять завки"},
        {"recept", 3, 17, 26, Requests, "Разрешить назначать на этого пользователя завки"},
        {"assign_self", 3, 18, 27, Requests, "Разрешить назначать на себя завки"},
        {"zipView", 4, 0, -1, "", ""},
        {"zipEdit", 4, 1, -1, "", ""},
        {"issueView", 5, 0, 28, Tasks, "Отображать окно задачи"},
        {"issueViewAllRow", 5, 1, 29, Tasks, "Разрешить просмотр всех задач"},
    };
    return all;
}

} // namespace

// Touches one bit and leaves the rest of the mask alone, bits without an entry included. For
// "wdTrmCmd" (mask 2, bit 3) the value is 8: a mask of 5 becomes 13 when switched on, and 13
// becomes 5 when switched off.
void Entry::set(GroupTableRow& group, bool on) const
{
    if (on)
        group.masks[mask] |= bitValue();
    else
        group.masks[mask] &= ~bitValue();
}

const QVector<Entry>& entries()
{
    return table();
}

const QVector<Entry>& dialogRows()
{
    static const QVector<Entry> rows = [] {
        // A row that no entry claims keeps this blank filler with row -1, so indexing by row stays
        // valid.
        QVector<Entry> byRow(DialogRowCount, Entry{"", 0, 0, -1, "", ""});
        for (const Entry& entry : table()) {
            // Drops the entries with row -1, which would index before the start of the list.
            if (entry.row >= 0 && entry.row < DialogRowCount)
                byRow[entry.row] = entry;
        }
        return byRow;
    }();
    return rows;
}

QStringList categories()
{
    return {QString::fromUtf8(General), QString::fromUtf8(Terminals), QString::fromUtf8(Requests),
            QString::fromUtf8(SpareParts), QString::fromUtf8(Tasks)};
}

QString rightsToText(const GroupTableRow& group)
{
    QString text;
    for (const Entry& entry : table()) {
        // The entry for row 9 has an empty key and would come out as a nameless "[=1]".
        if (!*entry.key)
            continue;
        text += QLatin1Char('[') + QLatin1String(entry.key)
              + (entry.isSet(group) ? QLatin1String("=1]") : QLatin1String("=0]"));
    }
    return text;
}

} // namespace GroupRights
