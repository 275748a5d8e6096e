#pragma once

#include "ai/agents/AIRandom.h"
#include "ai/agents/AITimeSlicedList.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIStimulusManager.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class AIAgent;
class AIDangerArea;
class AIFaction;
class AIGoal;
class AIMarker;
class AISignalManager;
class Entity;
class MsgInit;

// The one object that owns the AI of a level. It keeps the individuals and the squads in two time-sliced lists and
// lets them think in turn (individuals once per 0.2 s, squads once per 0.5 s, spread over the steps), owns the AI's
// random generator, answers lookups by name, forwards the requests to forget an object or an entity to every agent and
// tells the mission script when an agent has carried out a scripted command.
//
// The game system makes one per level by class name (the game's own subclass), publishes it as the current manager
// (SetCurrent, which every AI class reads through Get), sends it MsgInit and calls ResetClocks, then UpdateWorld once
// per simulation step with the game time; it goes with the level, squads first, then the individuals. The operations
// that need the game's own object classes (references of world objects, script events) are the subclass's. Single
// threaded: steps, scripts and entity callbacks all run on the main thread; agents join and leave between steps.
//
// It is the entities' AIManagerService while it is the level's: the faction lookups, the danger areas that charges,
// projectiles and vehicles place, the stimulus pool, and the objects leaving the world. The near misses, the faction
// fan-out and the directed squads answer as no AI would until the individuals and squads come.
class AIManager : public CoreObject, public AIManagerService
{
    DROVMARK_DECLARE_CLASS(AIManager)

public:
    static constexpr float kIndividualPeriod = 0.2f;
    static constexpr float kSquadPeriod = 0.5f;
    static constexpr float kBodyPeriod = 0.033333335f;
    static constexpr float kStimulusPeriod = 0.2f;
    // Danger areas the list has room for from level start.
    static constexpr int32_t kDangerAreaRoom = 50;

    // The individuals a near-miss test takes at once: the bits of one word.
    static constexpr int32_t kNearMissRun = 64;

    AIManager();
    ~AIManager() override;

    // UpdateWorld, then a body cycle over the individuals. The game's frame calls UpdateWorld alone; each actor's AI
    // controller updates its individual's body every frame.
    virtual void Update(float time);
    // The per-step update: the squads think, then the individuals.
    virtual void UpdateWorld(float time);
    // The first marker of the level whose name equals the text exactly, or null.
    virtual AIMarker* FindMarker(const String& name) const;
    // The first marker whose stored waypoint is the waypoint, or null.
    virtual AIMarker* FindMarkerAtWaypoint(uint16_t waypoint) const;
    // The AI reference of the named world object; null when nothing has the name.
    virtual AIObjectRef GetObjectRefByName(const String& name) = 0;
    // The marker's AI reference (through the markers' interface); a reference that designates nothing for null.
    static AIObjectRef MarkerRef(AIMarker* marker);
    // The reference of the marker of that name, or one that designates nothing.
    AIObjectRef MarkerRefByName(const String& name) const { return MarkerRef(FindMarker(name)); }
    // The AI reference of a game object; null for none.
    virtual AIObjectRef GetObjectRefOf(CoreObject* object) = 0;
    // Only for a reference that names an object: every agent of both lists forgets it.
    virtual void ForgetObject(const AIObjectRef& object);
    virtual void OnIndividualDisabled(AIAgent* agent);
    virtual void OnIndividualEnabled(AIAgent* agent);
    virtual CoreObject* GetHelperB();
    virtual CoreObject* GetHelperA();
    // Delivers the named event for the agent to the mission script.
    virtual void SendScriptEvent(AIAgent* agent, const String& event) = 0;
    // The goal's class name followed by "Complete", for the agent.
    virtual void OnCommandComplete(AIAgent* agent, AIGoal* goal);

    // The manager every AI class reads; null between levels. The game system sets it.
    static AIManager* Get() { return sCurrent; }
    static void SetCurrent(AIManager* manager) { sCurrent = manager; }

    // Level start: the generator starts again from 0; the level's signal manager, factions, danger areas and markers
    // are found (each marker learns its nearest waypoint, where the level has navigation data), and the default
    // faction ("Default", short name "DEF") is made.
    void OnInit(MsgInit& message);
    // The game time and both lists' clocks to the time, cursors to 0; the stimuli update at the first UpdateWorld.
    void ResetClocks(float time);

    // One draw of the AI generator (AIRandom::Float).
    float Random(const char* site) { return mRandom.Float(site); }
    AIRandom& GetRandom() { return mRandom; }
    float GetGameTime() const { return mGameTime; }
    bool IsNight() const { return mNight; }

    // Inserted at the front of their list, with a counted reference (null adds nothing).
    void AddAgent(AIAgent* agent);
    void AddSquad(AIAgent* squad);
    // Tells every agent of both lists, then takes the agent out of the individuals. Not listed: nothing.
    void RemoveAgent(AIAgent* agent);
    // Every agent of both lists learns that the agent goes.
    void DropAgent(AIAgent* agent);
    void RemoveSquad(AIAgent* squad);
    // The agents whose state checkpoints keep: the individuals, then the squads, in list order.
    void CollectObjects(Array<AIAgent*>& out) const;
    // The last entry first, until the list is empty.
    void RemoveAllAgents();
    void RemoveAllSquads();
    // The first agent whose name equals the text exactly, or null.
    AIAgent* FindIndividual(const String& name) const;
    AIAgent* FindSquad(const String& name) const;
    // Appends every individual whose object lies strictly closer to the position than the radius.
    void FindAgentsInRadius(const Vector3& position, Array<AIAgent*>& out, float radius) const;
    // Every agent of both lists forgets the entity, which leaves the world.
    void ForgetEntity(Entity* entity) override;
    void NotifyCommandComplete(AIAgent* agent, AIGoal* goal) { OnCommandComplete(agent, goal); }
    // The first faction of the level whose name equals the text ignoring case, or null. The default faction is not
    // among them unless the level holds it too.
    AIFaction* FindFaction(const String& name) override;
    // What objects without a faction of their own answer; null before level start.
    AIFaction* GetDefaultFaction() const override { return mDefaultFaction.Get(); }
    // Factions are told apart by class: another object is no faction and hostile to nothing.
    bool IsHostileTo(const CoreObject* faction, const CoreObject* other) override;
    // The level's, or null when its database has none.
    AISignalManager* GetSignalManager() const { return mSignalManager; }
    // A new danger area of that name at the end of the list, stamped with the game time; its maker places it. Null
    // only when its class is not registered.
    AIDangerArea* CreateDangerArea(const String& name);
    // Takes the area out of the list (the last area takes its place) and releases it; nothing when it is not listed.
    void RemoveDangerArea(AIDangerArea* area) override;
    const Array<Counted<AIDangerArea>>& GetDangerAreas() const { return mDangerAreas; }
    const Array<Counted<AIMarker>>& GetMarkers() const { return mMarkers; }

    const AITimeSlicedList& GetAgents() const { return mAgents; }
    const AITimeSlicedList& GetSquads() const { return mSquads; }
    float GetLastStimulusUpdate() const { return mLastStimulusUpdate; }
    AIStimulusManager& GetStimuli() { return mStimuli; }

    // The rest of AIManagerService.
    void OnObjectFactionChanged(const AIObjectRef& object) override;
    void RemoveObject(const AIObjectRef& object) override { ForgetObject(object); }
    // The attributes' references, as every object's.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // A sight or a sound of the pool (AIStimulusManager::PostSight, PostSound), stamped with the game time; null when
    // the pool is exhausted. The sound's radius is its loudness.
    AIStimulus* PostStimulusKind1(const Vector3& position, const Vector3& velocity, const AIObjectRef& source,
                                  int32_t first, int32_t second, uint8_t flags, float lifetime, float strength,
                                  float weight) override;
    AIStimulus* PostStimulusKind2(const Vector3& position, const AIObjectRef& source, int32_t first, int32_t second,
                                  uint8_t flags, float lifetime, float radius, float inner, float outer) override;
    // An unnamed area at the position, of the radius, expiring after the time.
    void CreateDangerArea(const Vector3& position, float radius, float expiry) override;
    // Every individual hostile to the shooter within the radius of the closest point of the segment counts a near miss.
    void CountNearMisses(const AIObjectRef& shooter, const Vector3& start, const Vector3& end, float radius) override;
    // A frame's bullets at once: between the two, CountNearMisses reads the individuals' positions and sides once (and
    // again only when an individual joins, leaves or changes side), so nothing may move them meanwhile.
    void BeginNearMissPass();
    void EndNearMissPass();
    // The near-miss distances four at a time (on, where the processor has the vector unit) or one at a time; both
    // give the same answers.
    static void SetVectorNearMisses(bool on) { sVectorNearMisses = on; }
    // A named one at the origin with radius 0, for its maker to place. The maker holds it until it hands it back, so
    // forgetting its source does not take it away.
    AIDangerArea* AddDangerArea(const String& name) override;

    // The script methods.
    CoreObject* ScriptFindIndividual(const String& name);
    CoreObject* ScriptFindSquad(const String& name);
    CoreObject* ScriptCreateDangerArea(const String& name);
    void ScriptRemoveDangerArea(AIDangerArea* area);

private:
    struct NearMissTarget
    {
        const AIFaction* mFaction = nullptr;
        AIAgent* mAgent = nullptr;
        AIObjectRef mObject;
    };

    void ReadNearMissTargets();
    void ReadNearMissHostility(const AIFaction* shooterFaction);
    // Removes the area at the index: the last one takes its place.
    void RemoveDangerAreaAt(int32_t index);
    bool IsHandedOut(const AIDangerArea* area) const;
    static AIAgent* FindIn(const AITimeSlicedList& list, const String& name);
    inline static AIManager* sCurrent = nullptr;
    inline static bool sVectorNearMisses = true;

    // Not counted: the level's database owns it and outlives the manager.
    AISignalManager* mSignalManager = nullptr;
    AIStimulusManager mStimuli;
    float mLastStimulusUpdate = 0.0f;
    AITimeSlicedList mAgents;
    AITimeSlicedList mSquads;
    Array<Counted<AIFaction>> mFactions;
    Counted<AIFaction> mDefaultFaction;
    Array<Counted<AIDangerArea>> mDangerAreas;
    Array<Counted<AIMarker>> mMarkers;
    // The areas of mDangerAreas that AddDangerArea handed to a maker that keeps its pointer.
    Array<AIDangerArea*> mHandedOut;
    AIRandom mRandom;
    // Counts the changes of the individuals and their sides, which void what a near-miss pass has read.
    uint32_t mAgentsVersion = 0;
    uint32_t mNearMissTargetsVersion = 0;
    bool mNearMissPass = false;
    Array<NearMissTarget> mNearMissTargets;
    // Which of them the side below counts as enemies, a bit each; null when not yet known.
    Array<uint64_t> mNearMissHostile;
    const AIFaction* mNearMissHostileTo = nullptr;
    // Their positions, one axis after the other.
    Array<float> mNearMissX;
    Array<float> mNearMissY;
    Array<float> mNearMissZ;
    float mGameTime = 0.0f;
    bool mNight = false;
};
