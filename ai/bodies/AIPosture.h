#pragma once

#include "base/containers/String.h"

class AISpecialObject;

#include <cstdint>

// One of the four postures of the whole program, a static record that goals and bodies point at and compare by id.
struct AIPosture
{
    enum Id : int32_t
    {
        kAny,
        kStanding,
        kCrouched,
        kProne,
        kCount,
    };

    int32_t mId;
    const char* mName;

    static const AIPosture& Get(int32_t id);
    static const AIPosture& Any() { return Get(kAny); }
    // The record whose name matches without regard to case; an empty or unknown name gives "Any".
    static const AIPosture& FromName(const String& name);
    // The posture the object asks its user to take.
    static const AIPosture& RequiredBy(AISpecialObject& object);

    bool operator==(const AIPosture& other) const { return mId == other.mId; }
    // Records in the order of their ids.
    static bool IsLess(const AIPosture& a, const AIPosture& b) { return a.mId < b.mId; }
};
