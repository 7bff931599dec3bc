/*
 * Keeps a set of service requests in memory, each with a log of steps, and plays device 11 for the
 * connected clients. A command enters through handle, which fills the set with demo requests on
 * first use and passes the body on to be read, checked and answered with the command number plus
 * one. Changes run through applyStep, which keeps a request's record and its log in agreement, and
 * are then announced with message 13 to the sessions that see the request. m_indexById holds
 * positions in m_requests, so both must change together. A timer can add simulated changes, and
 * m_script can bend the answers for tests.
 */
#include "StandinTaskDevice.h"

#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinRandom.h"
#include "StandinRequestLists.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTerminalReach.h"

#include "MoxStream.h"
#include "StaticTableModel.h"
#include "TaskWorkflow.h"

#include <QPointer>
#include <QSet>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>

namespace {

constexpr CommMsgHeader::DevId TaskDev = 11;

// Demo groups the device knows by id (ids below 10 are the system's own,
// administrators among them).
constexpr int AdminGroup = 1;
constexpr int DispatcherGroup = 10;
constexpr int EngineerGroup = 11;
constexpr int BankGroup = 12;

// Rights words of a request.
constexpr quint64 ReadRight = 2;
// Goes out in a list row when the user created the request, executes it or is in the
// administrators' group; see rightsOf.
constexpr quint64 OwnerRight = 32;

// Values per row of the two list layouts.
constexpr int LayoutAValues = 13;
// Layout B is layout A plus the completion time and three texts (works, note, parts), hence 13 + 4
// = 17. Both counts go out in the page header, so a value added to a row in sendPage must be
// counted here too.
constexpr int LayoutBValues = 17;

constexpr int CodeUnknownRequest = 1;
constexpr int CodeBadReference = 2;
// Also the answer when the step is a known one but the user may not take it, and when a
// registration is refused.
constexpr int CodeBadStep = 3;
// Also answers a registration when no request id is left to give out.
constexpr int CodeMalformed = 4;

// The state of a request that nothing has happened to yet.
constexpr int Registered = 100;

// The steps addStep accepts at all. Step 2 is a comment and leaves the state alone; the others
// become the request's state. Being listed is not enough for a logged-in user: mayStep still has
// to allow the step from the current state.
const QVector<int>& knownSteps()
{
    static const QVector<int> steps{2, 100, 200, 300, 400, 500, 505, 510, 550, 600, 700, 710, 750, 800, 900};
    return steps;
}

// Decides what the filter's "open" value (-1) leaves out and which requests simulateChange no
// longer touches.
bool isClosedState(int state)
{
    return state == 750 || state == 800 || state == 900;
}

// A filter list: ids up to a 0, as a set.
bool readIdList(MoxIStream& in, QSet<int>* out)
{
    // The ids go to a local list first, so a list that breaks off leaves out as it was. Duplicates
    // collapse in the set.
    QVector<int> ids;
    if (StandinRequestLists::zeroEndedIds(in, &ids) != StandinRequestLists::Read::Done)
        return false;
    *out = QSet<int>(ids.cbegin(), ids.cend());
    return true;
}

// A date takes 8 bytes. Testing for them first makes a body that ends early a plain false, which
// the callers answer as malformed.
bool readDate(MoxIStream& in, QDateTime* out)
{
    return in.remaining() >= 8 && in.readDateTime(*out);
}

// Sort key of one view column: a number or a text.
struct SortKey
{
    // number counts while isText is false, text otherwise. Both sides of a comparison come from
    // the same column, so their kinds agree.
    qint64 number = 0;
    QString text;
    bool isText = false;
};

// Returns below, equal to or above 0 in the manner of QString::compare. The numbers are compared
// rather than subtracted, so far-apart values cannot overflow.
int compareKeys(const SortKey& a, const SortKey& b)
{
    if (a.isText || b.isText)
        return QString::compare(a.text, b.text, Qt::CaseInsensitive);
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

// A date that is not set counts as 0 and so sorts before any date after 1970 when ascending.
qint64 msecs(const QDateTime& t)
{
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

// Texts of the demo requests, by request type.
const QVector<QVector<QString>>& demoDescriptions()
{
    // The outer index is the request type less one: type 3 takes the third list. The random type
    // is drawn from the number of lists, so adding a list also adds a type to the demo requests.
    static const QVector<QVector<QString>> texts{
        {QStringLiteral("Не выдаёт наличные, ошибка диспенсера"), QStringLiteral("Зажёвывает карты"),
         QStringLiteral("Не работает чековый принтер"), QStringLiteral("Не принимает купюры, сбой купюроприёмника"),
         QStringLiteral("Перезагружается каждые полчаса"), QStringLiteral("Не горит экран"),
         QStringLiteral("Ошибка пин-пада, клиенты не могут ввести ПИН"), QStringLiteral("Нет связи с процессингом")},
        {QStringLiteral("Внеплановая инкассация: кассеты почти пусты"), QStringLiteral("Переполнена кассета отбраковки"),
         QStringLiteral("Инкассация по графику, требуется подтверждение")},
        {QStringLiteral("Плановое ТО, квартал"), QStringLiteral("Чистка считывателя карт и датчиков"),
         QStringLiteral("Плановая проверка сейфа и замков")},
        {QStringLiteral("Закончилась чековая лента"), QStringLiteral("Замена ленты журнального принтера"),
         QStringLiteral("Замена картриджа")},
        {QStringLiteral("Обновление прикладного ПО до новой версии"), QStringLiteral("Установка обновлений безопасности"),
         QStringLiteral("Смена ключей шифрования пин-пада")},
        {QStringLiteral("Клиент просит уточнить причину отказа в выдаче"), QStringLiteral("Вопрос по работе с отчётами"),
         QStringLiteral("Проконсультировать по настройке рекламы на экране")},
    };
    return texts;
}

const QVector<QString>& demoWorks()
{
    static const QVector<QString> texts{
        QStringLiteral("Проведена диагностика, заменён ремень транспорта"), QStringLiteral("Прочищен тракт купюр"),
        QStringLiteral("Заменён блок питания"), QStringLiteral("Обновлено ПО, проверена работа"),
        QStringLiteral("Откалиброваны датчики, тестовая выдача прошла"), QStringLiteral("Заменена чековая лента")};
    return texts;
}

const QVector<QString>& demoParts()
{
    static const QVector<QString> texts{
        QStringLiteral("Ремень транспорта 445-0653929 — 1 шт."), QStringLiteral("Блок питания 24В — 1 шт."),
        QStringLiteral("Пик-модуль 009-0025063 — 1 шт."), QStringLiteral("Считыватель карт — 1 шт."),
        QStringLiteral("Чековая лента — 4 рул.")};
    return texts;
}

const QVector<QString>& demoComments()
{
    static const QVector<QString> texts{
        QStringLiteral("Связался с отделением, доступ к банкомату с 10:00"), QStringLiteral("Жду подтверждения от банка"),
        QStringLiteral("Запчасть заказана на складе"), QStringLiteral("Инженер выехал"),
        QStringLiteral("Клиент просит перенести выезд на завтра"), QStringLiteral("Проверено удалённо, ошибка повторяется")};
    return texts;
}

// The steps that lead to a final state, in order.
QVector<int> pathTo(int state, StandinRandom& rnd)
{
    // Every path starts with the registration. The tests below leave the main line of work as soon
    // as the wanted state is reached.
    QVector<int> path{100};
    if (state == 100)
        return path;
    // A cancelled request skips the work: its path is 100, 900 or, half of the time, 100, 200,
    // 900.
    if (state == 900) {
        if (rnd.below(2))
            path.append(200);
        path.append(900);
        return path;
    }
    path.append(200);
    if (state == 200)
        return path;
    path.append(300);
    if (state == 300)
        return path;
    path.append(400);
    if (state == 400)
        return path;
    // A pause comes after the visit was agreed: state 505 gives 100, 200, 300, 400, 505.
    if (state >= 500 && state < 600) {
        path.append(state);
        return path;
    }
    path.append(600);
    if (state == 600)
        return path;
    path.append(700);
    if (state == 700)
        return path;
    path.append(710);
    if (state == 710)
        return path;
    path.append(750);
    if (state == 750)
        return path;
    // What is left ends at 800, with the full path 100, 200, 300, 400, 600, 700, 710, 750, 800.
    path.append(800);
    return path;
}

} // namespace

// The filter of a page request as read from the body. A 0 terminal, an empty set or a blank text
// restricts nothing; matches requires all the other conditions at once.
struct StandinTaskDevice::Filter
{
    int trmId = 0;
    QSet<int> orgIds, regionIds, cityIds, trmTypeIds, liabilityTypeIds, taskTypeIds, taskStateIds, executorIds;
    QString taskNum;
    QString srnum;
    // The two dates count only while the flag is set, and then an invalid date leaves its end of
    // the range open. The completion range below works the same way.
    bool isRegFilter = false;
    QDateTime regFrom, regTo;
    bool isSuccessFilter = false;
    QDateTime successFrom, successTo;
};

StandinTaskDevice::StandinTaskDevice(StandinData* data)
    : StandinDevice(TaskDev)
    , m_data(data)
{
}

StandinTaskDevice::~StandinTaskDevice()
{
    // The timer has no parent, and its slot calls into this object, so it must not outlive the
    // device. Deleting a null pointer is harmless when no rate was ever set.
    delete m_rateTimer;
}

// The pointer leads into m_requests and is good only until a request is added or removed; keep the
// id, not the pointer, across such a change. Null for an unknown id.
const StandinTaskDevice::Request* StandinTaskDevice::request(int id) const
{
    auto it = m_indexById.constFind(id);
    return it == m_indexById.constEnd() ? nullptr : &m_requests.at(it.value());
}

std::optional<StandinTaskDevice::Terminal> StandinTaskDevice::terminal(int trmId) const
{
    // Read from the terminals' rows at every use: a terminal added since
    // takes requests, a removed one none, and a moved one filters where it
    // is now.
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    const TrmTableRow* row = set && set->trmTableModel ? set->trmTableModel->table()->rowById(trmId) : nullptr;
    if (!row)
        return std::nullopt;
    Terminal t;
    t.orgId = row->orgId;
    t.cityId = row->cityId;
    t.trmTypeId = row->trmTypeId;
    t.liabilityId = row->liabilityId;
    t.srnum = row->srnum;
    // The region is not in the terminal's row but in its city's. When the city table or the row is
    // missing, regionId keeps its default; the liability type below is found in the same way.
    if (set->cityTableModel) {
        if (const CityTableRow* city = set->cityTableModel->table()->rowById(row->cityId))
            t.regionId = city->region;
    }
    if (set->liabilityTableModel) {
        if (const LiabilityTableRow* l = set->liabilityTableModel->table()->rowById(row->liabilityId))
            t.liabilityTypeId = l->typeId;
    }
    return t;
}

QVector<int> StandinTaskDevice::terminalIds() const
{
    QVector<int> ids;
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    if (!set || !set->trmTableModel)
        return ids;
    for (const TrmTableRow* row : set->trmTableModel->table()->rows())
        ids.append(row->id);
    // Sorted, so that a random pick depends on which terminals exist and not on the order of the
    // table's rows.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void StandinTaskDevice::terminalRemoved(int trmId)
{
    // The requests on a removed terminal go with it: nobody could reach,
    // step or close them any more.
    const int before = m_requests.size();
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                                    [trmId](const Request& r) { return r.trmId == trmId; }),
                     m_requests.end());
    // No request was on the terminal, so the positions still hold and nobody needs to be told.
    if (m_requests.size() == before)
        return;
    // Erasing moved later requests forward, so every stored position after the first gap is wrong.
    // The index is built anew before anything looks up an id.
    m_indexById.clear();
    for (int i = 0; i < m_requests.size(); ++i)
        m_indexById.insert(m_requests.at(i).id, i);
    // The terminal's row is gone, and with it who reached it: every session
    // looks again.
    pushChanged();
}

// The requests are made at the first command or simulated change, by which time the tables they
// draw on can be filled.
void StandinTaskDevice::ensureGenerated()
{
    if (!m_generated)
        generate(DefaultCount, DefaultSeed);
}

// Replaces all requests with count new ones. The random draws come from one generator in a fixed
// order, so with the same tables the same seed gives the same types, people and states, while the
// dates follow the current time. An extra draw anywhere in the loop shifts everything drawn after
// it.
void StandinTaskDevice::generate(int count, quint64 seed)
{
    // Set before the checks below: with no terminals the set stays empty, and later commands do
    // not try again.
    m_generated = true;
    m_requests.clear();
    m_indexById.clear();
    m_nextLogId = 1;
    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    const QVector<int> trmIds = terminalIds();
    if (!set || trmIds.isEmpty())
        return;

    QVector<int> engineers, creators, projects;
    for (const UserTableRow* u : set->userTableModel->table()->rows()) {
        if (u->id < StandinData::FirstPersonId)
            continue; // system accounts
        if (u->extraInt == EngineerGroup)
            engineers.append(u->id);
        else if (u->extraInt == DispatcherGroup || u->extraInt == BankGroup)
            creators.append(u->id);
    }
    // rnd.pick needs something to pick from, so account 1 stands in when no user is in the
    // engineers' group, and likewise for the creators below.
    if (engineers.isEmpty())
        engineers.append(1);
    if (creators.isEmpty())
        creators.append(1);
    for (const IssueProjectTableRow* p : set->issueProjectTableModel->table()->rows())
        projects.append(p->id);

    // Mostly finished work, a steady share in progress, a few of each pause.
    static const QVector<int> states{100, 100, 200, 200, 300, 300, 400, 400, 500, 505, 510, 550, 600, 600,
                                     700, 710, 750, 750, 800, 800, 800, 800, 800, 800, 900, 900};
    StandinRandom rnd(seed);
    // Local time through the system's zone, whose rules are read once (a
    // time in Qt's local time asks the C library at every step, which may
    // read the zone's file each time), and only where it counts: a day's
    // working hours, days ahead. The steps in between add seconds in UTC.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime start = now.toTimeZone(zone).addDays(-120);
    // The requests are spaced evenly over 120 days: with a count of 240, each starts half a day
    // after the one before. The product is worked out in 64 bits because 120 * 86400 * i passes
    // the int range from i = 208 on.
    for (int i = 0; i < count; ++i) {
        Request r;
        r.id = 1001 + i;
        // Reported to the same "request" ids that addRequest and simulateChange take theirs from,
        // as those must not meet the ids made here.
        m_data->ids().see(QStringLiteral("request"), r.id);
        r.trmId = rnd.pick(trmIds);
        r.type = 1 + rnd.below(demoDescriptions().size());
        r.description = rnd.pick(demoDescriptions().at(r.type - 1));
        r.creatorId = rnd.pick(creators);
        // The id was just picked from the terminals' rows, so terminal() finds it and the optional
        // can be read without a test.
        r.liabilityId = terminal(r.trmId)->liabilityId;
        // About one request in four belongs to a project. Without projects neither the draw nor
        // the pick is made.
        r.projectId = !projects.isEmpty() && rnd.below(4) == 0 ? rnd.pick(projects) : 0;
        // Spread over four months, newer ids later, in working hours.
        QDateTime t = start.addSecs(qint64(i) * 120 * 86400 / qMax(1, count));
        // Keeps the day but puts the clock between 8:00 and 17:59 local time. Requests of the same
        // day may therefore be registered in another order than their ids.
        t = QDateTime(t.date(), QTime(8 + rnd.below(10), rnd.below(60)), zone).toUTC();
        r.registered = t;
        r.executorId = 1;
        const int finalState = rnd.pick(states);
        const QVector<int> path = pathTo(finalState, rnd);
        const int engineer = rnd.pick(engineers);
        for (int step : path) {
            // Each later step comes between half an hour and about 36.5 hours after the one before
            // it.
            if (step != 100)
                t = t.addSecs(1800 + rnd.below(36 * 3600));
            // A long path started lately would run past the present. Such a step is put back to
            // between 1 minute and 10 hours before now.
            if (t > now)
                t = now.addSecs(-60 * (1 + rnd.below(600)));
            LogEntry e;
            e.time = t;
            e.step = step;
            // The creator registers, assigns and closes (800); the engineer signs the steps in
            // between, and also a cancellation.
            e.authorId = step == 100 || step == 200 || step == 800 ? r.creatorId : engineer;
            e.flags = 1;
            switch (step) {
            case 100:
                e.text = r.description;
                break;
            case 200:
                // applyStep does not touch the executor, so whoever applies an assignment sets it,
                // here as in addStep and simulateChange.
                r.executorId = engineer;
                e.text = QStringLiteral("Назначена исполнителю");
                break;
            case 400:
                // The days are added in the system's zone, so the visit keeps its clock time even
                // when the clocks change in between.
                e.planned = t.toTimeZone(zone).addDays(1 + rnd.below(3));
                e.text = QStringLiteral("Выезд согласован с банком");
                break;
            case 700:
                e.text = rnd.pick(demoWorks());
                break;
            case 710:
                e.text = rnd.pick(demoParts());
                break;
            case 900:
                e.text = QStringLiteral("Отменена по просьбе банка");
                break;
            default:
                break;
            }
            applyStep(r, e);
            // About every third step is followed by a comment ten minutes later. The next step is
            // at least half an hour away, so the comment falls before it unless that step was put
            // back from the future.
            if (rnd.below(3) == 0) {
                LogEntry c;
                c.time = t.addSecs(600);
                c.step = 2;
                c.authorId = rnd.below(2) ? engineer : r.creatorId;
                c.text = rnd.pick(demoComments());
                c.flags = rnd.below(4) == 0 ? 2 : 0;
                applyStep(r, c);
            }
        }
        // The size before the append is the position the request is about to get, so this line has
        // to come first.
        m_indexById.insert(r.id, m_requests.size());
        m_requests.append(r);
    }
}

// Brings one step into the record and the log. Entry ids are given out here and run on across all
// requests. Nothing is checked: callers test the step and the rights beforehand, and set
// executorId themselves when the step assigns.
void StandinTaskDevice::applyStep(Request& r, const LogEntry& entry)
{
    if (entry.step == Registered) {
        // The record itself tells when, by whom and what was registered;
        // the log holds what happened after.
        r.lastChange = entry.time;
        r.state = Registered;
        return;
    }
    LogEntry e = entry;
    e.id = m_nextLogId++;
    r.log.append(e);
    r.lastChange = e.time;
    switch (e.step) {
    // A comment is logged and moves lastChange, but must not reach the last line, which would make
    // 2 the request's state.
    case 2:
        return;
    case 200:
        r.assigned = e.time;
        break;
    case 400:
        // Agreeing a visit again replaces the earlier date, with an empty one too if the entry
        // carries none.
        r.planned = e.planned;
        break;
    case 600:
        r.completed = e.time;
        break;
    case 700:
        r.worksDone = e.text;
        break;
    case 710:
        r.partsUsed = e.text;
        break;
    default:
        break;
    }
    // The step becomes the state: step 700 on a request in state 600 stores its text as the works
    // done and leaves the state at 700.
    r.state = e.step;
}

// Checks a list of user ids parted by semicolons. "12;15" passes when both users exist, "12;x"
// fails, and an empty text passes because it has no items to check.
bool StandinTaskDevice::namesUsers(const QString& list) const
{
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    // One look-up per id, each at least two characters of the text.
    for (const QStringRef& item : list.splitRef(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool number = false;
        const int id = item.toInt(&number);
        if (!number || !set || !set->userTableModel->table()->rowById(id))
            return false;
    }
    return true;
}

// The group id stands in the user row's extraInt. An unknown user gives 0, for which the rights
// checks use the group row if there is one and no rights otherwise.
int StandinTaskDevice::groupOf(int userId) const
{
    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    const UserTableRow* u = set ? set->userTableModel->table()->rowById(userId) : nullptr;
    return u ? u->extraInt : 0;
}

bool StandinTaskDevice::isVisible(const Request& r, StandinTerminalReach& reach) const
{
    // The requests on the terminals the user reaches, and those the user
    // made or works on wherever they are.
    const int userId = reach.userId();
    // Executor 0 means nobody and creator 0 a registration without a login. Without the test for
    // 0, a session without a user would count as the owner of such requests.
    return (userId != 0 && (r.creatorId == userId || r.executorId == userId)) || reach.reaches(r.trmId);
}

// The word is informative, for the list rows: addStep does not consult it but asks mayStep, which
// works from the group's rights.
quint64 StandinTaskDevice::rightsOf(const Request& r, int userId) const
{
    if (r.creatorId == userId || r.executorId == userId || groupOf(userId) == AdminGroup)
        return OwnerRight;
    return ReadRight;
}

bool StandinTaskDevice::readFilter(MoxIStream& in, Filter* f) const
{
    qint32 trmId = 0;
    quint8 reg = 0;
    quint8 success = 0;
    if (!in.readInt32(trmId))
        return false;
    f->trmId = trmId;
    // Two of the lists have no use here, but they must be read all the same, or the texts after
    // them would be read from the wrong place.
    QSet<int> extra;
    // The order of the sets is their order in the body and must not be changed to suit the struct.
    for (QSet<int>* list : {&f->orgIds, &f->regionIds, &f->cityIds, &f->trmTypeIds, &f->liabilityTypeIds,
                            &f->taskTypeIds, &f->taskStateIds, &f->executorIds, &extra, &extra}) {
        if (!readIdList(in, list))
            return false;
    }
    if (!in.readString(f->taskNum) || !in.readString(f->srnum) || !in.readInt8(reg) || !readDate(in, &f->regFrom)
        || !readDate(in, &f->regTo) || !in.readInt8(success) || !readDate(in, &f->successFrom)
        || !readDate(in, &f->successTo))
        return false;
    f->isRegFilter = reg != 0;
    f->isSuccessFilter = success != 0;
    return true;
}

// All conditions must hold. The places come from the terminal's present row, not from the request,
// so a moved terminal takes its requests along to the new city.
bool StandinTaskDevice::matches(const Request& r, const Filter& f) const
{
    // Should the terminal have no row, the default values are compared, so the request can still
    // pass a filter that does not ask about the terminal.
    const Terminal t = terminal(r.trmId).value_or(Terminal());
    if (f.trmId != 0 && r.trmId != f.trmId)
        return false;
    auto passes = [](const QSet<int>& ids, int value) { return ids.isEmpty() || ids.contains(value); };
    if (!passes(f.orgIds, t.orgId) || !passes(f.regionIds, t.regionId) || !passes(f.cityIds, t.cityId)
        || !passes(f.trmTypeIds, t.trmTypeId) || !passes(f.liabilityTypeIds, t.liabilityTypeId)
        || !passes(f.taskTypeIds, r.type) || !passes(f.executorIds, r.executorId))
        return false;
    // The set mixes real states with two group values, and one hit is enough: -1 takes what is not
    // closed, -3 the states 200 to 710. With -3 and 900 chosen, states 550 and 900 pass, while 100
    // and 750 do not.
    if (!f.taskStateIds.isEmpty()) {
        const bool open = f.taskStateIds.contains(-1) && !isClosedState(r.state);
        const bool inWork = f.taskStateIds.contains(-3) && r.state >= 200 && r.state <= 710;
        if (!open && !inWork && !f.taskStateIds.contains(r.state))
            return false;
    }
    // Any part of the number will do: "10" finds 1001 as well as 2103.
    const QString num = f.taskNum.trimmed();
    if (!num.isEmpty() && !QString::number(r.id).contains(num))
        return false;
    const QString sr = f.srnum.trimmed();
    if (!sr.isEmpty() && !t.srnum.contains(sr, Qt::CaseInsensitive))
        return false;
    // Both ends are inclusive. With the flag set, a request without a registration date is left
    // out even if both ends are open.
    if (f.isRegFilter && (!r.registered.isValid() || (f.regFrom.isValid() && r.registered < f.regFrom)
                          || (f.regTo.isValid() && r.registered > f.regTo)))
        return false;
    // Likewise by completion, so this filter drops the requests that were never completed.
    if (f.isSuccessFilter && (!r.completed.isValid() || (f.successFrom.isValid() && r.completed < f.successFrom)
                              || (f.successTo.isValid() && r.completed > f.successTo)))
        return false;
    return true;
}

// Returns the ids of the requests that the session sees and the filter lets through, sorted as
// asked. ok tells a filter that could not be read from one that matched nothing, as both give an
// empty list.
QVector<int> StandinTaskDevice::matchingIds(StandinTerminalReach& reach, MoxIStream& filterBody, quint8 sort,
                                            quint8 prevSort, bool* ok) const
{
    Filter f;
    *ok = readFilter(filterBody, &f);
    QVector<int> rows;
    if (!*ok)
        return rows;
    // Positions are collected rather than ids, so the comparisons below reach the requests without
    // a look-up.
    for (int i = 0; i < m_requests.size(); ++i) {
        if (isVisible(m_requests.at(i), reach) && matches(m_requests.at(i), f))
            rows.append(i);
    }

    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    auto userName = [set](int id) {
        const UserTableRow* u = set ? set->userTableModel->table()->rowById(id) : nullptr;
        return u ? QString(u->name) : QString();
    };
    auto keyOf = [&](const Request& r, int column) {
        SortKey k;
        switch (column) {
        // Without a registration date the assignment date stands in.
        case 1: k.number = msecs(r.registered.isValid() ? r.registered : r.assigned); break;
        case 2: k.number = msecs(r.lastChange); break;
        case 3: k.number = msecs(r.assigned); break;
        // The time from registration to assignment, in milliseconds; 0 while one of the two is
        // missing. Column 6 does the same up to the completion.
        case 4: k.number = r.assigned.isValid() && r.registered.isValid() ? msecs(r.assigned) - msecs(r.registered) : 0; break;
        case 5: k.number = msecs(r.completed); break;
        case 6: k.number = r.completed.isValid() && r.registered.isValid() ? msecs(r.completed) - msecs(r.registered) : 0; break;
        case 7: {
            const TaskTypeTableRow* t = set ? set->taskTypeTableModel->table()->rowById(r.type) : nullptr;
            k.isText = true;
            k.text = t ? QString(t->name) : QString();
            break;
        }
        case 8: k.number = r.state; break;
        case 9: k.isText = true; k.text = userName(r.creatorId); break;
        case 10: k.isText = true; k.text = userName(r.executorId); break;
        // Column 0 and unknown columns sort by id.
        default: k.number = r.id; break;
        }
        return k;
    };
    // The low six bits name the column and the top bit asks for descending order: 0x82 is column
    // 2, the last change, newest first.
    const int column = sort & 0x3F;
    const int prevColumn = prevSort & 0x3F;
    const bool descending = sort & 0x80;
    const bool prevDescending = prevSort & 0x80;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const Request& ra = m_requests.at(a);
        const Request& rb = m_requests.at(b);
        int c = compareKeys(keyOf(ra, column), keyOf(rb, column));
        if (c != 0)
            return descending ? c > 0 : c < 0;
        // The column sorted by before orders the rows that are equal in the new one, in its own
        // direction. A zero byte means there was none.
        if (prevSort != 0) {
            c = compareKeys(keyOf(ra, prevColumn), keyOf(rb, prevColumn));
            if (c != 0)
                return prevDescending ? c > 0 : c < 0;
        }
        // Ids are unique, so no two rows end up equal. Each page is cut from a freshly sorted
        // list, and rows with equal keys must not change places between two pages.
        return descending ? ra.id > rb.id : ra.id < rb.id;
    });
    QVector<int> ids;
    ids.reserve(rows.size());
    for (int i : rows)
        ids.append(m_requests.at(i).id);
    return ids;
}

// Picks the method that reads the body, which arrives here unread. Commands 3 and 5 share addStep,
// 7 and 9 share sendPage; an unknown command is logged and gets no answer.
void StandinTaskDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    ensureGenerated();
    // A command listed in the script gets no answer and changes no request, which lets a test see
    // how a client bears the silence.
    if (m_script.silentCommands.contains(header.msgId))
        return;
    switch (header.msgId) {
    case 1:
        addRequest(connection, body);
        break;
    case 3:
        addStep(connection, body, false);
        break;
    case 5:
        addStep(connection, body, true);
        break;
    case 7:
    case 9:
        sendPage(connection, header.msgId, body);
        break;
    case 11:
        sendLog(connection, body);
        break;
    case 14:
        sendFilterLists(connection);
        break;
    default:
        server()->log(QStringLiteral("#%1: device 11 has no command %2").arg(connection->id()).arg(header.msgId));
        break;
    }
}

// Answers commands 7 (layout A) and 9 (layout B). The body holds a block of 16 bytes with its
// length in front, then the filter. A wrong block is logged and not answered, as there is no
// cookie to answer with; a bad filter gets a header with an error and no rows.
void StandinTaskDevice::sendPage(StandinConnection* connection, CommMsgHeader::MsgId command, MoxIStream& body)
{
    qint32 blockSize = 0;
    char block[16];
    if (!body.readInt32(blockSize) || blockSize != 16 || !body.readRawBytes(block, 16)) {
        server()->log(QStringLiteral("#%1: device 11 page request without its block").arg(connection->id()));
        return;
    }
    // The block holds the cookie, the offset and the page size as little-endian 32-bit values,
    // then the two sort bytes. The last two bytes are not looked at.
    const qint32 cookie = qFromLittleEndian<qint32>(block);
    const qint32 offset = qFromLittleEndian<qint32>(block + 4);
    const qint32 pageSize = qFromLittleEndian<qint32>(block + 8);
    const quint8 sort = quint8(block[12]);
    const quint8 prevSort = quint8(block[13]);

    const int userId = server()->authDevice() ? server()->authDevice()->userId(connection) : 0;
    StandinTerminalReach reach = StandinTerminalReach::of(server(), connection);
    bool ok = false;
    const QVector<int> ids = matchingIds(reach, body, sort, prevSort, &ok);
    const bool layoutB = command == 9;
    const int layoutValues = layoutB ? LayoutBValues : LayoutAValues;
    int error = m_script.pageError;
    // Comes after the scripted error, so an unreadable filter is reported as such in any case.
    if (!ok)
        error = CodeMalformed;
    const qint32 first = qMax(0, offset);
    // The page size is capped, and then cut to what is left after the offset. With 45 matches and
    // pages of 20, offset 40 gives 5 rows and offset 60 none; a negative page size gives none
    // either.
    const qint32 count = error ? 0 : qBound(0, qMin(pageSize, qint32(MaxPageRows)), qMax(0, ids.size() - first));

    MoxOStream out;
    // Seven 32-bit values: error, total, values per row, cookie, offset, row count and a last one
    // that stays 0. The script can falsify each of the first six without changing the rows that
    // follow.
    char head[28] = {};
    qToLittleEndian<qint32>(error, head);
    qToLittleEndian<qint32>(m_script.unknownTotal ? -1 : (error ? 0 : ids.size()), head + 4);
    qToLittleEndian<qint32>(m_script.valuesPerRow > 0 ? m_script.valuesPerRow : layoutValues, head + 8);
    // The cookie goes back as it came, which ties the answer to its request; the script can send
    // another one to break that tie.
    qToLittleEndian<qint32>(m_script.foreignCookie ? cookie + 1 : cookie, head + 12);
    qToLittleEndian<qint32>(first + m_script.offsetShift, head + 16);
    qToLittleEndian<qint32>(count + m_script.extraCount, head + 20);
    out.writeData(head, 28);
    for (int i = 0; i < count; ++i) {
        // The ids were taken from m_requests just above and nothing changed since, so the look-up
        // cannot give null.
        const Request& r = *request(ids.at(first + i));
        out.writeInt32(qint32(r.id));
        out.writeDateTime(r.lastChange);
        out.writeDateTime(r.registered);
        out.writeDateTime(r.assigned);
        // Layout B puts the completion time here among the dates, not at the end with its three
        // texts, so the layouts part at this point already.
        if (layoutB)
            out.writeDateTime(r.completed);
        out.writeInt32(qint32(r.type));
        out.writeInt32(qint32(r.state));
        out.writeInt32(qint32(r.creatorId));
        out.writeInt32(qint32(r.executorId));
        out.writeInt32(qint32(r.liabilityId));
        out.writeInt32(qint32(r.trmId));
        out.writeInt32(qint32(r.projectId));
        // The rights word travels as a 32-bit value in the list rows.
        out.writeInt32(qint32(rightsOf(r, userId)));
        out.writeString(r.description);
        if (layoutB) {
            out.writeString(r.worksDone);
            out.writeString(r.note);
            out.writeString(r.partsUsed);
        }
    }
    QByteArray bytes = bytesOf(out);
    // Cut after everything was written, so the header still promises the full number of rows. A
    // negative value cuts nothing.
    if (m_script.cutPageAfter >= 0)
        bytes.truncate(m_script.cutPageAfter);
    const CommMsgHeader::MsgId reply = CommMsgHeader::MsgId(command + 1);
    if (m_script.pageDelayMs > 0) {
        // The connection may close during the delay. It is the timer's context object, so its
        // destruction cancels the call, and the guarded pointer is tested besides. The bytes were
        // made before the wait, so a late page shows the requests as they were when asked for.
        QPointer<StandinConnection> target(connection);
        QTimer::singleShot(m_script.pageDelayMs, connection, [target, reply, bytes]() {
            if (target)
                target->send(TaskDev, reply, bytes);
        });
        return;
    }
    connection->send(TaskDev, reply, bytes);
}

void StandinTaskDevice::sendLog(StandinConnection* connection, MoxIStream& body)
{
    qint32 id = 0;
    if (!body.readInt32(id))
        return;
    const Request* r = request(id);
    StandinTerminalReach reach = StandinTerminalReach::of(server(), connection);
    MoxOStream out;
    // A request the user does not see gets the same code as one that does not exist, so the answer
    // does not reveal which it is.
    if (m_script.resultCode != 0 || !r || !isVisible(*r, reach)) {
        out.writeInt32(qint32(m_script.resultCode != 0 ? m_script.resultCode : CodeUnknownRequest));
        connection->send(TaskDev, 12, bytesOf(out));
        return;
    }
    // Sends the log of another request ahead of the right one, as if the answer to an earlier
    // question had come late. A client has to tell the two apart by the request id in the answer.
    if (m_script.lateLogOf != 0) {
        if (const Request* other = request(m_script.lateLogOf)) {
            MoxOStream late;
            writeLog(late, *other);
            connection->send(TaskDev, 12, bytesOf(late));
        }
    }
    writeLog(out, *r);
    connection->send(TaskDev, 12, bytesOf(out));
}

// Writes the success code 0, then the request with its fields in the order addRequest reads them,
// then the log entries in the order addStep reads them. No count is written: the entries run to
// the end of the body. Step 100 is not among them, as the request's own fields tell of it.
void StandinTaskDevice::writeLog(MoxOStream& out, const Request& r) const
{
    out.writeInt32(qint32(0));
    out.writeInt32(qint32(r.id));
    out.writeDateTime(r.registered);
    out.writeDateTime(r.planned);
    out.writeInt32(qint32(r.aux));
    out.writeInt32(qint32(r.type));
    out.writeInt32(qint32(r.state));
    out.writeInt32(qint32(r.creatorId));
    out.writeInt32(qint32(r.executorId));
    out.writeInt32(qint32(r.trmId));
    out.writeString(r.description);
    out.writeString(r.auxText1);
    out.writeString(r.auxText2);
    for (const LogEntry& e : r.log) {
        out.writeInt32(qint32(e.id));
        out.writeDateTime(e.time);
        out.writeDateTime(e.planned);
        out.writeInt64(e.flags);
        out.writeInt32(qint32(r.id));
        out.writeInt32(qint32(e.step));
        out.writeInt32(qint32(e.authorId));
        out.writeString(e.text);
        out.writeString(e.emailUsers);
        out.writeString(e.smsUsers);
    }
}

void StandinTaskDevice::sendFilterLists(StandinConnection* connection)
{
    StandinTerminalReach reach = StandinTerminalReach::of(server(), connection);
    // Eight of the nine lists are filled; the last stays empty and goes out as its end mark alone,
    // so the answer keeps its nine lists.
    QVector<QSet<int>> lists(9);
    for (const Request& r : m_requests) {
        if (!isVisible(r, reach))
            continue;
        const Terminal t = terminal(r.trmId).value_or(Terminal());
        lists[0].insert(t.orgId);
        lists[1].insert(t.regionId);
        lists[2].insert(t.cityId);
        lists[3].insert(t.trmTypeId);
        lists[4].insert(t.liabilityTypeId);
        lists[5].insert(r.state);
        // An unassigned request puts 0 in this list. That is why the lists end with -1 here,
        // unlike those of a filter, which end with 0.
        lists[6].insert(r.executorId);
        lists[7].insert(r.type);
    }
    MoxOStream out;
    for (const QSet<int>& set : lists) {
        QList<int> ids = set.values();
        // A QSet has no fixed order; sorted, the same requests give the same bytes each time.
        std::sort(ids.begin(), ids.end());
        for (int id : ids)
            out.writeInt32(qint32(id));
        out.writeInt32(qint32(-1));
    }
    connection->send(TaskDev, 15, bytesOf(out));
}

// Answers a change with its result code, 0 for success. A scripted code takes the place of
// whatever the caller passes.
void StandinTaskDevice::answerCode(StandinConnection* connection, CommMsgHeader::MsgId command, int code)
{
    if (m_script.shortCodeReply) {
        // Three bytes are one too few for the 32-bit code, which tests how a client takes a broken
        // answer.
        connection->send(TaskDev, CommMsgHeader::MsgId(command + 1), QByteArray(3, '\0'));
        return;
    }
    MoxOStream out;
    out.writeInt32(qint32(m_script.resultCode != 0 ? m_script.resultCode : code));
    connection->send(TaskDev, CommMsgHeader::MsgId(command + 1), bytesOf(out));
}

// Registers a request in this order: read the whole body, check what it refers to, check the
// rights, take an id. An id is thus not used up by a refused request. The client's id, dates,
// state and creator are read to get past them but not used; the server sets its own.
void StandinTaskDevice::addRequest(StandinConnection* connection, MoxIStream& body)
{
    qint32 id, aux, type, state, creatorId, executorId, trmId;
    QDateTime registered, planned;
    QString description, auxText1, auxText2;
    if (!body.readInt32(id) || !readDate(body, &registered) || !readDate(body, &planned) || !body.readInt32(aux)
        || !body.readInt32(type) || !body.readInt32(state) || !body.readInt32(creatorId)
        || !body.readInt32(executorId) || !body.readInt32(trmId) || !body.readString(description)
        || !body.readString(auxText1) || !body.readString(auxText2)) {
        answerCode(connection, 1, CodeMalformed);
        return;
    }
    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    // The terminal, the type and the executor (0: nobody yet) are there.
    if (m_script.resultCode != 0 || !terminal(trmId) || !set || !set->taskTypeTableModel->table()->rowById(type)
        || (executorId != 0 && !set->userTableModel->table()->rowById(executorId))) {
        answerCode(connection, 1, CodeBadReference);
        return;
    }
    const int userId = server()->authDevice() ? server()->authDevice()->userId(connection) : 0;
    // Without a login (a test server) there is nobody whose rights count.
    if (userId != 0 && !mayRegister(trmId, executorId, userId)) {
        server()->log(QStringLiteral("#%1: registration on terminal %2 refused").arg(connection->id()).arg(trmId));
        answerCode(connection, 1, CodeBadStep);
        return;
    }
    Request r;
    // 0 means that no id is left. It must not be stored, as it would be a request like any other
    // in the index.
    r.id = m_data->ids().take(QStringLiteral("request"), 1001);
    if (r.id == 0) {
        answerCode(connection, 1, CodeMalformed);
        return;
    }
    r.registered = QDateTime::currentDateTime();
    r.type = type;
    // The creator is the user logged in on the connection, whatever the body says; 0 without a
    // login.
    r.creatorId = userId;
    r.executorId = executorId;
    r.trmId = trmId;
    r.liabilityId = terminal(trmId)->liabilityId;
    r.aux = aux;
    r.description = description;
    r.auxText1 = auxText1;
    r.auxText2 = auxText2;
    LogEntry e;
    e.time = r.registered;
    e.step = 100;
    e.flags = 1;
    e.authorId = r.creatorId;
    e.text = description;
    // For step 100 this sets the state and the time of the last change and adds nothing to the
    // log.
    applyStep(r, e);
    m_indexById.insert(r.id, m_requests.size());
    m_requests.append(r);
    server()->log(QStringLiteral("request %1 registered on terminal %2").arg(r.id).arg(trmId));
    // The code goes out before the push, so the sender knows the result when message 13 arrives.
    answerCode(connection, 1, 0);
    announce(r.id);
}

// Handles a step (command 3) and an assignment (command 5). Both bodies hold a log entry; an
// assignment has the executor in front of it, a step the planned date behind it. All checks come
// before the first change, so a refused step leaves the request as it was.
void StandinTaskDevice::addStep(StandinConnection* connection, MoxIStream& body, bool assign)
{
    const CommMsgHeader::MsgId command = assign ? 5 : 3;
    qint32 executorId = 0;
    if (assign && !body.readInt32(executorId)) {
        answerCode(connection, command, CodeMalformed);
        return;
    }
    LogEntry e;
    qint32 id, taskId, step, authorId;
    if (!body.readInt32(id) || !readDate(body, &e.time) || !readDate(body, &e.planned) || !body.readInt64(e.flags)
        || !body.readInt32(taskId) || !body.readInt32(step) || !body.readInt32(authorId) || !body.readString(e.text)
        || !body.readString(e.emailUsers) || !body.readString(e.smsUsers)) {
        answerCode(connection, command, CodeMalformed);
        return;
    }
    QDateTime planned;
    if (!assign && !readDate(body, &planned)) {
        answerCode(connection, command, CodeMalformed);
        return;
    }
    // Leaves before anything is changed, so a scripted failure is a failure on the server's side
    // as well.
    if (m_script.resultCode != 0) {
        answerCode(connection, command, m_script.resultCode);
        return;
    }
    auto it = m_indexById.constFind(taskId);
    const int userId = server()->authDevice() ? server()->authDevice()->userId(connection) : 0;
    StandinTerminalReach reach = StandinTerminalReach::of(server(), connection);
    // A request the sender does not see is unknown to him, as on 11/11.
    if (it == m_indexById.constEnd() || (userId != 0 && !isVisible(m_requests.at(it.value()), reach))) {
        answerCode(connection, command, CodeUnknownRequest);
        return;
    }
    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    if ((assign && (!set || !set->userTableModel->table()->rowById(executorId)))
        || !namesUsers(e.emailUsers) || !namesUsers(e.smsUsers)) {
        answerCode(connection, command, CodeBadReference);
        return;
    }
    // An assignment is step 200 whatever the entry says, and the checks below must see that step
    // and not the client's.
    if (assign)
        step = 200;
    if (!knownSteps().contains(step)) {
        answerCode(connection, command, CodeBadStep);
        return;
    }
    // The reference stays good to the end of the method because no request is added or removed on
    // the way.
    Request& r = m_requests[it.value()];
    // Taken before the executor changes. A former executor who does not reach the terminal loses
    // sight of the request with this step, and would otherwise not be told.
    const QSet<StandinConnection*> before = watchersOf(r);
    // Without a login (a test server) there is nobody whose rights count.
    if ((userId != 0 && !mayStep(r, userId, step)) || (assign && !mayReceive(executorId, userId))) {
        server()->log(QStringLiteral("#%1: step %2 on request %3 refused").arg(connection->id()).arg(step).arg(taskId));
        answerCode(connection, command, CodeBadStep);
        return;
    }
    e.step = step;
    // The author is the session's user; the one named in the body is not used.
    e.authorId = userId;
    // A suspension carries its date in the step's time; everything else
    // happens now.
    if (!(step >= 500 && step < 600 && e.time.isValid()))
        e.time = QDateTime::currentDateTime();
    // Only an agreed visit has a planned date, and it comes from the end of the body. The one
    // inside the entry is replaced here.
    e.planned = step == 400 ? planned : QDateTime();
    if (assign)
        r.executorId = executorId;
    applyStep(r, e);
    answerCode(connection, command, 0);
    announce(r.id, before);
}

namespace {
// The place of the task rights among a group row's masks.
constexpr int TaskMask = 3;
// Users with lower ids are system accounts, which mayReceive does not let take requests.
constexpr int FirstPersonId = 10;
// The system account a new request waits with until it is assigned.
constexpr int SystemExecutorId = 1;
}

// Puts replacement in place of the given ids in one field of all requests and returns how many
// changed. An unknown field changes nothing and gives 0. No step is logged and lastChange stays.
int StandinTaskDevice::releaseReferences(const QByteArray& field, const QSet<int>& ids, int replacement)
{
    // Points at the field to rewrite, so that one loop serves all four.
    int Request::*member = nullptr;
    bool namesUser = false;
    if (field == "projectId") {
        member = &Request::projectId;
    } else if (field == "liabilityId") {
        member = &Request::liabilityId;
    } else if (field == "creatorId" || field == "executorId") {
        member = field == "creatorId" ? &Request::creatorId : &Request::executorId;
        namesUser = true;
    }
    if (!member)
        return 0;
    // A person is not replaced by nobody: 0 becomes the system account 1 for creators and
    // executors, while a project or liability may become 0.
    const int value = namesUser && replacement == 0 ? SystemExecutorId : replacement;
    int changed = 0;
    for (Request& r : m_requests) {
        if (ids.contains(r.*member)) {
            r.*member = value;
            ++changed;
        }
    }
    if (changed > 0)
        pushChanged();
    return changed;
}

// Tells every logged-in session, without asking who sees what; for changes that touch many
// requests or who reaches them. Message 13 has no body and does not name a request.
void StandinTaskDevice::pushChanged()
{
    StandinAuthDevice* auth = server() ? server()->authDevice() : nullptr;
    if (!auth)
        return;
    for (StandinConnection* c : server()->connections()) {
        if (auth->isLoggedIn(c))
            c->send(TaskDev, 13);
    }
}

// Works out each session's reach afresh, so the result holds for the request as it is now. Call it
// before and after a change and pass the first result to announce.
QSet<StandinConnection*> StandinTaskDevice::watchersOf(const Request& r) const
{
    QSet<StandinConnection*> watchers;
    StandinAuthDevice* auth = server() ? server()->authDevice() : nullptr;
    if (!auth)
        return watchers;
    for (StandinConnection* c : server()->connections()) {
        if (!auth->isLoggedIn(c))
            continue;
        StandinTerminalReach reach = StandinTerminalReach::of(server(), c);
        if (isVisible(r, reach))
            watchers.insert(c);
    }
    return watchers;
}

// Pushes to those who see the request now and those who saw it before. A session in both sets
// still gets one message, as the loop runs over the connections. If the request is gone, only the
// earlier watchers hear of it.
void StandinTaskDevice::announce(int requestId, const QSet<StandinConnection*>& before)
{
    if (!server())
        return;
    const Request* r = request(requestId);
    const QSet<StandinConnection*> now = r ? watchersOf(*r) : QSet<StandinConnection*>();
    for (StandinConnection* c : server()->connections()) {
        if (now.contains(c) || before.contains(c))
            c->send(TaskDev, 13);
    }
}


// Gathers what the workflow rules need (the state, the user's part in the request, the group's
// rights and whether works were recorded) and leaves the decision to allowedTaskSteps. An unknown
// group has no rights.
bool StandinTaskDevice::mayStep(const Request& r, int userId, int step) const
{
    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    const GroupTableRow* group = set ? set->groupTableModel->table()->rowById(groupOf(userId)) : nullptr;
    TaskRole role;
    role.creator = r.creatorId == userId;
    role.executor = r.executorId == userId;
    // Looked up in the log because the state shows the latest step alone: after step 710 the works
    // are still recorded, but the state no longer says 700.
    bool worksDone = false;
    for (const LogEntry& e : r.log)
        worksDone = worksDone || e.step == 700;
    const QSet<int> allowed = allowedTaskSteps(r.state, role, group ? group->masks[TaskMask] : 0, worksDone);
    // The kinds of suspension are looked up under 500, so the right to suspend covers them all.
    return allowed.contains(isSuspendStep(step) ? 500 : step);
}

// Whether this user may hand a request to that executor. Both sides count: the giver needs the
// right to assign, and the receiver must be a person with extraFlag 0 whose group may take
// requests.
bool StandinTaskDevice::mayReceive(int executorId, int userId) const
{
    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    const UserTableRow* executor = set ? set->userTableModel->table()->rowById(executorId) : nullptr;
    if (!executor || executor->id < FirstPersonId || executor->extraFlag != 0)
        return false;
    const GroupTableRow* own = set->groupTableModel->table()->rowById(groupOf(userId));
    const quint64 rights = own ? own->masks[TaskMask] : 0;
    // Another executor takes the assign right, oneself assign-self will do.
    // Without a login (a test server) there is nobody whose rights count.
    if (userId != 0 && !hasRight(rights, TaskRight::Assign)
        && !(hasRight(rights, TaskRight::AssignSelf) && executorId == userId))
        return false;
    // Checked for oneself too: the right to assign to oneself does not help a user whose group
    // cannot receive.
    const GroupTableRow* group = set->groupTableModel->table()->rowById(executor->extraInt);
    return group && hasRight(group->masks[TaskMask], TaskRight::Recept);
}

// False both for an unknown request and for one outside the user's view, so callers need not tell
// the two apart.
bool StandinTaskDevice::mayRead(int requestId, StandinTerminalReach& reach) const
{
    const Request* r = request(requestId);
    return r && isVisible(*r, reach);
}

bool StandinTaskDevice::mayRegister(int trmId, int executorId, int userId) const
{
    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    const GroupTableRow* group = set ? set->groupTableModel->table()->rowById(groupOf(userId)) : nullptr;
    if (!group || !hasRight(group->masks[TaskMask], TaskRight::Reg))
        return false;
    // A request is registered on a terminal the user reaches.
    Request probe;
    // Only the terminal is filled in, so that isVisible answers by the user's reach, under the
    // same rule as for stored requests.
    probe.trmId = trmId;
    StandinTerminalReach reach(server(), userId);
    if (!terminal(trmId) || !isVisible(probe, reach))
        return false;
    // A new request waits with nobody (0) or the system's own executor;
    // anybody else receives it as by an assignment.
    return executorId == 0 || executorId == SystemExecutorId || mayReceive(executorId, userId);
}

// Starts, changes or stops the simulated changes. The rate is kept within 0 and MaxRequestRate,
// and 0 stops them.
void StandinTaskDevice::setRequestRate(int perMinute)
{
    m_requestRate = qBound(0, perMinute, MaxRequestRate);
    if (m_requestRate == 0) {
        delete m_rateTimer;
        // Cleared so that the destructor does not delete the timer again and a later rate makes a
        // new one.
        m_rateTimer = nullptr;
        return;
    }
    if (!m_rateTimer) {
        m_rateTimer = new QTimer;
        QObject::connect(m_rateTimer, &QTimer::timeout, [this] { simulateChange(); });
    }
    // The interval in milliseconds: 4 a minute gives 15000. Starting a running timer restarts it
    // with the new interval. The rate is not 0 here, as that case has returned above.
    m_rateTimer->start(60000 / m_requestRate);
}

// Makes one change per timer tick, either a new request or the next step of an open one, and
// announces it. It works on the requests directly, without the rights checks that a client's
// command goes through.
void StandinTaskDevice::simulateChange()
{
    ensureGenerated();
    const StaticTableModel* terminals = m_data ? m_data->tableSet() : nullptr;
    if (!terminals || !terminals->trmTableModel || terminals->trmTableModel->table()->size() == 0)
        return;
    StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    if (!set)
        return;
    // Each change has its own generator, seeded by its number, so its draws do not depend on how
    // many the earlier changes made.
    StandinRandom rnd(DefaultSeed * 7919 + ++m_simulationStep);
    const QDateTime now = QDateTime::currentDateTime();
    QVector<int> open;
    for (int i = 0; i < m_requests.size(); ++i) {
        // The simulated work ends with 700, so requests at 700 and 710 are left out although they
        // are not closed yet.
        if (!isClosedState(m_requests.at(i).state) && m_requests.at(i).state != 700 && m_requests.at(i).state != 710)
            open.append(i);
    }
    int changedId = 0;
    QSet<StandinConnection*> before;
    // A new request every fourth change, or when nothing is open.
    if ((open.isEmpty() || rnd.below(4) == 0) && m_data->ids().hasLeft(QStringLiteral("request"))) {
        Request r;
        r.id = m_data->ids().take(QStringLiteral("request"), 1001);
        r.trmId = rnd.pick(terminalIds());
        // Gives types 2 to 6 with the six lists of texts; type 1 comes from generate alone.
        r.type = 2 + rnd.below(demoDescriptions().size() - 1);
        r.description = rnd.pick(demoDescriptions().at(r.type - 1));
        r.registered = now;
        // Waits with the system account until a later tick assigns it, as the branch for state 100
        // below does.
        r.executorId = 1;
        r.liabilityId = terminal(r.trmId)->liabilityId;
        // Takes the first dispatcher or bank user in the table's order, not a random one.
        for (const UserTableRow* u : set->userTableModel->table()->rows()) {
            if (u->id >= FirstPersonId && (u->extraInt == DispatcherGroup || u->extraInt == BankGroup)) {
                r.creatorId = u->id;
                break;
            }
        }
        LogEntry e;
        e.time = now;
        e.step = 100;
        e.flags = 1;
        e.authorId = r.creatorId;
        e.text = r.description;
        applyStep(r, e);
        m_indexById.insert(r.id, m_requests.size());
        m_requests.append(r);
        changedId = r.id;
    } else {
        Request& r = m_requests[rnd.pick(open)];
        changedId = r.id;
        // Taken before the switch, which may already change the executor and with it who sees the
        // request.
        before = watchersOf(r);
        LogEntry e;
        e.time = now;
        e.flags = 1;
        // The system account does not sign steps: until a person is the executor, the creator
        // does. This is settled before the switch, so an assignment is not signed by the engineer
        // it picks.
        e.authorId = r.executorId > 1 ? r.executorId : r.creatorId;
        switch (r.state) {
        case 100: {
            QVector<int> engineers;
            for (const UserTableRow* u : set->userTableModel->table()->rows()) {
                if (u->id >= FirstPersonId && u->extraInt == EngineerGroup)
                    engineers.append(u->id);
            }
            // Nothing has been changed yet, so the tick can simply end without a push.
            if (engineers.isEmpty())
                return;
            e.step = 200;
            r.executorId = rnd.pick(engineers);
            e.text = QStringLiteral("Назначена исполнителю");
            break;
        }
        case 200:
            e.step = 300;
            break;
        // Work goes on from states 500 and 550 in the same way as from 300, with a newly agreed
        // visit.
        case 300:
        case 500:
        case 550:
            e.step = 400;
            e.planned = now.addDays(1);
            e.text = QStringLiteral("Выезд согласован с банком");
            break;
        case 600:
            e.step = 700;
            e.text = rnd.pick(demoWorks());
            break;
        // Reached by state 400 and by the pauses 505 and 510: half of the time a comment, which
        // leaves the state for a later tick, otherwise the work is completed.
        default:
            if (rnd.below(2)) {
                e.step = 2;
                e.text = rnd.pick(demoComments());
            } else {
                e.step = 600;
            }
            break;
        }
        applyStep(r, e);
    }
    // For a new request before is empty, so the push goes to those who see it now.
    announce(changedId, before);
}
