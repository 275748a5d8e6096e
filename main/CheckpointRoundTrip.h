#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"
#include "game/system/CheckpointComparison.h"

#include <memory>

class CheckpointStream;
class GameSystem;

// The round trip of `game --checkpoint-roundtrip`: a checkpoint the level takes is restored twice within the running
// level, and what each restore gives back is checked. The headless driver makes one per game after StartLevel and
// calls AfterFrame after each of the level's frames, then Finish; without the option it does nothing.
//
// The level flow enters no class into the game system's checkpoint classes, so its checkpoints hold no entity. Until
// the checkpoint is kept, the round trip enters the class of every entity the level holds after each frame (the
// player's actor is made by a script once the level runs), so that the checkpoint holds the player, the soldiers and
// the level's objects, as the round-trip tests' level does.
//
// It keeps the first checkpoint taken after the level's "Start" checkpoint (the one a CheckPoint area takes) as A, and
// lets the level run kFramesAfterCheckpoint frames, or the count the run gives (0: none, the round trip runs in the
// frame that took A), or to the frame that ends it, or to the run's last frame, when that comes first. Then it
// restores A through the game system's restore path and at once takes B at the same checkpoint, restores B and takes
// C. It checks, reporting each check and, when one fails, what differs at which object and field: C holds B's bytes
// and strings; the player's position, health, ammunition and current weapon, and every other actor's health, are in
// B what they were in A; A and B differ only in fields a load resets (GetCheckpointFields). The level then runs on.
//
// A level that takes no checkpoint but its "Start" one within the run fails the round trip, which the option
// promises. Reports go through the report path under "CheckpointRoundTrip". Main thread only.
class CheckpointRoundTrip
{
public:
    static constexpr int kFramesAfterCheckpoint = 60;

    // framesAfter: the frames after A before the round trip; below 0, kFramesAfterCheckpoint.
    CheckpointRoundTrip(GameSystem& application, bool enabled, int framesAfter = kFramesAfterCheckpoint);
    ~CheckpointRoundTrip();

    CheckpointRoundTrip(const CheckpointRoundTrip&) = delete;
    CheckpointRoundTrip& operator=(const CheckpointRoundTrip&) = delete;

    // After each frame; over: the frame ended the level.
    void AfterFrame(bool over);
    // After the level's last frame, before it ends: runs the round trip when the run's frames ran out first; false
    // when the round trip was asked for and failed or never ran (reported).
    [[nodiscard]] bool Finish();

    bool HasRun() const { return mRun; }
    bool HasFailed() const { return mFailed; }

private:
    void EnterEntityClasses();
    void Keep();
    // why: what ended the frames before mFramesAfter, for the report ("" when they ran).
    void Run(const char* why);
    // Restores the stream into the level and takes the kept checkpoint again: the snapshot of what it wrote. False,
    // reported, when the restore is refused.
    bool RestoreAndTake(CheckpointStream& stream, const char* restored, const char* taken, CheckpointSnapshot& into);
    bool CheckEqual(const CheckpointSnapshot& b, const CheckpointSnapshot& c);
    bool CheckValues(const CheckpointSnapshot& a, const CheckpointSnapshot& b);
    bool CheckOnlyResetFieldsDiffer(const CheckpointSnapshot& a, const CheckpointSnapshot& b);
    void Report(const String& text);

    GameSystem& mApplication;
    const bool mEnabled;
    const int mFramesAfter;
    // The level's "Start" checkpoint, taken when the level started; the one kept as A.
    Counted<CoreObject> mStartCheckpoint;
    Counted<CoreObject> mCheckpoint;
    // A as the stream it was read from (its string table and identifiers), and as a snapshot.
    std::unique_ptr<CheckpointStream> mStreamA;
    CheckpointSnapshot mA;
    // The player's actor when A was kept: the values checked in full are his.
    const CoreObject* mPlayer = nullptr;
    int mFramesSinceA = 0;
    // The last frame ended the level.
    bool mOver = false;
    bool mKept = false;
    bool mRun = false;
    bool mFailed = false;
};
