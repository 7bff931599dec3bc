#include "StandinReferences.h"

#include "StandinData.h"
#include "StandinObjectTrees.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"

namespace StandinReferences {

const char* const Requests = "request";

namespace {

constexpr CommMsgHeader::DevId TaskDevice = 11;

QVector<Reference> buildAll()
{
    using R = OnRemoval;
    // An attribute of a terminal or a person that may be empty is optional
    // (0: none); what a row is a part of, or the entry it is described by
    // where nothing else would describe it, is required.
    return {
        {"Trm", "orgId", "org", true, R::Clear},
        {"Trm", "liabilityId", "Liability", true, R::Clear},
        {"Trm", "project_id", "IssueProject", true, R::Clear},
        {"Trm", "cityId", "City", true, R::Refuse},
        {"Trm", "trmTypeId", "TrmType", true, R::Refuse},
        {"Trm", "owner_id", "User", true, R::HandOver, "owner_name"},
        {"Trm", "crtUserId", "User", true, R::HandOver},
        {"User", "orgId", "org", true, R::Clear},
        // The group an account's rights come from; its accounts are left
        // without one too (StandinRemoval).
        {"User", "extraInt", "Group", true, R::Clear},
        {"User", "job_id", "Job", true, R::Refuse},
        {"User", "city_id", "City", true, R::Refuse},
        {"branchorg", "orgId", "org", false, R::Take},
        {"Contract", "orgId", "org", false, R::Take},
        {"Liability", "contractId", "Contract", false, R::Take},
        {"Liability", "typeId", "LiabilityType", false, R::Refuse},
        {"City", "region", "Region", false, R::Refuse},
        // A settlement line is what was paid to whom for which request.
        {"settlements", "userId", "User", false, R::Keep},
        {"settlements", "taskId", Requests, true, R::Keep},
        // The requests on a removed terminal go by the terminals' own
        // followers (StandinServer::terminalRemoved), whichever way the row
        // went.
        {Requests, "trmId", "Trm", false, R::Take},
        {Requests, "projectId", "IssueProject", true, R::Clear},
        {Requests, "liabilityId", "Liability", true, R::Clear},
        {Requests, "creatorId", "User", false, R::HandOver},
        {Requests, "executorId", "User", true, R::Clear},
        {Requests, "type", "TaskType", false, R::Refuse},
    };
}

} // namespace

const QVector<Reference>& all()
{
    static const QVector<Reference> references = buildAll();
    return references;
}

bool exists(const StandinData& data, StandinObjectTrees* trees, const QByteArray& target, int id,
            StandinServer* server)
{
    if (target == Requests) {
        auto* tasks = server ? dynamic_cast<StandinTaskDevice*>(server->device(TaskDevice)) : nullptr;
        if (!tasks)
            return false;
        tasks->ensureGenerated();
        return tasks->request(id) != nullptr;
    }
    if (target == "IssueProject" && trees && trees->contains(StandinObjectTrees::Key(QStringLiteral("project"), id)))
        return true;
    return data.indexOfId(target, id) >= 0;
}

const Reference* dangling(const StandinData& data, StandinObjectTrees* trees, const QByteArray& table,
                          const StandinSchema::Values& row, StandinServer* server)
{
    const StandinSchema::Table* schema = StandinSchema::find(table);
    if (!schema)
        return nullptr;
    for (const Reference& reference : all()) {
        if (table != reference.holder)
            continue;
        const int index = StandinSchema::fieldIndex(*schema, QLatin1String(reference.field));
        if (index < 0 || index >= row.size())
            continue;
        const int id = row.at(index).toInt();
        if (id == 0 && reference.optional)
            continue;
        if (!exists(data, trees, reference.target, id, server))
            return &reference;
    }
    return nullptr;
}

const Reference* dangling(StandinServer* server, const QByteArray& table, const StandinSchema::Values& row)
{
    return dangling(server->data(), standinBuiltObjectTrees(server), table, row, server);
}

} // namespace StandinReferences
