// SDL, opened when it is first called rather than when the program starts. The program links none of SDL: each SDL
// function the tree calls is defined here, and goes to the library's own function, found by name once. A program that
// opens no window, plays nothing through SDL and reads no pad (game --headless, the tools, most tests) never loads it,
// nor the forty libraries it brings (display servers, sound servers, their own dependencies): they cost the start-up
// some milliseconds and megabytes.
//
// Without the library, starting a subsystem fails (SDL_InitSubSystem answers -1 and SDL_GetError says why), so the
// callers' own failure paths report it; the other functions answer 0 or null and do nothing, as SDL does when the
// subsystem is not up. A function the tree starts to call must be added here: the program then fails to link.

#include <SDL.h>
#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace
{
// Holds the outcome of the single attempt to open SDL: either mHandle is set and mWhyNot stays
// empty, or mHandle is null and mWhyNot carries the text for SDL_GetError. There is no destructor
// that closes the handle, so function pointers taken from it stay valid until the process ends.
struct Library
{
    void* mHandle = nullptr;
    std::string mWhyNot;
};

// The static is filled by the first caller, and C++ makes other threads that arrive meanwhile wait
// for it. A failure is kept just like a success, so a library that could not be opened is not
// tried again in this process.
const Library& TheLibrary()
{
    static const Library library = []
    {
        Library opened;
        // RTLD_NOW resolves the library's undefined functions here, so a broken installation fails
        // at this one checked place and not in the middle of a later call. RTLD_LOCAL keeps its
        // symbols out of the global scope; dlsym still finds them through the handle.
        opened.mHandle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (opened.mHandle == nullptr)
        {
            // dlerror may answer null, which std::string must not be given. The text is copied
            // because the next dl call may overwrite it.
            const char* error = dlerror();
            opened.mWhyNot = std::string("SDL cannot be loaded: ") + (error != nullptr ? error : "no reason given");
        }
        return opened;
    }();
    return library;
}

// Asking is enough to load the library, so even a harmless query such as SDL_GetError or
// SDL_WasInit brings SDL in when it comes first.
bool Available()
{
    return TheLibrary().mHandle != nullptr;
}

const char* UnavailableReason()
{
    // The pointer stays good after the return because it points into the static Library, which is
    // const once built.
    return TheLibrary().mWhyNot.c_str();
}

// The library's own function of the name (null without the library), looked up once per function, and called.
template <auto Function, typename... Arguments>
auto Call(const char* name, Arguments... arguments)
{
    using Pointer = decltype(Function);
    using Result = std::invoke_result_t<Pointer, Arguments...>;
    // Function is a template argument so that each SDL function has a static of its own:
    // SDL_NumJoysticks and SDL_GetNumAllocations have the same signature and would otherwise share
    // one pointer. Availability is tested first because a null handle means RTLD_DEFAULT on Linux,
    // and that search could find the program's own definition and call itself without end. A name
    // the library lacks gives null too, and is then treated like a missing library.
    static const auto call =
        Available() ? reinterpret_cast<Pointer>(dlsym(TheLibrary().mHandle, name)) : static_cast<Pointer>(nullptr);
    if (call == nullptr)
    {
        if constexpr (std::is_void_v<Result>)
        {
            return;
        }
        else
        {
            // Value initialisation gives 0, a null pointer or the enumerator 0 (SDL_FALSE,
            // SDL_SCANCODE_UNKNOWN). A function for which that would read as success needs its own
            // answer, as SDL_InitSubSystem has.
            return Result{};
        }
    }
    return call(arguments...);
}
} // namespace

// SDL's header declares these with C linkage, which their definitions keep.
void SDLCALL SDL_CloseAudioDevice(SDL_AudioDeviceID dev)
{
    // The template argument names this very definition; it serves only for its type and to tell
    // the instantiations apart, while the string decides which library function is called. The
    // compiler does not compare the two, so they must be kept the same by hand. Returning a void
    // expression is allowed, which lets all the forwarders share one shape.
    return Call<&SDL_CloseAudioDevice>("SDL_CloseAudioDevice", dev);
}

SDL_Renderer* SDLCALL SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    return Call<&SDL_CreateRenderer>("SDL_CreateRenderer", window, index, flags);
}

SDL_Texture* SDLCALL SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
    return Call<&SDL_CreateTexture>("SDL_CreateTexture", renderer, format, access, w, h);
}

// Null without the library, which is also how SDL reports a window it could not create, so one
// check covers both.
SDL_Window* SDLCALL SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    return Call<&SDL_CreateWindow>("SDL_CreateWindow", title, x, y, w, h, flags);
}

void SDLCALL SDL_DestroyRenderer(SDL_Renderer* renderer)
{
    return Call<&SDL_DestroyRenderer>("SDL_DestroyRenderer", renderer);
}

void SDLCALL SDL_DestroyTexture(SDL_Texture* texture)
{
    return Call<&SDL_DestroyTexture>("SDL_DestroyTexture", texture);
}

void SDLCALL SDL_DestroyWindow(SDL_Window* window)
{
    return Call<&SDL_DestroyWindow>("SDL_DestroyWindow", window);
}

void SDLCALL SDL_GameControllerClose(SDL_GameController* gamecontroller)
{
    return Call<&SDL_GameControllerClose>("SDL_GameControllerClose", gamecontroller);
}

SDL_bool SDLCALL SDL_GameControllerGetAttached(SDL_GameController* gamecontroller)
{
    return Call<&SDL_GameControllerGetAttached>("SDL_GameControllerGetAttached", gamecontroller);
}

// Without the library the answer is 0, an axis at its centre.
Sint16 SDLCALL SDL_GameControllerGetAxis(SDL_GameController* gamecontroller, SDL_GameControllerAxis axis)
{
    return Call<&SDL_GameControllerGetAxis>("SDL_GameControllerGetAxis", gamecontroller, axis);
}

Uint8 SDLCALL SDL_GameControllerGetButton(SDL_GameController* gamecontroller, SDL_GameControllerButton button)
{
    return Call<&SDL_GameControllerGetButton>("SDL_GameControllerGetButton", gamecontroller, button);
}

SDL_GameController* SDLCALL SDL_GameControllerOpen(int joystick_index)
{
    return Call<&SDL_GameControllerOpen>("SDL_GameControllerOpen", joystick_index);
}

int SDLCALL SDL_GameControllerRumble(SDL_GameController* gamecontroller, Uint16 low_frequency_rumble,
                                     Uint16 high_frequency_rumble, Uint32 duration_ms)
{
    return Call<&SDL_GameControllerRumble>("SDL_GameControllerRumble", gamecontroller, low_frequency_rumble,
                                           high_frequency_rumble, duration_ms);
}

void SDLCALL SDL_GameControllerUpdate(void)
{
    return Call<&SDL_GameControllerUpdate>("SDL_GameControllerUpdate");
}

// Null without the library, as when no audio driver is up, so the name must be checked before it
// is printed.
const char* SDLCALL SDL_GetCurrentAudioDriver(void)
{
    return Call<&SDL_GetCurrentAudioDriver>("SDL_GetCurrentAudioDriver");
}

const char* SDLCALL SDL_GetCurrentVideoDriver(void)
{
    return Call<&SDL_GetCurrentVideoDriver>("SDL_GetCurrentVideoDriver");
}

const char* SDLCALL SDL_GetError(void)
{
    // Call would answer null here, and callers append the result to a std::string, as HostSpu.cpp
    // does, which needs a real string. The stored reason therefore stands in for SDL's own
    // message.
    return Available() ? Call<&SDL_GetError>("SDL_GetError") : UnavailableReason();
}

// Without the library the result is null and numkeys is not written.
const Uint8* SDLCALL SDL_GetKeyboardState(int* numkeys)
{
    return Call<&SDL_GetKeyboardState>("SDL_GetKeyboardState", numkeys);
}

int SDLCALL SDL_GetNumAllocations(void)
{
    return Call<&SDL_GetNumAllocations>("SDL_GetNumAllocations");
}

int SDLCALL SDL_GetNumVideoDisplays(void)
{
    return Call<&SDL_GetNumVideoDisplays>("SDL_GetNumVideoDisplays");
}

// Without the library x and y are left as they were, so a caller that reads them afterwards must
// have set them before.
Uint32 SDLCALL SDL_GetRelativeMouseState(int* x, int* y)
{
    return Call<&SDL_GetRelativeMouseState>("SDL_GetRelativeMouseState", x, y);
}

int SDLCALL SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h)
{
    return Call<&SDL_GetRendererOutputSize>("SDL_GetRendererOutputSize", renderer, w, h);
}

SDL_Scancode SDLCALL SDL_GetScancodeFromName(const char* name)
{
    return Call<&SDL_GetScancodeFromName>("SDL_GetScancodeFromName", name);
}

// The time stands at 0 without the library, so a loop that waits for it to advance would not end.
Uint32 SDLCALL SDL_GetTicks(void)
{
    return Call<&SDL_GetTicks>("SDL_GetTicks");
}

SDL_Window* SDLCALL SDL_GetWindowFromID(Uint32 id)
{
    return Call<&SDL_GetWindowFromID>("SDL_GetWindowFromID", id);
}

Uint32 SDLCALL SDL_GetWindowID(SDL_Window* window)
{
    return Call<&SDL_GetWindowID>("SDL_GetWindowID", window);
}

const char* SDLCALL SDL_GetWindowTitle(SDL_Window* window)
{
    return Call<&SDL_GetWindowTitle>("SDL_GetWindowTitle", window);
}

int SDLCALL SDL_InitSubSystem(Uint32 flags)
{
    // 0 means success for this function, so the default answer of Call would tell HostSdlStart's
    // kind of caller that the subsystem is up. The -1 sends it down its failure path, where
    // SDL_GetError gives the load error.
    return Available() ? Call<&SDL_InitSubSystem>("SDL_InitSubSystem", flags) : -1;
}

SDL_bool SDLCALL SDL_IsGameController(int joystick_index)
{
    return Call<&SDL_IsGameController>("SDL_IsGameController", joystick_index);
}

int SDLCALL SDL_JoystickAttachVirtualEx(const SDL_VirtualJoystickDesc* desc)
{
    return Call<&SDL_JoystickAttachVirtualEx>("SDL_JoystickAttachVirtualEx", desc);
}

void SDLCALL SDL_JoystickClose(SDL_Joystick* joystick)
{
    return Call<&SDL_JoystickClose>("SDL_JoystickClose", joystick);
}

int SDLCALL SDL_JoystickDetachVirtual(int device_index)
{
    return Call<&SDL_JoystickDetachVirtual>("SDL_JoystickDetachVirtual", device_index);
}

// A device index is only a place in the present list and shifts as devices come and go; the
// instance ID stays with one device while it is connected.
SDL_JoystickID SDLCALL SDL_JoystickGetDeviceInstanceID(int device_index)
{
    return Call<&SDL_JoystickGetDeviceInstanceID>("SDL_JoystickGetDeviceInstanceID", device_index);
}

SDL_JoystickID SDLCALL SDL_JoystickInstanceID(SDL_Joystick* joystick)
{
    return Call<&SDL_JoystickInstanceID>("SDL_JoystickInstanceID", joystick);
}

SDL_bool SDLCALL SDL_JoystickIsVirtual(int device_index)
{
    return Call<&SDL_JoystickIsVirtual>("SDL_JoystickIsVirtual", device_index);
}

SDL_Joystick* SDLCALL SDL_JoystickOpen(int device_index)
{
    return Call<&SDL_JoystickOpen>("SDL_JoystickOpen", device_index);
}

int SDLCALL SDL_JoystickSetVirtualAxis(SDL_Joystick* joystick, int axis, Sint16 value)
{
    return Call<&SDL_JoystickSetVirtualAxis>("SDL_JoystickSetVirtualAxis", joystick, axis, value);
}

int SDLCALL SDL_JoystickSetVirtualButton(SDL_Joystick* joystick, int button, Uint8 value)
{
    return Call<&SDL_JoystickSetVirtualButton>("SDL_JoystickSetVirtualButton", joystick, button, value);
}

// 0 without the library, so a loop over the device indices makes no turn.
int SDLCALL SDL_NumJoysticks(void)
{
    return Call<&SDL_NumJoysticks>("SDL_NumJoysticks");
}

// Device numbers that SDL gives out start above 0, so the 0 given without the library reads as a
// failed open; OpenSdl in HostSpu.cpp tests for exactly that.
SDL_AudioDeviceID SDLCALL SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                              SDL_AudioSpec* obtained, int allowed_changes)
{
    return Call<&SDL_OpenAudioDevice>("SDL_OpenAudioDevice", device, iscapture, desired, obtained, allowed_changes);
}

void SDLCALL SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on)
{
    return Call<&SDL_PauseAudioDevice>("SDL_PauseAudioDevice", dev, pause_on);
}

// 0 without the library means no events were taken, which ends a loop that drains the queue.
int SDLCALL SDL_PeepEvents(SDL_Event* events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType)
{
    return Call<&SDL_PeepEvents>("SDL_PeepEvents", events, numevents, action, minType, maxType);
}

void SDLCALL SDL_PumpEvents(void)
{
    return Call<&SDL_PumpEvents>("SDL_PumpEvents");
}

int SDLCALL SDL_PushEvent(SDL_Event* event)
{
    return Call<&SDL_PushEvent>("SDL_PushEvent", event);
}

void SDLCALL SDL_QuitSubSystem(Uint32 flags)
{
    return Call<&SDL_QuitSubSystem>("SDL_QuitSubSystem", flags);
}

int SDLCALL SDL_RenderClear(SDL_Renderer* renderer)
{
    return Call<&SDL_RenderClear>("SDL_RenderClear", renderer);
}

int SDLCALL SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                           const SDL_Rect* dstrect)
{
    return Call<&SDL_RenderCopy>("SDL_RenderCopy", renderer, texture, srcrect, dstrect);
}

void SDLCALL SDL_RenderPresent(SDL_Renderer* renderer)
{
    return Call<&SDL_RenderPresent>("SDL_RenderPresent", renderer);
}

// Hints are often set before any subsystem starts, so this can be the call that loads the library.
SDL_bool SDLCALL SDL_SetHint(const char* name, const char* value)
{
    return Call<&SDL_SetHint>("SDL_SetHint", name, value);
}

int SDLCALL SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    return Call<&SDL_SetRenderDrawColor>("SDL_SetRenderDrawColor", renderer, r, g, b, a);
}

void SDLCALL SDL_SetWindowSize(SDL_Window* window, int w, int h)
{
    return Call<&SDL_SetWindowSize>("SDL_SetWindowSize", window, w, h);
}

int SDLCALL SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    return Call<&SDL_UpdateTexture>("SDL_UpdateTexture", texture, rect, pixels, pitch);
}

Uint32 SDLCALL SDL_WasInit(Uint32 flags)
{
    return Call<&SDL_WasInit>("SDL_WasInit", flags);
}

// Memory from SDL_strdup must come back here and not go to free, since SDL may use an allocator of
// its own. Both go to the same loaded library, so they agree on it.
void SDLCALL SDL_free(void* mem)
{
    return Call<&SDL_free>("SDL_free", mem);
}

char* SDLCALL SDL_strdup(const char* str)
{
    return Call<&SDL_strdup>("SDL_strdup", str);
}
