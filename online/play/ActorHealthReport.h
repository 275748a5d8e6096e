#pragma once

#include <cstdint>

// The record with which the host keeps every console's actor health in step and announces deaths: 16 bytes sent as
// they are (no game event header) to the health reports' own handler. The handles are the actors' network handles,
// the attacker -1 when there is none; a dynamic health of -1 means the actor died.
struct ActorHealthReport
{
    static constexpr int kBytes = 16;
    static constexpr float kDied = -1.0f;

    int32_t mActor = -1;
    float mDynamicHealth = 0.0f;
    float mStaticHealth = 0.0f;
    int32_t mAttacker = -1;

    void Write(uint8_t (&bytes)[kBytes]) const;
    // False for fewer than 16 bytes or a health that is not finite; the report is then left as it was.
    bool Read(const uint8_t* bytes, int32_t size);
};
