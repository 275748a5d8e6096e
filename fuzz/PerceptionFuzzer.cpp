// Perception from outside: the input gives a perception resource as an object file would (its factors and its three
// curves, the curves' counts and values raw), fog boxes, a scripted world of objects (kinds, factions, places, motion,
// target points, health, ranges) and a set of stimuli of every kind, then a few threat-knowledge updates of one
// scripted perceiver. A refused resource leaves the built-in perception. Nothing may crash, hang or leak, and no score,
// level, suspicion, confirmation or other record value may end up not a number.

#include "ai/AILibrary.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/squads/perception/AIAtmosphereBox.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIPerception.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "ai/squads/perception/AIViewThreats.h"
#include "base/containers/Counted.h"
#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "fuzz/FuzzAIWorld.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "tests/ai/squads/perception/ScriptedPerceiver.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace
{

using perception_test::EyeBody;
using perception_test::Thing;
using perception_test::Things;

// RunInput returns at once on longer inputs, before it allocates or installs anything, so that
// early return has nothing to undo.
constexpr size_t kLargestInput = 4096;
constexpr int kMostThings = 8;
constexpr int kMostStimuli = 24;
constexpr int kMostCurveValues = 24;

// Null until the first input. LLVMFuzzerTestOneInput takes that as the sign to mount the device,
// and LoadPerception puts each input's file on it.
MemoryFileDevice* gDevice = nullptr;

// A cursor over the input that never runs dry: past the end each byte reads as 0, so no caller
// checks how much is left. Counts drawn there come out at their lowest, which ends the loops
// below. What a byte means depends on the draws before it, so adding or reordering draws changes
// what every saved input does.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mPosition < mSize ? mData[mPosition++] : 0; }
    // The first byte becomes the highest: 01 02 03 04 gives 0x01020304, whatever the machine's
    // byte order.
    uint32_t Word()
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
        {
            word = word << 8 | Byte();
        }
        return word;
    }
    // Any float, raw bits included: what a file may hold.
    float AnyFloat()
    {
        // One byte picks the source. Below 64 it gives a tame number (0 gives -20, 10 gives 0, 63
        // gives 106), from 64 to 127 a listed edge value, and from 128 up four more bytes are
        // taken as raw bits, so NaN and infinities can come out.
        const uint8_t choice = Byte();
        if (choice < 64)
        {
            return static_cast<float>(choice) * 2.0f - 20.0f;
        }
        if (choice < 128)
        {
            return Awkward(choice);
        }
        const uint32_t bits = Word();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // A finite value: what the world's objects answer.
    float WorldFloat()
    {
        // Bytes below 200 give half steps from -50 to 49.5 (100 gives 0). The other 56 pick from
        // the eight values below, seven bytes to each. Nothing here is infinite or NaN, so a bad
        // number found by CheckKnowledge did not come in through the world's places or ranges.
        const uint8_t choice = Byte();
        if (choice < 200)
        {
            return static_cast<float>(choice) * 0.5f - 50.0f;
        }
        static const float kFinite[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e6f, -1e6f, 65535.0f, 0.5f};
        return kFinite[choice % 8];
    }
    Vector3 WorldVector() { return Vector3(WorldFloat(), WorldFloat(), WorldFloat()); }

private:
    static float Awkward(uint8_t choice)
    {
        static const float kAwkward[] = {0.0f,
                                         -0.0f,
                                         1.0f,
                                         -1.0f,
                                         1e30f,
                                         -1e30f,
                                         std::numeric_limits<float>::max(),
                                         std::numeric_limits<float>::denorm_min(),
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         0x1p-80f};
        // AnyFloat passes 64 to 127, which covers the whole table several times over: 64 % 12 is 4
        // and gives 1e30, 68 % 12 is 8 and gives NaN.
        return kAwkward[choice % (sizeof(kAwkward) / sizeof(kAwkward[0]))];
    }

    // Borrowed from the caller, not copied: the input must outlive this reader.
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};

// Does not return. The abort is what makes the fuzzer keep the input as a failure, so the checks
// need no result to pass back.
void Fail(const char* what)
{
    std::fprintf(stderr, "perception_fuzzer: %s\n", what);
    std::abort();
}

void CheckFinite(float value, const char* what)
{
    if (!std::isfinite(value))
    {
        Fail(what);
    }
}

// Writes one curve element in order: two floats, the count, then the values. The floats may be
// NaN, infinite or in any order.
CoreFileData CurveData(Bytes& in)
{
    CoreFileData curve;
    curve.F32(in.AnyFloat()).F32(in.AnyFloat());
    const uint8_t shape = in.Byte();
    // Mostly honest counts, sometimes a count the values do not fill or one far past the block.
    const uint32_t written = shape % (kMostCurveValues + 1);
    // The count is told apart from the number of values written. Shape 30 writes 30 % 25 = 5
    // values and says 5. Shape 210 writes 10 and says 11 or more, up to 266. From 240 up the count
    // is any 32-bit word, so it may be huge, or even smaller than what was written.
    const uint32_t count = shape < 200 ? written : (shape < 240 ? written + 1 + in.Byte() : in.Word());
    curve.U32(count);
    for (uint32_t i = 0; i < written; ++i)
    {
        curve.F32(in.AnyFloat());
    }
    return curve;
}

// The perception the input's file gives, or null when the file is refused.
Counted<AIPerception> LoadPerception(Bytes& in, ObjectDatabase* database)
{
    const uint32_t floatForm = MakeBinaryForm(4, 4);
    const uint32_t curveForm = MakeBinaryForm(1, ResponseCurve::kFileWidth);
    CoreFileWriter writer;
    // Each Set fills the entry of the same name declared above it. The input is drawn in the order
    // of the Set calls, so moving one changes how saved inputs are read.
    writer.AddRecord("AIPerception")
        .AddEntry("Vision.Direct Distance", kTypeCodeFloat, floatForm)
        .AddEntry("Vision.Direct Angle", kTypeCodeFloat, floatForm)
        .AddEntry("Vision.Direct Sensitivity", kTypeCodeStructure, curveForm)
        .AddEntry("Vision.Peripheral Radius", kTypeCodeFloat, floatForm)
        .AddEntry("Vision.Peripheral Sensitivity", kTypeCodeStructure, curveForm)
        .AddEntry("Vision.Light Influence", kTypeCodeFloat, floatForm)
        .AddEntry("Vision.Atmosphere Influence", kTypeCodeFloat, floatForm)
        .AddEntry("Vision.Perpendicular Movement Factor", kTypeCodeStructure, curveForm)
        .AddEntry("Hearing.Range", kTypeCodeFloat, floatForm)
        .AddObject(1)
        .Set("Vision.Direct Distance", CoreFileValue::Floats({in.AnyFloat()}))
        .Set("Vision.Direct Angle", CoreFileValue::Floats({in.AnyFloat()}))
        .Set("Vision.Direct Sensitivity", CoreFileValue::Structs({CurveData(in)}))
        .Set("Vision.Peripheral Radius", CoreFileValue::Floats({in.AnyFloat()}))
        .Set("Vision.Peripheral Sensitivity", CoreFileValue::Structs({CurveData(in)}))
        .Set("Vision.Light Influence", CoreFileValue::Floats({in.AnyFloat()}))
        .Set("Vision.Atmosphere Influence", CoreFileValue::Floats({in.AnyFloat()}))
        .Set("Vision.Perpendicular Movement Factor", CoreFileValue::Structs({CurveData(in)}))
        .Set("Hearing.Range", CoreFileValue::Floats({in.AnyFloat()}));
    std::string bytes;
    std::string error;
    // A writer that cannot build the file is a failure of this harness, not a refused resource, so
    // it aborts instead of falling back to the built-in perception.
    if (!writer.Build(bytes, error))
    {
        Fail(error.c_str());
    }
    gDevice->SetFile("perception.core", bytes);
    Array<CoreObject*> loaded;
    // Stays null if the read fails or yields no AIPerception; RunInput tests for that.
    Counted<AIPerception> perception;
    if (ReadBinaryFile("fuzz:perception.core", database, nullptr, &loaded, nullptr, nullptr))
    {
        for (CoreObject* object : loaded)
        {
            if (auto* found = RttiCast<AIPerception>(object))
            {
                // Taken into the counted pointer before ReleaseAll lets go of the list. Should
                // several turn up, the last one stays.
                perception.Reset(found);
            }
        }
    }
    // Runs after a failed read too, so objects listed before the failure are let go as well.
    ReleaseAll(loaded);
    return perception;
}

// Runs after every update and once more at the end, and only reads the knowledge through its const
// interface.
void CheckKnowledge(const AIThreatKnowledge& knowledge)
{
    if (knowledge.GetAlertLevel() < 0 || knowledge.GetAlertLevel() > AIThreatKnowledge::kHighestLevel ||
        knowledge.GetRequestedLevel() < 0 || knowledge.GetRequestedLevel() > AIThreatKnowledge::kHighestLevel)
    {
        Fail("an alert level outside 0 to 6");
    }
    CheckFinite(knowledge.GetTimeInLevel(), "time in level");
    CheckFinite(knowledge.GetSurprise(), "surprise");
    for (int32_t i = 0; i < AIThreatKnowledge::kMaxThreats; ++i)
    {
        const AIThreat& record = knowledge.GetThreat(i);
        // Slots not in use are skipped, so whatever values they hold are not judged.
        if (!record.IsInUse())
        {
            continue;
        }
        CheckFinite(record.mSuspicion, "suspicion");
        CheckFinite(record.mConfirmation, "confirmation");
        CheckFinite(record.mSightLevel, "sight level");
        CheckFinite(record.mHearingLevel, "hearing level");
        CheckFinite(record.mSmoothedPerception, "smoothed perception");
        CheckFinite(record.mUncertainty, "uncertainty");
        // The score is asked for by object instead of read from the record, so this line also runs
        // the scoring itself.
        CheckFinite(knowledge.GetThreatScore(record.mObject), "threat score");
        // NaN would make both comparisons false and slip through, but CheckFinite has already
        // stopped it above.
        if (record.mSuspicion > 1.0f || record.mConfirmation > 1.0f)
        {
            Fail("suspicion or confirmation above 1");
        }
    }
    for (const AIHeardList::Entry* entry = knowledge.GetHeardList().mEntries;
         entry < knowledge.GetHeardList().mEntries + knowledge.GetHeardList().mCount; ++entry)
    {
        // Looser than CheckFinite: an infinite loudness passes here and only NaN fails.
        if (std::isnan(entry->mLoudness))
        {
            Fail("a heard loudness that is not a number");
        }
    }
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size > kLargestInput)
    {
        return 0;
    }
    Bytes in(data, size);
    ObjectDatabase* database = new ObjectDatabase();
    // Set before anything is created and cleared again before the database is deleted, so the
    // global pointer does not outlast it.
    gGlobalContext.mDatabase = database;
    {
        // The counted holders from here on live in this inner scope, so they have let go of their
        // objects before the database is emptied below.
        Counted<AIManager> manager = fuzz_ai::MakeManager(database);
        Counted<AIPerception> perception = LoadPerception(in, database);
        if (perception == nullptr)
        {
            perception = MakeDefaultPerception();
        }
        SendCreateCallback created(database);
        Counted<AIIndividualConfig> configuration(RttiCast<AIIndividualConfig>(
            ClassRegistry::CreateObject(&AIIndividualConfig::StaticClassDescriptor, created)));
        Counted<AIFaction> blue(
            RttiCast<AIFaction>(ClassRegistry::CreateObject(&AIFaction::StaticClassDescriptor, created)));
        Counted<AIFaction> red(
            RttiCast<AIFaction>(ClassRegistry::CreateObject(&AIFaction::StaticClassDescriptor, created)));
        // Each faction names the other as an enemy. The owner is blue, so red things are its
        // enemies and blue ones share its faction.
        blue->mEnemies.Add(red.Get());
        red->mEnemies.Add(blue.Get());
        // The service in place before is kept and put back at the end of the scope, while this
        // manager is still held.
        AIManagerService* previous = AIManagerService::Install(manager.Get());

        std::vector<Counted<AIAtmosphereBox>> boxes;
        for (int i = in.Byte() % 3; i > 0; --i)
        {
            Counted<AIAtmosphereBox> box(new AIAtmosphereBox());
            const Vector3 at = in.WorldVector();
            box->SetTranslation(at.x, at.y, at.z);
            // The translation is set first, so this copy already carries it. Only the diagonal is
            // then replaced, and as those values may be zero or negative, a box can be flat or
            // mirrored.
            Matrix4x4 transform = box->GetLocalTransform();
            transform.mElements[0] = in.WorldFloat();
            transform.mElements[5] = in.WorldFloat();
            transform.mElements[10] = in.WorldFloat();
            box->SetLocalTransform(transform);
            // AnyFloat, unlike the box's place and scale: the distance may be negative, infinite
            // or NaN.
            box->SetVisibilityDistance(in.AnyFloat());
            manager->GetStimuli().AddAtmosphereBox(box.Get());
            boxes.push_back(box);
        }

        Thing owner;
        owner.mFaction = blue.Get();
        owner.mPosition = in.WorldVector();
        owner.mEye = owner.mPosition + Vector3(0.0f, 0.0f, 1.6f);
        EyeBody eye;
        eye.mOwner = Things::Ref(owner);
        eye.mEye = owner.mEye;
        const Vector3 look = in.WorldVector();
        const float length = look.Length();
        // A look shorter than 1e-6 cannot be scaled to unit length without dividing by nearly
        // nothing, so it becomes +Y. Three bytes of 100 give the zero vector and end here, and so
        // do components of 1e-30.
        eye.mDirection = length > 1e-6f ? look * (1.0f / length) : Vector3(0.0f, 1.0f, 0.0f);
        eye.mBlockedQuarters = in.Byte() % 5;
        const uint8_t bodyTraits = in.Byte();
        eye.mScanning = (bodyTraits & 1) != 0;
        eye.mHasPosture = (bodyTraits & 2) != 0;
        // Posture is bits 2 and 3, the shift binding before the mask. Traits 0x0E mean not
        // scanning, with a posture, and that posture is 3.
        eye.mPosture = bodyTraits >> 2 & 3;

        // Growing a deque at its end does not move the elements already there, so a Thing keeps
        // its address once made.
        std::deque<Thing> things;
        for (int i = in.Byte() % (kMostThings + 1); i > 0; --i)
        {
            Thing& thing = things.emplace_back();
            // One byte sets several traits: the low two bits the kind, bit 2 the faction, bit 3
            // zero health, bit 4 whether a waypoint follows. 0x0D gives kind 1, blue, no health
            // and no waypoint.
            const uint8_t traits = in.Byte();
            thing.mKind = traits % 4;
            thing.mFaction = (traits & 4) != 0 ? blue.Get() : red.Get();
            thing.mPosition = owner.mPosition + in.WorldVector();
            thing.mEye = thing.mPosition + Vector3(0.0f, 0.0f, 1.6f);
            thing.mVelocity = in.WorldVector();
            thing.mHealth = (traits & 8) != 0 ? 0.0f : 1.0f;
            for (int p = in.Byte() % 4; p > 0; --p)
            {
                thing.mTargetPoints.push_back(thing.mPosition + in.WorldVector());
            }
            // Both ends are drawn on their own, so the minimum may lie above the maximum and
            // either may be negative.
            thing.mRangeMin = in.WorldFloat();
            thing.mRangeMax = in.WorldFloat();
            thing.mDanger = in.WorldFloat();
            thing.mProtection = in.WorldFloat();
            const uint8_t awareness = in.Byte();
            thing.mAware = (awareness & 1) != 0;
            thing.mHasSeen = (awareness & 2) != 0;
            thing.mPerceives = (awareness & 4) != 0;
            thing.mSeesWaypoints = (awareness & 8) != 0;
            // The waypoint byte is drawn only when bit 4 is set, so things take up differing
            // amounts of input.
            thing.mWaypoint = (traits & 16) != 0 ? uint16_t(in.Byte()) : AIObjectInterface::kNoWaypoint;
        }

        AIStimulusManager& stimuli = manager->GetStimuli();
        for (int i = in.Byte() % (kMostStimuli + 1); i > 0; --i)
        {
            const uint8_t kind = in.Byte();
            AIObjectRef source;
            // The test for an empty list must come first, since the modulo below would otherwise
            // divide by zero. With bit 0x80 set, or with no things, the stimulus keeps an empty
            // source.
            if (!things.empty() && (kind & 0x80) == 0)
            {
                source = Things::Ref(things[in.Byte() % things.size()]);
            }
            const int32_t neutral = in.Byte() % 7;
            const int32_t hostile = in.Byte() % 7;
            const uint8_t flags = in.Byte() & 7;
            const Vector3 at = owner.mPosition + in.WorldVector();
            // The kind byte does triple duty: its remainder picks the stimulus while bits 0x80 and
            // 0x40 steer its references. 0x41 is 65, and 65 % 3 is 2: a hit, with a source if
            // there are things, and with the owner as its second reference.
            switch (kind % 3)
            {
                case 0:
                {
                    AIStimulus* sight = stimuli.PostSight(at, in.WorldVector(), source, neutral, hostile, flags, -1.0f,
                                                          in.WorldFloat(), in.WorldFloat(), 0.0f);
                    (void)sight;
                    break;
                }
                case 1:
                    (void)stimuli.PostSound(at, source, neutral, hostile, flags, -1.0f, in.WorldFloat(),
                                            in.WorldFloat(), in.WorldFloat(), 0.0f);
                    break;
                // Without bit 0x40 the source is passed twice, and it may be empty both times.
                default:
                    (void)stimuli.PostHit(at, source, (kind & 0x40) != 0 ? Things::Ref(owner) : source, neutral,
                                          hostile, flags, -1.0f, 0.0f);
                    break;
            }
        }

        // Declared after the owner, the eye and the things, so it is destroyed before the objects
        // it may refer to.
        AIThreatKnowledge knowledge;
        knowledge.Init(perception.Get(), Things::Ref(owner), &eye);
        // The zero step makes an update in which no time passes; a rate worked out by dividing by
        // the step would show up as a value that is not finite.
        static const float kSteps[] = {0.2f, 0.1f, 1.0f / 30.0f, 0.0f};
        // From one to four updates, so even an exhausted input runs one.
        for (int update = 1 + in.Byte() % 4; update > 0; --update)
        {
            for (int misses = in.Byte() % 3; misses > 0; --misses)
            {
                knowledge.AddNearMiss();
            }
            knowledge.Update(&eye, configuration.Get(), kSteps[in.Byte() % 4], 1.0f, 1.0f);
            // Checked inside the loop, so a bad value is caught in the update that made it and not
            // after later ones have hidden it.
            CheckKnowledge(knowledge);
        }
        // Both calls work on the records outside an update, hence the further check after them.
        knowledge.ScanSurroundings();
        knowledge.DropDeadThreats();
        CheckKnowledge(knowledge);

        AIManagerService::Install(previous);
        AIManager::SetCurrent(nullptr);
    }
    // Comes after the inner scope has closed and before the global pointer is cleared, so the
    // database is still reachable while its objects go.
    database->RemoveAllObjects();
    gGlobalContext.mDatabase = nullptr;
    delete database;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_ai::SetupOnce();
    // Done once per process and outside the leak-checked call, since the device is kept for all
    // later inputs.
    if (gDevice == nullptr)
    {
        gDevice = new MemoryFileDevice("fuzz:");
        if (!FileSystem::Mount("fuzz:", gDevice, false))
        {
            std::abort();
        }
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
