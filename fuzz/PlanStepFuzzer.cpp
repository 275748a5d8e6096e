// An individual's plan steps from outside: the input sets up the body's weapons (kinds, ranges, clips, rounds, last
// shots, blocked lines, all of awkward numbers when it likes), the weapon preferences with their condition programs and
// aim times as a level's files may hold them, the body goals beyond the attack's, an order, the alert level and one
// threat with its aim points, then picks a built step of the class list by name and drives it through a stream of
// operations: updates with awkward periods, the aim coming on and off target, bursts, clips, body updates, fresh
// starts, aborts and finishes. Nothing may crash, hang or leak; every answer is a step status; ending a step leaves
// slots 3 to 6 empty.

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIActionClassList.h"
#include "ai/agents/actions/AIIndividualAction.h"
#include "ai/bodies/AIFrameTime.h"
#include "core/object/ClassRegistry.h"
#include "fuzz/FuzzAIWorld.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int kMostOperations = 512;

using Bytes = FuzzBytes;

class MakeOnly : public ObjectCreationCallback
{
public:
    MakeOnly() : ObjectCreationCallback(nullptr) {}
    void OnCreated(CoreObject*) override {}
};

const uint32_t kCodes[] = {
    AIConditionContext::kHealth, AIConditionContext::kSuppress,    AIConditionContext::kScan,
    AIConditionContext::kMove,   AIConditionContext::kCloseCombat, AIConditionContext::kDistance,
    AIConditionContext::kTime,
};

AIConditional ReadCondition(Bytes& in)
{
    AIConditional condition;
    const int count = in.Byte() % 6;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t op = (in.Byte() % 4u) | (in.Bit() ? AIConditional::kGreaterThan : AIConditional::kLessThan);
        const uint32_t code = kCodes[in.Byte() % (sizeof(kCodes) / sizeof(kCodes[0]))];
        condition.Add(op, code, in.Float());
    }
    return condition;
}

bool IsAnswer(int32_t result)
{
    return result == AIAction::kRunning || result == AIAction::kDone || result == AIAction::kFailed ||
           result == AIAction::kRestart;
}

void Check(bool holds, const char* what)
{
    if (!holds)
    {
        std::fprintf(stderr, "plan step fuzzer: %s\n", what);
        std::abort();
    }
}

std::vector<const AIActionClassEntry*> BuiltSteps()
{
    std::vector<const AIActionClassEntry*> built;
    for (const AIActionClassEntry& entry : GetIndividualActionClasses())
    {
        if (entry.mDescriptor != nullptr)
        {
            built.push_back(&entry);
        }
    }
    return built;
}

int RunInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    static const std::vector<const AIActionClassEntry*> kSteps = BuiltSteps();
    action_test::Rig rig;
    std::vector<Counted<action_test::Weapon>> weapons;
    const int weaponCount = in.Byte() % 4;
    for (int i = 0; i < weaponCount; ++i)
    {
        Counted<action_test::Weapon> weapon(new action_test::Weapon(i % 2 == 0 ? "rifle" : "pistol"));
        weapon->mKind = in.Byte() % 3;
        weapon->mMinRange = in.Float();
        weapon->mMaxRange = in.Float();
        weapon->mClip = in.Float();
        weapon->mSpare = in.Bit();
        weapon->mOutOfAmmo = in.Bit();
        weapon->mLastBurst = in.Float();
        weapon->mBlocked = in.Bit();
        weapon->mRay.mOrigin = in.Vector();
        rig.body->mWeapons.push_back(weapon.Get());
        weapons.push_back(weapon);
    }
    rig.body->mCurrent = static_cast<int32_t>(in.Byte() % (weaponCount + 1)) - 1;
    rig.body->mHasWeapons = in.Byte() != 0;
    rig.body->mCanMove = in.Bit();
    for (const char* id : {"rifle", "pistol"})
    {
        if (in.Bit())
        {
            auto* preference = new AIWeaponPreference();
            preference->mWeaponId = String(id);
            preference->mPreference = ReadCondition(in);
            preference->mAimTime = in.Float();
            AddCounted(rig.resource->mPreferences, preference);
        }
    }
    rig.Ready();
    // The look, idle, animation and posture goals of the steps that look around, wait and hold cover, when the
    // input gives the body them.
    if (in.Bit())
    {
        AIBodyGoalContainer& goals = rig.individual->GetBody();
        goals.AddGoal(new AIBodyGoalLookAt());
        goals.AddGoal(new AIBodyGoalIdle());
        goals.AddGoal(new AIBodyGoalPlayAnimation());
        goals.AddGoal(new AIBodyGoalPosture());
        goals.SetBody(rig.body.Get());
    }
    if (in.Bit())
    {
        AICommand order;
        order.mType = static_cast<int32_t>(in.Byte() % (AICommand::kNone + 1));
        order.mText = String(in.Bit() ? "prone" : "crouch");
        order.mHeading = in.Float();
        order.mValue2 = in.Float();
        rig.individual->QueueCommand(order);
    }
    rig.individual->GetThreats().SetAlertLevel(1 + in.Byte() % 6);

    action_test::Thing target;
    target.mPosition = in.Vector();
    const int points = in.Byte() % 4;
    for (int i = 0; i < points; ++i)
    {
        target.mAimPoints.push_back(in.Vector());
    }
    target.mTolerance = in.Float();
    target.mProtection = in.Float();
    if (AIThreat* threat = rig.individual->GetThreats().AddThreat(action_test::Things::Ref(target)))
    {
        threat->mConfirmation = in.Float();
        threat->mSightLevel = in.Float();
        threat->mHeading = in.Float();
        threat->mSpeed = in.Float();
        threat->mTimeOutOfSight = in.Float();
        threat->mLastSeenPosition = in.Vector();
        if (in.Bit())
        {
            threat->mFlags |= AIThreat::kInSight;
        }
    }
    if (in.Bit())
    {
        rig.individual->SetCurrentTarget(action_test::Things::Ref(target));
    }

    MakeOnly made;
    Counted<CoreObject> object(
        ClassRegistry::CreateObjectByName(String(kSteps[in.Byte() % kSteps.size()]->mName), made));
    auto* step = RttiCast<AIIndividualAction>(object.Get());
    Check(step != nullptr, "a listed step class made nothing");
    float time = 0.0f;
    bool started = false;
    for (int operation = 0; operation < kMostOperations && !in.AtEnd(); ++operation)
    {
        switch (in.Byte() % 9)
        {
            case 0:
                Check(IsAnswer(step->Init(*rig.individual, time)), "Init answered no step status");
                started = true;
                break;
            case 1:
            case 2:
                if (started)
                {
                    const float period = in.Float();
                    time += period;
                    Check(IsAnswer(step->Update(*rig.individual, AITimeSlice{time, period})),
                          "Update answered no step status");
                }
                break;
            case 3:
                rig.body->AimAt(in.Bit() || target.mAimPoints.empty() ? target.mPosition : target.mAimPoints[0]);
                break;
            case 4:
                rig.body->AimAway();
                break;
            case 5:
                for (Counted<action_test::Weapon>& weapon : weapons)
                {
                    ++weapon->mBursts;
                    weapon->mClip = in.Float();
                    weapon->mBlocked = in.Bit();
                }
                break;
            case 6:
                rig.individual->GetBody().Update(AIFrameTime{time, in.Float()});
                break;
            case 7:
            case 8:
                if (in.Bit())
                {
                    step->OnAbort(*rig.individual, time);
                }
                else
                {
                    step->OnFinish(*rig.individual, time);
                }
                for (int32_t slot = 3; slot <= 6; ++slot)
                {
                    Check(rig.Slot(slot) == nullptr, "an ended step left a goal in slots 3 to 6");
                }
                started = false;
                break;
        }
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_ai::SetupOnce();
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
