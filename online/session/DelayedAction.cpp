#include "online/session/DelayedAction.h"

void DelayedActionQueue::Add(std::unique_ptr<DelayedAction> action)
{
    auto at = mActions.begin();
    while (at != mActions.end() && (*at)->mDueTime < action->mDueTime)
    {
        ++at;
    }
    mActions.insert(at, std::move(action));
}

int DelayedActionQueue::Find(const void* object) const
{
    if (!object)
    {
        return -1;
    }
    for (size_t i = 0; i < mActions.size(); ++i)
    {
        if (mActions[i]->GetObject() == object)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DelayedActionQueue::RunDue(float time)
{
    size_t due = 0;
    while (due < mActions.size() && mActions[due]->mDueTime <= time)
    {
        ++due;
    }
    if (due == 0)
    {
        return;
    }
    std::vector<std::unique_ptr<DelayedAction>> running(
        std::make_move_iterator(mActions.begin()),
        std::make_move_iterator(mActions.begin() + static_cast<std::ptrdiff_t>(due)));
    mActions.erase(mActions.begin(), mActions.begin() + static_cast<std::ptrdiff_t>(due));
    for (std::unique_ptr<DelayedAction>& action : running)
    {
        action->Execute();
        action.reset();
    }
}

std::unique_ptr<DelayedAction> DelayedActionQueue::Take(int index, bool moveLast)
{
    if (index < 0 || index >= GetCount())
    {
        return nullptr;
    }
    std::unique_ptr<DelayedAction> taken = std::move(mActions[static_cast<size_t>(index)]);
    if (moveLast)
    {
        mActions[static_cast<size_t>(index)] = std::move(mActions.back());
        mActions.pop_back();
    }
    else
    {
        mActions.erase(mActions.begin() + index);
    }
    return taken;
}
