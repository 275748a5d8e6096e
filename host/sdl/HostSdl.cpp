#include "host/sdl/HostSdl.h"

#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <SDL.h>

#include <vector>

namespace
{

struct SubsystemInfo
{
    uint32_t mFlag;
    const char* mName;
};
const SubsystemInfo kSubsystems[] = {
    {SDL_INIT_VIDEO, "video"},
    {SDL_INIT_GAMECONTROLLER, "game controllers"},
    {SDL_INIT_AUDIO, "audio"},
    {SDL_INIT_EVENTS, "events"},
};
constexpr int kSubsystemCount = int(sizeof(kSubsystems) / sizeof(kSubsystems[0]));

// Events are taken off SDL's queue this many at a time, and at most kRoundLimit in one round, so that a source
// flooding the queue from another thread cannot keep a round going; the rest wait for the next one.
constexpr int kTakeAtOnce = 64;
constexpr size_t kRoundLimit = 4096;

struct Listener
{
    HostSdlEventTypes mTypes;
    // Null once removed during a round: its owner may be gone, and the table is packed after the round.
    HostSdlEventListener mListener;
    void* mContext;
};

struct Owner
{
    int mUsers[kSubsystemCount] = {};
    bool mHooked = false;
    bool mDispatching = false;
    std::vector<Listener> mListeners;
    std::vector<SDL_Event> mRound;
};

// Never destroyed: host layers held in statics may stop subsystems or remove listeners while the process ends.
Owner& TheOwner()
{
    static Owner* owner = new Owner;
    return *owner;
}

bool AnyUp(const Owner& owner)
{
    for (int users : owner.mUsers)
    {
        if (users > 0)
        {
            return true;
        }
    }
    return false;
}

int IndexOf(HostSdlSubsystem subsystem)
{
    int index = int(subsystem);
    if (index < 0 || index >= kSubsystemCount)
    {
        HostReport("SDL: there is no subsystem %d", index);
        return -1;
    }
    return index;
}

void PollHook(void*)
{
    HostSdlDispatchEvents();
}

// The hook is there exactly while something is up, so that a process without SDL pays nothing at HostPoll.
void UpdateHook(Owner& owner)
{
    bool wanted = AnyUp(owner);
    if (wanted == owner.mHooked)
    {
        return;
    }
    if (!wanted)
    {
        HostRemovePollHook(PollHook, nullptr);
        owner.mHooked = false;
    }
    else if (HostAddPollHook(PollHook, nullptr))
    {
        owner.mHooked = true;
    }
    else
    {
        HostReport("SDL: no room among the poll hooks; events are handled only when a layer asks for them");
    }
}

// What SDL hands over with an event and leaves to whoever takes it off the queue.
void FreeEvent(SDL_Event& event)
{
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
    {
        SDL_free(event.drop.file);
    }
    else if (event.type == SDL_TEXTEDITING_EXT)
    {
        SDL_free(event.editExt.text);
    }
}

void TakeRound(Owner& owner)
{
    owner.mRound.clear();
    while (owner.mRound.size() < kRoundLimit)
    {
        size_t had = owner.mRound.size();
        owner.mRound.resize(had + kTakeAtOnce);
        int taken = SDL_PeepEvents(owner.mRound.data() + had, kTakeAtOnce, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        owner.mRound.resize(had + size_t(taken > 0 ? taken : 0));
        if (taken < kTakeAtOnce)
        {
            break;
        }
    }
}

} // namespace

bool HostSdlStart(HostSdlSubsystem subsystem)
{
    int index = IndexOf(subsystem);
    if (index < 0)
    {
        return false;
    }
    Owner& owner = TheOwner();
    if (owner.mUsers[index] == 0 && SDL_InitSubSystem(kSubsystems[index].mFlag) != 0)
    {
        return false;
    }
    ++owner.mUsers[index];
    UpdateHook(owner);
    return true;
}

void HostSdlStop(HostSdlSubsystem subsystem)
{
    int index = IndexOf(subsystem);
    if (index < 0)
    {
        return;
    }
    Owner& owner = TheOwner();
    if (owner.mUsers[index] == 0)
    {
        HostReport("SDL: %s stopped by a layer that had not started it", kSubsystems[index].mName);
        return;
    }
    if (--owner.mUsers[index] == 0)
    {
        SDL_QuitSubSystem(kSubsystems[index].mFlag);
    }
    UpdateHook(owner);
}

bool HostSdlAddListener(HostSdlEventTypes types, HostSdlEventListener listener, void* context)
{
    if (listener == nullptr || types.mFirst > types.mLast)
    {
        HostReport("SDL: refused a listener without a function or with event types %u to %u", types.mFirst,
                   types.mLast);
        return false;
    }
    Owner& owner = TheOwner();
    for (const Listener& other : owner.mListeners)
    {
        if (other.mListener == listener && other.mContext == context && other.mTypes.mFirst == types.mFirst &&
            other.mTypes.mLast == types.mLast)
        {
            return false;
        }
    }
    owner.mListeners.push_back({types, listener, context});
    return true;
}

void HostSdlRemoveListener(HostSdlEventListener listener, void* context)
{
    Owner& owner = TheOwner();
    for (Listener& entry : owner.mListeners)
    {
        if (entry.mListener == listener && entry.mContext == context)
        {
            entry.mListener = nullptr;
        }
    }
    if (!owner.mDispatching)
    {
        std::erase_if(owner.mListeners, [](const Listener& entry) { return entry.mListener == nullptr; });
    }
}

void HostSdlDispatchEvents()
{
    Owner& owner = TheOwner();
    if (owner.mDispatching || !AnyUp(owner))
    {
        return;
    }
    owner.mDispatching = true;
    SDL_PumpEvents();
    TakeRound(owner);
    // Listeners added during the round sit beyond this count; the table may grow (and move) under the loop, so
    // entries are reached by index and copied before the call.
    size_t listeners = owner.mListeners.size();
    for (SDL_Event& event : owner.mRound)
    {
        // SDL's own end-of-poll marker; it means nothing to a listener.
        if (event.type == SDL_POLLSENTINEL)
        {
            continue;
        }
        for (size_t i = 0; i < listeners; ++i)
        {
            Listener entry = owner.mListeners[i];
            if (entry.mListener != nullptr && event.type >= entry.mTypes.mFirst && event.type <= entry.mTypes.mLast)
            {
                entry.mListener(event, entry.mContext);
            }
        }
        FreeEvent(event);
    }
    owner.mRound.clear();
    owner.mDispatching = false;
    std::erase_if(owner.mListeners, [](const Listener& entry) { return entry.mListener == nullptr; });
}
