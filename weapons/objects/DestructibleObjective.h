#pragma once

#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/AIObjectRef.h"
#include "weapons/objects/DestructibleObject.h"

#include <cstdint>

struct AIStimulus;

// A destructible objective's resource: a destructible object's, with the strengths of the visual and the aural
// stimulus its objectives post for the AI. Registered as "DestructibleObjectiveResource" (parent
// "DestructibleObjectResource").
class DestructibleObjectiveResource : public DestructibleObjectResource
{
    DROVMARK_DECLARE_CLASS(DestructibleObjectiveResource)

public:
    static constexpr uint32_t kClassFlags = 0x100;

    DestructibleObjectiveResource() = default;
    ~DestructibleObjectiveResource() override = default;

    // A DestructibleObjectiveInstance holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    float mVisualStimulus = 1.0f;
    float mAuralStimulus = 1.0f;
};

// A destructible object that the multiplayer modes use as a target. Only the enemies of its faction (or hits without
// an attacker) damage it; its health is decided where the game is authoritative and published under its network
// index, and the other machines change it only when the published value arrives (SetHealth). At 0 or below it is
// destroyed and a notice names the side that lost it ("UCFObjectiveDestroyed", "DRKObjectiveDestroyed" in the topic
// "Online", formatted with its description; no text for other factions). While it stands it posts one visual and one
// aural stimulus for the AI, kept until it leaves the world. The AI reads it through ObjectiveAIInterface.
//
// Its faction is the faction field of its entity flags (FRIEND until a level or script sets one). Its collision part
// always has group bit 1 and never bit 0x10000000. Registered as "DestructibleObjectiveInstance" (parent
// "DestructibleObjectInstance"). Main thread only.
class DestructibleObjectiveInstance : public DestructibleObjectInstance
{
    DROVMARK_DECLARE_CLASS(DestructibleObjectiveInstance)

public:
    static constexpr uint32_t kClassFlags = 0x100;
    static constexpr uint32_t kGroupSet = 0x1u;
    static constexpr uint32_t kGroupCleared = 0x10000000u;
    static constexpr float kAuralOuterRange = 60.0f;
    static constexpr float kNoticeRed = 0.2f;
    static constexpr float kNoticeGreen = 1.0f;
    static constexpr float kNoticeBlue = 0.2f;
    static constexpr const char* kNoticeTopic = "Online";
    static constexpr const char* kUcfNotice = "UCFObjectiveDestroyed";
    static constexpr const char* kDraskariNotice = "DRKObjectiveDestroyed";

    DestructibleObjectiveInstance();
    ~DestructibleObjectiveInstance() override;

    // Applies a health: at 0 or below the object is destroyed and the notice shown (again at every such change). A
    // health that is not a number is refused with a report. Also what the network objective list calls on the
    // machines that receive a published health.
    void SetHealth(float health);
    // Where the game is authoritative: SetHealth, then the health published. Elsewhere nothing.
    void OnHealthChanged(float health);
    // The notice of the objective's destruction, as shown (empty for a faction other than UCF and Draskari).
    String GetDestroyedNotice();

    // Script methods.
    void SetDescription(const char* description);
    String GetDescription() { return mDescription; }

    int32_t GetNetworkIndex() const { return mNetworkIndex; }
    void SetNetworkIndex(int32_t index) { mNetworkIndex = index; }
    AIStimulus* GetVisualStimulus() const { return mVisualStimulus; }
    AIStimulus* GetAuralStimulus() const { return mAuralStimulus; }

    // Entity.
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    void SetChanged() override;
    bool ReceiveHit(const HitInfo& hit) override;
    AIObjectRef GetAIObjectRef() override { return mAIRef; }
    void Update(float dt) override;

protected:
    // The MsgInit handler: the destructible object's, then the AI reference.
    void OnInit(MsgInit& message);
    // Whether the attacker is an enemy of the objective's faction.
    bool IsHostileAttacker(Entity& attacker);

    AIObjectRef mAIRef;
    AIStimulus* mAuralStimulus = nullptr;
    AIStimulus* mVisualStimulus = nullptr;
    String mDescription;
    int32_t mNetworkIndex = -1;
};

// How the AI sees a destructible objective: kind 7, standing (health 1) until destroyed (0), one target point at its
// position raised by its height (at most 1.5), looking along +Y, named "Objective". One static instance; every
// objective's AI reference names it. The answers follow the AI's query order, the neutral ones left to the base; the
// object is always a DestructibleObjectiveInstance.
class ObjectiveAIInterface : public AIObjectInterface
{
public:
    static constexpr int32_t kKind = 7;
    static constexpr float kMaxAimHeight = 1.5f;

    static ObjectiveAIInterface& Instance();

    bool IsValid(CoreObject* object) const override;

    int32_t GetKind(CoreObject* object) const override;
    // The objective's AI faction; null without one.
    CoreObject* GetFaction(CoreObject* object) const override;
    float GetHealth(CoreObject* object) const override;
    int32_t GetTargetPointCount(CoreObject* object) const override;
    Vector3 GetTargetPoint(CoreObject* object, int32_t index) const override;
    int32_t GetPointCount(CoreObject* object, int32_t pointSet) const override;
    Vector3 GetPoint(CoreObject* object, int32_t pointSet, int32_t index) const override;
    float GetClearanceRadius(CoreObject* object, int32_t mode) const override;
    float GetDefensiveCapability(CoreObject* object) const override;
    Vector3 GetPosition(CoreObject* object) const override;
    uint16_t GetWaypoint(CoreObject* object) const override;
    float GetHeading(CoreObject* object) const override;
    Vector3 GetVelocity(CoreObject* object) const override;
    float GetSpeed(CoreObject* object) const override;
    float GetHeight(CoreObject* object) const override;
    float GetRadius(CoreObject* object) const override;
    Vector3 GetViewPosition(CoreObject* object) const override;
    String GetName(CoreObject* object) const override;
    Entity* GetEntity(CoreObject* object) const override;
    String GetExtraText(CoreObject* object) const;
    // "Objective Health %d" with the health as an integer.
    String GetDebugText(CoreObject* object) const override;

private:
    ObjectiveAIInterface() = default;
};
