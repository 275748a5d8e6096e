// Use areas and climbables from outside: the input is an object file holding resource and instance records of the
// ladders, ropes and the vault, crawl, peek, play-animation and dismount areas (USE_AREA_FUZZER_SEED=DIR writes one
// seed per class). Whatever the reader loads is made into a placed, initialised area, and a player (Kovra for ropes and
// crawls, Corwell elsewhere) starts one use at it, run for 120 updates with the hands' events of a scripted timeline.
// No transform may become NaN, and once the action is gone the climber's mover, gravity and weapon limits must be
// what they were: nothing half-applied.

#include "anim/statemachine/AnimationStateManager.h"
#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/script/ScriptMessage.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/movers/ActorMover.h"
#include "entity/view/FirstPerson.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "level/LevelLibrary.h"
#include "level/climbs/Rope.h"
#include "level/objects/CountdownTimer.h"
#include "level/use/CrawlAreaInstance.h"
#include "level/use/Heading.h"
#include "level/use/PlayAnimAreaResource.h"
#include "level/use/UseTimeOut.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "tests/level/use/ScriptedHands.h"
#include "tests/level/use/UseTestWeapon.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RecordingServices.h"
#include "tools/corefile/CoreFileWriter.h"
#include "weapons/triggers/UseArea.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Inputs above 16384 bytes are dropped unread, which bounds the number of areas and so the time
// one input can take.
constexpr size_t kLargestInput = 0x4000;
constexpr int kUpdates = 120;
// At this step 120 updates make 2 seconds of game time, twice the time-out given in Setup.
constexpr float kFrame = 1.0f / 60.0f;
MemoryFileDevice* gDevice = nullptr;
// Shared by all runs in the process, so whatever a run depends on must be written again by RunUse
// or Script.
ScriptedHands* gHands = nullptr;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

// Order matters: gSystem exists only after CreateSystem, and the classes must be registered before
// an object file is read or a user is made. It runs once, outside the heap check.
void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDevice = new MemoryFileDevice("fuzz:");
    if (!FileSystem::Mount("fuzz:", gDevice, false))
    {
        std::abort();
    }
    RegisterLevel();
    ClassRegistry::RegisterClass(&UseTestWeapon::StaticClassDescriptor);
    ObjectReferenceTracker::Create();
    // A short safety time-out, so that the 120 updates reach it.
    UseTimeOut::SetSeconds(1.0f);
    gHands = new ScriptedHands();
    gHands->mModelSets["Ladder.Hands"] = true;
    gHands->mModelSets["Rope.Hands"] = true;
    gHands->mModelSets["Crawl.Hands"] = true;
    gHands->mStates["Vault"] = {1.25f, Vector3(0.0f, 0.5f, 0.0f)};
}

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The class name goes to stderr before the abort, because one input can hold several areas and the
// crash alone wouldn't tell which of them failed.
[[noreturn]] void Fail(const char* what, const String& area)
{
    std::fprintf(stderr, "use_area_fuzzer: %s (area of class %s)\n", what, area.GetText());
    std::abort();
}

// A local player of the character with its view, mover, a weapon with aim limits and its own loaded model set.
HumanoidActor* MakeUser(ObjectDatabase* database, RecordingServices& services, uint32_t character,
                        const Vector3& position, float heading)
{
    // Objects created through this callback are added to the database, so RunUse doesn't delete
    // the user or the view; they stay until RunInput deletes the database.
    AddToDatabaseCallback callback(database);
    auto* user = RttiCast<ThirdPersonHumanoidActor>(
        ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback));
    user->SetName(String("User"));
    // The character flag is what tells Kovra from Corwell; the rest of the user is built the same
    // way for both.
    user->SetFlags(kEntityPlayer | kEntityLocalPlayer | character);
    // Sets the low 16 use bits, so an area whose kind lies among them isn't turned down for want
    // of permission.
    user->SetCanUse(0xFFFFu);
    auto* resource =
        RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
    ModelSet own;
    own.mName = String("Soldier");
    own.mModel.Reset(new SkinnedMeshResourcePS2());
    (void)resource->AddModelSet(own);
    // The binding must exist before the resource can be set through it, and Take reads the
    // animation rate from it.
    user->SetBinding(std::make_unique<ModelSetBinding>(user));
    user->GetBinding()->SetResource(resource);
    user->GetControllers().Push(&DummyControllerImp::StaticClassDescriptor);
    auto* view = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
    view->SetOwner(user);
    view->GetControllers().Push(&DummyControllerImp::StaticClassDescriptor);
    // The view is handed on through this entry: RunUse takes it from the last player in the list.
    services.mGameSystem.mPlayers.push_back(GamePlayerEntry{user, view, -1});
    // The mover has to be there before the teleport below and before Take, which reads the move
    // mode and gravity from it.
    user->EnsureMover();
    (void)user->Teleport(position, RotationAboutVertical(heading), true);
    auto* weapon = new UseTestWeapon();
    // Limits other than zero make a lost restore visible: a use that clears or narrows them and
    // doesn't put them back gives Take different numbers.
    weapon->mLimits.mHeadingRange[0] = -0.5f;
    weapon->mLimits.mHeadingRange[1] = 0.5f;
    (void)user->InsertWeapon(weapon, -1);
    user->SelectWeapon(0);
    return user;
}

// What a use may change while it lasts and must put back. RunUse takes one record before the use
// and one after it and compares them field by field, so a new field needs its own comparison
// there.
struct MoverRecord
{
    int32_t mMode = 0;
    uint8_t mGravity = 0;
    float mHeading[2] = {};
    float mPitch[2] = {};
    float mAnimationRate = 0.0f;
};

MoverRecord Take(HumanoidActor& user)
{
    MoverRecord record;
    if (auto* mover = RttiCast<ActorMover>(user.GetMover()))
    {
        // With no mover, or one of another type, mode and gravity stay 0 instead of being read
        // through a null pointer.
        record.mMode = mover->mMoveMode;
        record.mGravity = mover->mGravity;
    }
    user.GetAimHeadingRange(record.mHeading[0], record.mHeading[1]);
    user.GetAimPitchRange(record.mPitch[0], record.mPitch[1]);
    record.mAnimationRate = user.GetBinding() != nullptr ? user.GetBinding()->GetUpdateRate() : 0.0f;
    return record;
}

// The hands' and the animation's events at fixed updates, and the walk input of the climb.
void Script(int update, ActorAction& action, HumanoidActor& user, FirstPerson& view)
{
    // The peek reads the actor's controller, the climbs the view's: a second press at 90, leaning out before it.
    ControlState& own = user.CurrentControlState();
    // True in a single update, so it acts as one short press; the button is written as up in the
    // other updates.
    own.mUseButton.Write(update == 90);
    own.mAltTurnActive.Write(update >= 50 && update < 85);
    // While the alternate turn is active the value is 0.95 in updates 50 to 64 and -0.6 in 65 to
    // 84, so the lean changes sides without being let go.
    own.mAltTurn = update < 65 ? 0.95f : -0.6f;
    ControlState& control = view.GetControlState();
    // Movement is held in updates 20 to 79, forward up to 49 and backward from 50, in step with
    // the root motion at the end of this function.
    control.mMoving.mDown = update >= 20 && update < 80 ? 1 : 0;
    control.mForward = update < 50 ? 1.0f : -1.0f;
    control.mTurn = update >= 30 && update < 35 ? 1.0f : 0.0f;
    // Starts false, turns true at 8 and false again at 105, so an action that waits for its
    // animation to begin or end meets both edges within the 120 updates.
    gHands->mUseAnimationCurrent = update >= 8 && update < 105;
    // The events go to whichever action is running, whatever its area, so an action must also cope
    // with events meant for another kind of use. Their results are ignored.
    switch (update)
    {
        case 3:
            (void)action.HandleAnimationEvent(String("Begin Stow"), true);
            break;
        case 40:
            (void)action.HandleAnimationEvent(String("Gravity On"), true);
            (void)action.HandleAnimationEvent(String("Allow CoverDirection Change"), true);
            break;
        case 55:
            (void)action.HandleAnimationEvent(String("Prevent CoverDirection Change"), true);
            break;
        case 60:
            (void)action.HandleAnimationEvent(String("Start"), false);
            break;
        case 70:
        // Shares the body of 70, so the switch goes on and off within one update, once before
        // "Animation End" at 80 and once after it.
        case 100:
            (void)action.HandleAnimationEvent(String("System Switch"), true);
            (void)action.HandleAnimationEvent(String("System Switch"), false);
            break;
        case 80:
            (void)action.HandleAnimationEvent(String("Animation End"), false);
            break;
        default:
            break;
    }
    // The root motion of the climbs' "Move Up" and "Move Down".
    if (update >= 20 && update < 80)
    {
        // Updates 20 to 49 raise the user 30 times by 0.05, about 1.5 in all, and 50 to 79 lower
        // it by the same amount. The position is read afresh each time, so this adds to what the
        // action did.
        Vector3 position = user.GetPosition();
        position.z += update < 50 ? 0.05f : -0.05f;
        (void)user.Teleport(position, user.GetRotation(), false);
    }
}

// Plays one use from start to end with a new user. The user is recorded before the area touches it
// and again once the action is destroyed, and the two records must agree.
void RunUse(ObjectDatabase* database, Entity& area)
{
    RecordingServices services;
    // Services get a plain pointer to the queue, and this local holds the reference. Being
    // declared later, the queue is released before services is destroyed, so the pointer is
    // cleared at the end.
    Counted<ScriptMessageQueue> queue(new ScriptMessageQueue());
    services.mGameSystem.mScriptMessageQueue = queue.Get();
    // Decided by the area's class and not by its use bits, so a class derived from either of these
    // also gets Kovra.
    const bool kovra = RttiCast<Rope>(&area) != nullptr || RttiCast<CrawlAreaInstance>(&area) != nullptr;
    const Vector3 place = area.GetPosition();
    // The area's position comes from the input and may be NaN or infinite. The user then starts
    // near the origin, so a bad transform found later wasn't there from the start.
    const Vector3 start = Finite(place) ? place + Vector3(0.0f, 0.8f, 0.0f) : Vector3(0.0f, 0.8f, 0.0f);
    HumanoidActor* user = MakeUser(database, services, kovra ? kEntityKovra : kEntityCorwell, start, kHalfTurn);
    auto* view = RttiCast<FirstPerson>(services.mGameSystem.mPlayers.back().mView);
    // Must come before the two interaction calls below, or changes they make would count as the
    // original state.
    const MoverRecord before = Take(*user);
    gHands->mCurrentLength = 0.3f;
    gHands->mOwnLength = 0.2f;
    ControlState fresh;
    // The use button is down in the state that starts the action, as if the player had just
    // pressed it.
    fresh.mUseButton.mDown = 1;
    (void)area.InteractionHook4(user, int(area.GetUsableAs()));
    // An area may refuse by returning null. The loop is then skipped, but the comparison still
    // runs, so a refusal must leave the user unchanged too.
    std::unique_ptr<ActorAction> action(area.InteractionHook5(user, int(area.GetUsableAs()), fresh));
    for (int update = 0; action != nullptr && update < kUpdates; ++update)
    {
        Script(update, *action, *user, *view);
        // False means the use is over. The action is destroyed at once, and the transform check
        // below still covers this last update and whatever the destructor did.
        if (!action->Update(kFrame))
        {
            action.reset();
        }
        if (!Finite(user->GetPosition()) || !Finite(user->GetRotation()))
        {
            Fail("a use put the user at a transform that is not finite", area.GetClassDescriptor()->GetName());
        }
    }
    // An action still running after 120 updates is cut off here, so its destructor has to restore
    // the user just as a normal end does.
    action.reset();
    const MoverRecord after = Take(*user);
    // Exact comparison: the old values must be put back as they were, not worked out again with
    // rounding. A NaN in either record also counts as a change.
    if (after.mMode != before.mMode || after.mGravity != before.mGravity || after.mHeading[0] != before.mHeading[0] ||
        after.mHeading[1] != before.mHeading[1] || after.mPitch[0] != before.mPitch[0] ||
        after.mPitch[1] != before.mPitch[1] || after.mAnimationRate != before.mAnimationRate)
    {
        Fail("a finished use left the mover, gravity, weapon limits or animation rate changed",
             area.GetClassDescriptor()->GetName());
    }
    // Drops the plain pointers to the user and the view. The user itself remains in the database
    // while the next area gets a new one.
    services.mGameSystem.mPlayers.clear();
    services.mGameSystem.mScriptMessageQueue = nullptr;
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size > kLargestInput)
    {
        return 0;
    }
    gDevice->SetFile("use.core", std::string(reinterpret_cast<const char*>(data), size));
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    // Set for the whole run, so code that reaches the database through the global context sees
    // this input's objects; it is cleared before the database is deleted.
    gGlobalContext.mDatabase = database;
    Array<CoreObject*> loaded;
    // When reading fails no area is used, but the clean-up below still runs, because some objects
    // may already be in the list.
    if (ReadBinaryFile("fuzz:use.core", database, nullptr, &loaded, nullptr, nullptr))
    {
        // Holds a reference to each area until the uses are done. It ends with this block, before
        // the loaded objects are released and the database is deleted.
        std::vector<Counted<Entity>> areas;
        for (CoreObject* object : loaded)
        {
            auto* resource = RttiCast<Resource>(object);
            // A resource gives a new instance, and any other object is taken as it is, so a file
            // with a resource and its instance can yield two areas.
            CoreObject* made = resource != nullptr ? resource->CreateInstance(database, true) : object;
            auto* playAnim = RttiCast<PlayAnimAreaResource>(object);
            // The play-animation's state machine is the fuzzer's, so that the variable lines are read.
            if (playAnim != nullptr && playAnim->mAnimationManager == nullptr)
            {
                auto* manager = new AnimationStateManager();
                // The names match the keys in the play-animation seed. The manager is attached
                // after the instance is made but before any use begins.
                Array<String> names;
                names.Add(String("Speed"));
                names.Add(String("a"));
                manager->SetVariableNames(names);
                playAnim->mAnimationManager.Reset(manager);
            }
            auto* entity = made != nullptr ? RttiCast<Entity>(made) : nullptr;
            // Leaves out objects that aren't entities, resources that made no instance, and
            // entities that can't be used.
            if (entity == nullptr || entity->GetUsableAs() == 0)
            {
                continue;
            }
            // Initialisation is finished for the whole file before the first use starts, so a use
            // never meets a neighbouring area that is only half set up.
            MsgInit init(nullptr, database);
            (void)entity->SendMessage(init);
            areas.emplace_back(entity);
        }
        for (const Counted<Entity>& area : areas)
        {
            RunUse(database, *area);
        }
    }
    ReleaseAll(loaded);
    // Timers are kept outside the database, so they are cleared here, while the objects they may
    // refer to still exist and before the next input.
    CountdownTimer::ClearAll();
    gGlobalContext.mDatabase = nullptr;
    delete database;
    return 0;
}

// The seeds: a resource record and an instance record of each class, with the values a designer would give.
void WriteSeeds(const char* directory)
{
    using namespace CoreFileType;
    // The fill functions are lambdas without captures, which is what lets them convert to plain
    // function pointers.
    struct Seed
    {
        const char* mFile;
        void (*mFill)(CoreFileWriter&);
    };
    const Seed seeds[] = {
        {"ladder",
         [](CoreFileWriter& writer)
         {
             // AddEntry declares a field with its type and size, AddObject starts an object with
             // its number, and Set fills the declared field. The resource's height of 4 and the
             // instance's 6 differ, so a mix-up would show.
             writer.AddRecord("LadderResource")
                 .AddEntry("Settings.Height", Code("INT "), SizeWord(4, 4))
                 .AddEntry("Settings.ReversedTopMount", Code("BOOL"), SizeWord(1, 1))
                 .AddObject(1)
                 .Set("Settings.Height", CoreFileValue::Ints({4}))
                 .Set("Settings.ReversedTopMount", CoreFileValue::Bytes({1}));
             writer.AddRecord("Ladder")
                 .AddEntry("General.Height", Code("INT "), SizeWord(4, 4))
                 .AddObject(2)
                 .Set("General.Height", CoreFileValue::Ints({6}));
         }},
        {"rope",
         [](CoreFileWriter& writer)
         {
             // No instance record here: the rope that gets used is the one RunInput creates from
             // the resource.
             writer.AddRecord("RopeResource")
                 .AddEntry("Settings.Length", Code("INT "), SizeWord(4, 4))
                 .AddObject(1)
                 .Set("Settings.Length", CoreFileValue::Ints({6}));
         }},
        {"vault",
         [](CoreFileWriter& writer)
         {
             writer.AddRecord("VaultAreaResource")
                 .AddEntry("Settings.One direction", Code("BOOL"), SizeWord(1, 1))
                 .AddObject(1)
                 .Set("Settings.One direction", CoreFileValue::Bytes({0}));
             // The extents are three floats, hence 12 bytes. OneWay is 1 here while the resource's
             // "One direction" is 0, so both settings appear in one file.
             writer.AddRecord("VaultAreaInstance")
                 .AddEntry("General.Extents", Code("FVC3"), SizeWord(4, 12))
                 .AddEntry("Vault configuration.OneWay", Code("BOOL"), SizeWord(1, 1))
                 .AddObject(2)
                 .Set("General.Extents", CoreFileValue::Floats({1.0f, 0.2f, 0.5f}))
                 .Set("Vault configuration.OneWay", CoreFileValue::Bytes({1}));
         }},
        {"crawl",
         [](CoreFileWriter& writer)
         {
             // An instance record alone, so RunInput uses the loaded object itself without going
             // through CreateInstance.
             writer.AddRecord("CrawlAreaInstance")
                 .AddEntry("General.Extents", Code("FVC3"), SizeWord(4, 12))
                 .AddEntry("General.Enabled", Code("BOOL"), SizeWord(1, 1))
                 .AddObject(1)
                 .Set("General.Extents", CoreFileValue::Floats({0.5f, 2.0f, 0.5f}))
                 .Set("General.Enabled", CoreFileValue::Bytes({1}));
         }},
        {"peek",
         [](CoreFileWriter& writer)
         {
             writer.AddRecord("PeekAreaResource")
                 .AddEntry("Settings.Stand and peek right", Code("BOOL"), SizeWord(1, 1))
                 .AddEntry("Settings.Crouch and peek over", Code("BOOL"), SizeWord(1, 1))
                 .AddObject(1)
                 .Set("Settings.Stand and peek right", CoreFileValue::Bytes({0}))
                 .Set("Settings.Crouch and peek over", CoreFileValue::Bytes({1}));
             writer.AddRecord("PeekAreaInstance")
                 .AddEntry("General.Extents", Code("FVC3"), SizeWord(4, 12))
                 .AddObject(2)
                 .Set("General.Extents", CoreFileValue::Floats({3.0f, 3.0f, 3.0f}));
         }},
        {"play-animation",
         [](CoreFileWriter& writer)
         {
             // Of the four lines, "Speed = 1.5" is a plain assignment, "a==2" and "a=1=2" carry a
             // second equals sign, and "abc" has none, so mutation starts close to the parser's
             // edge cases.
             writer.AddRecord("PlayAnimAreaResource")
                 .AddEntry("General.Name", Code("STR "), kText)
                 .AddEntry("Settings.", Code("STR ") | kListBit, kText)
                 .AddObject(1)
                 .Set("General.Name", CoreFileValue::Text("Sit"))
                 .Set("Settings.", CoreFileValue::Text("Speed = 1.5\na==2\na=1=2\nabc\n"));
         }},
        {"dismount",
         [](CoreFileWriter& writer)
         {
             writer.AddRecord("DismountAreaResource")
                 .AddEntry("Settings.Dismount length", Code("FLOA"), SizeWord(4, 4))
                 .AddEntry("Settings.Allow damage", Code("BOOL"), SizeWord(1, 1))
                 .AddEntry("Settings.Teleport soldier", Code("BOOL"), SizeWord(1, 1))
                 .AddObject(1)
                 .Set("Settings.Dismount length", CoreFileValue::Floats({18.0f}))
                 .Set("Settings.Allow damage", CoreFileValue::Bytes({0}))
                 .Set("Settings.Teleport soldier", CoreFileValue::Bytes({1}));
         }},
    };
    // One failed file doesn't stop the others; it is reported and remembered for the exit status.
    bool written = true;
    for (const Seed& seed : seeds)
    {
        CoreFileWriter writer;
        seed.mFill(writer);
        std::string error;
        if (!writer.Write(std::string(directory) + "/" + seed.mFile, error))
        {
            std::fprintf(stderr, "use_area_fuzzer: %s: %s\n", seed.mFile, error.c_str());
            written = false;
        }
    }
    // Ends the process at once, without destructors or exit handlers, so a seeding run never
    // reaches Setup or the fuzzing. The status is 1 if a seed could not be written.
    std::_Exit(written ? 0 : 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The null device marks the first call, so the environment variable is looked up before Setup
    // and not again for later inputs.
    if (gDevice == nullptr)
    {
        if (const char* seeds = std::getenv("USE_AREA_FUZZER_SEED"))
        {
            WriteSeeds(seeds);
        }
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
