#pragma once

#include <cstdint>

// A player's profile as the pad controllers read it: the key code bound to each of the 18 pad actions (PadKeys.h;
// -1 unbound) and the control options. game/ implements it (the player profile, read from the memory card); the game
// system answers the profile of a player entry (GameSystemService::GetPlayerProfile). Main thread only.
class PlayerProfileService
{
public:
    virtual ~PlayerProfileService() = default;

    // The key code of the action; any value, since the table comes from a stored file: an unknown code is no key.
    virtual int32_t GetBinding(int action) = 0;
    virtual bool GetVibration() = 0;
    virtual bool GetAutoLevel() = 0;
    virtual bool GetInvertLook() = 0;
    virtual bool GetAutoReload() = 0;
    virtual bool GetCrouchToggle() = 0;
    // 0 to 1.
    virtual float GetYawSensitivity() = 0;
    virtual float GetPitchSensitivity() = 0;

protected:
    PlayerProfileService() = default;
    PlayerProfileService(const PlayerProfileService&) = default;
    PlayerProfileService& operator=(const PlayerProfileService&) = default;
};
