/*
 * Declares weak pointers that share a counted control block with their target. The pointers reach
 * the target through the block, so they learn of its end without being registered with it.
 * MoxModelPtr does the work for models, and the templates on top add construction and typed
 * access; MoxHandlerPtr repeats the scheme for observers. Neither kind owns its target, though
 * deleteModel and deleteHandler can destroy it on request.
 */
#ifndef MOXMODELPTR_H
#define MOXMODELPTR_H

#include <utility>

class MoxModel;
class MoxHandler;

// Shared control blocks behind the weak pointers. A target keeps a pointer to
// its block; the block outlives the target while pointers still hold it.
struct MoxModelControlBlock
{
    // Counts holders of the block, not the target itself, so 0 is a normal value while the model
    // lives.
    int refcount = 0;
    MoxModel* model = nullptr;
    // While this is true, MoxModelPtr::deleteModel leaves the model alone.
    bool dying = false;

    static MoxModelControlBlock* of(MoxModel* model);
    void retain() { ++refcount; }
    void release();
};

struct MoxHandlerControlBlock
{
    int refcount = 0;
    MoxHandler* handler = nullptr;

    static MoxHandlerControlBlock* of(MoxHandler* handler);
    void retain() { ++refcount; }
    void release();
};

// Weak pointer to a model: never keeps it alive, reads null once it is gone.
class MoxModelPtr
{
public:
    MoxModelPtr();
    MoxModelPtr(MoxModel* model);
    MoxModelPtr(const MoxModelPtr& other);
    virtual ~MoxModelPtr();

    void assign(MoxModel* model);
    MoxModelPtr& operator=(const MoxModelPtr& other);
    MoxModelPtr& operator=(MoxModel* model);

    // Needs no null check on m_block: each constructor acquires a block, and assign swaps in
    // another.
    MoxModel* get() const { return m_block->model; }

    // Compares blocks. Pointers to one live model share its block and are equal, but each empty
    // pointer has a block of its own, so test for null with the nullptr overload or the bool
    // conversion.
    bool operator==(const MoxModelPtr& other) const { return m_block == other.m_block; }
    bool operator!=(const MoxModelPtr& other) const;
    bool operator==(const MoxModel* model) const { return get() == model; }
    bool operator!=(const MoxModel* model) const { return get() != model; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }
    explicit operator bool() const { return get() != nullptr; }

    void deleteModel();

protected:
    MoxModelControlBlock* m_block;
};

inline bool operator==(const MoxModel* model, const MoxModelPtr& ptr) { return ptr == model; }
inline bool operator!=(const MoxModel* model, const MoxModelPtr& ptr) { return ptr != model; }

// Typed weak pointer. The creating constructor builds the child and announces
// it to the parent's observers once it is complete.
template<class T>
class MoxTModelPtr : public MoxModelPtr
{
public:
    MoxTModelPtr() = default;
    MoxTModelPtr(MoxModel* model) : MoxModelPtr(model) {}
    MoxTModelPtr(const MoxModelPtr& other) : MoxModelPtr(other) {}
    MoxTModelPtr(const MoxTModelPtr& other) : MoxModelPtr(other) {}

    // Takes part only when a parent and a name are given; a single model argument picks the
    // constructor that merely points at an existing model.
    template<typename Name, typename... Args>
    MoxTModelPtr(MoxModel* parent, Name&& name, Args&&... args)
        : MoxModelPtr(new T(parent, std::forward<Name>(name), std::forward<Args>(args)...))
    {
        // static_cast is enough here because the target was just built as a T. The call comes
        // after T's constructor has finished, so observers meet the whole object.
        static_cast<T*>(get())->emitChildAdded();
    }

    MoxTModelPtr& operator=(const MoxTModelPtr& other) { MoxModelPtr::operator=(other); return *this; }
    MoxTModelPtr& operator=(const MoxModelPtr& other) { MoxModelPtr::operator=(other); return *this; }
    MoxTModelPtr& operator=(MoxModel* model) { MoxModelPtr::operator=(model); return *this; }

    // The pointer accepts any MoxModel, so the type is checked at each access. The result is null
    // when the target is gone or is not a T; operator-> and operator* pass that on unchecked, so
    // test first.
    T* typed() const { return dynamic_cast<T*>(get()); }
    T* operator->() const { return typed(); }
    T& operator*() const { return *typed(); }
};

// Behaves exactly like MoxTModelPtr but is a separate type. Assignments must be pulled in by name,
// since the class's own operator= would hide them.
template<class T>
class MoxTRootModelPtr : public MoxTModelPtr<T>
{
public:
    using MoxTModelPtr<T>::MoxTModelPtr;
    using MoxTModelPtr<T>::operator=;
};

// Weak pointer to a model observer.
class MoxHandlerPtr
{
public:
    MoxHandlerPtr();
    MoxHandlerPtr(MoxHandler* handler);
    MoxHandlerPtr(const MoxHandlerPtr& other);
    virtual ~MoxHandlerPtr();

    MoxHandlerPtr& operator=(const MoxHandlerPtr& other);
    MoxHandlerPtr& operator=(MoxHandler* handler);

    MoxHandler* get() const { return m_block->handler; }
    // Hands out the block without retaining it; a caller that keeps it must pair retain with
    // release.
    MoxHandlerControlBlock* block() const { return m_block; }

    bool operator==(const MoxHandlerPtr& other) const { return m_block == other.m_block; }
    bool operator!=(const MoxHandlerPtr& other) const;
    bool operator==(const MoxHandler* handler) const { return get() == handler; }
    bool operator!=(const MoxHandler* handler) const { return get() != handler; }

    void deleteHandler();

private:
    void assign(MoxHandler* handler);

    MoxHandlerControlBlock* m_block;
};

inline bool operator==(const MoxHandler* handler, const MoxHandlerPtr& ptr) { return ptr == handler; }
inline bool operator!=(const MoxHandler* handler, const MoxHandlerPtr& ptr) { return ptr != handler; }

#endif // MOXMODELPTR_H
