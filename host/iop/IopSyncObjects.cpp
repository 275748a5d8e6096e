// Semaphores and event flags: the kernel objects threads wait on, each a record under an id with its waiters in
// order of arrival and the module that owns it.
//
// What must stay true: a thread waits on at most one object and is on that object's waiter list exactly while it
// waits there; deleting an object wakes every waiter with the deletion error.

#include "host/iop/IopInternal.h"

#include <algorithm>

namespace
{
// --- Kernel objects (semaphores, event flags): a map from id to a record with mWaiters and mOwnerModule ---

template <typename Record>
using IopObjectMap = std::map<int, Record>;

// A new object under the next id, owned by the module of the calling thread.
template <typename Record>
Record& NewObjectLocked(IopState& s, IopObjectMap<Record>& objects, uint32_t attributes, int& id)
{
    // Semaphores and event flags draw from one counter, so an id given to a call for the other
    // kind finds no object.
    id = s.mNextObjectId++;
    Record& record = objects[id];
    record.mAttributes = attributes;
    record.mOwnerModule = IopCurrentModule();
    return record;
}

template <typename Record>
Record* FindObject(IopObjectMap<Record>& objects, int id)
{
    auto found = objects.find(id);
    return found == objects.end() ? nullptr : &found->second;
}

// mWaitObject keeps its last value after a wait ends, so the caller must first make sure that the
// thread is waiting on an object of this map.
template <typename Record>
void RemoveWaiter(IopObjectMap<Record>& objects, IopThreadRecord* thread)
{
    if (Record* object = FindObject(objects, thread->mWaitObject))
    {
        auto& waiters = object->mWaiters;
        waiters.erase(std::remove(waiters.begin(), waiters.end(), thread->mId), waiters.end());
    }
}

// Every waiter of a deleted object wakes with the deletion error.
template <typename Record>
void DeleteObjectLocked(IopState& s, IopObjectMap<Record>& objects, typename IopObjectMap<Record>::iterator found)
{
    // Waiters become ready in order of arrival, each with a new sequence number, so those of equal
    // priority also run in that order. None of them runs before the record is erased, because the
    // lock is held and nothing here gives up the processor.
    for (int waiter : found->second.mWaiters)
    {
        if (IopThreadRecord* thread = IopFindThread(s, waiter))
        {
            thread->mWaitResult = IOP_ERROR_WAIT_DELETED;
            IopMakeReady(thread, true);
        }
    }
    objects.erase(found);
}

template <typename Record>
int DeleteObject(IopObjectMap<Record> IopState::*member, int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopObjectMap<Record>& objects = s.*member;
    auto found = objects.find(id);
    if (found == objects.end())
    {
        return IOP_ERROR_NOT_FOUND;
    }
    DeleteObjectLocked(s, objects, found);
    // Only after the erase: a woken thread of higher priority runs inside this call and must
    // already find the id gone.
    IopPreempt(lock);
    return 0;
}

template <typename Record>
void DeleteOwnedObjectsLocked(IopState& s, IopObjectMap<Record>& objects, int module)
{
    for (auto i = objects.begin(); i != objects.end();)
    {
        // Taken before the deletion, which invalidates the iterator of the erased entry and no
        // other.
        auto next = std::next(i);
        if (i->second.mOwnerModule == module)
        {
            DeleteObjectLocked(s, objects, i);
        }
        i = next;
    }
}

// Without IOP_EVENT_OR every requested bit must be set. With pattern 0x5 and bits 0x6, OR holds
// through 0x4, while AND fails for want of 0x2. Zero bits would make AND hold at once and OR
// never, so the wait and poll calls refuse them.
bool EventCondition(uint32_t pattern, uint32_t bits, int mode)
{
    return (mode & IOP_EVENT_OR) ? (pattern & bits) != 0 : (pattern & bits) == bits;
}

// Clearing everything wins if the mode has both clear bits. From pattern 0x7 with bits 0x3,
// IOP_EVENT_CLEAR_PATTERN leaves 0x4 and IOP_EVENT_CLEAR_ALL leaves 0.
void EventConsume(IopEventFlagRecord& flag, uint32_t bits, int mode)
{
    if (mode & IOP_EVENT_CLEAR_ALL)
    {
        flag.mPattern = 0;
    }
    else if (mode & IOP_EVENT_CLEAR_PATTERN)
    {
        flag.mPattern &= ~bits;
    }
}

// The condition holds now: the caller gets the pattern and the flag loses the bits the mode clears.
void EventSatisfy(IopEventFlagRecord& flag, uint32_t bits, int mode, uint32_t* result)
{
    // Copied before the clearing, so the caller sees the bits that met its condition.
    if (result)
    {
        *result = flag.mPattern;
    }
    EventConsume(flag, bits, mode);
}
} // namespace

// Must run while the thread's status and wait kind still describe the wait, as IopTerminate does
// before it resets them. Sleeping and delayed threads are on no object's list.
void IopRemoveFromWaitList(IopState& s, IopThreadRecord* thread)
{
    if (thread->mStatus != IopThreadStatus::Waiting)
    {
        return;
    }
    if (thread->mWait == IopWait::Semaphore)
    {
        RemoveWaiter(s.mSemas, thread);
    }
    else if (thread->mWait == IopWait::EventFlag)
    {
        RemoveWaiter(s.mEventFlags, thread);
    }
}

void IopDeleteOwnedSyncObjects(IopState& s, int module)
{
    DeleteOwnedObjectsLocked(s, s.mSemas, module);
    DeleteOwnedObjectsLocked(s, s.mEventFlags, module);
}

// --- Semaphores ---

int IopKCreateSema(const IopSemaParam* param)
{
    if (!param || param->maximum < 1 || param->initial < 0 || param->initial > param->maximum)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    int id = 0;
    IopSemaRecord& sema = NewObjectLocked(s, s.mSemas, param->attributes, id);
    sema.mCount = param->initial;
    sema.mMaximum = param->maximum;
    return id;
}

int IopKDeleteSema(int id)
{
    return DeleteObject(&IopState::mSemas, id);
}

int IopKSignalSema(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopSemaRecord* sema = FindObject(s.mSemas, id);
    if (!sema)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    // Waiters exist only while the count is 0: a wait queues only at 0, and a signal raises the
    // count only when nobody waits.
    if (!sema->mWaiters.empty())
    {
        auto next = sema->mWaiters.begin();
        if (sema->mAttributes & IOP_SEMA_PRIORITY_ORDER)
        {
            for (auto i = sema->mWaiters.begin(); i != sema->mWaiters.end(); ++i)
            {
                // A smaller number is a higher priority. The strict comparison keeps the earliest
                // arrival among equals: with priorities 40, 30, 30 the second waiter is chosen.
                if (IopFindThread(s, *i)->mPriority < IopFindThread(s, *next)->mPriority)
                {
                    next = i;
                }
            }
        }
        IopThreadRecord* thread = IopFindThread(s, *next);
        // The signal goes straight to this waiter: the count stays 0 and the woken thread takes
        // nothing from it. The list is updated before IopPreempt, which may let other threads use
        // or delete the semaphore.
        sema->mWaiters.erase(next);
        thread->mWaitResult = 0;
        IopMakeReady(thread, true);
        IopPreempt(lock);
        return 0;
    }
    if (sema->mCount >= sema->mMaximum)
    {
        return IOP_ERROR_SEMA_OVERFLOW;
    }
    ++sema->mCount;
    return 0;
}

int IopKWaitSema(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = IopCurrentThread();
    if (int error = IopCanWait(s, self))
    {
        return error;
    }
    IopSemaRecord* sema = FindObject(s.mSemas, id);
    if (!sema)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (sema->mCount > 0)
    {
        --sema->mCount;
        return 0;
    }
    // The list entry and the wait fields must be complete before IopBlock hands the processor on,
    // since a signal, deletion or termination finds the thread through them.
    sema->mWaiters.push_back(self->mId);
    self->mWait = IopWait::Semaphore;
    self->mWaitObject = id;
    IopBlock(lock, self);
    // Set by whoever ended the wait: 0 from a signal, or the deletion error. The semaphore may be
    // gone by now, so its record is not touched again.
    return self->mWaitResult;
}

// Never blocks, so it needs no IopCanWait check and also works without a current thread.
int IopKPollSema(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopSemaRecord* sema = FindObject(s.mSemas, id);
    if (!sema)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (sema->mCount == 0)
    {
        return IOP_ERROR_SEMA_ZERO;
    }
    --sema->mCount;
    return 0;
}

int IopKReferSemaCount(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopSemaRecord* sema = FindObject(s.mSemas, id);
    return sema ? sema->mCount : IOP_ERROR_NOT_FOUND;
}

// --- Event flags ---

int IopKCreateEventFlag(const IopEventFlagParam* param)
{
    if (!param)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    int id = 0;
    IopEventFlagRecord& flag = NewObjectLocked(s, s.mEventFlags, param->attributes, id);
    flag.mPattern = param->initialPattern;
    return id;
}

int IopKDeleteEventFlag(int id)
{
    return DeleteObject(&IopState::mEventFlags, id);
}

int IopKSetEventFlag(int id, uint32_t bits)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopEventFlagRecord* flag = FindObject(s.mEventFlags, id);
    if (!flag)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    flag->mPattern |= bits;
    // Waiters in order of arrival; each one served may clear bits the next one waits for.
    for (auto i = flag->mWaiters.begin(); i != flag->mWaiters.end();)
    {
        IopThreadRecord* thread = IopFindThread(s, *i);
        // With pattern 0x1 and two waiters for 0x1, a first waiter that clears its bits leaves 0,
        // so the second stays queued.
        if (EventCondition(flag->mPattern, thread->mWaitPattern, thread->mWaitMode))
        {
            // The pattern is kept in the thread's record, and the waiter copies it to its own
            // result pointer once it runs again.
            EventSatisfy(*flag, thread->mWaitPattern, thread->mWaitMode, &thread->mResultPattern);
            thread->mWaitResult = 0;
            IopMakeReady(thread, true);
            i = flag->mWaiters.erase(i);
        }
        else
        {
            ++i;
        }
    }
    // Preempting only after the walk keeps the iterator valid, as other threads may change the
    // list or delete the flag meanwhile.
    IopPreempt(lock);
    return 0;
}

// The mask names the bits that stay: pattern 0x7 with keep 0x5 becomes 0x5. Removing bits cannot
// fulfil a condition, so no waiter is checked.
int IopKClearEventFlag(int id, uint32_t keep)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopEventFlagRecord* flag = FindObject(s.mEventFlags, id);
    if (!flag)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    flag->mPattern &= keep;
    return 0;
}

int IopKWaitEventFlag(int id, uint32_t bits, int mode, uint32_t* result)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = IopCurrentThread();
    if (int error = IopCanWait(s, self))
    {
        return error;
    }
    IopEventFlagRecord* flag = FindObject(s.mEventFlags, id);
    if (!flag)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (bits == 0)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    // A second waiter is refused even if its condition already holds.
    if (!flag->mWaiters.empty() && !(flag->mAttributes & IOP_EVENT_MULTIPLE_WAITERS))
    {
        return IOP_ERROR_EVENT_MULTI;
    }
    if (EventCondition(flag->mPattern, bits, mode))
    {
        EventSatisfy(*flag, bits, mode, result);
        return 0;
    }
    flag->mWaiters.push_back(self->mId);
    self->mWait = IopWait::EventFlag;
    self->mWaitObject = id;
    self->mWaitPattern = bits;
    self->mWaitMode = mode;
    IopBlock(lock, self);
    // After a deletion the caller's result is left unwritten, because no pattern was delivered.
    if (result && self->mWaitResult == 0)
    {
        *result = self->mResultPattern;
    }
    return self->mWaitResult;
}

int IopKPollEventFlag(int id, uint32_t bits, int mode, uint32_t* result)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopEventFlagRecord* flag = FindObject(s.mEventFlags, id);
    if (!flag)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (bits == 0)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    if (!EventCondition(flag->mPattern, bits, mode))
    {
        return IOP_ERROR_EVENT_CONDITION;
    }
    // A successful poll consumes bits just as a wait does, so it can take them from a later
    // caller.
    EventSatisfy(*flag, bits, mode, result);
    return 0;
}
