#pragma once

#include "core/object/CoreStruct.h"

#include <cstdint>

// How a state switch blends from the animation it leaves to the one it starts. The state machine only copies these
// values into the start record of the animation it starts; the animation player applies them. Object files store
// the record as 17 bytes at the reader's position, with no alignment of their own: blend time, start offset, start
// flags, blend mode (four bytes each, little-endian) and the at-blend-start byte (non-zero = set).
class BlendInfo : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(BlendInfo)

public:
    // Bits of the start flags, for the player.
    static constexpr uint32_t kStartWaitsForFade = 0x1;  // the new animation stays stopped until its fade completes
    static constexpr uint32_t kStartStopsPrevious = 0x2; // the old animations stop when the fade starts
    // The blend curves of p, the fade's progress from 0 to 1; any other mode is p itself.
    static constexpr int32_t kBlendModeSmooth = 1;  // 3p^2 - 2p^3
    static constexpr int32_t kBlendModeEaseIn = 2;  // p^2
    static constexpr int32_t kBlendModeEaseOut = 3; // p(2 - p)
    static constexpr uint32_t kStreamSize = 17;

    BlendInfo() = default;

    // Reads the 17 bytes; a record the block cannot hold fails the reader and leaves the fields as they were.
    void ReadBinary(CoreStreamReader& reader) override;
    // Every field equal, the floats compared as floats.
    bool operator==(const BlendInfo& other) const;

    float mBlendTime = 0.0f;    // seconds over which the new animation fades in and the old one out
    float mStartOffset = 0.0f;  // positive delays the start, negative starts that far into the animation
    bool mAtBlendStart = false; // the player synchronises the new animation with the one it replaces
    uint32_t mStartFlags = 0;
    int32_t mBlendMode = 0;
};
