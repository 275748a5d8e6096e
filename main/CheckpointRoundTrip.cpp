/*
 * Tests in a running game that a checkpoint survives being restored. AfterFrame waits for the
 * first checkpoint after the starting one and keeps it as A; some frames later Run restores A and
 * takes B, then restores B and takes C. C must equal B exactly, the actors' values in B must match
 * A, and A and B may otherwise differ only in fields marked as allowed. Finish starts a run that
 * is still due and gives the verdict, so it belongs after the last frame.
 */
#include "main/CheckpointRoundTrip.h"

#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ObjectManager.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "game/system/GameSystem.h"

namespace
{

constexpr char kReportCategory[] = "CheckpointRoundTrip";

String Describe(const CheckpointSnapshot::Record& record)
{
    String text;
    text.Format("\"%s\" (%s)", record.mName.GetText(), record.mClassName.GetText());
    return text;
}

} // namespace

// A negative frame count selects the default, while 0 is kept and makes the run follow in the very
// frame that keeps A.
CheckpointRoundTrip::CheckpointRoundTrip(GameSystem& application, bool enabled, int framesAfter)
    : mApplication(application), mEnabled(enabled), mFramesAfter(framesAfter < 0 ? kFramesAfterCheckpoint : framesAfter)
{
    if (!mEnabled)
    {
        return;
    }
    // Remembered so that AfterFrame does not mistake the checkpoint already present at the start
    // for a new one.
    mStartCheckpoint.Reset(mApplication.GetLastCheckpoint());
    EnterEntityClasses();
}

CheckpointRoundTrip::~CheckpointRoundTrip() = default;

void CheckpointRoundTrip::Report(const String& text)
{
    ReportUnder(kReportCategory, "%s", text.GetText());
}

// Enters the class of each living entity that is not yet a checkpoint class. AfterFrame repeats
// this until A is kept, so that classes of entities that appear during play are entered too.
void CheckpointRoundTrip::EnterEntityClasses()
{
    EntityManager* entities = mApplication.GetEntityManager();
    if (entities == nullptr)
    {
        return;
    }
    for (const ObjectManagerBucket& bucket : entities->GetBuckets())
    {
        for (CoreObject* object : bucket.mObjects)
        {
            if (!mApplication.IsCheckpointClass(object))
            {
                mApplication.AddCheckpointClass(object->GetClassDescriptor());
            }
        }
    }
}

void CheckpointRoundTrip::AfterFrame(bool over)
{
    if (!mEnabled || mRun)
    {
        return;
    }
    mOver = over;
    if (!mKept)
    {
        CoreObject* last = mApplication.GetLastCheckpoint();
        if (last == nullptr || last == mStartCheckpoint.Get() || mApplication.GetCheckpointStream() == nullptr)
        {
            EnterEntityClasses();
            return;
        }
        Keep();
    }
    else
    {
        ++mFramesSinceA;
    }
    // The end of the level forces the run early, because the remaining frames may not come.
    if (mFramesSinceA >= mFramesAfter || over)
    {
        Run(over ? " (the level ended)" : "");
    }
}

// Copies the stream's bytes, because the checkpoints taken later go through the game system's own
// stream. The player's actor is noted now and serves CheckValues only as an identity to compare;
// with no player it stays null and that check fails.
void CheckpointRoundTrip::Keep()
{
    const CheckpointStream& stream = *mApplication.GetCheckpointStream();
    mCheckpoint.Reset(mApplication.GetLastCheckpoint());
    mStreamA = stream.CopyWithBytes(stream.GetBytes(), stream.GetSize());
    mA = CheckpointSnapshot::Take(stream);
    mPlayer = mApplication.GetPlayerCount() > 0 ? mApplication.GetPlayerEntry(0).mActor : nullptr;
    mKept = true;
    String text;
    text.Format("Kept the checkpoint \"%s\" as A: %d bytes, %d records", mCheckpoint->GetName().GetText(),
                mA.mBytes.GetCount(), mA.mRecords.GetCount());
    Report(text);
}

// On failure the cause is reported and the snapshot is left untouched. The stream may be the game
// system's own, so it is not used again once TakeCheckpoint has run; the current one is fetched
// anew and may be null.
bool CheckpointRoundTrip::RestoreAndTake(CheckpointStream& stream, const char* restored, const char* taken,
                                         CheckpointSnapshot& into)
{
    stream.StartReading();
    if (!mApplication.RestoreCheckpoint(stream))
    {
        String text;
        text.Format("Failed: the restore of %s was refused", restored);
        Report(text);
        return false;
    }
    mApplication.TakeCheckpoint(mCheckpoint.Get());
    const CheckpointStream* now = mApplication.GetCheckpointStream();
    if (now == nullptr)
    {
        String text;
        text.Format("Failed: no checkpoint %s was taken after the restore of %s", taken, restored);
        Report(text);
        return false;
    }
    into = CheckpointSnapshot::Take(*now);
    return true;
}

void CheckpointRoundTrip::Run(const char* why)
{
    // Set before any step can fail, so that neither AfterFrame nor Finish starts a second run.
    mRun = true;
    String text;
    text.Format("Restoring A after %d frames%s", mFramesSinceA, why);
    Report(text);
    CheckpointSnapshot b;
    CheckpointSnapshot c;
    if (!RestoreAndTake(*mStreamA, "A", "B", b))
    {
        mFailed = true;
        return;
    }
    // B is restored from the game system's own stream, as the newest checkpoint.
    CheckpointStream* streamB = mApplication.GetCheckpointStream();
    // The stream is not null here, since the first RestoreAndTake succeeds only after finding one.
    if (!RestoreAndTake(*streamB, "B", "C", c))
    {
        mFailed = true;
        return;
    }
    // Each check is called on its own line rather than inside one condition, so a failed check
    // does not keep the later ones from reporting.
    const bool equal = CheckEqual(b, c);
    const bool values = CheckValues(mA, b);
    const bool resets = CheckOnlyResetFieldsDiffer(mA, b);
    mFailed = !(equal && values && resets);
    Report(String(mFailed ? "The round trip failed" : "The round trip held"));
}

// B and C were both taken straight after a restore, so fields that a load resets have no excuse to
// differ here, and the comparison is exact. A was taken during play and is compared more loosely.
bool CheckpointRoundTrip::CheckEqual(const CheckpointSnapshot& b, const CheckpointSnapshot& c)
{
    String text;
    if (AreCheckpointsEqual(b, c))
    {
        text.Format("Checked: C equals B byte for byte (%d bytes, %d strings)", b.mBytes.GetCount(),
                    b.mStrings.GetCount());
        Report(text);
        return true;
    }
    Array<CheckpointDifference> differences;
    CompareCheckpoints(b, c, differences);
    text.Format("Failed: C differs from B in %d places", differences.GetCount());
    Report(text);
    for (const CheckpointDifference& difference : differences)
    {
        // The texts name the two compared A and B.
        String line("  C against B: ");
        line += difference.mText;
        Report(line);
    }
    return false;
}

// Health is compared for each actor in A, and position, ammunition and current weapon for the
// player alone. Equality is exact, without a tolerance. A missing or unreadable record fails the
// check but the loop goes on, so one run reports all the actors concerned.
bool CheckpointRoundTrip::CheckValues(const CheckpointSnapshot& a, const CheckpointSnapshot& b)
{
    bool held = true;
    int actors = 0;
    auto fail = [&](const String& line)
    {
        held = false;
        Report(line);
    };
    for (const CheckpointSnapshot::Record& inA : a.mRecords)
    {
        if (!inA.mIsActor)
        {
            continue;
        }
        ++actors;
        String line;
        const CheckpointSnapshot::Record* inB = b.FindRecordOf(inA.mObject);
        if (inB == nullptr)
        {
            line.Format("Failed: the actor %s of A has no record in B", Describe(inA).GetText());
            fail(line);
            continue;
        }
        if (!inA.mHasActorValues || !inB->mHasActorValues)
        {
            line.Format("Failed: the record of the actor %s cannot be read: %s", Describe(inA).GetText(),
                        (!inA.mHasActorValues ? inA.mActorValuesError : inB->mActorValuesError).GetText());
            fail(line);
            continue;
        }
        const CheckpointSnapshot::ActorValues& x = inA.mActorValues;
        const CheckpointSnapshot::ActorValues& y = inB->mActorValues;
        if (x.mHealth != y.mHealth)
        {
            line.Format("Failed: the health of %s is %.9g in A, %.9g in B", Describe(inA).GetText(), double(x.mHealth),
                        double(y.mHealth));
            fail(line);
        }
        if (inA.mObject != mPlayer)
        {
            continue;
        }
        if (!(x.mPosition == y.mPosition))
        {
            line.Format("Failed: the player %s stands at (%.9g, %.9g, %.9g) in A, (%.9g, %.9g, %.9g) in B",
                        Describe(inA).GetText(), double(x.mPosition.x), double(x.mPosition.y), double(x.mPosition.z),
                        double(y.mPosition.x), double(y.mPosition.y), double(y.mPosition.z));
            fail(line);
        }
        if (x.mAmmunition != y.mAmmunition)
        {
            line.Format("Failed: the player %s's ammunition is \"%s\" in A, \"%s\" in B", Describe(inA).GetText(),
                        x.mAmmunition.GetText(), y.mAmmunition.GetText());
            fail(line);
        }
        if (x.mCurrentWeapon != y.mCurrentWeapon || x.mCurrentWeaponName != y.mCurrentWeaponName)
        {
            line.Format("Failed: the player %s's current weapon is %d (\"%s\") in A, %d (\"%s\") in B",
                        Describe(inA).GetText(), x.mCurrentWeapon, x.mCurrentWeaponName.GetText(), y.mCurrentWeapon,
                        y.mCurrentWeaponName.GetText());
            fail(line);
        }
        // held covers the actors before the player too, so an earlier failure also suppresses this
        // line.
        if (held)
        {
            line.Format("Checked: the player %s in B as in A: at (%.9g, %.9g, %.9g), health %.9g, current weapon %d "
                        "(\"%s\"), ammunition \"%s\"",
                        Describe(inA).GetText(), double(x.mPosition.x), double(x.mPosition.y), double(x.mPosition.z),
                        double(x.mHealth), x.mCurrentWeapon, x.mCurrentWeaponName.GetText(), x.mAmmunition.GetText());
            Report(line);
        }
    }
    // Without this test, a checkpoint lacking the player would pass with none of the player's
    // values compared.
    if (mPlayer == nullptr || a.FindRecordOf(mPlayer) == nullptr)
    {
        fail(String("Failed: checkpoint A holds no record of the player's actor"));
    }
    String text;
    text.Format("%s: the health of the %d actors of A in B", held ? "Checked" : "Failed", actors);
    Report(text);
    return held;
}

// Lists all differences but judges only those not marked as allowed: two allowed and one other are
// reported as 2 and 1, and the check fails because of the one.
bool CheckpointRoundTrip::CheckOnlyResetFieldsDiffer(const CheckpointSnapshot& a, const CheckpointSnapshot& b)
{
    Array<CheckpointDifference> differences;
    CompareCheckpoints(a, b, differences);
    int unexpected = 0;
    int allowed = 0;
    for (const CheckpointDifference& difference : differences)
    {
        (difference.mAllowed ? allowed : unexpected) += 1;
    }
    String text;
    text.Format("%s: A and B differ in %d fields a load resets and in %d other places",
                unexpected == 0 ? "Checked" : "Failed", allowed, unexpected);
    Report(text);
    for (const CheckpointDifference& difference : differences)
    {
        String line(difference.mAllowed ? "  reset: " : "  differs: ");
        line += difference.mText;
        Report(line);
    }
    return unexpected == 0;
}

// A disabled test passes. An enabled one that never got a checkpoint to keep fails, so a run that
// tested nothing cannot look like a success.
bool CheckpointRoundTrip::Finish()
{
    if (!mEnabled)
    {
        return true;
    }
    if (!mKept)
    {
        Report(String("Failed: the level took no checkpoint but its \"Start\" one, so no round trip ran"));
        return false;
    }
    if (!mRun)
    {
        // A checkpoint taken in the level's last frame, or frames that ran out.
        Run(mOver ? " (the level ended)" : " (the run's frames ran out)");
    }
    return !mFailed;
}
