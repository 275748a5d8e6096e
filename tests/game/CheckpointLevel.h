#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "effects/game/GameEffect.h"
#include "game/script/ScriptInterface.h"
#include "weapons/devices/Explosive.h"
#include "weapons/devices/LaserSensorInstance.h"
#include "weapons/devices/ProximitySensorInstance.h"
#include "weapons/devices/SensorInstance.h"
#include "weapons/objects/BreakableObject.h"
#include "weapons/objects/DestructibleObject.h"

#include <string>
#include <vector>

class CheckPoint;
class CoreScript;
class FirstPerson;
class GameSystemService;
class AIAgent;
class GameTestAgentHolder;
class GameTestEntity;
class HumanoidActor;
class MemoryFileDevice;
class ObjectDatabase;
class Trigger;

// A small running level whose state checkpoints hold, for the checkpoint's round-trip tests and its fuzzer: the level
// "T" started from two script lumps that keep a few globals (strings, numbers, a table, an object) and define
// "Describe" (their globals into the result text) and "Change" (other values), three soldiers of a class
// checkpoints hold (kEntityActor | kEntityAI | kEntityUCF; the second with an ActorMover, the third with an
// ObjectMover), one game effect half a second into its run, and a trigger ("Gate", a quarter of a second Idle)
// with the send-event function it sets off ("Signal"), and a checkpoint ("Bridge", on a sphere nobody is in, the first
// soldier its member). It needs the game's classes registered and the in-memory device
// mounted as "cache:"; it becomes the application (and the installed game system) and stops being it when it goes.
class CheckpointLevel
{
public:
    // False, with the reason, when a script does not compile or its lump cannot be built.
    static bool WriteScripts(MemoryFileDevice& device, std::string& error);

    // With a humanoid soldier too ("Trooper", crouching, driven by an AI controller), of a class checkpoints hold; with
    // an armed explosive charge too (9 s of its fuse left), held by an entity ("Sapper") whose record carries the
    // charge's.
    // With sensors too: a mine set off ("Mine", 9 s of its charge's fuse left), an armed trip wire ("Tripwire", its
    // beam measured at 7.5) and an armed proximity mine ("Proximity"), each of a class checkpoints hold.
    // With scenery too: a destructible crate ("Crate", 30 of its 60 health left, holding a charge of its own) and a
    // breakable window ("Window", 20 health).
    explicit CheckpointLevel(bool withHumanoid = false, bool withCharge = false, bool withSensors = false,
                             bool withScenery = false);
    ~CheckpointLevel();

    CheckpointLevel(const CheckpointLevel&) = delete;
    CheckpointLevel& operator=(const CheckpointLevel&) = delete;

    ScriptInterface* GetApplication() const { return mApplication.Get(); }
    ObjectDatabase* GetWorld() const;
    // The result texts of both scripts' "Describe", joined by '/'.
    std::string DescribeGlobals();
    // What a player does between two checkpoints: everyone moves, turns and speeds, the game effect runs on, the
    // globals change, the humanoid stands up, aims, is hurt and pushes harder, the trigger is disabled and half a
    // second older, the crate is hit for 20 and the window broken, a new entity joins the level (returned).
    GameTestEntity* Play();

    std::vector<GameTestEntity*> mSoldiers;
    HumanoidActor* mHumanoid = nullptr;
    Counted<GameEffectResource> mEffectResource;
    Counted<GameEffectInstance> mEffect;
    Trigger* mTrigger = nullptr;
    CheckPoint* mCheckPoint = nullptr;
    Counted<ExplosiveResource> mExplosiveResource;
    Counted<ExplosiveInstance> mExplosive;
    Counted<SensorResource> mMineResource;
    Counted<LaserSensorResource> mTripwireResource;
    Counted<ProximitySensorResource> mProximityResource;
    SensorInstance* mMine = nullptr;
    LaserSensorInstance* mTripwire = nullptr;
    ProximitySensorInstance* mProximity = nullptr;

    // A player entry with a first-person view, whose record the checkpoint's player-views section holds: bound to
    // the humanoid when there is one, with its pad controller, crouched, with stamina 60 and 3 grenades thrown.
    FirstPerson* AddPlayerView();
    // An entity ("Post", of a class checkpoints hold) whose record carries the agent's, which keeps the agent in the
    // checkpoint as an actor's record will keep its individual: an agent that no record holds is pruned at a
    // checkpoint. The agent joins the level's AI manager's individuals.
    GameTestAgentHolder* AddAgentHolder(AIAgent* agent);
    FirstPerson* mView = nullptr;
    Counted<DestructibleObjectResource> mCrateResource;
    Counted<ExplosiveResource> mCrateCharge;
    Counted<CollisionResource> mWindowShape;
    DestructibleObjectInstance* mCrate = nullptr;
    BreakableObject* mWindow = nullptr;

private:
    void AddSensors();

    std::string Call(CoreScript* script, const char* function);
    void AddScenery();

    Counted<ScriptInterface> mApplication;
    GameSystemService* mPreviousService = nullptr;
};
