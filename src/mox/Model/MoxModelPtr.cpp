/*
 * Implements weak pointers to models and handlers through small shared blocks. A pointer holds one
 * counted block and the block holds the raw target, so clearing that one field makes all its
 * holders read null. Constructors and assign acquire a block, which finds or creates it and
 * retains it; destructors release it. The model half and the handler half follow the same pattern.
 */
#include "MoxModelPtr.h"

#include "MoxModel.h"

MoxModelControlBlock* MoxModelControlBlock::of(MoxModel* model)
{
    // A new block starts with a count of 0 and is not retained here, so the caller must do that.
    // model must not be null.
    if (!model->m_block) {
        model->m_block = new MoxModelControlBlock;
        model->m_block->model = model;
    }
    return model->m_block;
}

void MoxModelControlBlock::release()
{
    // A block goes only when no pointer holds it and its target is gone. At count 0 with a live
    // model it stays, because model->m_block still refers to it.
    if (--refcount <= 0 && !model)
        delete this;
}

MoxHandlerControlBlock* MoxHandlerControlBlock::of(MoxHandler* handler)
{
    if (!handler->m_block) {
        handler->m_block = new MoxHandlerControlBlock;
        handler->m_block->handler = handler;
    }
    return handler->m_block;
}

void MoxHandlerControlBlock::release()
{
    if (--refcount <= 0 && !handler)
        delete this;
}

static MoxModelControlBlock* acquireModelBlock(MoxModel* model)
{
    // A null target gets an empty block of its own, so m_block is set even in an empty pointer.
    MoxModelControlBlock* block = model ? MoxModelControlBlock::of(model) : new MoxModelControlBlock;
    block->retain();
    return block;
}

MoxModelPtr::MoxModelPtr()
    : m_block(acquireModelBlock(nullptr))
{
}

MoxModelPtr::MoxModelPtr(MoxModel* model)
    : m_block(acquireModelBlock(model))
{
}

// Copies through the target: a live model shares its block, taking the count from 1 to 2, say,
// while an empty pointer starts a new block.
MoxModelPtr::MoxModelPtr(const MoxModelPtr& other)
    : m_block(acquireModelBlock(other.get()))
{
}

MoxModelPtr::~MoxModelPtr()
{
    m_block->release();
}

void MoxModelPtr::assign(MoxModel* model)
{
    // Take the new block first: releasing could free the block the target lives on.
    MoxModelControlBlock* block = acquireModelBlock(model);
    m_block->release();
    m_block = block;
}

MoxModelPtr& MoxModelPtr::operator=(const MoxModelPtr& other)
{
    if (this != &other)
        assign(other.get());
    return *this;
}

MoxModelPtr& MoxModelPtr::operator=(MoxModel* model)
{
    assign(model);
    return *this;
}

bool MoxModelPtr::operator!=(const MoxModelPtr& other) const
{
    MoxModel* target = other.get();
    return !target || m_block != target->m_block;
}

void MoxModelPtr::deleteModel()
{
    // The block is used again after the delete, so this pointer must outlive the model's
    // destruction.
    if (m_block->model && !m_block->dying) {
        delete m_block->model;
        m_block->model = nullptr;
    }
}

static MoxHandlerControlBlock* acquireHandlerBlock(MoxHandler* handler)
{
    MoxHandlerControlBlock* block = handler ? MoxHandlerControlBlock::of(handler) : new MoxHandlerControlBlock;
    block->retain();
    return block;
}

MoxHandlerPtr::MoxHandlerPtr()
    : m_block(acquireHandlerBlock(nullptr))
{
}

MoxHandlerPtr::MoxHandlerPtr(MoxHandler* handler)
    : m_block(acquireHandlerBlock(handler))
{
}

MoxHandlerPtr::MoxHandlerPtr(const MoxHandlerPtr& other)
    : m_block(acquireHandlerBlock(other.get()))
{
}

MoxHandlerPtr::~MoxHandlerPtr()
{
    m_block->release();
}

void MoxHandlerPtr::assign(MoxHandler* handler)
{
    // Acquire before release, as for models: reassigning the current handler takes the count from
    // 1 to 2 and back, and the block stays.
    MoxHandlerControlBlock* block = acquireHandlerBlock(handler);
    m_block->release();
    m_block = block;
}

MoxHandlerPtr& MoxHandlerPtr::operator=(const MoxHandlerPtr& other)
{
    if (this != &other)
        assign(other.get());
    return *this;
}

MoxHandlerPtr& MoxHandlerPtr::operator=(MoxHandler* handler)
{
    assign(handler);
    return *this;
}

bool MoxHandlerPtr::operator!=(const MoxHandlerPtr& other) const
{
    MoxHandler* target = other.get();
    return !target || m_block != target->m_block;
}

void MoxHandlerPtr::deleteHandler()
{
    if (m_block->handler) {
        delete m_block->handler;
        m_block->handler = nullptr;
    }
}
