#ifndef STANDINZIPDEVICES_H
#define STANDINZIPDEVICES_H

#include "StandinIdAllocator.h"
#include "StandinIssueDevices.h"

#include <QString>
#include <QVector>

#include <memory>

// The spare-part catalogue the stand-in serves: categories, vendors and
// part types in three levels (assemblies, their modules, the modules'
// parts), generated from a seed.
struct StandinZipCatalog
{
    struct Named
    {
        qint32 id = 0;
        QString name;
    };
    struct Type
    {
        qint32 id = 0;
        qint32 parentId = 0;
        qint32 vendorId = 0;
        qint32 categoryId = 0;
        QString name;
        QString originalName;
        QString article;
    };

    static constexpr int DefaultTypeCount = 400;

    QVector<Named> categories;
    QVector<Named> vendors;
    QVector<Type> types;
    // The ids of new types ("type"), vendors ("vendor") and categories
    // ("category"), never one given twice; a new catalog starts anew.
    StandinIdAllocator ids;
    // The data's marks, which a catalog numbering on its own goes on above
    // (none in tests of the catalog alone).
    const StandinIdAllocator* marks = nullptr;
    // A new id of the kind; 0 when none is left.
    int takeId(const QString& kind)
    {
        if (marks)
            ids.raiseTo(*marks, {kind});
        return ids.take(kind);
    }

    void generate(int typeCount, quint64 seed = 33);

    const Named* category(qint32 id) const;
    const Named* vendor(qint32 id) const;
    Type* type(qint32 id);
    bool categoryInUse(qint32 id) const;

    // The type list as asked: the sort word (low byte the primary key, high
    // byte the secondary one; 0x40 up, 0x80 down; keys are the row's field
    // numbers, others order by id), the parent (0 with a sort word of 0 is
    // the top level the tree asks for, 0 otherwise the whole list), the
    // category (0 = all) and the search text (ignoring case, in name,
    // original name and article). Positions into types.
    QVector<int> select(quint16 sort, qint32 parentId, qint32 categoryId, const QString& find);

private:
    // The last selection, kept for the next page of the same list.
    struct Selection
    {
        bool valid = false;
        quint16 sort = 0;
        qint32 parentId = 0;
        qint32 categoryId = 0;
        QString find;
        QVector<int> positions;
    };
    Selection m_last;

public:
    // Forgets the kept selection after a change.
    void changed() { m_last.valid = false; }
};

// Devices 21 (types), 22 (vendors) and 23 (categories) over one catalogue.
// Lists and single rows for everybody logged in; changes need zipEdit (bit 1
// of the group's spare-part mask).
//
// Result codes: 0 done, 3 refused (no zipEdit), 5 invalid (a body that is
// not exactly the record, an unknown id, an empty name, an unknown vendor or
// category), 7 the category is in use.
class StandinZipDevice : public StandinScriptedDevice
{
public:
    enum ResultCode : qint32 { Done = 0, Refused = 3, Invalid = 5, InUse = 7 };
    // No list reply holds more rows than this, whatever was asked.
    static constexpr int MaxListCount = 2000;

    StandinZipDevice(CommMsgHeader::DevId devId, std::shared_ptr<StandinZipCatalog> catalog);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    StandinZipCatalog& catalog() { return *m_catalog; }

private:
    void typeList(StandinConnection* c, MoxIStream& body);
    void namedList(StandinConnection* c, MoxIStream& body);
    void get(StandinConnection* c, MoxIStream& body);
    void putType(StandinConnection* c, quint8 msgId, MoxIStream& body);
    // Adds (5) or renames (7) a vendor or a category.
    void putNamed(StandinConnection* c, quint8 msgId, MoxIStream& body);
    void removeCategory(StandinConnection* c, MoxIStream& body);
    bool mayEdit(StandinConnection* c) const;
    void writeType(MoxOStream& out, const StandinZipCatalog::Type& type) const;

    std::shared_ptr<StandinZipCatalog> m_catalog;
};

void registerStandinZipDevices(StandinServer* server);
// Generates the catalogue anew with this many types.
void setStandinZipTypeCount(StandinServer* server, int count, quint64 seed = 33);

#endif // STANDINZIPDEVICES_H
