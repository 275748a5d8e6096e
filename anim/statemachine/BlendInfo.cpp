/*
 * Reads a blend record into locals, commits it to the fields only once every part has been read,
 * and compares two records field by field.
 */
#include "anim/statemachine/BlendInfo.h"

#include "core/objectfile/CoreStreamReader.h"

#include <bit>

DROVMARK_DEFINE_TYPE_RECORD(BlendInfo, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void BlendInfo::ReadBinary(CoreStreamReader& reader)
{
    uint32_t blendTime = 0;
    uint32_t startOffset = 0;
    uint32_t startFlags = 0;
    uint32_t blendMode = 0;
    uint8_t atBlendStart = 0;
    // The words lie where the reader stands: no alignment.
    if (!reader.ReadWord(blendTime) || !reader.ReadWord(startOffset) || !reader.ReadWord(startFlags) ||
        !reader.ReadWord(blendMode) || !reader.ReadBytes(&atBlendStart, sizeof(atBlendStart)))
    {
        return;
    }
    // The word holds the float's bits, so 0x3f000000 becomes 0.5; a numeric cast would give
    // 1056964608.
    mBlendTime = std::bit_cast<float>(blendTime);
    mStartOffset = std::bit_cast<float>(startOffset);
    mStartFlags = startFlags;
    mBlendMode = static_cast<int32_t>(blendMode);
    mAtBlendStart = atBlendStart != 0;
}

bool BlendInfo::operator==(const BlendInfo& other) const
{
    // A start offset of -0.0 equals 0.0, while a record holding a NaN differs even from itself.
    return mBlendTime == other.mBlendTime && mAtBlendStart == other.mAtBlendStart && mStartFlags == other.mStartFlags &&
           mBlendMode == other.mBlendMode && mStartOffset == other.mStartOffset;
}
