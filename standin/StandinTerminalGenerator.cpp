/*
 * Fills a JSON array with made-up terminal rows, the same ones for the same config and tables.
 * generate() first checks the config and turns the tables into lists and maps: types, service
 * terms by organisation, running projects and one owner. A single loop then builds the rows,
 * picking from those lists with one seeded StandinRandom. That generator is shared by all rows, so
 * the number and order of draws decide every later random value. The id, the project and the
 * settings string are worked out without a draw.
 */
#include "StandinTerminalGenerator.h"

#include "StandinData.h"
#include "StandinRandom.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QVector>

#include <limits>

namespace StandinTerminalGenerator {

namespace {

// Keeps the table's order, and a row without a numeric id counts as 0. The result is indexed by a
// draw, so reordering the table changes which type a terminal gets.
QVector<int> ids(const QJsonArray& rows)
{
    QVector<int> out;
    for (const QJsonValue& v : rows)
        out.append(v.toObject().value(QLatin1String("id")).toInt());
    return out;
}

// Skips values that are empty or not strings, so a list of blanks ends up empty and fails
// generate()'s check when rows are wanted.
QStringList texts(const QJsonArray& values)
{
    QStringList out;
    for (const QJsonValue& v : values) {
        if (v.isString() && !v.toString().isEmpty())
            out.append(v.toString());
    }
    return out;
}

// Builds text rather than a number so that leading zeros stay and the length is n. Each digit
// takes one draw, so another n shifts every later random value.
QString digits(StandinRandom& rnd, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s.append(QChar('0' + rnd.below(10)));
    return s;
}

// The input limits that a tenth of the watchdog units were set up with: a
// 12 V and a 24 V supply, a 5 V sensor line, the mains between 187 and
// 253 V, and the door contact inverted on some. Made from the id alone, so
// the random sequence of the other fields stays as it was.
QString kmxParamsOf(int id, bool hasWatchdog)
{
    // Positive ids ending in 3 pass, such as 3, 13 and 23; the others get an empty string.
    if (!hasWatchdog || id % 10 != 3)
        return QString();
    // Of the ids that get this far every other one is inverted: 3 and 23 leave 3 and give 1, while
    // 13 leaves 13 and gives 0.
    const int doorInverted = id % 20 == 3 ? 1 : 0;
    // DC3_TM runs from 100 to 700 in steps of 100: id 13 leaves 6 after division by 7 and gets
    // 700, id 23 leaves 2 and gets 300.
    return QStringLiteral(",DC1_HI=1380,DC1_LOW=1050,DC1_TM=50,DC2_HI=2650,DC2_LOW=2150,DC2_TM=50"
                          ",DC3_HI=550,DC3_LOW=450,DC3_TM=%1,AC1_HI=253,AC1_LOW=187,AC1_TM=200"
                          ",DI1_TM=20,DI1_INV=%2,DI2_TM=20,DI2_INV=0,DI3_TM=100,DI3_INV=0")
        .arg(100 + id % 7 * 100)
        .arg(doorInverted);
}

} // namespace

bool generate(const QJsonObject& config, const QJsonObject& tables, QJsonArray* rows, QString* error)
{
    // Returns false so that a check can report and leave in one statement; a null error pointer
    // just drops the text. The checks all come before the first append, so a refused config leaves
    // rows as they were.
    auto fail = [error](const QString& why) {
        if (error)
            *error = QStringLiteral("generate.Trm: ") + why;
        return false;
    };

    // A missing or non-integer count becomes -1 and is refused, while 0 is valid and adds no rows.
    const int count = config.value(QLatin1String("count")).toInt(-1);
    if (count < 0 || count > MaxCount)
        return fail(QStringLiteral("count must be 0..%1").arg(MaxCount));
    const quint64 seed = quint64(config.value(QLatin1String("seed")).toDouble(1));
    const int firstId = config.value(QLatin1String("firstId")).toInt(1);
    const int firstWatchdog = config.value(QLatin1String("firstWatchdog")).toInt(1);
    // The last id is firstId + count - 1, and this bound keeps it within 32 bits. Testing by
    // subtraction avoids an overflow in the test itself.
    if (firstId < 1 || firstId > std::numeric_limits<qint32>::max() - count)
        return fail(QStringLiteral("firstId out of range"));

    struct Place
    {
        int city;
        double lat;
        double lon;
    };
    QVector<Place> places;
    for (const QJsonValue& v : config.value(QLatin1String("places")).toArray()) {
        const QJsonObject o = v.toObject();
        places.append({o.value(QLatin1String("city")).toInt(), o.value(QLatin1String("lat")).toDouble(),
                       o.value(QLatin1String("lon")).toDouble()});
    }
    QVector<int> orgs;
    for (const QJsonValue& v : config.value(QLatin1String("orgs")).toArray())
        orgs.append(v.toInt());
    QVector<int> software;
    for (const QJsonValue& v : config.value(QLatin1String("software")).toArray())
        software.append(v.toInt());
    const QStringList streets = texts(config.value(QLatin1String("streets")).toArray());
    const QStringList descriptions = texts(config.value(QLatin1String("descriptions")).toArray());
    const QVector<int> types = ids(tables.value(QLatin1String("TrmType")).toArray());
    // Each of these lists is indexed by a draw below its size, which needs at least one entry.
    // With count 0 nothing is drawn, so empty lists pass. Projects and service terms may be empty,
    // as they have a fallback in the loop.
    if (count > 0 && (places.isEmpty() || orgs.isEmpty() || streets.isEmpty() || descriptions.isEmpty()
                      || types.isEmpty() || software.isEmpty()))
        return fail(QStringLiteral("places, orgs, streets, descriptions, software and the TrmType table "
                                   "must not be empty"));

    // Service terms of an organisation: those of its contracts.
    QHash<int, int> contractOrg;
    for (const QJsonValue& v : tables.value(QLatin1String("Contract")).toArray()) {
        const QJsonObject o = v.toObject();
        contractOrg.insert(o.value(QLatin1String("id")).toInt(), o.value(QLatin1String("orgId")).toInt());
    }
    QHash<int, QVector<int>> termsOfOrg;
    for (const QJsonValue& v : tables.value(QLatin1String("Liability")).toArray()) {
        const QJsonObject o = v.toObject();
        // A contract that is not in the table gives organisation 0, so its terms are filed under
        // key 0.
        const int org = contractOrg.value(o.value(QLatin1String("contractId")).toInt());
        termsOfOrg[org].append(o.value(QLatin1String("id")).toInt());
    }
    // Terminals belong to the first person among the users (the administrator
    // who set them up); the system accounts below 10 own nothing.
    const QJsonArray users = tables.value(QLatin1String("User")).toArray();
    // The first user is the fallback when no id reaches FirstPersonId. With an empty User table
    // the owner becomes id 0 with an empty name.
    QJsonObject owner = users.at(0).toObject();
    for (const QJsonValue& user : users) {
        if (user.toObject().value(QLatin1String("id")).toInt() >= StandinData::FirstPersonId) {
            owner = user.toObject();
            break;
        }
    }
    const int ownerId = owner.value(QLatin1String("id")).toInt();
    // Terminals are served in the projects still running, in turn; every
    // so many belong to none.
    QVector<int> projects;
    for (const QJsonValue& v : tables.value(QLatin1String("IssueProject")).toArray()) {
        const QJsonObject project = v.toObject();
        // A project without the inactive field reads as 0 and counts as running.
        if (project.value(QLatin1String("inactive")).toInt() == 0)
            projects.append(project.value(QLatin1String("id")).toInt());
    }
    const QString ownerName = owner.value(QLatin1String("name")).toString();

    // A fixed offset of three hours, so the times do not depend on the time zone of the machine.
    const QTimeZone moscow(3 * 3600);
    const QDateTime epoch(QDate(2018, 1, 15), QTime(10, 0), moscow);
    StandinRandom rnd(seed);
    for (int n = 0; n < count; ++n) {
        const int id = firstId + n;
        const int org = orgs.at(rnd.below(orgs.size()));
        const Place place = places.at(rnd.below(places.size()));
        // Whole minutes within eight hours, so the time of day runs from 10:00 to 17:59.
        const QDateTime added = epoch.addDays(rnd.below(2200)).addSecs(60 * rnd.below(8 * 60));
        const QVector<int> terms = termsOfOrg.value(org);

        QString address = streets.at(rnd.below(streets.size())) + QStringLiteral(", д. ")
            + QString::number(1 + rnd.below(150));
        // The second draw happens only when the first gives 0, so rows differ in how many draws
        // they use.
        if (rnd.below(5) == 0)
            address += QStringLiteral(", корп. ") + QString::number(1 + rnd.below(4));

        QJsonObject row;
        row.insert(QLatin1String("id"), id);
        row.insert(QLatin1String("cts"), added.toString(Qt::ISODate));
        row.insert(QLatin1String("blocked"), rnd.below(40) == 0 ? 1 : 0);
        row.insert(QLatin1String("crtUserId"), ownerId);
        const bool hasWatchdog = rnd.below(10) != 0;
        // The number follows the row, not a count of units, so a terminal without a watchdog
        // leaves a gap: with firstWatchdog 1, row 4 gets 5 even when row 3 has none.
        row.insert(QLatin1String("wdha"), hasWatchdog ? firstWatchdog + n : 0);
        row.insert(QLatin1String("orgId"), org);
        row.insert(QLatin1String("trmTypeId"), types.at(rnd.below(types.size())));
        row.insert(QLatin1String("trmSoftId"), software.at(rnd.below(software.size())));
        row.insert(QLatin1String("descrip"), descriptions.at(rnd.below(descriptions.size())));
        row.insert(QLatin1String("cityId"), place.city);
        row.insert(QLatin1String("cityAddr"), address);
        row.insert(QLatin1String("lat"), place.lat + (rnd.unit() - 0.5) * 0.12);
        row.insert(QLatin1String("lon"), place.lon + (rnd.unit() - 0.5) * 0.2);
        // Padded to five digits but never cut: id 42 gives ATM00042 and id 100000 gives ATM100000.
        row.insert(QLatin1String("intnum"), QStringLiteral("ATM%1").arg(id, 5, 10, QLatin1Char('0')));
        row.insert(QLatin1String("srnum"), QStringLiteral("SN") + digits(rnd, 9));
        row.insert(QLatin1String("pcnum"), digits(rnd, 8));
        row.insert(QLatin1String("assignts"), added.addDays(1 + rnd.below(30)).toString(Qt::ISODate));
        // An organisation without terms gets 0 and skips the draw, so giving it a first term also
        // changes the random fields of the rows after it.
        row.insert(QLatin1String("liabilityId"), terms.isEmpty() ? 0 : terms.at(rnd.below(terms.size())));
        row.insert(QLatin1String("permission"), 0x3E);
        row.insert(QLatin1String("owner_id"), ownerId);
        row.insert(QLatin1String("owner_name"), ownerName);
        // One more turn than there are projects: with three, rows 0 to 2 get one each, row 3 gets
        // 0 and row 4 starts over. With no projects the divisor is 1 and every row gets 0.
        const int turn = n % (projects.size() + 1);
        row.insert(QLatin1String("project_id"), turn < projects.size() ? projects.at(turn) : 0);
        row.insert(QLatin1String("kmxParams"), kmxParamsOf(id, hasWatchdog));
        rows->append(row);
    }
    return true;
}

} // namespace StandinTerminalGenerator
