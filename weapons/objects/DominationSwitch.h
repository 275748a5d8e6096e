#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "mesh/drawable/DrawableObject.h"
#include "weapons/triggers/AreaTrigger.h"

#include <cfloat>
#include <cstdint>
#include <memory>

class DominationSwitchInstance;
class MsgInit;
class SoundResource;
class StaticMeshResource;

// A domination switch's settings: the side of a new switch ("Faction", a relation-flags word, neutral 0x800 by
// default), the interval of its holder's points ("AwardTime", seconds), a mesh for each of UCF, Draskari and
// neutral, and the sound played when it becomes each. "AwardTime" from an object file or a script that is not a
// finite number above 0 is refused with a report (it would award a point every step or never). Registered as
// "DominationSwitchResource" (parent "Resource").
class DominationSwitchResource : public Resource
{
    DROVMARK_DECLARE_CLASS(DominationSwitchResource)

public:
    static constexpr uint32_t kClassFlags = 2;
    static constexpr uint32_t kDefaultFaction = 0x800;
    static constexpr float kDefaultAwardTime = 15.0f;

    // A DominationSwitchInstance holding this resource, on the side "Faction".
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    void SetAwardTime(float seconds);

    uint32_t mFaction = kDefaultFaction;
    float mAwardTime = kDefaultAwardTime;
    Counted<StaticMeshResource> mDraskariMesh;
    Counted<StaticMeshResource> mUcfMesh;
    Counted<StaticMeshResource> mNeutralMesh;
    Counted<SoundResource> mUcfSwitchSound;
    Counted<SoundResource> mDraskariSwitchSound;
    Counted<SoundResource> mNeutralSwitchSound;
};

// The drawn part of a domination switch: the visibility system keeps it while the switch is in a database, and it
// asks the switch for everything but the render state, which does not change.
class DominationSwitchDrawable final : public DrawableObject
{
public:
    explicit DominationSwitchDrawable(DominationSwitchInstance& owner) : mOwner(owner) {}

    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    // Nothing: the mesh draws the records it added.
    void Draw(RenderView*) override {}
    void Prefetch(StreamingRequest* request) override;
    bool IsInVisibleRange(const Vector3& point) override;
    void GetBounds(Box& bounds) override;
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState&) override { return false; }

private:
    DominationSwitchInstance& mOwner;
};

// The objective of the Domination mode: an area that belongs to the side whose actors stand in it alone. Each look
// at its input, where the game is authoritative and the game mode is Domination, sets the side from the factions of
// the actors inside: one faction alone takes it, UCF and Draskari together make it neutral (0x800), other mixes give
// their bits. An area with nobody inside, or with only things that are not actors (a grenade, a crate), keeps its
// side. Taking the switch sends MsgDomination to the statistics of every taker inside, counts one objective for the
// new holder and one less for the old, shows the notice in the topic "Online" and plays the side's sound; it is
// broadcast as game event 8. The holder then earns one point after every AwardTime seconds, counted from the
// capture (none before the first capture). Other machines change side only through ChangeSide when event 8
// arrives; their input answers true and they award nothing. Without a resource a switch is inert: it draws nothing
// and never changes side.
//
// Checkpoint record: the trigger's 34 bytes, then the side (u32, faction bits only) and the award timer (f32, not a
// number or below 0 refused); a record outside these ranges is refused as corrupt and changes nothing. Registered as
// "DominationSwitchInstance" (parent "AreaTrigger"). Main thread only.
class DominationSwitchInstance : public AreaTrigger
{
    DROVMARK_DECLARE_CLASS(DominationSwitchInstance)

public:
    static constexpr uint32_t kNeutral = 0x800;
    // The UCF, Draskari and ENEMY bits every switch watches.
    static constexpr uint32_t kSwitchMask = 0x700;
    static constexpr int kSoundGroup = 6;
    static constexpr float kSoundRangeScale = 1.25f;
    static constexpr float kNoAward = FLT_MAX;
    static constexpr const char* kUcfWonNotice = "UCFDominationSwitchWon";
    static constexpr const char* kDraskariWonNotice = "DRKDominationSwitchWon";
    static constexpr const char* kUcfLostNotice = "UCFDominationSwitchLost";
    static constexpr const char* kDraskariLostNotice = "DRKDominationSwitchLost";

    DominationSwitchInstance();
    ~DominationSwitchInstance() override;

    // Sets the side; true when it changed. Binds the AI faction named for the side.
    bool SetSide(uint32_t side);
    // SetSide, then the objectives, the notice and the sound of the change; true when it changed. Also what the
    // network game calls when event 8 arrives.
    bool ChangeSide(uint32_t side);
    uint32_t GetSide() const { return mSide; }
    float GetAwardTimer() const { return mAwardTimer; }
    CoreObject* GetAIFaction() const { return mAIFaction.Get(); }
    // The mesh of the side: UCF when it has the UCF bit, else Draskari with that bit, else neutral; null without
    // resource.
    StaticMeshResource* GetCurrentMesh() const;
    // The mesh's "Maximum visible distance" scaled by the renderer's factor (-1 and the largest float as they are);
    // 0 without resource or mesh.
    float GetVisibleDistance() const;
    DominationSwitchDrawable& GetDrawable() { return mDrawable; }

    DominationSwitchResource* GetResource() const { return mResource.Get(); }
    void SetResource(DominationSwitchResource* resource) { mResource.Reset(resource); }

    // Script methods.
    bool IsFree() { return mSide == kNeutral; }
    bool IsFaction(const char* name);
    void SetDescription(const char* description) { mDescription = String(description); }
    String GetDescription() { return mDescription; }

    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    void Update(float dt) override;
    void OnInit(MsgInit& message) override;
    bool EvaluateInput() override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

private:
    String GetNotice(const char* key) const;

    uint32_t mSide = kNeutral;
    Counted<CoreObject> mAIFaction;
    Counted<DominationSwitchResource> mResource;
    float mAwardTimer = kNoAward;
    String mDescription;
    DominationSwitchDrawable mDrawable{*this};
    bool mDrawableShown = false;
};
