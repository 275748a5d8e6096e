// Checkpoints read back into the running level: a checkpoint taken from the test level (three soldiers, two of them
// with movers, a humanoid, a game effect, a trigger and its function, an entity holding an armed explosive charge, a
// level checkpoint, two scripts' globals, four pickups, a destructible crate holding a charge of its own and a
// breakable window) has its bytes replaced by the input and is restored through every LoadState the level's objects
// have. Any bytes must be refused with the stream's report or restored whole, never read past the stream, and a refused
// restore must apply nothing after its first report: the entity that joined after the checkpoint is removed only by a
// restore that succeeds, and no restored charge goes off. Each input gets a level of its own, so no input sees
// another's leftovers. Seeds: the level's own checkpoint. The level also holds sensors: a mine set off, an armed trip
// wire and an armed proximity mine. And the objectives: a flag secured in a home base, a flag lying away from home
// and a domination switch held by UCF. And an AI agent with orders queued, in a sequence of priority 0.7.
//
// The same bytes are then read as the record of each playable character with an ability (Yrsel's running ability,
// Kovra's heat vision, Corwell's charges), each from its first byte: a record read whole is applied, one cut short
// changes nothing. And as the records of a vehicle with its crew, a turret and a sentry bot: one refused or cut short
// leaves the object as it was. So are a humanoid's with its humanoid mover, a wheeled vehicle's (its vehicle's part,
// then its wheels), and, while the level runs, the game's own records: a player's statistics, a script's sound (against
// the level's sound player) and a script's ambient stream with its channel fades.
//
// And as the records of the level objects: a running countdown timer, a lever toggled up, a multi-trigger with two
// inputs, an object-move function half-way along its slide, a disabled use area and a laser-charge pickup. Each read
// whole is applied and leaves every value finite and in range (the slid entity where a slide can put it; a timer's
// time may be below 0, as a negative "Duration" leaves it); one refused or cut short changes nothing.
//
// And as a region's record (centre, range, areas): read whole it is applied, otherwise the region stays as it was;
// its area count never sizes anything the stream cannot hold. And as a threat knowledge's record (alert levels, their
// time, surprise, the stationary anchor): read whole it leaves levels of 0 to 6 and finite numbers, otherwise nothing
// changes. And as an individual's record: read whole its counts stay within their caps and its numbers finite,
// otherwise nothing changes.
//
// Before the level, the same bytes are read as a spline mover's record (its path, tags and destination index), from a
// stream that knows the mover's path and tag names: read whole it is applied and the mover runs on it, otherwise it
// changes nothing.

#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIGoalCommandActivated.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/squads/navigation/AIWaypointRef.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/paths/ObjectOnSplineMover.h"
#include "entity/paths/PathInstance.h"
#include "entity/paths/PathResource.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/vehicles/TurretActor.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "entity/view/Corwell.h"
#include "entity/view/Kovra.h"
#include "entity/view/Yrsel.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "game/GameLibrary.h"
#include "game/description/ActorStatistics.h"
#include "game/sound/GameSoundPlayer.h"
#include "game/sound/ScriptAmbientStream.h"
#include "game/sound/ScriptSound.h"
#include "level/climbs/Ladder.h"
#include "level/objects/CountdownTimer.h"
#include "level/objects/PickupLaserCharge.h"
#include "level/objects/ToggleObject.h"
#include "level/triggers/DebugPassthroughTrigger.h"
#include "level/triggers/MultiTrigger.h"
#include "level/triggers/ObjectMoveFunction.h"
#include "level/use/DismountAreaInstance.h"
#include "sound/InterleavedSoundStream.h"
#include "sound/SoundResource.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/GameTestEntity.h"
#include "tests/support/MemoryFileDevice.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/PickupResource.h"
#include "weapons/pickups/WeaponPickup.h"
#include "weapons/triggers/SphereArea.h"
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

// An object's record as it stands, the strings it names spelled out, so that two taken from one object compare
// equal exactly when its state did not change between them.
template <typename Saving>
std::vector<std::string> Record(Saving& object)
{
    CheckpointStream stream;
    object.SaveState(stream);
    std::vector<std::string> record(
        1, std::string(reinterpret_cast<const char*>(stream.GetBytes()), size_t(stream.GetSize())));
    for (const String& text : stream.GetStrings())
    {
        record.emplace_back(text.GetText());
    }
    return record;
}

// Restores the object from its own record, so that it stands as any restore leaves an object: a restore starts its
// entities at rest, and a refused record is put back through the object's own record, so only an object settled so
// can be compared with itself after one.
template <typename Saving>
void Settle(Saving& object)
{
    CheckpointStream own;
    object.SaveState(own);
    object.LoadState(own);
    if (own.HasReadFailed() || own.GetReadPosition() != own.GetSize())
    {
        std::fprintf(stderr, "An object's own record did not restore whole: %s\n",
                     object.GetClassDescriptor()->GetName().GetText());
        std::abort();
    }
}

MemoryFileDevice* gDevice = nullptr;

// The pickups' records: a health pickup that waits to come back, an ammunition and a grenade pickup on offer and a
// weapon pickup of the rifle, each of a class the checkpoint holds.
void AddPickups(CheckpointLevel& level)
{
    ScriptInterface* application = level.GetApplication();
    ObjectDatabase* world = level.GetWorld();
    AddToDatabaseCallback add(world);
    for (ClassDescriptor* kind :
         {&PickupHealth::StaticClassDescriptor, &PickupAmmo::StaticClassDescriptor,
          &PickupHandGrenades::StaticClassDescriptor, &WeaponPickupInstance::StaticClassDescriptor})
    {
        application->AddCheckpointClass(kind);
    }
    auto* medkit =
        RttiCast<HealthPickupResource>(ClassRegistry::CreateObject(&HealthPickupResource::StaticClassDescriptor, add));
    (void)medkit->SetName(String("Medkit"));
    medkit->mHealth = 25.0f;
    medkit->mRespawnTime = 10.0f;
    auto* rifle =
        RttiCast<WeaponPickupResource>(ClassRegistry::CreateObject(&WeaponPickupResource::StaticClassDescriptor, add));
    (void)rifle->SetName(String("Rifle"));
    rifle->mNumPrimAmmo = 60;
    auto* health = RttiCast<PickupHealth>(medkit->CreateInstance(world, true));
    auto* ammo = RttiCast<PickupAmmo>(ClassRegistry::CreateObject(&PickupAmmo::StaticClassDescriptor, add));
    ammo->SetAmount(3);
    auto* grenades =
        RttiCast<PickupHandGrenades>(ClassRegistry::CreateObject(&PickupHandGrenades::StaticClassDescriptor, add));
    auto* weapon = RttiCast<WeaponPickupInstance>(rifle->CreateInstance(world, true));
    for (CoreObject* pickup : {static_cast<CoreObject*>(health), static_cast<CoreObject*>(ammo),
                               static_cast<CoreObject*>(grenades), static_cast<CoreObject*>(weapon)})
    {
        MsgInit init(nullptr, world);
        (void)pickup->SendMessage(init);
    }
    health->SetAmount(0.0f);
    health->Collect();
}

// The objectives' records: a flag secured in a UCF base, a flag lying away from home and a domination switch held
// by UCF, each of a class the checkpoint holds.
void AddObjectives(CheckpointLevel& level)
{
    ScriptInterface* application = level.GetApplication();
    ObjectDatabase* world = level.GetWorld();
    AddToDatabaseCallback add(world);
    application->AddCheckpointClass(&FlagInstance::StaticClassDescriptor);
    application->AddCheckpointClass(&DominationSwitchInstance::StaticClassDescriptor);
    auto* flagKind = RttiCast<FlagResource>(ClassRegistry::CreateObject(&FlagResource::StaticClassDescriptor, add));
    auto* baseKind =
        RttiCast<HomeBaseResource>(ClassRegistry::CreateObject(&HomeBaseResource::StaticClassDescriptor, add));
    auto* switchKind = RttiCast<DominationSwitchResource>(
        ClassRegistry::CreateObject(&DominationSwitchResource::StaticClassDescriptor, add));
    auto* base = RttiCast<HomeBaseInstance>(baseKind->CreateInstance(world, true));
    auto* secured = RttiCast<FlagInstance>(flagKind->CreateInstance(world, true));
    auto* lying = RttiCast<FlagInstance>(flagKind->CreateInstance(world, true));
    auto* hill = RttiCast<SphereArea>(ClassRegistry::CreateObject(&SphereArea::StaticClassDescriptor, add));
    auto* domination = RttiCast<DominationSwitchInstance>(switchKind->CreateInstance(world, true));
    domination->SetArea(hill);
    for (CoreObject* object : {static_cast<CoreObject*>(base), static_cast<CoreObject*>(secured),
                               static_cast<CoreObject*>(lying), static_cast<CoreObject*>(domination)})
    {
        MsgInit init(nullptr, world);
        (void)object->SendMessage(init);
    }
    secured->SetHomeBase(base);
    (void)lying->Teleport(Vector3(4.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    lying->Update(2.0f);
    (void)domination->ChangeSide(0x100);
}

// An agent with orders queued, whose record (its command queue and standing orders) the AI objects section holds.
class FuzzedAgent : public AIDirectableAgent
{
public:
    FuzzedAgent()
    {
        mName = String("Sergeant");
        AddGoal(new AIGoalCustom());
    }
    void OnIndividualDisabled(const AIObjectRef&) override {}
    bool IsGoingToSleep() override { return false; }
    bool IsSleeping() override { return false; }
    void WakeUp() override {}
    void CommunicateThreatsTo(AIAgent*) override {}
    void CommunicateThreatTo(AIAgent*, AIThreat*) override {}
    void ReceiveThreat(AIThreat*) override {}
    bool IsInCombat() override { return false; }
};

void AddAgents(CheckpointLevel& level)
{
    AIManager* ai = level.GetApplication()->GetAIManager();
    if (ai == nullptr)
    {
        std::abort();
    }
    Counted<FuzzedAgent> agent(new FuzzedAgent());
    // Held by an entity's record, as an actor's controller holds its individual: an agent no record holds is pruned.
    (void)level.AddAgentHolder(agent.Get());
    agent->StartPrioritizedCommandSequence(String("FOLLOW ORDERS"));
    agent->OrderDelay(2.0f);
    agent->OrderCustom(0.0f, 1.0f);
    agent->OrderReportToScript(String("Done"));
    agent->EndCommandSequence();
    agent->ScriptSetStealth();
}

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

int RunSoundRecords(GameSoundPlayer& player, const uint8_t* data, size_t size);

int RunInput(const uint8_t* data, size_t size)
{
    CheckpointLevel level(true, true, true, true);
    (void)level.AddPlayerView();
    AddPickups(level);
    AddObjectives(level);
    AddAgents(level);
    ScriptInterface* application = level.GetApplication();
    application->TakeCheckpoint(application->GetDeadObject());
    Counted<GameTestEntity> latecomer(level.Play());

    std::unique_ptr<CheckpointStream> stream =
        application->GetCheckpointStream()->CopyWithBytes(data, int(size > 1 << 20 ? 1 << 20 : size));
    const bool restored = application->RestoreCheckpoint(*stream);
    if (restored == stream->HasReadFailed() || stream->GetReadPosition() > stream->GetSize())
    {
        std::fprintf(stderr, "The restore answered %d with the stream failed %d at %d of %d\n", int(restored),
                     int(stream->HasReadFailed()), stream->GetReadPosition(), stream->GetSize());
        std::abort();
    }
    // A charge's state is restored as it stands (gone off included) or refused, never acted on: no blast starts.
    if (GetExplosionBlastCount() != 0)
    {
        std::fprintf(stderr, "A restored charge went off\n");
        std::abort();
    }
    if (!restored && !level.GetWorld()->Contains(latecomer.Get()))
    {
        std::fprintf(stderr, "A refused restore removed an entity\n");
        std::abort();
    }
    GameSoundPlayer* player = application->GetGameSoundPlayer();
    if (player == nullptr)
    {
        std::abort();
    }
    return RunSoundRecords(*player, data, size);
}

// Each character of its own in a database of its own, its state set apart from the defaults so that a change shows.
int RunCharacterRecords(const uint8_t* data, size_t size)
{
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    ObjectDatabase* previous = gGlobalContext.mDatabase;
    gGlobalContext.mDatabase = database;
    AddToDatabaseInitCallback callback(database);
    auto* yrsel = RttiCast<Yrsel>(ClassRegistry::CreateObject(&Yrsel::StaticClassDescriptor, callback));
    auto* kovra = RttiCast<Kovra>(ClassRegistry::CreateObject(&Kovra::StaticClassDescriptor, callback));
    auto* corwell = RttiCast<Corwell>(ClassRegistry::CreateObject(&Corwell::StaticClassDescriptor, callback));
    if (yrsel == nullptr || kovra == nullptr || corwell == nullptr)
    {
        std::abort();
    }
    yrsel->Activate();
    yrsel->Update(1.0f);
    kovra->SetHeatVisionOn(true);
    corwell->SetLaserCharges(7);
    CheckpointStream empty;
    std::unique_ptr<CheckpointStream> stream = empty.CopyWithBytes(data, int(size > 64 ? 64 : size));
    const auto check = [&](const char* who, auto& character, const std::vector<std::string>& before, bool unchanged)
    {
        if (stream->GetReadPosition() > stream->GetSize() ||
            (stream->HasReadFailed() && (!unchanged || Record(character) != before)))
        {
            std::fprintf(stderr, "%s's record was read past its end or applied in part\n", who);
            std::abort();
        }
        stream->StartReading();
    };
    std::vector<std::string> before = Record(*yrsel);
    yrsel->LoadState(*stream);
    check("Yrsel", *yrsel, before, yrsel->IsActive() && yrsel->GetTimeLeft() == 3.0f);
    before = Record(*kovra);
    kovra->LoadState(*stream);
    check("Kovra", *kovra, before, kovra->IsHeatVisionOn() && kovra->GetKnifeSound() == -1);
    before = Record(*corwell);
    corwell->LoadState(*stream);
    check("Corwell", *corwell, before, corwell->GetLaserCharges() == 7);
    delete database;
    gGlobalContext.mDatabase = previous;
    return 0;
}

// The objects whose records are read on their own, made alike for each input and for their seeds: a vehicle with a
// crew (itself a vehicle), a turret hit a moment ago, and a sentry bot with a hover point of its own. Each stands
// unturned: a refused record is put back through the object's own record, and only the unturned orientation comes
// back from it to the bit (a turned one passes through a quaternion).
VehicleBase* MakeCrewedVehicle(AddToDatabaseInitCallback& callback)
{
    auto* vehicle = RttiCast<VehicleBase>(ClassRegistry::CreateObject(&VehicleBase::StaticClassDescriptor, callback));
    auto* crew = RttiCast<VehicleBase>(ClassRegistry::CreateObject(&VehicleBase::StaticClassDescriptor, callback));
    if (vehicle == nullptr || crew == nullptr)
    {
        std::abort();
    }
    vehicle->SetCrew(crew);
    Settle(*vehicle);
    return vehicle;
}

TurretActor* MakeHitTurret(AddToDatabaseInitCallback& callback)
{
    auto* turret = RttiCast<TurretActor>(ClassRegistry::CreateObject(&TurretActor::StaticClassDescriptor, callback));
    if (turret == nullptr)
    {
        std::abort();
    }
    HitInfo hit;
    (void)turret->ReceiveHit(hit);
    Settle(*turret);
    return turret;
}

const Vector3 kHoverPoint(7.0f, 8.0f, 9.0f);

SentryBotActor* MakeHoveringBot(AddToDatabaseInitCallback& callback)
{
    auto* bot = RttiCast<SentryBotActor>(ClassRegistry::CreateObject(&SentryBotActor::StaticClassDescriptor, callback));
    if (bot == nullptr)
    {
        std::abort();
    }
    bot->SetHoverPoint(kHoverPoint);
    Settle(*bot);
    return bot;
}

// An AI humanoid crouching, with a humanoid mover and its AI controller, in the database made current.
GameTestHumanoid* MakeCrouchingHumanoid()
{
    Counted<GameTestHumanoid> humanoid(new GameTestHumanoid());
    gGlobalContext.mDatabase->AddObject(humanoid.Get());
    (void)humanoid->SetName(String("Trooper"));
    humanoid->SetFlags(kEntityActor | kEntityAI | kEntityUCF);
    // As the game gives a humanoid its mover: the mover's class and the humanoid's body size and push priority.
    humanoid->EnsureMover();
    if (RttiCast<HumanoidActorMover>(humanoid->GetMover()) == nullptr)
    {
        std::abort();
    }
    humanoid->GetControllers().Init(humanoid.Get());
    humanoid->SetStaticHealthAttribute(100.0f);
    humanoid->SetDynamicHealthAttribute(20.0f);
    humanoid->SetStance(HumanoidActor::kStanceCrouch);
    Settle(*humanoid);
    return humanoid.Get();
}

// A wheeled vehicle with a crew and four wheels of its own spin and suspension (no model gives it wheels here).
WheeledVehicle* MakeWheeledVehicle(AddToDatabaseInitCallback& callback)
{
    auto* vehicle =
        RttiCast<WheeledVehicle>(ClassRegistry::CreateObject(&WheeledVehicle::StaticClassDescriptor, callback));
    auto* crew = RttiCast<VehicleBase>(ClassRegistry::CreateObject(&VehicleBase::StaticClassDescriptor, callback));
    if (vehicle == nullptr || crew == nullptr)
    {
        std::abort();
    }
    vehicle->SetCrew(crew);
    for (int i = 0; i < 4; ++i)
    {
        WheelState wheel;
        wheel.mBoneIndex = i;
        wheel.mSpinAngle = 0.5f * float(i);
        wheel.mSuspensionOffset = -0.125f * float(i);
        vehicle->GetWheels().Add(wheel);
    }
    Settle(*vehicle);
    return vehicle;
}

// A player's statistics with every counter its record holds set apart from the others.
void MakeCountedStatistics(ActorStatistics& statistics)
{
    statistics.mDeaths = 1;
    statistics.mKills = 2;
    statistics.mBulletsFired = 3;
    statistics.mProjectilesFired = 4;
    statistics.mEnemyHits = 5;
    statistics.mFriendlyHits = 6;
    statistics.mHeadShots = 7;
    statistics.mPoints = 8;
}

// A sound resource the level's sound player can make instances of, and a script's sound playing it.
Counted<SoundResource> MakeSiren()
{
    SendCreateCallback callback(nullptr);
    Counted<SoundResource> resource(
        RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback)));
    if (!resource)
    {
        std::abort();
    }
    (void)resource->SetName(String("Siren"));
    resource->mHwSound.mLengthSamples = 22050;
    resource->mHwSound.mSampleRate = 22050;
    return resource;
}

Counted<ScriptSound> MakePlayingSound(GameSoundPlayer& player, SoundResource* resource)
{
    Counted<ScriptSound> sound(new ScriptSound());
    sound->SetHandle(player.CreateInstance(nullptr, Matrix4x4::Identity, resource, 3, true));
    player.StartInstance(sound->GetHandle());
    return sound;
}

// An ambient stream of two channels with a fade running on one of them.
Counted<InterleavedSoundStream> MakeTwoChannelStream()
{
    Counted<InterleavedSoundStream> stream(new InterleavedSoundStream());
    for (const char* name : {"Wind", "Birds"})
    {
        stream->mChannelNames.Add(String(name));
        stream->mResourceNames.Add(String(name));
    }
    return stream;
}

Counted<ScriptAmbientStream> MakeFadingAmbient(InterleavedSoundStream* stream)
{
    Counted<ScriptAmbientStream> ambient(new ScriptAmbientStream());
    ambient->SetStream(stream);
    ambient->FadeTo(String("Birds"), 0.5f, 2.0f);
    return ambient;
}

// The records read on their own are compared whole, byte for byte: a refused one leaves the object's record as it
// was, not only the fields a run looks at. Each reads with the string table of its object's own record, so that the
// input reaches past the entity's part (their seeds are those records).
//
// The input as the object's record: its bytes (at most the limit) with the string table and identifiers of the
// object's own record, so that an input can name what such a record names and reach the parts after the entity's.
template <typename Saving>
std::unique_ptr<CheckpointStream> AsRecordOf(Saving& object, const uint8_t* data, size_t size, size_t limit)
{
    CheckpointStream saved;
    object.SaveState(saved);
    return saved.CopyWithBytes(data, int(size > limit ? limit : size));
}

// A database of its own for each record, made current while the record is read.
class RecordDatabase
{
public:
    RecordDatabase() : mDatabase(ClassRegistry::CreateObjectDatabase()), mPrevious(gGlobalContext.mDatabase)
    {
        gGlobalContext.mDatabase = mDatabase;
    }
    ~RecordDatabase()
    {
        delete mDatabase;
        gGlobalContext.mDatabase = mPrevious;
    }
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    AddToDatabaseInitCallback& GetCallback() { return mCallback; }

private:
    ObjectDatabase* mDatabase;
    ObjectDatabase* mPrevious;
    AddToDatabaseInitCallback mCallback{mDatabase};
};

bool WriteSeed(const std::string& path, const CheckpointStream& stream)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr &&
                         std::fwrite(stream.GetBytes(), 1, size_t(stream.GetSize()), file) == size_t(stream.GetSize());
    if (file != nullptr)
    {
        std::fclose(file);
    }
    return written;
}

template <typename T>
T* MakeObject(AddToDatabaseInitCallback& callback)
{
    auto* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
    if (object == nullptr)
    {
        std::abort();
    }
    return object;
}

// The level objects whose records the input is read as, each settled.
struct LevelObjects
{
    explicit LevelObjects(AddToDatabaseInitCallback& callback)
        : mTimer(MakeObject<CountdownTimer>(callback)), mLever(MakeObject<ToggleObject>(callback)),
          mMulti(MakeObject<MultiTrigger>(callback)), mMove(MakeObject<ObjectMoveFunction>(callback)),
          mSlid(new GameTestEntity()), mArea(MakeObject<UseArea>(callback)),
          mCharges(MakeObject<PickupLaserCharge>(callback)), mLadder(MakeObject<Ladder>(callback)),
          mDismount(MakeObject<DismountAreaInstance>(callback))
    {
        mTimer->Start();
        mLever->Toggle();
        mMulti->AddInputTrigger(MakeObject<DebugPassthroughTrigger>(callback));
        mMulti->AddInputTrigger(MakeObject<DebugPassthroughTrigger>(callback));
        mMove->SetEntity(mSlid.Get());
        mMove->OnTriggered(nullptr, nullptr, Trigger::kLevelUp);
        mMove->Update(1.0f);
        mArea->SetEnabled(false);
        Settle(*mTimer);
        Settle(*mLever);
        Settle(*mMulti);
        Settle(*mMove);
        Settle(*mArea);
        Settle(*mCharges);
        Settle(*mLadder);
        Settle(*mDismount);
    }

    CountdownTimer* mTimer;
    ToggleObject* mLever;
    MultiTrigger* mMulti;
    ObjectMoveFunction* mMove;
    Counted<GameTestEntity> mSlid;
    UseArea* mArea;
    PickupLaserCharge* mCharges;
    Ladder* mLadder;
    DismountAreaInstance* mDismount;
};

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDevice = new MemoryFileDevice("cache:");
    if (!FileSystem::Mount("cache:", gDevice, false))
    {
        std::abort();
    }
    ResourceLocator::GetGlobal().SetCacheRoot("cache:");
    RegisterGameClasses();
    ObjectReferenceTracker::Create();
    std::string error;
    if (!CheckpointLevel::WriteScripts(*gDevice, error))
    {
        std::fprintf(stderr, "The level's scripts: %s\n", error.c_str());
        std::abort();
    }
    gGlobalContext.mDatabase = ClassRegistry::CreateObjectDatabase();
    // A first level fills what lives as long as the program (names, class tables), so no input is charged with it.
    CheckpointLevel warmUp(true, true, true, true);
    // The player's first-person view joins the checkpoint's player-views section.
    (void)warmUp.AddPlayerView();
    AddPickups(warmUp);
    AddObjectives(warmUp);
    AddAgents(warmUp);
    warmUp.GetApplication()->TakeCheckpoint(warmUp.GetApplication()->GetDeadObject());
    (void)warmUp.GetApplication()->RestoreCheckpoint();
    // CHECKPOINT_FUZZER_SEED=FILE writes the seeds and ends: the level's checkpoint there, and the records read on
    // their own beside it (FILE-vehicle, FILE-turret, FILE-sentry-bot, FILE-humanoid, FILE-wheeled-vehicle,
    // FILE-statistics, FILE-script-sound, FILE-ambient-stream, and the level objects' FILE-timer, FILE-toggle,
    // FILE-multi-trigger, FILE-object-move, FILE-use-area, FILE-laser-charges, FILE-ladder, FILE-dismount-area).
    if (const char* seed = std::getenv("CHECKPOINT_FUZZER_SEED"))
    {
        bool written = WriteSeed(seed, *warmUp.GetApplication()->GetCheckpointStream());
        RecordDatabase database;
        CheckpointStream vehicle;
        MakeCrewedVehicle(database.GetCallback())->SaveState(vehicle);
        CheckpointStream turret;
        MakeHitTurret(database.GetCallback())->SaveState(turret);
        CheckpointStream bot;
        MakeHoveringBot(database.GetCallback())->SaveState(bot);
        written = WriteSeed(std::string(seed) + "-vehicle", vehicle) && written;
        written = WriteSeed(std::string(seed) + "-turret", turret) && written;
        written = WriteSeed(std::string(seed) + "-sentry-bot", bot) && written;
        CheckpointStream humanoid;
        MakeCrouchingHumanoid()->SaveState(humanoid);
        written = WriteSeed(std::string(seed) + "-humanoid", humanoid) && written;
        CheckpointStream wheeled;
        MakeWheeledVehicle(database.GetCallback())->SaveState(wheeled);
        written = WriteSeed(std::string(seed) + "-wheeled-vehicle", wheeled) && written;
        ActorStatistics counted;
        MakeCountedStatistics(counted);
        CheckpointStream statistics;
        counted.SaveState(statistics);
        written = WriteSeed(std::string(seed) + "-statistics", statistics) && written;
        GameSoundPlayer* player = warmUp.GetApplication()->GetGameSoundPlayer();
        Counted<SoundResource> siren = MakeSiren();
        CheckpointStream sound;
        MakePlayingSound(*player, siren.Get())->SaveState(sound);
        written = WriteSeed(std::string(seed) + "-script-sound", sound) && written;
        Counted<InterleavedSoundStream> channels = MakeTwoChannelStream();
        CheckpointStream ambient;
        MakeFadingAmbient(channels.Get())->SaveState(ambient);
        written = WriteSeed(std::string(seed) + "-ambient-stream", ambient) && written;
        {
            RecordDatabase level;
            LevelObjects objects(level.GetCallback());
            const auto record = [&](auto& object, const char* suffix)
            {
                CheckpointStream stream;
                object.SaveState(stream);
                written = WriteSeed(std::string(seed) + suffix, stream) && written;
            };
            record(*objects.mTimer, "-timer");
            record(*objects.mLever, "-toggle");
            record(*objects.mMulti, "-multi-trigger");
            record(*objects.mMove, "-object-move");
            record(*objects.mArea, "-use-area");
            record(*objects.mCharges, "-laser-charges");
            record(*objects.mLadder, "-ladder");
            record(*objects.mDismount, "-dismount-area");
        }
        CountdownTimer::ClearAll();
        std::_Exit(written ? 0 : 1);
    }
}

// A vehicle's record (the actor's, the crew byte, the crew's own record) read into a vehicle with a crew: a record
// read whole is applied, and one refused changes nothing (the crew kept), never reading past the stream.
int RunVehicleRecord(const uint8_t* data, size_t size)
{
    RecordDatabase database;
    VehicleBase* vehicle = MakeCrewedVehicle(database.GetCallback());
    CoreObject* crew = vehicle->GetCrew();
    std::unique_ptr<CheckpointStream> stream = AsRecordOf(*vehicle, data, size, 4096);
    const std::vector<std::string> before = Record(*vehicle);
    vehicle->LoadState(*stream);
    if (stream->GetReadPosition() > stream->GetSize() ||
        (stream->HasReadFailed() && (vehicle->GetCrew() != crew || Record(*vehicle) != before)))
    {
        std::fprintf(stderr, "The vehicle's record was read past its end, or applied in part or dropped the crew when "
                             "refused\n");
        std::abort();
    }
    return 0;
}

// A turret's record (its hit timer, then the actor's): one refused changes nothing, and no timer read is longer
// than a hit sets.
int RunTurretRecord(const uint8_t* data, size_t size)
{
    RecordDatabase database;
    TurretActor* turret = MakeHitTurret(database.GetCallback());
    std::unique_ptr<CheckpointStream> stream = AsRecordOf(*turret, data, size, 4096);
    const std::vector<std::string> before = Record(*turret);
    turret->LoadState(*stream);
    const bool unchanged = turret->GetHitTimer() == TurretActor::kHitReactionSeconds && Record(*turret) == before;
    if (stream->GetReadPosition() > stream->GetSize() || (stream->HasReadFailed() && !unchanged) ||
        !(turret->GetHitTimer() <= TurretActor::kHitReactionSeconds))
    {
        std::fprintf(stderr, "The turret's record was read past its end, applied in part or out of range\n");
        std::abort();
    }
    return 0;
}

// A sentry bot's record (the actor's, then its hover point, flight velocity and firing time): read whole and in range
// it is applied, otherwise nothing changes.
int RunSentryBotRecord(const uint8_t* data, size_t size)
{
    RecordDatabase database;
    SentryBotActor* bot = MakeHoveringBot(database.GetCallback());
    std::unique_ptr<CheckpointStream> stream = AsRecordOf(*bot, data, size, 4096);
    const std::vector<std::string> before = Record(*bot);
    bot->LoadState(*stream);
    const Vector3 velocity = bot->GetFlightVelocity();
    if (stream->GetReadPosition() > stream->GetSize() ||
        (stream->HasReadFailed() && (!(bot->GetHoverPoint() == kHoverPoint) || Record(*bot) != before)) ||
        !(velocity.Length() <= bot->GetTuningValue() * 1.0001f))
    {
        std::fprintf(stderr, "The sentry bot's record was read past its end, applied in part or out of range\n");
        std::abort();
    }
    return 0;
}

// A humanoid's record (the actor's with its mover's, then its stances and whether it draws its weapon): one refused
// changes nothing, and one read whole leaves it in one of its stances.
int RunHumanoidRecord(const uint8_t* data, size_t size)
{
    RecordDatabase database;
    GameTestHumanoid* humanoid = MakeCrouchingHumanoid();
    std::unique_ptr<CheckpointStream> stream = AsRecordOf(*humanoid, data, size, 4096);
    const std::vector<std::string> before = Record(*humanoid);
    humanoid->LoadState(*stream);
    const int32_t stance = humanoid->GetStance();
    if (stream->GetReadPosition() > stream->GetSize() || (stream->HasReadFailed() && Record(*humanoid) != before) ||
        (stance != HumanoidActor::kStanceProne && stance != HumanoidActor::kStanceCrouch &&
         stance != HumanoidActor::kStanceStand))
    {
        std::fprintf(stderr, "The humanoid's record was read past its end, applied in part or left it in no stance\n");
        std::abort();
    }
    return 0;
}

// A wheeled vehicle's record (the vehicle's, then the wheel count and each wheel's spin and suspension): one refused
// changes nothing, and no wheel restored is other than a number.
int RunWheeledVehicleRecord(const uint8_t* data, size_t size)
{
    RecordDatabase database;
    WheeledVehicle* vehicle = MakeWheeledVehicle(database.GetCallback());
    CoreObject* crew = vehicle->GetCrew();
    std::unique_ptr<CheckpointStream> stream = AsRecordOf(*vehicle, data, size, 4096);
    const std::vector<std::string> before = Record(*vehicle);
    vehicle->LoadState(*stream);
    bool numbers = vehicle->GetWheels().GetCount() == 4;
    for (const WheelState& wheel : vehicle->GetWheels())
    {
        numbers = numbers && std::isfinite(wheel.mSpinAngle) && std::isfinite(wheel.mSuspensionOffset);
    }
    if (stream->GetReadPosition() > stream->GetSize() || !numbers ||
        (stream->HasReadFailed() && (vehicle->GetCrew() != crew || Record(*vehicle) != before)))
    {
        std::fprintf(stderr, "The wheeled vehicle's record was read past its end, applied in part or gave wheels that "
                             "are no numbers\n");
        std::abort();
    }
    return 0;
}

// A player's statistics (eight counters): one cut short changes none of them.
int RunStatisticsRecord(const uint8_t* data, size_t size)
{
    ActorStatistics statistics;
    MakeCountedStatistics(statistics);
    CheckpointStream empty;
    std::unique_ptr<CheckpointStream> stream = empty.CopyWithBytes(data, int(size > 64 ? 64 : size));
    const std::vector<std::string> before = Record(statistics);
    statistics.LoadState(*stream);
    if (stream->GetReadPosition() > stream->GetSize() || (stream->HasReadFailed() && Record(statistics) != before))
    {
        std::fprintf(stderr, "The statistics' record was read past its end or applied in part\n");
        std::abort();
    }
    return 0;
}

// A script's sound (its resource, whether it played, whether it is positional, its group) read against the level's
// sound player: one refused makes no instance; one read whole makes at most one, in a group the player has. Then an
// ambient stream's record (the stream, each channel's fade): one refused leaves a new ambient without stream or fades,
// one read whole holds a fade for each channel of its stream.
int RunSoundRecords(GameSoundPlayer& player, const uint8_t* data, size_t size)
{
    Counted<SoundResource> siren = MakeSiren();
    Counted<ScriptSound> playing = MakePlayingSound(player, siren.Get());
    std::unique_ptr<CheckpointStream> stream = AsRecordOf(*playing, data, size, 64);
    const int instances = player.GetInstanceCount();
    Counted<ScriptSound> restored(new ScriptSound());
    restored->LoadState(*stream);
    const int handle = restored->GetHandle();
    const int made = player.GetInstanceCount() - instances;
    if (stream->GetReadPosition() > stream->GetSize() ||
        (stream->HasReadFailed() && (handle != GameSoundPlayerService::kNoHandle || made != 0)) || made > 1 ||
        (handle != GameSoundPlayerService::kNoHandle &&
         (player.GetInstanceResource(handle) != siren.Get() || player.GetInstanceGroup(handle) < 0)))
    {
        std::fprintf(stderr, "The script sound's record was read past its end, applied in part or made an instance "
                             "that is not the record's\n");
        std::abort();
    }

    Counted<InterleavedSoundStream> channels = MakeTwoChannelStream();
    Counted<ScriptAmbientStream> ambient = MakeFadingAmbient(channels.Get());
    std::unique_ptr<CheckpointStream> record = AsRecordOf(*ambient, data, size, 64);
    Counted<ScriptAmbientStream> untouched(new ScriptAmbientStream());
    untouched->LoadState(*record);
    InterleavedSoundStream* read = untouched->GetStream();
    const int fades = untouched->GetFades().GetCount();
    if (record->GetReadPosition() > record->GetSize() || (record->HasReadFailed() && (read != nullptr || fades != 0)) ||
        (!record->HasReadFailed() && fades != (read != nullptr ? read->GetChannelCount() : 0)))
    {
        std::fprintf(stderr, "The ambient stream's record was read past its end, applied in part or holds fades that "
                             "are not its channels'\n");
        std::abort();
    }
    untouched->Update(0.1f);
    return 0;
}

// A spline mover's record (path, tags, destination index) read from the input in place of its own, from a stream
// that knows the mover's path and tag names: a record read whole is applied, any other leaves the mover as it was.
int RunSplineMoverRecord(const uint8_t* data, size_t size)
{
    Counted<PathResource> resource(new PathResource());
    Array<PathElement> samples;
    samples.Add(PathElement(0.0f, Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity));
    samples.Add(PathElement(10.0f, Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity));
    resource->SetSamples(samples);
    Counted<PathInstance> path(new PathInstance());
    path->SetPath(resource.Get(), 0);
    Counted<ObjectOnSplineMover> mover(new ObjectOnSplineMover());
    mover->SetPath(path.Get());
    mover->SetLooping(true);
    mover->AddEventTag(2.0f, String("Bell"));
    mover->AddDestinationTag(8.0f, String("Dock"), 1.5f);
    mover->GoToDestinationTag(String("Dock"));
    CheckpointStream saved;
    mover->SaveState(saved);
    std::unique_ptr<CheckpointStream> stream = saved.CopyWithBytes(data, int(size > 4096 ? 4096 : size));
    mover->LoadState(*stream);
    const bool unchanged = mover->GetTags().GetCount() == 2 && mover->GetDestination() == mover->GetTags()[1] &&
                           mover->GetPath() == path.Get();
    if (stream->GetReadPosition() > stream->GetSize() || (stream->HasReadFailed() && !unchanged))
    {
        std::fprintf(stderr, "The spline mover's record was read past its end or applied in part\n");
        std::abort();
    }
    const int count = mover->GetTags().GetCount();
    if (mover->GetDestination() != nullptr && (count == 0 || mover->GetTags().Find(mover->GetDestination()) < 0))
    {
        std::fprintf(stderr, "The spline mover's destination is not one of its tags\n");
        std::abort();
    }
    // What was restored runs: no time, speed or position that is not a number.
    Counted<WorldNode> node(new WorldNode());
    mover->AttachToNode(node.Get());
    mover->Update(0.1f);
    if (!std::isfinite(mover->GetCurrentTime()) || !std::isfinite(mover->GetSpeed()))
    {
        std::fprintf(stderr, "The restored spline mover runs to a value that is not a number\n");
        std::abort();
    }
    return 0;
}

// A region's record in place of its own: read whole it is applied, refused it changes nothing.
int RunRegionRecord(const uint8_t* data, size_t size)
{
    Array<uint8_t> areas;
    areas.Add(1);
    areas.Add(3);
    AIWaypointRef region;
    region.Set(7, 120, areas);
    CheckpointStream saved;
    region.Save(saved);
    const AIWaypointRef before = region;
    std::unique_ptr<CheckpointStream> stream = saved.CopyWithBytes(data, int(size > 4096 ? 4096 : size));
    const bool read = region.Load(*stream);
    if (stream->GetReadPosition() > stream->GetSize() || (!read && !(region == before)) ||
        (read && region.GetAreas().GetCount() > stream->GetSize()))
    {
        std::fprintf(stderr, "The region's record was read past its end or applied in part\n");
        std::abort();
    }
    return 0;
}

// A threat knowledge's record in place of its own: read whole it holds only levels and numbers a save can hold,
// refused it changes nothing.
int RunThreatKnowledgeRecord(const uint8_t* data, size_t size)
{
    AIThreatKnowledge knowledge;
    knowledge.SetAlertLevel(3);
    knowledge.AddSurprise(0.5f);
    CheckpointStream saved;
    knowledge.Save(saved);
    std::unique_ptr<CheckpointStream> stream = saved.CopyWithBytes(data, int(size > 4096 ? 4096 : size));
    const bool read = knowledge.Load(*stream);
    const bool unchanged = knowledge.GetAlertLevel() == 1 && knowledge.GetRequestedLevel() == 3 &&
                           knowledge.GetSurprise() == 0.5f && knowledge.GetTimeInLevel() == 0.0f;
    const bool sound =
        knowledge.GetAlertLevel() >= 0 && knowledge.GetAlertLevel() <= AIThreatKnowledge::kHighestLevel &&
        knowledge.GetRequestedLevel() >= 0 && knowledge.GetRequestedLevel() <= AIThreatKnowledge::kHighestLevel &&
        std::isfinite(knowledge.GetTimeInLevel()) && std::isfinite(knowledge.GetSurprise()) &&
        std::isfinite(knowledge.GetStationaryTime()) && std::isfinite(knowledge.GetAnchorPosition().x);
    if (stream->GetReadPosition() > stream->GetSize() || (!read && !unchanged) || (read && !sound))
    {
        std::fprintf(stderr, "The threat knowledge's record was read past its end, applied in part or out of range\n");
        std::abort();
    }
    return 0;
}

// An individual's record in place of its own (its queue, resource, threat knowledge, move and speech settings, talk
// partners and states, idle-object patterns): read whole its counts stay within their caps and its numbers finite,
// refused (a count past its cap, an id of the wrong class, a short record) it changes nothing.
int RunIndividualRecord(const uint8_t* data, size_t size)
{
    Counted<AIIndividual> individual(new AIIndividual());
    individual->SetVoiceID(4);
    individual->SetCombatRadius(12.0f);
    individual->OrderDelay(2.0f);
    Array<String> patterns;
    patterns.Add(String("bench"));
    individual->SetAllowedIdleObjects(patterns);
    CheckpointStream saved;
    individual->Save(saved);
    std::unique_ptr<CheckpointStream> stream = saved.CopyWithBytes(data, int(size > 4096 ? 4096 : size));
    const bool read = individual->Load(*stream);
    const bool unchanged = individual->GetVoiceId() == 4 && individual->GetCombatRadius() == 12.0f &&
                           individual->GetCommands().GetCount() == 1 &&
                           individual->GetAllowedIdleObjects().GetCount() == 1;
    const bool sound = std::isfinite(individual->GetCombatRadius()) && std::isfinite(individual->GetSightFactor()) &&
                       std::isfinite(individual->GetHearingFactor()) &&
                       std::isfinite(individual->GetCorpseScanTimer()) &&
                       !(individual->IsSleeping() && individual->IsGoingToSleep()) &&
                       individual->GetTalkPartners().GetCount() <= AIIndividual::kMostTalkPartners &&
                       individual->GetAllowedIdleObjects().GetCount() <= AIIndividual::kMostIdlePatterns;
    if (read == stream->HasReadFailed() || stream->GetReadPosition() > stream->GetSize() || (!read && !unchanged) ||
        (read && !sound))
    {
        std::fprintf(stderr, "The individual's record was read past its end, applied in part or out of range\n");
        std::abort();
    }
    return 0;
}

// The input as the object's record: never read past its end, and refused it changes nothing.
template <typename Saving>
bool ReadsAsRecordOf(Saving& object, const uint8_t* data, size_t size)
{
    std::unique_ptr<CheckpointStream> stream = AsRecordOf(object, data, size, 4096);
    const std::vector<std::string> before = Record(object);
    object.LoadState(*stream);
    return stream->GetReadPosition() <= stream->GetSize() && (!stream->HasReadFailed() || Record(object) == before);
}

int RunLevelObjectRecords(const uint8_t* data, size_t size)
{
    int failed = 0;
    {
        RecordDatabase database;
        LevelObjects objects(database.GetCallback());
        const char* names[] = {"timer",    "toggle object",       "multi-trigger", "object-move function",
                               "use area", "laser-charge pickup", "ladder",        "dismount area"};
        const bool read[] = {
            ReadsAsRecordOf(*objects.mTimer, data, size),  ReadsAsRecordOf(*objects.mLever, data, size),
            ReadsAsRecordOf(*objects.mMulti, data, size),  ReadsAsRecordOf(*objects.mMove, data, size),
            ReadsAsRecordOf(*objects.mArea, data, size),   ReadsAsRecordOf(*objects.mCharges, data, size),
            ReadsAsRecordOf(*objects.mLadder, data, size), ReadsAsRecordOf(*objects.mDismount, data, size)};
        for (size_t i = 0; i < sizeof(read) / sizeof(read[0]); ++i)
        {
            if (!read[i])
            {
                std::fprintf(stderr, "The %s's record was read past its end, or applied in part when refused\n",
                             names[i]);
                failed = 1;
            }
        }
        const float remaining = objects.mTimer->SecondsRemaining();
        const float progress = objects.mMove->GetProgress();
        const Vector3 slid = objects.mSlid->GetPosition();
        if (!std::isfinite(remaining) || !(progress >= 0.0f && progress <= 1.0f) || !std::isfinite(slid.x) ||
            !std::isfinite(slid.y) || !std::isfinite(slid.z) ||
            objects.mLever->GetToggleState() < ToggleObject::kRest ||
            objects.mLever->GetToggleState() > ToggleObject::kDown ||
            objects.mDismount->GetAreaState() < DismountAreaInstance::kIdle ||
            objects.mDismount->GetAreaState() > DismountAreaInstance::kInactive)
        {
            std::fprintf(stderr, "A level object's record was applied out of range\n");
            failed = 1;
        }
    }
    // The timers' list holds what the records' database made.
    CountdownTimer::ClearAll();
    if (failed != 0)
    {
        std::abort();
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gDevice == nullptr)
    {
        Setup();
    }
    (void)RunCheckingHeapLeaks([&] { return RunSplineMoverRecord(data, size); });
    (void)RunCheckingHeapLeaks([&] { return RunRegionRecord(data, size); });
    (void)RunCheckingHeapLeaks([&] { return RunThreatKnowledgeRecord(data, size); });
    (void)RunCheckingHeapLeaks([&] { return RunIndividualRecord(data, size); });
    return RunCheckingHeapLeaks(
        [&]
        {
            return RunInput(data, size) | RunCharacterRecords(data, size) | RunVehicleRecord(data, size) |
                   RunTurretRecord(data, size) | RunSentryBotRecord(data, size) | RunHumanoidRecord(data, size) |
                   RunWheeledVehicleRecord(data, size) | RunStatisticsRecord(data, size) |
                   RunLevelObjectRecords(data, size);
        });
}
