#pragma once

#include <cstdint>

union SDL_Event;

// The one owner of SDL in the host. Every host layer that needs SDL (the window, the pads, later the keyboard and
// mouse, the sound output, the movie window) starts the subsystems it uses here and receives SDL's events here;
// nothing else initialises or quits an SDL subsystem, or pumps, polls or peeks SDL's event queue. Everything here is
// called on the main thread, and listeners are called on it.
//
// Events are pumped and the whole queue is drained once per HostPoll (in real and virtual time alike) while any
// subsystem is up; HostSdlDispatchEvents does the same at once for a caller that needs fresh input without polling
// the host. Each event drained goes to every listener that asked for its type, in the order the listeners were added,
// and is then gone: nobody else sees it. Events that a listener causes (or pushes) wait for the next round.

// What a user starts. Controllers covers game controllers and the joysticks under them; Events is the event queue
// alone (the others bring it up too).
enum class HostSdlSubsystem
{
    Video,
    Controllers,
    Audio,
    Events,
};

// Counted per subsystem: the first start brings it up, the last stop takes it down. False when SDL cannot start it
// (SDL_GetError says why); the caller then holds nothing and must not stop it.
bool HostSdlStart(HostSdlSubsystem subsystem);
void HostSdlStop(HostSdlSubsystem subsystem);

// The event types a listener asks for, first to last inclusive (SDL's event type numbers).
struct HostSdlEventTypes
{
    uint32_t mFirst;
    uint32_t mLast;
};
constexpr HostSdlEventTypes kHostSdlAllEvents = {0, UINT32_MAX};

// Called with each event of the types asked for. The event and anything it points to (a dropped file's name) live
// only for the call. A listener may add or remove listeners, itself included, during the call: one removed is not
// called again, even for the rest of the round; one added hears from the next round on.
using HostSdlEventListener = void (*)(const SDL_Event& event, void* context);

// A pair may be added several times with different types (each adds to what it hears). False (reported) for an
// empty range or no listener; false when the pair already asked for exactly these types.
bool HostSdlAddListener(HostSdlEventTypes types, HostSdlEventListener listener, void* context);
// Removes every range the pair asked for.
void HostSdlRemoveListener(HostSdlEventListener listener, void* context);

// Pumps and drains now. Ignored while a round is under way (a listener that asks again).
void HostSdlDispatchEvents();
