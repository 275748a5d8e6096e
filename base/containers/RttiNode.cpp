#include "base/containers/RttiNode.h"

void RttiNode::EmptyLazyInit(RttiNode*) {}

void RttiNode::AddBase(RttiNode* base, int32_t offset)
{
    mBases.Add(BaseEntry{-1, nullptr});
    BaseEntry& entry = mBases.GetLast();
    entry.mOffset = offset;
    entry.mNode = base;
    base->mFlags |= kFlagHasDerived;
}

void* RttiNode::Cast(void* object, const RttiNode* target) const
{
    if (target == this)
    {
        return object;
    }
    for (const BaseEntry& entry : mBases)
    {
        void* part = entry.mNode->Cast(static_cast<unsigned char*>(object) + entry.mOffset, target);
        if (part != nullptr)
        {
            return part;
        }
    }
    return nullptr;
}

const void* RttiNode::CastConst(const void* object, const RttiNode* target) const
{
    return Cast(const_cast<void*>(object), target);
}

void RttiNode::ResetBases(LazyInitFunction lazyInit)
{
    mBases.Clear(false);
    mLazyInit = lazyInit;
}

void RttiNode::RunLazyInit()
{
    if (mLazyInit == nullptr)
    {
        return;
    }
    // Cleared before the call, so that an init that comes back to this record does not run twice.
    LazyInitFunction init = mLazyInit;
    mLazyInit = nullptr;
    init(this);
    // By index: the init may have added bases, and a base's init may add to its own list only.
    for (int i = 0; i < mBases.GetCount(); ++i)
    {
        mBases[i].mNode->RunLazyInit();
    }
}
