/*
 * Builds a small level in mid-action, so that a checkpoint has state other than the defaults to
 * save. WriteScripts has to put the two script lumps on the device first, because the constructor
 * starts level "T" from them and then fills its world with objects. Play changes the scripts'
 * globals and much of the objects' state, and DescribeGlobals reads the globals back as text for
 * comparison. The destructor lets go of the effect and the charge, ends the level and takes the
 * application out of its two global places.
 */
#include "tests/game/CheckpointLevel.h"

#include "ai/agents/AIManager.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/movers/ActorMover.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/FirstPerson.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/LumpLoader.h"
#include "level/objects/CheckPoint.h"
#include "tests/game/GameTestEntity.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileScript.h"
#include "tools/corefile/CoreFileWriter.h"
#include "weapons/triggers/SendEventFunction.h"
#include "weapons/triggers/SphereArea.h"
#include "weapons/triggers/Trigger.h"

namespace
{

// Wraps the source in a core file of one record with one object, whose own data receives the
// compiled script. When compiling fails, the && skips Build, so the error still tells of the
// script.
bool ScriptLump(const std::string& source, std::string& bytes, std::string& error)
{
    using namespace CoreFileType;
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("DrovMarkScript");
    record.AddEntry("General.Name", Code("STR "), kText);
    CoreFileWriter::Object& object = record.AddObject(1);
    object.Set("General.Name", CoreFileValue::Text("Script0"));
    return AppendCompiledScript(object.OwnData(), "Script", source, error) && writer.Build(bytes, error);
}

// Describe gives "alpha:3" at first and "beta:9" after Change. gSelf puts an object reference
// among the globals, which neither function reads or changes.
const char* const kGameModeSource = "gKills = 3\n"
                                    "gName = 'alpha'\n"
                                    "gSelf = gGameInterface\n"
                                    "function Describe() gGameInterface:SetResultText(gName .. ':' .. gKills) end\n"
                                    "function Change() gKills = 9 gName = 'beta' end\n";
// Describe gives "1:false" at first and "4:true" after Change. The boolean goes through tostring
// because the script language cannot join one to a string with "..". The nested names table, with
// its repeated 'a', is left alone by both functions.
const char* const kMissionSource =
    "gStage = {step = 1, done = false, names = {'a', 'b', 'a'}}\n"
    "function Describe() gGameInterface:SetResultText(gStage.step .. ':' .. tostring(gStage.done)) end\n"
    "function Change() gStage.step = 4 gStage.done = true end\n";

} // namespace

bool CheckpointLevel::WriteScripts(MemoryFileDevice& device, std::string& error)
{
    std::string gameMode;
    std::string mission;
    // Both lumps are built before either is stored, so a failure leaves the device as it was.
    if (!ScriptLump(kGameModeSource, gameMode, error) || !ScriptLump(kMissionSource, mission, error))
    {
        return false;
    }
    // The "T" in both paths has to match the script names the constructor sets before it starts
    // the level.
    device.SetFile(std::string("Lumps/") + kLumpCategoryGameMode + ".T.core", gameMode);
    device.SetFile(std::string("Lumps/") + kLumpCategoryMission + ".T.core", mission);
    return true;
}

CheckpointLevel::CheckpointLevel(bool withHumanoid, bool withCharge, bool withSensors, bool withScenery)
    : mApplication(RttiCast<ScriptInterface>(CreateApplication()))
{
    SetApplication(mApplication.Get());
    // As the start-up driver does: the entity layer reaches the game system through its seam.
    mPreviousService = GameSystemService::Install(mApplication.Get());
    mApplication->Start();
    (void)mApplication->ReadUserSettings();
    GamePlayInfo* game = mApplication->GetGamePlayInfo();
    (void)game->SetLevelFile(String("T"));
    (void)game->SetModeScript(String("T"));
    (void)game->SetMissionScript(String("T"));
    // The level file and both script names have to be set by now, since the level starts from
    // them.
    mApplication->StartLevel();
    mApplication->AddCheckpointClass(&GameTestEntity::StaticClassDescriptor);

    const float places[3][3] = {{1.0f, 2.0f, 0.0f}, {-4.0f, 6.0f, 1.0f}, {8.0f, -3.0f, 0.5f}};
    for (int i = 0; i < 3; ++i)
    {
        Counted<GameTestEntity> entity(new GameTestEntity());
        (void)entity->SetName(String(("Soldier" + std::to_string(i)).c_str()));
        entity->SetFlags(kEntityActor | kEntityAI | kEntityUCF);
        Quaternion turn;
        // The angles are 0, 0.25 and 0.5, so each soldier has a heading of its own.
        turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.25f * float(i));
        entity->Teleport(Vector3(places[i][0], places[i][1], places[i][2]), turn, true);
        // The first soldier stays without a mover, so a checkpoint meets an entity with none, one
        // with an ActorMover and one with a plain ObjectMover. Play counts on the second having
        // the ActorMover.
        if (i > 0)
        {
            AddToDatabaseInitCallback callback(GetWorld());
            ClassDescriptor* moverClass =
                i == 1 ? &ActorMover::StaticClassDescriptor : &ObjectMover::StaticClassDescriptor;
            entity->SetMover(RttiCast<ObjectMover>(ClassRegistry::CreateObject(moverClass, callback)));
        }
        GetWorld()->AddObject(entity.Get());
        // The local Counted goes at the end of each pass, so this raw pointer is good only as long
        // as the world keeps the entity.
        mSoldiers.push_back(entity.Get());
    }
    if (withHumanoid)
    {
        mApplication->AddCheckpointClass(&GameTestHumanoid::StaticClassDescriptor);
        Counted<GameTestHumanoid> humanoid(new GameTestHumanoid());
        GetWorld()->AddObject(humanoid.Get());
        mHumanoid = humanoid.Get();
        (void)mHumanoid->SetName(String("Trooper"));
        mHumanoid->SetFlags(kEntityActor | kEntityAI | kEntityUCF);
        // An AI soldier's stack, as its set-up gives it once it is one: an AI controller (without an agent).
        mHumanoid->GetControllers().Init(mHumanoid);
        mHumanoid->SetStaticHealthAttribute(100.0f);
        mHumanoid->SetDynamicHealthAttribute(20.0f);
        mHumanoid->Teleport(Vector3(0.0f, -5.0f, 0.0f), Quaternion::Identity, true);
        mHumanoid->SetStance(HumanoidActor::kStanceCrouch);
    }

    mEffectResource.Reset(new GameEffectResource());
    GameEffectEntry entry;
    entry.mParticleTime = 0.0f;
    entry.mSoundTime = 10.0f;
    mEffectResource->mEffects.Add(entry);
    mEffect.Reset(RttiCast<GameEffectInstance>(mEffectResource->CreateInstance(GetWorld(), true)));
    mEffect->SetTranslation(3.0f, 3.0f, 0.0f);
    mEffect->Trigger(true);
    // At half a second the entry's particle time of 0 is behind the effect and its sound time of
    // 10 still ahead, so it is caught partway through.
    mEffect->Update(0.5f);

    // A trigger and the function it sets off: the trigger manager's section holds both records.
    AddToDatabaseCallback add(GetWorld());
    // This callback, unlike the Init one used for the movers, leaves MsgInit to be sent by hand.
    // The names and the link from the function to its trigger are thus in place before either
    // object is initialised.
    mTrigger = RttiCast<Trigger>(ClassRegistry::CreateObject(&Trigger::StaticClassDescriptor, add));
    (void)mTrigger->SetName(String("Gate"));
    SendEventFunction* signal =
        RttiCast<SendEventFunction>(ClassRegistry::CreateObject(&SendEventFunction::StaticClassDescriptor, add));
    (void)signal->SetName(String("Signal"));
    signal->mInputTriggers.Add(mTrigger);
    MsgInit init;
    (void)mTrigger->SendMessage(init);
    (void)signal->SendMessage(init);
    mTrigger->Update(0.25f);
    // A checkpoint of the level, its trigger's record among the others: a sphere nobody is in, one soldier its member.
    auto* area = RttiCast<SphereArea>(ClassRegistry::CreateObject(&SphereArea::StaticClassDescriptor, add));
    area->SetTranslation(20.0f, 20.0f, 0.0f);
    mCheckPoint = RttiCast<CheckPoint>(ClassRegistry::CreateObject(&CheckPoint::StaticClassDescriptor, add));
    (void)mCheckPoint->SetName(String("Bridge"));
    // The area is set before the checkpoint gets its MsgInit, and the member is added after it.
    mCheckPoint->SetArea(area);
    (void)mCheckPoint->SendMessage(init);
    mCheckPoint->AddMember(mSoldiers[0], String());
    mCheckPoint->Update(0.5f);
    if (withSensors)
    {
        AddSensors();
    }
    if (withScenery)
    {
        AddScenery();
    }
    // Without a charge the constructor ends here, so set-up that does not depend on the charge
    // belongs above this line.
    if (!withCharge)
    {
        return;
    }
    // The charge's record goes into the checkpoint with its owner's.
    mApplication->AddCheckpointClass(&GameTestChargeHolder::StaticClassDescriptor);
    // With sensors as well, this replaces the resource AddSensors put in the same member; the mine
    // and the trip wire were set up with the earlier one.
    mExplosiveResource.Reset(new ExplosiveResource());
    mExplosiveResource->mFuseTime = 10.0f;
    mExplosive.Reset(RttiCast<ExplosiveInstance>(mExplosiveResource->CreateInstance(GetWorld(), true)));
    mExplosive->mMaterialType = 5;
    mExplosive->SetActive(true);
    // One second of the ten-second fuse burns here, which leaves 9.
    mExplosive->Update(1.0f);
    Counted<GameTestChargeHolder> holder(new GameTestChargeHolder());
    (void)holder->SetName(String("Sapper"));
    holder->SetFlags(kEntityActor | kEntityAI | kEntityUCF);
    holder->Teleport(Vector3(-2.0f, -2.0f, 0.0f), Quaternion::Identity, true);
    // The holder and mExplosive refer to the same charge, so Play's update of mExplosive also
    // shows in the holder's record.
    holder->mCharge = mExplosive;
    GetWorld()->AddObject(holder.Get());
}

// Registers the three sensor classes for checkpoints and puts one sensor of each in the world. The
// mine and the trip wire share one explosive resource; the proximity sensor's resource is given
// none here.
void CheckpointLevel::AddSensors()
{
    mApplication->AddCheckpointClass(&SensorInstance::StaticClassDescriptor);
    mApplication->AddCheckpointClass(&LaserSensorInstance::StaticClassDescriptor);
    mApplication->AddCheckpointClass(&ProximitySensorInstance::StaticClassDescriptor);
    mExplosiveResource.Reset(new ExplosiveResource());
    mExplosiveResource->mFuseTime = 10.0f;

    mMineResource.Reset(new SensorResource());
    mMineResource->mExplosive = mExplosiveResource;
    mMine = RttiCast<SensorInstance>(mMineResource->CreateInstance(GetWorld(), true));
    (void)mMine->SetName(String("Mine"));
    (void)mMine->Teleport(Vector3(5.0f, 5.0f, 0.0f), Quaternion::Identity, true);
    mMine->SetState(SensorInstance::kArmed);
    // The mine is armed first and then set off, and the one-second update after that takes its
    // charge's fuse from 10 to 9.
    mMine->TriggerOn(true);
    mMine->Update(1.0f);

    mTripwireResource.Reset(new LaserSensorResource());
    mTripwireResource->mExplosive = mExplosiveResource;
    mTripwire = RttiCast<LaserSensorInstance>(mTripwireResource->CreateInstance(GetWorld(), true));
    (void)mTripwire->SetName(String("Tripwire"));
    (void)mTripwire->Teleport(Vector3(-5.0f, 5.0f, 0.5f), Quaternion::Identity, true);
    mTripwire->Update(0.02f);
    // Set after the update, so that 7.5 is the last length written and not one the step could
    // measure anew.
    mTripwire->SetBeamLength(7.5f);

    mProximityResource.Reset(new ProximitySensorResource());
    mProximity = RttiCast<ProximitySensorInstance>(mProximityResource->CreateInstance(GetWorld(), true));
    (void)mProximity->SetName(String("Proximity"));
    (void)mProximity->Teleport(Vector3(0.0f, 9.0f, 0.0f), Quaternion::Identity, true);
    mProximity->Update(0.02f);
}

// Adds a crate that is already damaged and a window that is still whole. Their health is chosen
// with Play's hit of 20 in mind: the crate goes from 60 to 30 here and to 10 there, while the
// window's 20 is used up.
void CheckpointLevel::AddScenery()
{
    mApplication->AddCheckpointClass(&DestructibleObjectInstance::StaticClassDescriptor);
    mApplication->AddCheckpointClass(&BreakableObject::StaticClassDescriptor);
    mCrateCharge.Reset(new ExplosiveResource());
    mCrateCharge->mFuseTime = 2.0f;
    mCrateResource.Reset(new DestructibleObjectResource());
    mCrateResource->mHealth = 60.0f;
    mCrateResource->mDamageKinds = 27;
    mCrateResource->mExplosive = mCrateCharge;
    mCrate = RttiCast<DestructibleObjectInstance>(mCrateResource->CreateInstance(GetWorld(), true));
    (void)mCrate->SetName(String("Crate"));
    mCrate->Teleport(Vector3(5.0f, 5.0f, 0.0f), Quaternion::Identity, true);
    // The crate gets its MsgInit before the hit, so the damage falls on an initialised object.
    MsgInit init(nullptr, GetWorld());
    (void)mCrate->SendMessage(init);
    HitInfo hit;
    hit.mAmount = 30.0f;
    (void)mCrate->ReceiveHit(hit);

    auto* shape = new CollisionResourceBox();
    shape->SetLocalBounds(Box(Vector3(-1.0f, -0.01f, 0.0f), Vector3(1.0f, 0.01f, 2.0f)));
    shape->mGroup = 0x18000000u;
    // The member takes its reference to the new shape before the window is handed the raw pointer.
    mWindowShape.Reset(shape);
    Counted<BreakableObject> window(new BreakableObject());
    (void)window->SetName(String("Window"));
    window->mHealth = 20.0f;
    window->mDamageKinds = 27;
    window->SetNormalCollision(shape, 0);
    window->Teleport(Vector3(-5.0f, 5.0f, 0.0f), Quaternion::Identity, true);
    GetWorld()->AddObject(window.Get());
    (void)window->SendMessage(init);
    mWindow = window.Get();
}

// The effect and the charge were created in the level's world, so they are released while it still
// exists. EndLevel needs the application, and the application is dropped last, once neither the
// game system's place nor the global application refers to it.
CheckpointLevel::~CheckpointLevel()
{
    mEffect = nullptr;
    mExplosive = nullptr;
    mApplication->EndLevel();
    GameSystemService::Install(mPreviousService);
    SetApplication(nullptr);
    mApplication = nullptr;
}

ObjectDatabase* CheckpointLevel::GetWorld() const
{
    return mApplication->GetWorldDatabase();
}

std::string CheckpointLevel::Call(CoreScript* script, const char* function)
{
    // Clearing the text first means that a function which sets none gives an empty string and not
    // the answer of the call before.
    mApplication->SetResultText(String());
    // A null script and a call that fails both give "(failed)", so the comparison of two
    // descriptions shows the failure as text.
    if (script == nullptr || !script->GetContext().CallFunction(function))
    {
        return "(failed)";
    }
    return mApplication->GetResultText().GetText();
}

// A fresh level gives "alpha:3/1:false", and after Play it is "beta:9/4:true".
std::string CheckpointLevel::DescribeGlobals()
{
    return Call(mApplication->GetGameModeScript(), "Describe") + "/" +
           Call(mApplication->GetMissionScript(), "Describe");
}

GameTestEntity* CheckpointLevel::Play()
{
    for (GameTestEntity* soldier : mSoldiers)
    {
        // Each soldier is shifted from where it stands and turned back to no rotation: the first
        // goes from (1, 2, 0) to (3, 1, 0).
        soldier->Teleport(soldier->GetPosition() + Vector3(2.0f, -1.0f, 0.0f), Quaternion::Identity, false);
        *soldier->GetVelocity() = Vector3(0.5f, 0.0f, 0.0f);
        // The new flag is added to the present ones, so the soldiers keep the flags they were set
        // up with.
        soldier->SetFlags(soldier->GetFlags() | kEntityBuddy);
    }
    // The cast result is used unchecked, which relies on the constructor giving the second soldier
    // an ActorMover.
    RttiCast<ActorMover>(mSoldiers[1]->GetMover())->mVerticalSpeed = -3.0f;
    if (mHumanoid != nullptr)
    {
        mHumanoid->SetStance(HumanoidActor::kStanceStand);
        mHumanoid->Teleport(Vector3(1.0f, -5.0f, 0.0f), Quaternion::Identity, true);
        mHumanoid->SetAim(0.5f, 0.25f);
        mHumanoid->ApplyDamage(false, 30.0f);
        mHumanoid->SetPushPriority(5);
    }
    // This brings the effect to 0.75 seconds, still short of its sound time.
    mEffect->Update(0.25f);
    mTrigger->SetEnabled(false);
    mTrigger->Update(0.5f);
    if (mExplosive != nullptr)
    {
        mExplosive->Update(0.5f);
    }
    // AddScenery makes the crate and the window together, so the one test covers both.
    if (mCrate != nullptr)
    {
        HitInfo hit;
        hit.mAmount = 20.0f;
        (void)mCrate->ReceiveHit(hit);
        (void)mWindow->ReceiveHit(hit);
    }
    Call(mApplication->GetGameModeScript(), "Change");
    Call(mApplication->GetMissionScript(), "Change");
    // The latecomer gets a name but no flags, mover or placement. The world holds it once the
    // local Counted is gone, so the returned pointer lasts no longer than that.
    Counted<GameTestEntity> latecomer(new GameTestEntity());
    (void)latecomer->SetName(String("Latecomer"));
    GetWorld()->AddObject(latecomer.Get());
    return latecomer.Get();
}

GameTestAgentHolder* CheckpointLevel::AddAgentHolder(AIAgent* agent)
{
    mApplication->AddCheckpointClass(&GameTestAgentHolder::StaticClassDescriptor);
    Counted<GameTestAgentHolder> holder(new GameTestAgentHolder());
    (void)holder->SetName(String("Post"));
    holder->SetFlags(kEntityActor | kEntityUCF);
    holder->Teleport(Vector3(2.0f, -2.0f, 0.0f), Quaternion::Identity, true);
    // The holder takes its reference before the agent is passed to the AI manager, and it holds
    // the agent even when the level has no such manager.
    holder->mAgent.Reset(agent);
    GetWorld()->AddObject(holder.Get());
    if (AIManager* ai = mApplication->GetAIManager())
    {
        ai->AddAgent(agent);
    }
    return holder.Get();
}

// The humanoid may be null, when the level was made without one; the view then has no owner and
// the player entry no actor. No MsgInit is sent here, so the controllers are initialised by hand
// before the pad controller is set.
FirstPerson* CheckpointLevel::AddPlayerView()
{
    AddToDatabaseCallback callback(GetWorld());
    auto* view = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
    view->SetOwner(mHumanoid);
    view->GetControllers().Init(view);
    (void)view->GetControllers().SetController(ActorControllerImp::kKindPad, 0, String());
    view->SetStamina(60.0f);
    view->SetStance(FirstPerson::kStanceCrouched);
    view->SetGrenadesThrown(3);
    (void)mApplication->GetGamePlayInfo()->AddPlayer(String(), String("UCF"), String("Pad"), mHumanoid, view, 0);
    mView = view;
    return view;
}
