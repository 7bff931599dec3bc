#include "MoxModel.h"

#include <QtEndian>

#include <cstring>

#include <memory>
#include <vector>

namespace {
MoxModifyDialogOpener g_modifyDialogOpener = nullptr;

// Events handed to observers, kept from one announcement to the next, one
// pair per nesting depth (an observer may change another model while it
// is told). A new event costs allocations: every null pointer in it takes a
// control block of its own. The status reader announces each record to
// every window that follows the terminals, tens of thousands of times per
// set, so the announcements reuse these instead.
struct EventSlot
{
    MoxChangeModelEvent proto;   // what every observer is to get
    MoxChangeModelEvent event;   // the copy an observer gets, and may alter
};

class EventSlots
{
public:
    ~EventSlots() { m_alive = false; }

    // Null while the thread's slots are being destroyed or are gone.
    static EventSlots* current();

    EventSlot& enter()
    {
        if (m_depth == int(m_slots.size()))
            m_slots.push_back(std::make_unique<EventSlot>());
        return *m_slots[size_t(m_depth++)];
    }
    void leave() { --m_depth; }

private:
    std::vector<std::unique_ptr<EventSlot>> m_slots;
    int m_depth = 0;
    bool m_alive = true;
};

thread_local EventSlots t_eventSlots;

EventSlots* EventSlots::current()
{
    EventSlots* pool = &t_eventSlots;
    return pool->m_alive ? pool : nullptr;
}

class EventSlotScope
{
public:
    explicit EventSlotScope(EventSlots* pool) : m_slots(pool), m_slot(pool ? &pool->enter() : nullptr) {}
    ~EventSlotScope()
    {
        if (m_slots)
            m_slots->leave();
    }
    EventSlotScope(const EventSlotScope&) = delete;
    EventSlotScope& operator=(const EventSlotScope&) = delete;

    EventSlot* slot() const { return m_slot; }

private:
    EventSlots* m_slots;
    EventSlot* m_slot;
};

// Makes event equal to proto again, copying pointers only where an observer
// changed them, so that an untouched event costs no allocation.
void resetEvent(MoxChangeModelEvent& event, const MoxChangeModelEvent& proto)
{
    event.type = proto.type;
    event.accepted = false;
    event.source = proto.source;
    if (!(event.model == proto.model) && event.model.get() != proto.model.get())
        event.model = proto.model;
    if (event.child.get() != proto.child.get())
        event.child = proto.child;
}

// Hands proto to each observer of snapshot in turn, as a fresh copy in
// event. live is the model's own list: observers found gone are dropped
// from it when dropDead says so.
template<class Refs>
void deliverEvent(MoxModel* model, const Refs& snapshot, Refs& live, const MoxChangeModelEvent& proto,
                  MoxChangeModelEvent& event, bool dropDead)
{
    // The model itself may die inside a handler; stop touching it then.
    const MoxModelPtr self(model);
    for (const auto& ref : snapshot) {
        MoxHandler* handler = ref.handler();
        if (!handler || handler->isDestroying()) {
            if (dropDead && !handler) {
                for (int i = 0; i < live.size(); ++i) {
                    if (live.at(i).block() == ref.block()) {
                        live.remove(i);
                        break;
                    }
                }
            }
            continue;
        }
        // Each observer gets the event as the model sent it, whatever the
        // one before did to its copy.
        resetEvent(event, proto);
        handler->modelEvent(&event);
        if (event.accepted || !self.get())
            return;
    }
}
} // namespace

void setMoxModifyDialogOpener(MoxModifyDialogOpener opener)
{
    g_modifyDialogOpener = opener;
}

void moxOpenModifyDialog(MoxModel* model, QWidget* parent)
{
    if (g_modifyDialogOpener && model)
        g_modifyDialogOpener(model, parent);
}

MoxModel::MoxModel(MoxModel* parent, const QString& name)
    : m_parent(parent)
    , m_name(name)
{
    if (m_parent)
        m_parent->m_children.append(this);
}

MoxModel::~MoxModel()
{
    if (m_block)
        m_block->dying = true;

    if (m_parent)
        emitChildRemoved(m_parent);

    const QVector<HandlerRef> observers = m_handlers;
    for (const HandlerRef& ref : observers) {
        MoxHandlerPtr ptr(ref.handler());
        if (ptr.get())
            removeHandler(ptr);
    }
    m_handlers.clear();

    while (!m_children.isEmpty())
        delete m_children.last();

    // Parents delete their children from the last one, and a list of tens
    // of thousands of terminals would be walked from its front once per
    // child: look from the back.
    if (m_parent) {
        const int at = m_parent->m_children.lastIndexOf(this);
        if (at >= 0)
            m_parent->m_children.removeAt(at);
    }

    if (m_block) {
        if (m_block->refcount > 0)
            m_block->model = nullptr;
        else
            delete m_block;
        m_block = nullptr;
    }
}

QString MoxModel::toString() const { return QString(); }
bool MoxModel::fromString(const QString&, const void*) { return false; }
QVariant MoxModel::toVariant() const { return QVariant(); }
void MoxModel::fromVariant(const QVariant&, const void*) {}
void MoxModel::toBytes(QByteArray&) const {}
bool MoxModel::fromBytes(const QByteArray&, const void*) { return false; }
void MoxModel::showModifyDialog(QWidget*) {}

void MoxModel::deliver(QVector<HandlerRef> handlers, MoxChangeModelEvent& proto, bool dropDead)
{
    // handlers is a snapshot sharing m_handlers' entries: observers that
    // attach or detach meanwhile change m_handlers only. It is read through
    // a const reference, so it is never copied.
    EventSlotScope scope(EventSlots::current());
    if (scope.slot()) {
        deliverEvent(this, qAsConst(handlers), m_handlers, proto, scope.slot()->event, dropDead);
        return;
    }
    MoxChangeModelEvent event(proto);
    deliverEvent(this, qAsConst(handlers), m_handlers, proto, event, dropDead);
}

void MoxModel::emitChanged(const void* source)
{
    if (m_handlers.isEmpty())
        return;
    EventSlotScope scope(EventSlots::current());
    if (!scope.slot()) {
        MoxChangeModelEvent proto;
        proto.type = MOX_MODEL_CHANGED;
        proto.model = this;
        proto.source = source;
        deliver(m_handlers, proto, true);
        return;
    }
    // The slot's proto is only ever a change event: its child stays null.
    MoxChangeModelEvent& proto = scope.slot()->proto;
    proto.type = MOX_MODEL_CHANGED;
    proto.accepted = false;
    if (proto.model.get() != this)
        proto.model = this;
    proto.source = source;
    const QVector<HandlerRef> snapshot = m_handlers;
    deliverEvent(this, snapshot, m_handlers, proto, scope.slot()->event, true);
}

void MoxModel::emitChildAdded()
{
    if (!m_parent || m_parent->m_handlers.isEmpty())
        return;
    MoxChangeModelEvent proto;
    proto.type = MOX_MODEL_CHILD_ADDED;
    proto.model = m_parent;
    proto.child = this;
    m_parent->deliver(m_parent->m_handlers, proto, false);
}

void MoxModel::emitChildRemoved(MoxModel* parent)
{
    if (!parent || !m_parent || m_parent->m_handlers.isEmpty())
        return;
    MoxChangeModelEvent proto;
    proto.type = MOX_MODEL_CHILD_REMOVED;
    proto.model = parent;
    proto.child = this;
    m_parent->deliver(m_parent->m_handlers, proto, false);
}

void MoxModel::addHandler(const MoxHandlerPtr& handler)
{
    MoxHandler* target = handler.get();
    if (!target)
        return;
    for (const HandlerRef& ref : qAsConst(m_handlers)) {
        if (ref.block() == handler.block())
            return;
    }
    m_handlers.append(HandlerRef(handler.block()));

    MoxChangeModelEvent event;
    event.type = MOX_MODEL_ATTACHED;
    event.model = this;
    target->modelEvent(&event);
}

void MoxModel::removeHandler(const MoxHandlerPtr& handler)
{
    MoxHandler* target = handler.get();
    if (!target)
        return;
    bool found = false;
    for (int i = m_handlers.size() - 1; i >= 0; --i) {
        if (m_handlers.at(i).block() == handler.block()) {
            m_handlers.remove(i);
            found = true;
        }
    }
    if (!found || target->isDestroying())
        return;

    MoxChangeModelEvent event;
    event.type = MOX_MODEL_DETACHED;
    event.model = this;
    target->modelEvent(&event);
}

QVector<MoxHandler*> MoxModel::handlers() const
{
    QVector<MoxHandler*> result;
    result.reserve(m_handlers.size());
    for (const HandlerRef& ref : m_handlers)
        result.append(ref.handler());
    return result;
}

QString MoxModel::path(const MoxModel* upTo) const
{
    if (upTo == this || !m_parent)
        return m_name;
    QString result = m_name;
    for (const MoxModel* node = m_parent; ; node = node->m_parent) {
        if (node == upTo)
            return node->m_name + QLatin1Char('/') + result;
        if (!node->m_parent)
            return QLatin1Char('/') + result;
        result = node->m_name + QLatin1Char('/') + result;
    }
}

MoxModel* MoxModel::child(const QString& name) const
{
    for (MoxModel* c : m_children) {
        if (c->m_name == name)
            return c;
    }
    return nullptr;
}

MoxRootModel* MoxModel::root() const
{
    const MoxModel* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return dynamic_cast<MoxRootModel*>(const_cast<MoxModel*>(node));
}

MoxModel* MoxModel::findModel(const char* path) const
{
    if (!path || !*path)
        return nullptr;
    if (*path == '/') {
        MoxRootModel* top = root();
        return top ? top->findModel(path + 1) : nullptr;
    }
    const char* slash = std::strchr(path, '/');
    const QLatin1String component(path, slash ? int(slash - path) : int(std::strlen(path)));
    MoxModel* found = nullptr;
    for (MoxModel* c : m_children) {
        if (c->m_name == component) {
            found = c;
            break;
        }
    }
    if (!found || !slash)
        return found;
    return found->findModel(slash + 1);
}

bool MoxModel::fromStringByPath(const QString& path, const QString& text, const void* source)
{
    if (path.isEmpty())
        return fromString(text, source);
    const QString rest = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    const int slash = rest.indexOf(QLatin1Char('/'));
    MoxModel* next = child(slash < 0 ? rest : rest.left(slash));
    if (!next)
        return false;
    return next->fromStringByPath(slash < 0 ? QString() : rest.mid(slash), text, source);
}

void MoxModel::setParent(MoxModel* newParent)
{
    if (newParent == m_parent)
        return;
    MoxModel* oldParent = m_parent;
    if (oldParent) {
        oldParent->m_children.removeAll(this);
        emitChildRemoved(oldParent);
    }
    m_parent = newParent;
    if (newParent) {
        newParent->m_children.append(this);
        emitChildAdded();
    }
}

void MoxModel::writeToBuf(QByteArray& out, const MoxModel* upTo) const
{
    out.append(path(upTo).toLatin1());
    out.append('\0');
    QByteArray value;
    if (!m_secret)
        toBytes(value);
    const qint32 size = qToLittleEndian(qint32(value.size()));
    out.append(reinterpret_cast<const char*>(&size), 4);
    out.append(value);
}

void MoxModel::writeSubtree(QByteArray& out, const MoxModel* upTo) const
{
    for (const MoxModel* c : m_children) {
        if (c->m_secret)
            continue;
        c->writeToBuf(out, upTo);
        c->writeSubtree(out, upTo);
    }
}

void MoxModel::writeTreeToBuf(QByteArray& out) const
{
    writeToBuf(out, this);
    writeSubtree(out, this);
}

bool MoxModel::applyRecord(const QByteArray& path, const QByteArray& value, const void* source)
{
    const QByteArray own = m_name.toLatin1();
    if (path == own)
        return fromBytes(value, source);
    if (path.size() > own.size() + 1 && path.startsWith(own) && path.at(own.size()) == '/') {
        if (MoxModel* target = findModel(path.constData() + own.size() + 1))
            return target->fromBytes(value, source);
    }
    return false;
}

void MoxModel::writeWithModelName(const QByteArray& data, const void* source)
{
    // Records come from outside: every length is checked, and reading stops
    // at the first record that does not fit.
    int pos = 0;
    const int size = data.size();
    while (pos < size) {
        const int limit = qMin(size, pos + MaxRecordPathLength + 1);
        const char* begin = data.constData() + pos;
        const void* nul = std::memchr(begin, '\0', size_t(limit - pos));
        if (!nul)
            return;
        const int pathLen = int(static_cast<const char*>(nul) - begin);
        if (pathLen == 0)
            return;
        const QByteArray recordPath(begin, pathLen);
        pos += pathLen + 1;
        if (size - pos < 4)
            return;
        qint32 valueSize;
        std::memcpy(&valueSize, data.constData() + pos, 4);
        valueSize = qFromLittleEndian(valueSize);
        pos += 4;
        if (valueSize < 0 || valueSize > size - pos)
            return;
        applyRecord(recordPath, data.mid(pos, valueSize), source);
        pos += valueSize;
    }
}

MoxRootModel::MoxRootModel()
    : MoxModel(nullptr, QStringLiteral("/"))
{
}

MoxRootModel::~MoxRootModel() = default;

MoxHandler::MoxHandler() = default;

MoxHandler::~MoxHandler()
{
    m_destroying = true;
    if (m_block) {
        if (m_block->refcount > 0)
            m_block->handler = nullptr;
        else
            delete m_block;
        m_block = nullptr;
    }
}

void MoxHandler::modelEvent(MoxChangeModelEvent* event)
{
    switch (event->type) {
    case MOX_MODEL_CHANGED: changeModelEvent(event); break;
    case MOX_MODEL_ATTACHED: attachModelEvent(event); break;
    case MOX_MODEL_DETACHED: detachModelEvent(event); break;
    case MOX_MODEL_CHILD_ADDED: childAddedModelEvent(event); break;
    case MOX_MODEL_CHILD_REMOVED: childRemovedModelEvent(event); break;
    default:
        if (event->type >= MOX_MODEL_USER_EVENT)
            userModelEvent(event);
        break;
    }
}

void MoxHandler::userModelEvent(MoxChangeModelEvent*) {}
void MoxHandler::changeModelEvent(MoxChangeModelEvent*) {}
void MoxHandler::attachModelEvent(MoxChangeModelEvent*) {}
void MoxHandler::detachModelEvent(MoxChangeModelEvent*) {}
void MoxHandler::childAddedModelEvent(MoxChangeModelEvent*) {}
void MoxHandler::childRemovedModelEvent(MoxChangeModelEvent*) {}

void MoxHandler::attach(const MoxModelPtr& model)
{
    if (MoxModel* m = model.get())
        m->addHandler(MoxHandlerPtr(this));
}

void MoxHandler::detach(const MoxModelPtr& model)
{
    if (MoxModel* m = model.get())
        m->removeHandler(MoxHandlerPtr(this));
}

void MoxHandler::attachTree(const MoxModelPtr& model)
{
    MoxModel* m = model.get();
    if (!m)
        return;
    attach(model);
    const QList<MoxModel*> children = m->children();
    for (MoxModel* c : children)
        attachTree(MoxModelPtr(c));
}

void MoxHandler::detachTree(const MoxModelPtr& model)
{
    MoxModel* m = model.get();
    if (!m)
        return;
    const QList<MoxModel*> children = m->children();
    for (MoxModel* c : children)
        detachTree(MoxModelPtr(c));
    detach(model);
}
