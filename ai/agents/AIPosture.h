#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The postures an individual can be asked to take, as orders, use points and cover picks name them: "Any" (0, no
// wish: the default of a move target), "Standing" (1), "Crouched" (2) and "Prone" (3). Four static records, found by
// name ignoring case; an empty or unknown name is "Any".
struct AIPosture
{
    enum Id : int32_t
    {
        kAny = 0,
        kStanding = 1,
        kCrouched = 2,
        kProne = 3,
    };
    static constexpr int32_t kCount = 4;

    int32_t mId = kAny;
    String mName;

    static const AIPosture& Get(int32_t id);
    static const AIPosture& Any() { return Get(kAny); }
    static const AIPosture& FindByName(const String& name);
    // Records in the order of their ids.
    static bool IsLess(const AIPosture& a, const AIPosture& b) { return a.mId < b.mId; }
};
