#ifndef STANDINTREEDEVICES_H
#define STANDINTREEDEVICES_H

#include "StandinDevice.h"
#include "StandinObjectTrees.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QJsonObject>

#include <memory>

class StandinServer;

// Devices 30 (projects tree), 31 (teams and users) and 32 (rights): every
// request is the bare JSON text of one node, every reply {"status", "data"}
// with one node. Children (1/2), edit (3/4) and create (6/7) on 30 and 31,
// remove (8/9), move or rights change (11/12), a user's available objects
// of one type (13/14 on 32). They share one store of objects and rights.
class StandinTreeDevice : public StandinDevice
{
public:
    // What a scripted command answers instead of the normal reply.
    struct Script
    {
        // Late: the normal answer, held back until the device's next
        // request has been answered (as a reply overtaken by the answer to
        // a repeated request arrives).
        enum Kind { None, Status, Status1000, NotObject, BrokenJson, Silence, Late };
        Kind kind = None;
        int status = 0;
        QString text;
        // Requests answered normally before the script takes over.
        int after = 0;
        // Requests answered this way before the normal answers come back
        // (0: until cleared).
        int times = 0;
    };

    StandinTreeDevice(CommMsgHeader::DevId devId, std::shared_ptr<StandinObjectTrees> store, StandinData* data);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;
    void connectionClosed(StandinConnection* connection) override;

    StandinObjectTrees& store() { return *m_store; }

    // Tests: answer the request command this way until cleared.
    void setScript(int command, const Script& script) { m_scripts.insert(command, script); }
    void clearScripts() { m_scripts.clear(); }

    // Status of refusals (missing rights, unknown objects, bad requests).
    static constexpr int StatusRefused = 3010;
    static constexpr int StatusNotFound = 3004;
    static constexpr int StatusBadRequest = 3002;
    static constexpr int StatusNameInUse = 3006;

private:
    using Key = StandinObjectTrees::Key;

    void ensureBuilt();
    int sessionUser(StandinConnection* connection) const;
    void reply(StandinConnection* connection, int command, const QJsonObject& data);
    void refuse(StandinConnection* connection, int command, int status, const QString& text);
    // Sends an answer now, or holds it back for a Late script.
    void send(StandinConnection* connection, int command, const QByteArray& body);
    QJsonObject nodeJson(const Key& key, const QString& title, const QString& desc, int ownerId,
                         const QString& ownerName, quint64 permission, int childrenCount) const;
    QJsonObject rootJson(quint64 permission = 0) const;

    void children(StandinConnection* connection, const QJsonObject& request);
    // The children a user is shown: leaves the user's filter refuses are
    // left out.
    QList<StandinObjectTrees::Object> readableChildren(const Key& parent, const QStringList& extraTypes,
                                                       const StandinObjectTrees::LeafFilter& readable) const;
    void rightsChildren(StandinConnection* connection, const QJsonObject& request);
    void remove(StandinConnection* connection, const QJsonObject& request);
    void move(StandinConnection* connection, const QJsonObject& request);
    // The nodes a request's children name, each once; false, with the
    // request refused, when they are more than a request may name.
    bool readNodes(StandinConnection* connection, int command, const QJsonObject& request, QList<Key>* nodes);
    void changeRights(StandinConnection* connection, const QJsonObject& request);
    // The rights a user may hand out on a node, at the staging and again at
    // the commit; 0 when none.
    quint64 grantableOn(const Key& user, const Key& edited) const;
    void editNode(StandinConnection* connection, const QJsonObject& request);
    void createNode(StandinConnection* connection, const QJsonObject& request);
    void slice(StandinConnection* connection, const QJsonObject& request);
    // True when another child of the parent of that type has the title.
    bool nameInUse(const Key& parent, const QString& type, const QString& title, const Key& self) const;
    // The subject's word on each rights holder of one slice, with the
    // names of its sources as the node's text.
    using SliceWords = QHash<Key, QPair<quint64, QString>>;
    QJsonObject sliceNode(const Key& subject, const StandinObjectTrees::Object& object, quintptr session,
                          SliceWords* words) const;

    // Rights filter of device 32: 0 all, 2 allowed, 3 direct.
    bool shownInRights(const Key& subject, const Key& edited, int filter, quintptr session) const;
    int rightsChildCount(const Key& subject, const Key& edited, int filter, quintptr session) const;

    std::shared_ptr<StandinObjectTrees> m_store;
    StandinData* m_data;
    QHash<int, Script> m_scripts;
    // Answers a Late script holds back, and whether the answer being made
    // is one.
    struct HeldReply
    {
        QPointer<StandinConnection> connection;
        quint8 answer;
        QByteArray body;
    };
    QVector<HeldReply> m_held;
    bool m_holding = false;
};

// Registers devices 30, 31 and 32 with one shared store.
void registerStandinTreeDevices(StandinServer* server);
// The shared store, or null when the devices are not registered.
StandinObjectTrees* standinObjectTrees(StandinServer* server);
// The same, built from the server's data first when nothing was built.
StandinObjectTrees* standinBuiltObjectTrees(StandinServer* server);
// Whether the user logged in on the connection holds a right on an object
// (a leaf by the rights of its project), by the committed rights: the
// connection's uncommitted rights changes grant nothing. Nobody holds
// anything without a login or without the trees.
bool standinUserHolds(StandinServer* server, StandinConnection* connection, const StandinObjectTrees::Key& object,
                      quint64 right);

#endif // STANDINTREEDEVICES_H
