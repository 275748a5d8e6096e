#include "ai/agents/AITimeSlicedList.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AITimeSlice.h"

AITimeSlicedList::~AITimeSlicedList() = default;

void AITimeSlicedList::Add(AIAgent* agent)
{
    if (agent == nullptr)
    {
        return;
    }
    mAgents.Insert(0, Counted<AIAgent>(agent));
    ++mThinkCursor;
    ++mBodyCursor;
}

int32_t AITimeSlicedList::IndexOf(const AIAgent* agent) const
{
    for (int32_t i = 0; i < mAgents.GetCount(); ++i)
    {
        if (mAgents[i].Get() == agent)
        {
            return i;
        }
    }
    return -1;
}

bool AITimeSlicedList::Remove(AIAgent* agent)
{
    const int32_t index = IndexOf(agent);
    if (index < 0)
    {
        return false;
    }
    // The agent may hold the last reference to itself through this list; it goes once the list is consistent.
    const Counted<AIAgent> removed = mAgents[index];
    mAgents.RemoveAt(index);
    if (mAgents.IsEmpty())
    {
        mAgents.Clear(false);
    }
    if (mThinkCursor > index)
    {
        --mThinkCursor;
    }
    if (mBodyCursor > index)
    {
        --mBodyCursor;
    }
    return true;
}

void AITimeSlicedList::Clear()
{
    // Released from a moved-out copy, so an agent's destructor sees an empty list.
    Array<Counted<AIAgent>> agents = std::move(mAgents);
    mThinkCursor = 0;
    mBodyCursor = 0;
}

void AITimeSlicedList::ResetClocks(float time)
{
    mThinkClock = time;
    mBodyClock = time;
    mThinkCursor = 0;
    mBodyCursor = 0;
}

int32_t AITimeSlicedList::RunCycle(float& clock, int32_t& cursor, bool think, float now, float period)
{
    const int32_t n = mAgents.GetCount();
    if (n == 0)
    {
        clock = now;
        return 0;
    }
    int32_t remaining = n;
    // Written so that a time that is not a number runs nothing.
    if (!(clock <= now))
    {
        return 0;
    }
    for (;;)
    {
        const int32_t count = mAgents.GetCount();
        if (count == 0)
        {
            clock = now;
            break;
        }
        // elapsed / period x n, truncated; compared as a float first, since after a long pause it outgrows an int.
        const float target = (now - clock) / period * static_cast<float>(count);
        const int32_t limit = target >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(target);
        const AITimeSlice slice{clock, period};
        while (cursor <= limit && cursor < mAgents.GetCount() && remaining > 0)
        {
            const Counted<AIAgent> agent = mAgents[cursor];
            if (think)
            {
                agent->Update(slice);
            }
            else
            {
                agent->UpdateBody(slice);
            }
            ++cursor;
            --remaining;
        }
        if (cursor != mAgents.GetCount())
        {
            break;
        }
        clock += period;
        cursor = 0;
        if (!(clock <= now))
        {
            break;
        }
    }
    return n - remaining;
}
