#pragma once

#include <cstdint>

struct ControlState;

// The input of a remote player's actor as the online game replicates it: a button word, the four movement floats,
// the aim and the weapon to hold. Comes from another machine, so every field is checked as it is applied.
struct ReplicatedActorInput
{
    // The button word's bits.
    static constexpr uint32_t kPrimaryFire = 1u << 0;
    static constexpr uint32_t kSecondaryFire = 1u << 1;
    static constexpr uint32_t kReload = 1u << 2;
    static constexpr uint32_t kSecondaryReload = 1u << 3;
    static constexpr int kStanceShift = 5; // bits 5, 6, 7: prone, crouched, standing
    static constexpr uint32_t kMoving = 1u << 8;
    static constexpr int kPostureShift = 9; // bits 9, 10, 11: idle, tactical, combat
    static constexpr uint32_t kAbsoluteAim = 1u << 12;
    static constexpr uint32_t kSprint = 1u << 13;
    static constexpr uint32_t kUse = 1u << 14;
    static constexpr uint32_t kSelectHeld = 1u << 15;

    uint32_t mButtons = 0;
    float mForward = 0.0f;
    float mStrafe = 0.0f;
    float mMoveAux = 0.0f;
    float mTurn = 0.0f;
    float mYawInput = 0.0f;
    float mPitchInput = 0.0f;
    int8_t mWeaponIndex = 0;

    // Writes the input into the state: each button's pair moves on (the grenade button is written up), a stance or
    // posture field that names none of them leaves the state's, the movement and turn floats are held to -1 .. 1,
    // the aim to -pi .. pi as angles or -1 .. 1 as rates, and a value that is not a number becomes 0.
    void ApplyTo(ControlState& state) const;
};
