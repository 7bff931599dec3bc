#ifndef STANDINREFERENCES_H
#define STANDINREFERENCES_H

#include "StandinSchema.h"

#include <QByteArray>
#include <QVector>

class StandinData;
class StandinObjectTrees;
class StandinServer;

// Every field that names a row of another table, in one list that both
// sides read: a write of a row naming one that is not there is refused,
// and a removal leaves no field naming the removed row
// (StandinRemoval::releaseReferences). Besides the replicated tables the
// list holds the service requests of device 11 (holder "request"), which
// their device rewrites (StandinTaskDevice::releaseReferences).
namespace StandinReferences {

// The holder of the service requests' fields.
extern const char* const Requests;

// What removing the named row does to the rows that name it.
enum class OnRemoval {
    // A dictionary entry: not removed while a row names it.
    Refuse,
    // A part of the removed row: removed with it, with what it carries.
    Take,
    // An attribute that may stay empty: set to 0.
    Clear,
    // An owner (of a removed user): the heir's, or 0 when there is none.
    HandOver,
    // A record of what happened (a settlement line's paid user): kept as
    // it was written.
    Keep
};

struct Reference
{
    const char* holder;
    const char* field;
    const char* target;
    // 0 names nothing: always accepted, never followed.
    bool optional;
    OnRemoval onRemoval;
    // The text field that carries the named row's name beside its id; it
    // follows the id.
    const char* nameField = nullptr;
};

const QVector<Reference>& all();

// Whether the target table has the row. A project also exists when only
// the projects tree holds it (a sub-project, one made in the tree); a
// service request when device 11 holds it. trees and server may be null.
bool exists(const StandinData& data, StandinObjectTrees* trees, const QByteArray& target, int id,
            StandinServer* server = nullptr);

// The first field of a row of the table that names a row that is not
// there; null when every reference holds.
const Reference* dangling(const StandinData& data, StandinObjectTrees* trees, const QByteArray& table,
                          const StandinSchema::Values& row, StandinServer* server = nullptr);
// The same with the server's data, trees and devices.
const Reference* dangling(StandinServer* server, const QByteArray& table, const StandinSchema::Values& row);

} // namespace StandinReferences

#endif // STANDINREFERENCES_H
