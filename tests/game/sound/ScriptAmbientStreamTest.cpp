/*
 * Checks how an ambient stream's saved record stands up to damaged fade values. One good record is
 * saved from a two-channel ambient, and each table row overwrites a single float in a copy of it
 * before loading that copy into a new object. The good record is loaded at the end, which shows
 * that the refusals come from the overwritten values and not from the record's layout.
 */
#include "game/sound/ScriptAmbientStream.h"

#include "base/containers/Counted.h"
#include "core/object/CheckpointStream.h"
#include "sound/InterleavedSoundStream.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// A fade level or time that is not a finite number, in either channel, fails the stream with a report and leaves the
// ambient as it was: its stream and its fades.
TEST(ScriptAmbientStreamTest, AFadeThatIsNoFiniteNumberIsRefusedAndChangesNothing)
{
    Counted<InterleavedSoundStream> stream(new InterleavedSoundStream());
    for (const char* name : {"Wind", "Birds"})
    {
        stream->mChannelNames.Add(String(name));
        stream->mResourceNames.Add(String(name));
    }
    Counted<ScriptAmbientStream> ambient(new ScriptAmbientStream());
    ambient->SetStream(stream.Get());
    ambient->FadeTo(String("Wind"), 0.5f, 1.0f);
    ambient->FadeTo(String("Birds"), 0.25f, 2.0f);
    CheckpointStream saved;
    ambient->SaveState(saved);
    // Four bytes for the stream reference, then eight per channel: a float level followed by a
    // float time, 20 bytes in total.
    ASSERT_EQ(saved.GetSize(), 4 + 2 * 8);

    struct Row
    {
        const char* mName;
        // Byte position of the float to overwrite: 4 + 8 * channel for the level, and 4 more for
        // the time. The second channel's time is therefore at 4 + 8 + 4 = 16.
        int mOffset;
        float mValue;
    };
    const Row rows[] = {
        {"a NaN level", 4, std::nanf("")},
        {"an infinite time", 8, INFINITY},
        {"the second channel's NaN time", 16, std::nanf("")},
        {"the second channel's infinite level", 12, -INFINITY},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
        std::memcpy(&bytes[size_t(row.mOffset)], &row.mValue, 4);
        // Spoiling a copy leaves the saved record intact for the next row and for the good load at
        // the end.
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(bytes.size()));
        spoilt->StartReading();
        // A new object per row has no stream and no fades, so whatever a refused load left behind
        // would show in the checks below.
        Counted<ScriptAmbientStream> restored(new ScriptAmbientStream());
        SystemReportCapture reports;
        restored->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game, the ambient stream at byte 0 fades channel"));
        EXPECT_EQ(restored->GetStream(), nullptr);
        EXPECT_EQ(restored->GetFades().GetCount(), 0);
    }

    // The record unspoilt is taken whole.
    saved.StartReading();
    Counted<ScriptAmbientStream> restored(new ScriptAmbientStream());
    restored->LoadState(saved);
    ASSERT_FALSE(saved.HasReadFailed());
    EXPECT_EQ(restored->GetStream(), stream.Get());
    ASSERT_EQ(restored->GetFades().GetCount(), 2);
    EXPECT_EQ(restored->GetFades()[1].mTarget, 0.25f);
    EXPECT_EQ(restored->GetFades()[1].mRemaining, 2.0f);
}

} // namespace
