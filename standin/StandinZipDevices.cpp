/*
 * Serves a generated spare-part catalogue through three devices that share one StandinZipCatalog,
 * so a vendor renamed through one device shows at once in the type rows of another. generate fills
 * the catalogue from a seed; a request then enters through handle, which applies a scripted result
 * code or branches by command and device. Type lists are filtered and sorted by select, which
 * keeps its last result for the next page, so code that changes rows has to call changed
 * afterwards. Changes pass a chain of checks whose first failure becomes the reply code, and new
 * rows get their ids from takeId.
 */
#include "StandinZipDevices.h"

#include "GroupTable.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinDictionaryDevices.h"
#include "StandinRandom.h"
#include "StandinServer.h"

#include <algorithm>

namespace {

constexpr CommMsgHeader::DevId TypeDev = 21;
constexpr CommMsgHeader::DevId VendorDev = 22;
constexpr CommMsgHeader::DevId CategoryDev = 23;
// Index into a group's masks; mayEdit tests ZipEditBit in the mask found there.
constexpr int ZipMask = 4;
constexpr quint64 ZipEditBit = 0x2;

// A name's position plus one becomes its id, so the first entry is category 1 and the last is
// category 12. Inserting or reordering entries changes the catalogue that a given seed yields; the
// same holds for the vendor names below.
const char* const categoryNames[] = {
    "Диспенсеры",          "Модули приёма наличных", "Картридеры",        "Принтеры чеков",
    "Клавиатуры и EPP",    "Мониторы",               "Системные блоки",   "Сейфы и замки",
    "Источники питания",   "Датчики",                "Кабели и шлейфы",   "Расходные материалы",
};

const char* const vendorNames[] = {
    "Атлас-Механика", "Бореал",      "Вектор-Т",     "Гранд Сервис",   "Дельта Компонент",
    "Енисей Электро", "Зенит-Пром",  "Иртыш Систем", "Кварц-М",        "Ладога Тех",
    "Меридиан",       "Нева Датчик", "Орион-К",      "Полюс Электроника", "Радиан",
    "Сапфир-Т",       "Таймыр",      "Уральский привод", "Фрегат",     "Цефей",
};

// One part name for both name fields of a type. generate reads name as UTF-8 but original as
// Latin-1, so original has to keep to characters that both encode alike.
struct Noun
{
    const char* name;
    const char* original;
};

const Noun assemblies[] = {
    {"Диспенсер купюр", "Note dispenser"},     {"Модуль приёма купюр", "Cash acceptor"},
    {"Картридер моторизованный", "Card reader"}, {"Принтер чеков", "Receipt printer"},
    {"Принтер журнала", "Journal printer"},    {"Клавиатура EPP", "EPP keypad"},
    {"Монитор сенсорный", "Touch display"},    {"Системный блок", "PC core"},
    {"Сейф", "Safe"},                          {"Блок питания", "Power supply"},
};

const Noun modules[] = {
    {"Узел подачи", "Feed unit"},       {"Транспорт купюр", "Note transport"}, {"Кассета", "Cassette"},
    {"Шторка", "Shutter"},              {"Головка печати", "Print head"},      {"Плата управления", "Control board"},
    {"Привод", "Drive unit"},           {"Лоток отбраковки", "Reject bin"},    {"Блок валидации", "Validator"},
    {"Модуль накопления", "Stacker"},
};

const Noun parts[] = {
    {"Ремень зубчатый", "Timing belt"}, {"Ролик подающий", "Pick roller"}, {"Шестерня", "Gear"},
    {"Пружина", "Spring"},              {"Шлейф", "Flat cable"},           {"Датчик оптический", "Optical sensor"},
    {"Предохранитель", "Fuse"},         {"Винт", "Screw"},                 {"Подшипник", "Bearing"},
    {"Прокладка", "Gasket"},            {"Вал", "Shaft"},                  {"Щётка", "Brush"},
};

// N is deduced from the array, so a table can grow without a count to keep in step. The length
// feeds the draw, though: a longer table gives other names for the same seed.
template<size_t N>
const Noun& pickNoun(const Noun (&nouns)[N], StandinRandom& random)
{
    return nouns[random.below(int(N))];
}

// The request record of a list: tag, offset, count, sort.
struct ListHead
{
    qint32 tag = 0;
    qint32 offset = 0;
    qint32 count = 0;
    quint16 sort = 0;

    // Stops at the first field that cannot be read. The list handlers then drop the request
    // without a reply.
    bool read(MoxIStream& in) { return in.readInt32(tag) && in.readInt32(offset) && in.readInt32(count) && in.readInt16(sort); }
    // Echoes the request, but with the number of rows that follow in place of the number asked
    // for.
    void write(MoxOStream& out, qint32 sent) const
    {
        out.writeInt32(tag);
        out.writeInt32(offset);
        out.writeInt32(sent);
        out.writeInt16(sort);
    }
};

// Compares by one sort key and returns a negative, zero or positive number. The keys count the
// fields in the order writeType sends them, from 1 for the id to 8 for the article, so a change to
// that record has to be followed here.
int compareTypes(const StandinZipCatalog& catalog, const StandinZipCatalog::Type& a,
                 const StandinZipCatalog::Type& b, int key)
{
    auto texts = [](const QString& x, const QString& y) { return QString::compare(x, y, Qt::CaseInsensitive); };
    // An id without a row compares as an empty name, which puts such types before the named ones
    // when sorting up.
    auto vendorName = [&catalog](qint32 id) {
        const StandinZipCatalog::Named* v = catalog.vendor(id);
        return v ? v->name : QString();
    };
    auto categoryName = [&catalog](qint32 id) {
        const StandinZipCatalog::Named* c = catalog.category(id);
        return c ? c->name : QString();
    };
    switch (key) {
    case 3:
        return texts(vendorName(a.vendorId), vendorName(b.vendorId));
    case 5:
        return texts(categoryName(a.categoryId), categoryName(b.categoryId));
    case 6:
        return texts(a.name, b.name);
    case 7:
        return texts(a.originalName, b.originalName);
    case 8:
        return texts(a.article, b.article);
    default:
        // The two id fields, keys 2 and 4, end here as well: sorting by them orders by the type's
        // own id, not by the vendor's or category's.
        return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
    }
}

} // namespace

// ---------------------------------------------------------------------------

void StandinZipCatalog::generate(int typeCount, quint64 seed)
{
    // All random values come from this one generator, so the order of the draws below is part of
    // the result. An added or moved draw changes every catalogue made from a seed after that
    // point.
    StandinRandom random(seed);
    categories.clear();
    vendors.clear();
    types.clear();
    // Both belong to the old rows: the allocator would go on counting from their ids, and the kept
    // positions could point past the end of a shorter list.
    ids = StandinIdAllocator();
    m_last = Selection();
    int id = 1;
    for (const char* name : categoryNames)
        categories.append({id++, QString::fromUtf8(name)});
    id = 1;
    for (const char* name : vendorNames)
        vendors.append({id++, QString::fromUtf8(name)});

    typeCount = qMax(0, typeCount);
    // A tenth of the types become assemblies, three tenths modules and the rest parts: 400 gives
    // 40, 120 and 240. Any count above zero gets at least one assembly, since the other levels
    // need a parent to hang on. With 3 types the shares round down to one assembly and no modules,
    // leaving two parts.
    const int assemblyCount = typeCount > 0 ? qMax(1, typeCount / 10) : 0;
    const int moduleCount = qMin(typeCount - assemblyCount, (3 * typeCount) / 10);
    types.reserve(typeCount);
    for (int i = 0; i < typeCount; ++i) {
        Type type;
        type.id = i + 1;
        type.vendorId = vendors.at(random.below(vendors.size())).id;
        const Noun* noun = nullptr;
        if (i < assemblyCount) {
            noun = &pickNoun(assemblies, random);
            // parentId stays 0 here, which is what marks a type as top level for select.
            type.categoryId = categories.at(random.below(categories.size())).id;
        } else {
            // Modules belong to assemblies, parts to modules (or to an
            // assembly while there are no modules), mostly in their category.
            const bool module = i < assemblyCount + moduleCount;
            noun = module ? &pickNoun(modules, random) : &pickNoun(parts, random);
            // Parents are drawn from the level above by position, which works because types are
            // appended level by level. With 400 types a module takes its parent from positions 0
            // to 39 and a part from 40 to 159.
            const int parentLevelStart = module || moduleCount == 0 ? 0 : assemblyCount;
            const int parentLevelCount = module || moduleCount == 0 ? assemblyCount : moduleCount;
            const Type& parent = types.at(parentLevelStart + random.below(parentLevelCount));
            type.parentId = parent.id;
            // One draw in five picks a category afresh, which may still turn out to be the
            // parent's; otherwise the parent's category is inherited.
            type.categoryId = random.below(5) == 0 ? categories.at(random.below(categories.size())).id
                                                   : parent.categoryId;
        }
        // Gives 100 to 9999. The number is shared by both names of the type but is not unique
        // across types.
        const int model = 100 + random.below(9900);
        type.name = QString::fromUtf8(noun->name) + QStringLiteral(" КР-%1").arg(model);
        type.originalName = QString::fromLatin1(noun->original) + QStringLiteral(" KR-%1").arg(model);
        // A random letter and 100000 plus the id, so type 7 might get K-100007. The number part
        // alone keeps articles apart.
        type.article = QStringLiteral("%1-%2")
                           .arg(QChar(QLatin1Char(char('A' + random.below(26)))))
                           .arg(100000 + type.id, 6, 10, QLatin1Char('0'));
        types.append(type);
    }
    // Tells the allocator which ids the generated rows already hold, so that takeId does not hand
    // them out again.
    for (const Named& category : qAsConst(categories))
        ids.see(QStringLiteral("category"), category.id);
    for (const Named& vendor : qAsConst(vendors))
        ids.see(QStringLiteral("vendor"), vendor.id);
    for (const Type& type : qAsConst(types))
        ids.see(QStringLiteral("type"), type.id);
}

// Null for an unknown id. The pointer leads into the vector and holds only until categories is
// changed; the same goes for vendor and its list.
const StandinZipCatalog::Named* StandinZipCatalog::category(qint32 id) const
{
    for (const Named& c : categories) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

const StandinZipCatalog::Named* StandinZipCatalog::vendor(qint32 id) const
{
    for (const Named& v : vendors) {
        if (v.id == id)
            return &v;
    }
    return nullptr;
}

// Null for an unknown id. The pointer allows editing in place, but appending to types may move the
// rows and leave it dangling, so it must not be kept across an addition.
StandinZipCatalog::Type* StandinZipCatalog::type(qint32 id)
{
    // Ids are positions plus one until something is added out of order.
    if (id >= 1 && id <= types.size() && types[id - 1].id == id)
        return &types[id - 1];
    for (Type& t : types) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

// Looks at types of every level, so a category used by a single part is enough to block its
// removal.
bool StandinZipCatalog::categoryInUse(qint32 id) const
{
    return std::any_of(types.begin(), types.end(), [id](const Type& t) { return t.categoryId == id; });
}

QVector<int> StandinZipCatalog::select(quint16 sort, qint32 parentId, qint32 categoryId, const QString& find)
{
    // All four arguments have to match, since each of them shapes the result. Offset and count are
    // not among them: pages of one list differ only in these, and typeList cuts them out of the
    // same positions.
    if (m_last.valid && m_last.sort == sort && m_last.parentId == parentId && m_last.categoryId == categoryId
        && m_last.find == find)
        return m_last.positions;

    // A parent of 0 means two things, told apart by the sort word: with sort 0 only types without
    // a parent are kept, with any other sort word the whole list is searched.
    const bool topLevel = parentId == 0 && sort == 0;
    QVector<int> positions;
    for (int i = 0; i < types.size(); ++i) {
        const Type& t = types.at(i);
        if (parentId > 0 && t.parentId != parentId)
            continue;
        if (topLevel && t.parentId != 0)
            continue;
        if (categoryId != 0 && t.categoryId != categoryId)
            continue;
        if (!find.isEmpty() && !t.name.contains(find, Qt::CaseInsensitive)
            && !t.originalName.contains(find, Qt::CaseInsensitive) && !t.article.contains(find, Qt::CaseInsensitive))
            continue;
        positions.append(i);
    }

    struct Key
    {
        int key;
        bool descending;
    };
    // The low six bits are the key and the top bit reverses the order; 0x40 is not looked at, as
    // up is the default. A sort word of 0x8346 gives 0x46 first, name ascending, then 0x83, vendor
    // name descending.
    auto keyOf = [](quint8 byte) { return Key{byte & 0x3F, (byte & 0x80) != 0}; };
    const Key first = keyOf(quint8(sort & 0xFF));
    const Key second = keyOf(quint8(sort >> 8));
    // The second key counts only where the first one ties, and the id settles what is left, so the
    // order is the same on each run and pages neither repeat nor skip a row. A first key that
    // orders by id never ties, which makes the second one idle.
    std::stable_sort(positions.begin(), positions.end(), [&](int x, int y) {
        const Type& a = types.at(x);
        const Type& b = types.at(y);
        for (const Key& k : {first, second}) {
            const int c = compareTypes(*this, a, b, k.key);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return a.id < b.id;
    });

    m_last.valid = true;
    m_last.sort = sort;
    m_last.parentId = parentId;
    m_last.categoryId = categoryId;
    m_last.find = find;
    m_last.positions = positions;
    return positions;
}

// ---------------------------------------------------------------------------

StandinZipDevice::StandinZipDevice(CommMsgHeader::DevId devId, std::shared_ptr<StandinZipCatalog> catalog)
    : StandinScriptedDevice(devId, nullptr)
    , m_catalog(std::move(catalog))
{
}

void StandinZipDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    const StandinReplyScript s = script(header.msgId);
    // The override answers before the body is read, so nothing is changed. Commands 1 and 3 are
    // left out because their replies have no place for a bare code: typeList puts it into its own
    // error field, while namedList and get have no such field.
    if (s.overrideCode && header.msgId != 1 && header.msgId != 3) {
        replyCode(connection, header.msgId, CommMsgHeader::MsgId(header.msgId + 1), s.code);
        return;
    }
    switch (header.msgId) {
    case 1:
        if (devId() == TypeDev)
            typeList(connection, body);
        else
            namedList(connection, body);
        break;
    case 3:
        get(connection, body);
        break;
    case 5:
    case 7:
        if (devId() == TypeDev)
            putType(connection, header.msgId, body);
        else
            putNamed(connection, header.msgId, body);
        break;
    // Only categories can be removed; the other two devices leave the command unanswered.
    case 9:
        if (devId() == CategoryDev)
            removeCategory(connection, body);
        break;
    default:
        break;
    }
}

// False without a server or a group for the session, so an unknown session may read but not
// change.
bool StandinZipDevice::mayEdit(StandinConnection* c) const
{
    const GroupTableRow* group = server() ? standinSessionGroup(server(), server()->data(), c) : nullptr;
    return group && (group->masks[ZipMask] & ZipEditBit);
}

// Names are looked up by id for each row, so a rename needs no change to the types. An id without
// a row is sent with an empty name.
void StandinZipDevice::writeType(MoxOStream& out, const StandinZipCatalog::Type& type) const
{
    const StandinZipCatalog::Named* vendor = m_catalog->vendor(type.vendorId);
    const StandinZipCatalog::Named* category = m_catalog->category(type.categoryId);
    out.writeInt32(type.id);
    out.writeInt32(type.vendorId);
    out.writeString(vendor ? vendor->name : QString());
    out.writeInt32(type.categoryId);
    out.writeString(category ? category->name : QString());
    out.writeString(type.name);
    out.writeString(type.originalName);
    out.writeString(type.article);
}

void StandinZipDevice::typeList(StandinConnection* c, MoxIStream& body)
{
    ListHead head;
    qint32 parentId = 0;
    qint32 categoryId = 0;
    QString find;
    if (!head.read(body) || !body.readInt32(parentId) || !body.readInt32(categoryId) || !body.readString(find))
        return;
    const StandinReplyScript s = script(1);
    // A failed list is still answered in full form: the error, a total of 0 and the echoed request
    // with no rows.
    qint32 error = 0;
    QVector<int> positions;
    if (s.overrideCode)
        error = s.code;
    else if (head.offset < 0 || head.count < 0)
        error = Invalid;
    else
        positions = m_catalog->select(head.sort, parentId, categoryId, find);
    // total is the size of the whole filtered list, so the client can tell how many pages there
    // are. Of 400 types, offset 390 and count 50 send 10 rows. An offset of 500 is cut to 400 and
    // sends none, and a count of 0 fetches the total alone.
    const qint32 total = positions.size();
    const qint32 sent =
        error ? 0 : qBound(0, qMin(qMin(head.count, qint32(MaxListCount)), total - qMin(head.offset, total)), total);

    // Builds the complete reply for a given tag, so the foreign answer differs from the real one
    // in the tag alone. XOR with a non-zero constant changes any tag; 1, for example, becomes
    // 0x5A5A5B.
    auto message = [&](qint32 tag) {
        MoxOStream out;
        out.writeInt32(error);
        out.writeInt32(total);
        ListHead echoed = head;
        echoed.tag = tag;
        echoed.write(out, sent);
        out.writeInt32(parentId);
        out.writeInt32(categoryId);
        out.writeString(find);
        for (int i = 0; i < sent; ++i)
            writeType(out, m_catalog->types.at(positions.at(head.offset + i)));
        return bytesOf(out);
    };
    // Someone else's answer first, as a busy server interleaves them.
    if (s.foreignCookie)
        reply(c, 1, 2, message(head.tag ^ 0x5A5A5A));
    reply(c, 1, 2, message(head.tag));
}

void StandinZipDevice::namedList(StandinConnection* c, MoxIStream& body)
{
    ListHead head;
    if (!head.read(body))
        return;
    const QVector<StandinZipCatalog::Named>& all = devId() == VendorDev ? m_catalog->vendors : m_catalog->categories;
    // Sorting works on a copy, so the catalogue keeps its own order for the other requests.
    QVector<StandinZipCatalog::Named> rows = all;
    // Only the low byte of the sort word counts here. Key 2 sorts by name and any other by id;
    // equal names keep their catalogue order.
    const int key = head.sort & 0x3F;
    const bool descending = head.sort & 0x80;
    std::stable_sort(rows.begin(), rows.end(), [key, descending](const auto& a, const auto& b) {
        const int cmp = key == 2 ? QString::compare(a.name, b.name, Qt::CaseInsensitive)
                                 : (a.id < b.id ? -1 : (a.id > b.id ? 1 : 0));
        return descending ? cmp > 0 : cmp < 0;
    });
    // A script may send more than was asked; the client keeps them all.
    const int wanted = qMax(0, head.count) + qMax(0, script(1).extraCount);
    // A negative offset starts at the first row, and one past the end gives an empty reply rather
    // than an error.
    const int first = qBound(0, head.offset, rows.size());
    const int sent = qMin(qMin(wanted, MaxListCount), rows.size() - first);
    MoxOStream out;
    for (int i = first; i < first + sent; ++i) {
        out.writeInt32(rows.at(i).id);
        out.writeString(rows.at(i).name);
    }
    reply(c, 1, 2, bytesOf(out));
}

// A malformed body or an unknown id gets no reply at all, as this answer has no code to carry the
// failure. Vendors have no single-row answer either.
void StandinZipDevice::get(StandinConnection* c, MoxIStream& body)
{
    qint32 id = 0;
    if (!body.readInt32(id) || body.remaining() != 0)
        return;
    MoxOStream out;
    if (devId() == TypeDev) {
        const StandinZipCatalog::Type* type = m_catalog->type(id);
        if (!type)
            return;
        writeType(out, *type);
    } else if (devId() == CategoryDev) {
        const StandinZipCatalog::Named* category = m_catalog->category(id);
        if (!category)
            return;
        out.writeInt32(category->id);
        out.writeString(category->name);
    } else {
        return;
    }
    reply(c, 3, 4, bytesOf(out));
}

void StandinZipDevice::putType(StandinConnection* c, quint8 msgId, MoxIStream& body)
{
    StandinZipCatalog::Type type;
    QString vendorName;
    QString categoryName;
    // The record has the layout of writeType. Both names have to be read to reach the fields
    // behind them, but they are then ignored: the ids alone decide vendor and category. Trailing
    // bytes make the record invalid.
    const bool read = body.readInt32(type.id) && body.readInt32(type.vendorId) && body.readString(vendorName)
                      && body.readInt32(type.categoryId) && body.readString(categoryName) && body.readString(type.name)
                      && body.readString(type.originalName) && body.readString(type.article)
                      && body.remaining() == 0;
    // The first failing check sets the code. Rights come before content, so a user without zipEdit
    // gets Refused for any readable record and learns nothing about which ids exist.
    qint32 code = Done;
    StandinZipCatalog::Type* existing = nullptr;
    if (!read)
        code = Invalid;
    else if (!mayEdit(c))
        code = Refused;
    else if (type.name.isEmpty() || type.originalName.isEmpty() || !m_catalog->vendor(type.vendorId)
             || !m_catalog->category(type.categoryId))
        code = Invalid;
    else if (msgId == 7 && !(existing = m_catalog->type(type.id)))
        code = Invalid;
    if (code == Done) {
        if (existing) {
            // The record carries no parent, so an edit has to take it over from the old row;
            // otherwise a module or part would jump to the top level.
            type.parentId = existing->parentId;
            *existing = type;
        } else {
            // The id sent with an addition is replaced, and the new type is top level. A 0 from
            // takeId means that no id is left, and nothing is added.
            type.id = m_catalog->takeId(QStringLiteral("type"));
            type.parentId = 0;
            if (type.id != 0)
                m_catalog->types.append(type);
            else
                code = Invalid;
        }
        // Needed after an edit too: a new name or category can change which types match and where
        // they sort.
        if (code == Done)
            m_catalog->changed();
    }
    replyCode(c, msgId, quint8(msgId + 1), code);
}

void StandinZipDevice::putNamed(StandinConnection* c, quint8 msgId, MoxIStream& body)
{
    QVector<StandinZipCatalog::Named>& rows = devId() == VendorDev ? m_catalog->vendors : m_catalog->categories;
    StandinZipCatalog::Named row;
    const bool read = body.readInt32(row.id) && body.readString(row.name) && body.remaining() == 0;
    const bool known = std::any_of(rows.cbegin(), rows.cend(),
                                   [&row](const StandinZipCatalog::Named& named) { return named.id == row.id; });
    qint32 code = Done;
    if (!read)
        code = Invalid;
    else if (!mayEdit(c))
        code = Refused;
    else if (row.name.isEmpty() || (msgId == 7 && !known))
        code = Invalid;
    // Changes the name in place or appends under a new id; an id sent with an addition is ignored.
    if (code == Done) {
        if (msgId == 7) {
            for (StandinZipCatalog::Named& named : rows) {
                if (named.id == row.id)
                    named.name = row.name;
            }
        } else {
            row.id = m_catalog->takeId(devId() == VendorDev ? QStringLiteral("vendor") : QStringLiteral("category"));
            if (row.id != 0)
                rows.append(row);
            else
                code = Invalid;
        }
        // Type lists can be sorted by vendor or category name, so a rename makes the kept
        // selection stale although no type has changed.
        if (code == Done)
            m_catalog->changed();
    }
    replyCode(c, msgId, quint8(msgId + 1), code);
}

void StandinZipDevice::removeCategory(StandinConnection* c, MoxIStream& body)
{
    qint32 id = 0;
    qint32 code = Done;
    // The id is checked before the rights here, so an unknown category gives Invalid even to a
    // user who may not edit.
    if (!body.readInt32(id) || body.remaining() != 0 || !m_catalog->category(id))
        code = Invalid;
    else if (!mayEdit(c))
        code = Refused;
    else if (m_catalog->categoryInUse(id))
        code = InUse;
    if (code == Done) {
        m_catalog->categories.erase(std::remove_if(m_catalog->categories.begin(), m_catalog->categories.end(),
                                                   [id](const StandinZipCatalog::Named& n) { return n.id == id; }),
                                    m_catalog->categories.end());
        m_catalog->changed();
    }
    replyCode(c, 9, 10, code);
}

void registerStandinZipDevices(StandinServer* server)
{
    // The devices own the catalogue together, and it lives as long as the last of them. marks is
    // only borrowed from the server's data, which has to outlive any use of takeId.
    auto catalog = std::make_shared<StandinZipCatalog>();
    catalog->generate(StandinZipCatalog::DefaultTypeCount);
    catalog->marks = &server->data().ids();
    for (CommMsgHeader::DevId dev : {TypeDev, VendorDev, CategoryDev})
        server->registerDevice(std::make_unique<StandinZipDevice>(dev, catalog));
}

void setStandinZipTypeCount(StandinServer* server, int count, quint64 seed)
{
    // Refills the shared catalogue in place, so one device is enough to reach all three. Without a
    // server or a type device nothing happens.
    auto* device = dynamic_cast<StandinZipDevice*>(server ? server->device(TypeDev) : nullptr);
    if (device)
        device->catalog().generate(count, seed);
}
