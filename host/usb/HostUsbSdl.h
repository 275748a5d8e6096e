#pragma once

union SDL_Event;

// The virtual boot keyboard and mouse fed from SDL on the main thread. SDL's scancodes are the keyboard page's usages
// (A = 4, the modifiers 224 to 231 are the modifier byte's bits); the keyboard sends an 8-byte report on every change
// of the keys held, with six roll-over codes (1) when more than six are held. The mouse sends {buttons, dx, dy, wheel}
// (left, right, middle, X1, X2 as bits 0 to 4), a movement beyond a report's signed byte split over several reports.

// Plugs the two devices in (after HostUsbRegisterModule) and forgets the keys and buttons held.
void HostUsbAttachSdlDevices();
// Attaches the devices and listens to SDL's keyboard and mouse events; false when SDL's events cannot start.
bool HostUsbStartSdlFeed();
void HostUsbStopSdlFeed();
// Turns one SDL event into reports of the devices (other events are ignored).
void HostUsbFeedSdlEvent(const SDL_Event& event);
