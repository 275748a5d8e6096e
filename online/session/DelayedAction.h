#pragma once

#include <memory>
#include <vector>

// An action the network system runs at a later game time (the kinds are the pickup predictions' undo records).
// The queue owns its actions and keeps them ascending by due time; actions due at the same time run newest first.
// Main thread.

class DelayedAction
{
public:
    explicit DelayedAction(float dueTime) : mDueTime(dueTime) {}
    virtual ~DelayedAction() = default;
    virtual void Execute() = 0;
    // The object the action is about, which FindDelayedAction looks for; none in the base.
    virtual const void* GetObject() const { return nullptr; }

    float mDueTime;
};

class DelayedActionQueue
{
public:
    // Inserts before the first action whose due time is not earlier.
    void Add(std::unique_ptr<DelayedAction> action);
    // Index of the first action about the object, -1 when none.
    int Find(const void* object) const;
    // Runs and deletes every action due at or before the time, front first. The due actions leave the queue before
    // the first runs, so an action that queues another (or one that runs in a nested update) finds the queue whole.
    void RunDue(float time);
    // Takes the action at the index out of the queue (null for an index outside it): the others keep their order, or
    // with moveLast the last action moves into the freed place, as the flushes of one actor's records do.
    std::unique_ptr<DelayedAction> Take(int index, bool moveLast = false);
    int GetCount() const { return static_cast<int>(mActions.size()); }
    const DelayedAction* At(int index) const { return mActions[static_cast<size_t>(index)].get(); }
    void Clear() { mActions.clear(); }

private:
    std::vector<std::unique_ptr<DelayedAction>> mActions;
};
