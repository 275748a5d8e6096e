/*
 * Keeps counted references to the registered functions and runs them once per step on a sorted
 * copy of the list. Reported entities and button presses wait in two lists that the running
 * functions can read; both are emptied when the run ends, so a report has to arrive before Update
 * to be visible to every function. The order of the function list is shared state: it decides ties
 * in the sort and is also the order in which checkpoint records are written and expected back.
 */
#include "weapons/triggers/TriggerManager.h"

#include "core/object/CheckpointStream.h"
#include "core/script/ScriptMessage.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "weapons/triggers/TriggeredFunction.h"

#include <utility>

namespace
{

// Pairs a function with the delay it gave before the sort began, so the comparisons work on fixed
// numbers. The pointer holds no reference.
struct DueFunction
{
    float mDelay;
    TriggeredFunction* mFunction;
};

// Quicksort of [first, last]: the pivot is drawn by the generator, moved to the front, and the smaller elements are
// moved before it. Equal due times thus end up in an order fixed by the list alone.
void SortRange(DueFunction* elements, int first, int last, uint32_t& state)
{
    // Only the left part recurses; the right part continues in this loop, which saves stack. A
    // range of one element or none ends it.
    while (first < last)
    {
        // Unsigned arithmetic wraps, so the same seed repeats the same sequence. From 0 the first
        // state is 1013904223, which shifted right by 8 is 3960563: a range of two picks offset 1,
        // a range of three offset 2.
        state = state * 1664525u + 1013904223u;
        const uint32_t count = uint32_t(last - first + 1);
        std::swap(elements[first], elements[first + int((state >> 8) % count)]);
        const float pivot = elements[first].mDelay;
        int split = first;
        for (int i = first + 1; i <= last; ++i)
        {
            // split marks the last element found smaller than the pivot. The strict comparison
            // leaves equal delays on the right, so a list of just A and B with the same delay
            // comes out as B, A, because the first draw moves B to the front.
            if (elements[i].mDelay < pivot)
            {
                ++split;
                std::swap(elements[split], elements[i]);
            }
        }
        std::swap(elements[first], elements[split]);
        SortRange(elements, first, split - 1, state);
        first = split + 1;
    }
}

EntityManager* GetEntityManager()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetEntityManager() : nullptr;
}

} // namespace

TriggerManager::TriggerManager()
{
    if (sCurrent == nullptr)
    {
        sCurrent = this;
    }
}

TriggerManager::~TriggerManager()
{
    if (sCurrent == this)
    {
        sCurrent = nullptr;
    }
}

void TriggerManager::AddFunction(TriggeredFunction* function)
{
    if (function != nullptr)
    {
        mFunctions.Add(Counted<TriggeredFunction>(function));
    }
}

void TriggerManager::RemoveFunction(TriggeredFunction* function)
{
    GameSystemService* game = GameSystemService::Get();
    if (ScriptMessageQueue* queue = game != nullptr ? game->GetScriptMessageQueue() : nullptr)
    {
        // Runs before the search, so the queue drops the function even when it is not in the list.
        queue->ReplaceReferences(function, nullptr);
    }
    for (int i = 0; i < mFunctions.GetCount(); ++i)
    {
        if (mFunctions[i].Get() == function)
        {
            // The entry's reference goes last: it may be the function's last one.
            Counted<TriggeredFunction> leaving(std::move(mFunctions[i]));
            // Skips moving the last entry onto itself. Filling the gap from the end changes the
            // order: removing B from A, B, C, D leaves A, D, C, and a later save follows that.
            if (i != mFunctions.GetCount() - 1)
            {
                mFunctions[i] = std::move(mFunctions.GetLast());
            }
            mFunctions.RemoveAt(mFunctions.GetCount() - 1);
            return;
        }
    }
}

void TriggerManager::AddNewEntity(Entity* entity)
{
    if (entity != nullptr)
    {
        mNewEntities.Add(Counted<Entity>(entity));
    }
}

void TriggerManager::AddActionButtonPress(Entity* entity)
{
    if (entity != nullptr)
    {
        mPresses.Add(Counted<Entity>(entity));
    }
}

void TriggerManager::CollectNewEntities(Array<Entity*>& out, uint32_t mask, bool aliveOnly) const
{
    for (const Counted<Entity>& entity : mNewEntities)
    {
        // A mask of 0 matches nothing. The pointers handed out carry no reference, so they must
        // not be kept beyond the update that empties the list.
        if (entity && (entity->GetFlags() & mask) != 0 && (!aliveOnly || entity->IsAlive()))
        {
            out.Add(entity.Get());
        }
    }
}

void TriggerManager::QueryEntities(const ConvexVolume& volume, Array<Entity*>& out, uint32_t mask, bool aliveOnly)
{
    out.Clear(true);
    if (EntityManager* entities = GetEntityManager())
    {
        entities->QueryVolume(volume, out, mask, aliveOnly);
    }
}

void TriggerManager::QueryEntitiesForTrigger(const Sphere& sphere, Array<Entity*>& out, uint32_t mask, bool aliveOnly)
{
    out.Clear(true);
    if (EntityManager* entities = GetEntityManager())
    {
        entities->QuerySphere(sphere, out, mask, aliveOnly);
    }
}

void TriggerManager::SortByUpdateDelay(Array<Counted<TriggeredFunction>>& functions)
{
    const int count = functions.GetCount();
    if (count < 2)
    {
        return;
    }
    Array<DueFunction> due;
    due.SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        due[i] = DueFunction{functions[i]->GetUpdateDelay(), functions[i].Get()};
    }
    uint32_t state = 0;
    SortRange(due.GetData(), 0, count - 1, state);
    Array<Counted<TriggeredFunction>> sorted;
    sorted.SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        sorted[i].Reset(due[i].mFunction);
    }
    // Replaced last: the old array holds the references that keep the plain pointers in due valid
    // until sorted has its own.
    functions = std::move(sorted);
}

void TriggerManager::Update(float dt)
{
    // Functions may join or leave while the frame's functions run (an output may remove objects): the snapshot's
    // references keep each one alive until the update is over.
    Array<Counted<TriggeredFunction>> snapshot(mFunctions);
    SortByUpdateDelay(snapshot);
    // A function that joins during this loop first runs in the next update, while one that leaves
    // before its turn is still updated from the snapshot.
    for (const Counted<TriggeredFunction>& function : snapshot)
    {
        function->Update(dt);
    }
    mPresses.Clear(false);
    mNewEntities.Clear(false);
}

void TriggerManager::ReplaceReference(CoreObject* oldObject, CoreObject* newObject)
{
    if (RttiCast<TriggeredFunction>(oldObject) == nullptr && RttiCast<Entity>(oldObject) == nullptr)
    {
        return;
    }
    Array<Counted<TriggeredFunction>> snapshot(mFunctions);
    for (const Counted<TriggeredFunction>& function : snapshot)
    {
        function->ReplaceReferences(oldObject, newObject);
    }
    Entity* replacement = RttiCast<Entity>(newObject);
    for (Array<Counted<Entity>>* list : {&mNewEntities, &mPresses})
    {
        // Runs backwards, so a removal shifts only entries already checked. A new object that is
        // not an entity counts as no replacement, and the entry is dropped.
        for (int i = list->GetCount() - 1; i >= 0; --i)
        {
            if (static_cast<CoreObject*>((*list)[i].Get()) != oldObject)
            {
                continue;
            }
            if (replacement != nullptr)
            {
                (*list)[i].Reset(replacement);
            }
            else
            {
                list->RemoveAt(i);
            }
        }
    }
}

void TriggerManager::SaveState(CheckpointStream& stream)
{
    const uint32_t count = uint32_t(mFunctions.GetCount());
    stream.WriteBytes(&count, 4);
    for (const Counted<TriggeredFunction>& function : mFunctions)
    {
        stream.RegisterObject(function.Get());
    }
}

bool TriggerManager::LoadState(CheckpointStream& stream)
{
    uint32_t count = 0;
    if (!stream.ReadBytes(&count, 4))
    {
        return false;
    }
    if (count != uint32_t(mFunctions.GetCount()))
    {
        return stream.FailRead("Corrupt save game, %u triggered functions where the level has %d", count,
                               mFunctions.GetCount());
    }
    // The records stand in list order; a record must name the function of its place, which alone knows its length.
    Array<Counted<TriggeredFunction>> functions(mFunctions);
    for (int i = 0; i < functions.GetCount(); ++i)
    {
        const int position = stream.GetReadPosition();
        CoreObject* object = stream.ReadObjectId();
        if (stream.HasReadFailed())
        {
            return false;
        }
        if (object != functions[i].Get())
        {
            return stream.FailRead("Corrupt save game, record %d of the triggered functions (byte %d) names another "
                                   "object",
                                   i, position);
        }
        functions[i]->LoadState(stream);
        // The function's LoadState returns nothing, so the stream carries its failure. Records
        // loaded earlier in the loop stay applied.
        if (stream.HasReadFailed())
        {
            return false;
        }
    }
    return true;
}
