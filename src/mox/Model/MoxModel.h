#ifndef MOXMODEL_H
#define MOXMODEL_H

#include "MoxModelPtr.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

class QWidget;
class MoxRootModel;

enum MoxModelEventType {
    MOX_MODEL_CHANGED = 0,
    MOX_MODEL_ATTACHED = 1,
    MOX_MODEL_DETACHED = 2,
    MOX_MODEL_CHILD_ADDED = 3,
    MOX_MODEL_CHILD_REMOVED = 4,
    MOX_MODEL_USER_EVENT = 1000
};

struct MoxChangeModelEvent
{
    int type = MOX_MODEL_CHANGED;
    bool accepted = false;
    MoxModelPtr model;
    const void* source = nullptr;   // change events: who made the change
    MoxModelPtr child;              // child events: the child added or removed
};

// A node of the model tree: named, owns its children, tells its observers
// synchronously about every change.
class MoxModel
{
public:
    MoxModel(MoxModel* parent, const QString& name);
    virtual ~MoxModel();

    MoxModel(const MoxModel&) = delete;
    MoxModel& operator=(const MoxModel&) = delete;

    virtual QString toString() const;
    virtual bool fromString(const QString& text, const void* source);
    virtual QVariant toVariant() const;
    virtual void fromVariant(const QVariant& value, const void* source);
    virtual void toBytes(QByteArray& out) const;
    virtual bool fromBytes(const QByteArray& bytes, const void* source);
    virtual void showModifyDialog(QWidget* parent);

    const QString& name() const { return m_name; }
    MoxModel* parent() const { return m_parent; }
    const QList<MoxModel*>& children() const { return m_children; }

    // A secret model (a password) never shows or dumps its value.
    bool isSecret() const { return m_secret; }
    void setSecret(bool secret) { m_secret = secret; }

    void emitChanged(const void* source);
    void emitChildAdded();
    void emitChildRemoved(MoxModel* parent);

    void addHandler(const MoxHandlerPtr& handler);
    void removeHandler(const MoxHandlerPtr& handler);
    int handlerCount() const { return m_handlers.size(); }
    // Observers in subscription order; an entry whose handler is gone reads null.
    QVector<MoxHandler*> handlers() const;

    QString path(const MoxModel* upTo = nullptr) const;
    MoxModel* child(const QString& name) const;
    MoxRootModel* root() const;
    MoxModel* findModel(const char* path) const;
    bool fromStringByPath(const QString& path, const QString& text, const void* source);
    void setParent(MoxModel* newParent);

    // Record form: path (Latin-1) + NUL, int32 value size, value bytes.
    void writeToBuf(QByteArray& out, const MoxModel* upTo) const;
    void writeTreeToBuf(QByteArray& out) const;
    void writeWithModelName(const QByteArray& data, const void* source);

    static constexpr int MaxRecordPathLength = 1024;

private:
    // Handler reference inside a model's observer list: unlike MoxHandlerPtr its
    // copies share the block even after the handler is gone, so a dead entry can
    // still be found and dropped.
    class HandlerRef
    {
    public:
        explicit HandlerRef(MoxHandlerControlBlock* block) : m_block(block) { m_block->retain(); }
        HandlerRef(const HandlerRef& other) : m_block(other.m_block) { m_block->retain(); }
        HandlerRef& operator=(const HandlerRef& other)
    {
            other.m_block->retain();
            m_block->release();
            m_block = other.m_block;
            return *this;
        }
        ~HandlerRef() { m_block->release(); }

        MoxHandler* handler() const { return m_block->handler; }
        MoxHandlerControlBlock* block() const { return m_block; }

    private:
        MoxHandlerControlBlock* m_block;
    };

    friend struct MoxModelControlBlock;
    friend class MoxModelPtr;

    void deliver(QVector<HandlerRef> handlers, MoxChangeModelEvent& proto, bool dropDead);
    void writeSubtree(QByteArray& out, const MoxModel* upTo) const;
    bool applyRecord(const QByteArray& path, const QByteArray& value, const void* source);

    MoxModelControlBlock* m_block = nullptr;
    MoxModel* m_parent;
    QString m_name;
    QList<MoxModel*> m_children;
    QVector<HandlerRef> m_handlers;
    bool m_secret = false;
};

class MoxRootModel : public MoxModel
{
public:
    MoxRootModel();
    ~MoxRootModel() override;
};

// Second base of windows and view models that observe models.
class MoxHandler
{
public:
    MoxHandler();
    virtual ~MoxHandler();

    MoxHandler(const MoxHandler&) = delete;
    MoxHandler& operator=(const MoxHandler&) = delete;

    virtual void modelEvent(MoxChangeModelEvent* event);
    virtual void userModelEvent(MoxChangeModelEvent* event);
    virtual void changeModelEvent(MoxChangeModelEvent* event);
    virtual void attachModelEvent(MoxChangeModelEvent* event);
    virtual void detachModelEvent(MoxChangeModelEvent* event);
    virtual void childAddedModelEvent(MoxChangeModelEvent* event);
    virtual void childRemovedModelEvent(MoxChangeModelEvent* event);

    void attach(const MoxModelPtr& model);
    void detach(const MoxModelPtr& model);
    void attachTree(const MoxModelPtr& model);
    void detachTree(const MoxModelPtr& model);

    bool isDestroying() const { return m_destroying; }

private:
    friend struct MoxHandlerControlBlock;
    friend class MoxHandlerPtr;

    MoxHandlerControlBlock* m_block = nullptr;
    bool m_destroying = false;
};

// Opens the editor dialog of a value model; installed by the widget layer so
// that the models themselves link no widgets.
using MoxModifyDialogOpener = void (*)(MoxModel* model, QWidget* parent);
void setMoxModifyDialogOpener(MoxModifyDialogOpener opener);
void moxOpenModifyDialog(MoxModel* model, QWidget* parent);

#endif // MOXMODEL_H
