// The row order of the view models on a long users list.
//
// Sorting: viewModelSortOrder over the name cells of 20,000 users, beside
// std::stable_sort over the same names prepared as QString keys (target:
// within 3x).
//
// Showing: a 20,000-user list reply (device 8, command 2) put into the
// receive buffer of a users page on screen, read, sorted by name and
// painted; beside it the floor any reader pays for the same bytes: the
// JSON envelope parsed and every user's fields taken into a plain vector.
//
// The page's own requests go through a real socket to a stand-in whose
// users device stays silent.

#include "BenchSupport.h"
#include "DropTableView.h"
#include "JsonHandler.h"
#include "SilentStandinSession.h"
#include "UserTableCvdh.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "ViewModelSort.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int UserCount = 20000;

// Surnames, first names and patronymics drawn by a fixed generator: many
// repeats, some written in lower case as operators type them.
QStringList userNames()
{
    const QStringList surnames{QStringLiteral("Иванов"),  QStringLiteral("Смирнова"), QStringLiteral("Кузнецов"),
                               QStringLiteral("Попова"),  QStringLiteral("Васильев"), QStringLiteral("Петрова"),
                               QStringLiteral("Соколов"), QStringLiteral("Михайлова"), QStringLiteral("Новиков"),
                               QStringLiteral("Фёдорова"), QStringLiteral("Морозов"), QStringLiteral("Волкова"),
                               QStringLiteral("Алексеев"), QStringLiteral("Лебедева"), QStringLiteral("Семёнов"),
                               QStringLiteral("Егорова"), QStringLiteral("Павлов"),  QStringLiteral("Козлова")};
    const QStringList given{QStringLiteral("Анна"),   QStringLiteral("Пётр"),  QStringLiteral("Мария"),
                            QStringLiteral("Сергей"), QStringLiteral("Елена"), QStringLiteral("Дмитрий"),
                            QStringLiteral("Ольга"),  QStringLiteral("Иван"),  QStringLiteral("Наталья"),
                            QStringLiteral("Алексей")};
    QStringList names;
    names.reserve(UserCount);
    // The fixed seed makes each call return the same list, so all benchmarks here work on equal
    // names.
    quint32 x = 4242;
    for (int i = 0; i < UserCount; ++i) {
        // Unsigned arithmetic wraps at 2^32 by definition. The first step turns 4242 into
        // 3892296291, which picks surname 6, given name 1 and number 84; it divides by 13, so the
        // name is put in lower case.
        x = x * 1103515245u + 12345u;
        // With 18 surnames, 10 given names and 97 numbers there are 17,460 combinations, so 20,000
        // names must repeat once case is ignored. The shifts skip the lowest bits, which vary
        // least in such a generator.
        QString name = surnames.at(int((x >> 8) % quint32(surnames.size()))) + QLatin1Char(' ') +
                       given.at(int((x >> 16) % quint32(given.size()))) + QLatin1Char(' ') +
                       QString::number((x >> 4) % 97);
        if (x % 13 == 0)
            name = name.toLower();
        names.append(name);
    }
    return names;
}

// The cells are prepared outside the loop, so only the ordering is timed.
void BM_ViewModelSortOrder(benchmark::State& state)
{
    QVector<QVariant> cells;
    cells.reserve(UserCount);
    for (const QString& name : userNames())
        cells.append(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(viewModelSortOrder(cells, 0));
    state.SetItemsProcessed(int64_t(state.iterations()) * UserCount);
}

void BM_StableSortPreparedKeys(benchmark::State& state)
{
    const QStringList names = userNames();
    const std::vector<QString> prepared(names.begin(), names.end());
    for (auto _ : state) {
        // Sorting works in place, so each pass needs a fresh copy; otherwise later passes would
        // sort a sorted list. The copy is timed too, but QString shares its text, so no characters
        // are copied.
        std::vector<QString> keys = prepared;
        // QString's operator< compares code units, with no locale rules or case folding, which
        // makes this a low bar to be measured against.
        std::stable_sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * UserCount);
}

// Ids run from 10 to 20009 and the other fields derive from them. Id 10 gives login user10, phone
// +7 900 0000010, city 10, job 3, latitude 55.76 and rate 0.
QJsonArray usersArray()
{
    QJsonArray users;
    int id = 10;
    for (const QString& name : userNames()) {
        QJsonObject user;
        user.insert(QStringLiteral("id"), id);
        user.insert(QStringLiteral("name"), name);
        user.insert(QStringLiteral("login"), QStringLiteral("user%1").arg(id));
        user.insert(QStringLiteral("email"), QStringLiteral("user%1@example.org").arg(id));
        user.insert(QStringLiteral("phone"), QStringLiteral("+7 900 %1").arg(id, 7, 10, QLatin1Char('0')));
        user.insert(QStringLiteral("owner_name"), QStringLiteral("Администратор"));
        user.insert(QStringLiteral("city_id"), id % 50);
        user.insert(QStringLiteral("job_id"), id % 7);
        user.insert(QStringLiteral("lat"), 55.75 + (id % 100) / 1000.0);
        user.insert(QStringLiteral("lon"), 37.61 + (id % 100) / 1000.0);
        user.insert(QStringLiteral("ratePerHour"), double(id % 5) * 100.0);
        user.insert(QStringLiteral("permission"), 3);
        users.append(user);
        ++id;
    }
    return users;
}

// The JSON body of the reply.
QByteArray listBody()
{
    MoxOStream out;
    JsonHandler::writeData(out, usersArray());
    // Pointer and length make a deep copy, so the result stays valid after the stream is gone.
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

// The whole message: the header, then the body.
QByteArray listReply(const QByteArray& body)
{
    // Bytes 1 to 4 hold the length in little-endian order and count the header itself: a body of
    // 100 bytes gives 108. Byte 5 stays zero, and bytes 6 and 7 name the device and the command.
    QByteArray header(8, '\0');
    header[0] = char(0xfe);
    qToLittleEndian<quint32>(quint32(8 + body.size()), header.data() + 1);
    header[6] = char(KelcDev::UserTable);
    header[7] = char(UserTableCvdh::ResList);
    return header + body;
}

void BM_UsersReplyShown(benchmark::State& state)
{
    SilentStandinSession session;
    if (!session.start({KelcDev::UserTable})) {
        state.SkipWithError("no connection to the stand-in");
        return;
    }
    // Built once before the loop, so encoding the users is not part of the time.
    const QByteArray reply = listReply(listBody());
    {
        // The inner block ends the life of host, and with it of its child page, before the session
        // is stopped.
        QWidget host;
        host.resize(1000, 700);
        auto* page = new UserTableWidget(&host);
        page->resize(host.size());
        host.show();
        // Lets the events of showing the page run before the first timed pass.
        QCoreApplication::processEvents();
        for (auto _ : state) {
            session.deliver(reply);
            // Handles whatever the delivery has queued before painting. repaint() then paints at
            // once, where update() would only schedule it, so the painting falls inside the pass.
            QCoreApplication::processEvents();
            page->view()->viewport()->repaint();
        }
        // A reply that was dropped or cut short would look fast, so the row count decides whether
        // the result stands.
        if (page->viewModel()->rowCount() != UserCount)
            state.SkipWithError("the page does not show every user");
    }
    session.stop();
    state.SetItemsProcessed(int64_t(state.iterations()) * UserCount);
}

// The parser fills this by position in a braced list, so a change in field order must be made
// there as well.
struct PlainUser
{
    int id;
    int cityId;
    int jobId;
    double lat;
    double lon;
    double rate;
    int permission;
    QString name;
    QString login;
    QString email;
    QString phone;
    QString owner;
};

void BM_UsersReplyParsed(benchmark::State& state)
{
    const QByteArray body = listBody();
    for (auto _ : state) {
        // The stream starts at offset 0 because this buffer holds the body alone, without the
        // 8-byte header.
        MoxFixedBuf buf;
        buf.data = body;
        buf.len = body.size();
        MoxIStream in(&buf, 0);
        QString error;
        QJsonValue data;
        JsonHandler::parseReply(error, in, data);
        const QJsonArray array = data.toArray();
        // Made anew in each pass, so its allocation and the copying of fields belong to the
        // measured floor.
        std::vector<PlainUser> users;
        users.reserve(size_t(array.size()));
        for (const QJsonValue& element : array) {
            const QJsonObject o = element.toObject();
            users.push_back({o.value(QLatin1String("id")).toInt(), o.value(QLatin1String("city_id")).toInt(),
                             o.value(QLatin1String("job_id")).toInt(), o.value(QLatin1String("lat")).toDouble(),
                             o.value(QLatin1String("lon")).toDouble(), o.value(QLatin1String("ratePerHour")).toDouble(),
                             o.value(QLatin1String("permission")).toInt(), o.value(QLatin1String("name")).toString(),
                             o.value(QLatin1String("login")).toString(), o.value(QLatin1String("email")).toString(),
                             o.value(QLatin1String("phone")).toString(),
                             o.value(QLatin1String("owner_name")).toString()});
        }
        // The error text is not examined; a failed parse shows up here as a wrong number of users.
        if (int(users.size()) != UserCount)
            state.SkipWithError("the reply lost users");
        benchmark::DoNotOptimize(users.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * UserCount);
}

BENCHMARK(BM_ViewModelSortOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortPreparedKeys)->Unit(benchmark::kMillisecond);
// Wall-clock time is used for this pair, so waiting counts as well as processor time, and their
// ratio compares like with like.
BENCHMARK(BM_UsersReplyShown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UsersReplyParsed)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RatioReporter reporter;
    // The reporter gathers the timings during the run, so the ratios can only be printed after it.
    if (!runBenchmarks(&argc, argv, &reporter))
        return 1;
    // The bound is passed as text for the printout; a larger ratio does not alter the exit code.
    printRatio("viewModelSortOrder / stable_sort over prepared keys",
               reporter.timeRatio("BM_ViewModelSortOrder", "BM_StableSortPreparedKeys"), "at most 3.00");
    printRatio("users reply shown in the page / reply parsed into a vector",
               reporter.timeRatio("BM_UsersReplyShown", "BM_UsersReplyParsed"));
    return 0;
}
