// Body goals from outside: the input is a stream of operations on one soldier's goal container, each one byte
// choosing the operation and then bytes for its arguments: posts into slots (in and out of range) of every goal class
// and of classes the pool lacks, clears, targets and directions of awkward numbers (NaN, infinities, huge values,
// zero) or of raw bytes, done flags, skills that stop refusing to stop, and updates with awkward frame times. The body
// is the game's humanoid body on a real soldier; the skills aim, look and turn it on the spot as the game's skills do,
// and the game's aim, look, idle, collect and float skills run beside them.
// Nothing may crash, hang or leak; no number that is not finite may reach the control state, and after every update
// the container's rules hold: slotted goals are active, running skills serve active slotted goals, and no two running
// skills share a body part.

#include "ai/AILibrary.h"
#include "ai/agents/AIManager.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/game/AITurnOnSpot.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "fuzz/FuzzAIWorld.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzHeapLeaks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

constexpr size_t kLargestInput = 4096;

using Bytes = FuzzBytes;

const ClassDescriptor* const kGoalClasses[] = {
    &AIBodyGoalAimAt::StaticClassDescriptor,
    &AIBodyGoalAttack::StaticClassDescriptor,
    &AIBodyGoalLookAt::StaticClassDescriptor,
    &AIBodyGoalListen::StaticClassDescriptor,
    &AIBodyGoalIdle::StaticClassDescriptor,
    &AIBodyGoalTalk::StaticClassDescriptor,
    &AIBodyGoalGesture::StaticClassDescriptor,
    &AIBodyGoalPosture::StaticClassDescriptor,
    &AIBodyGoalMove::StaticClassDescriptor,
    &AIBodyGoalWeaponLoad::StaticClassDescriptor,
    &AIBodyGoalSelectWeapon::StaticClassDescriptor,
    &AIBodyGoalCollectObject::StaticClassDescriptor,
    &AIBodyGoalMountObject::StaticClassDescriptor,
    &AIBodyGoalUnmountObject::StaticClassDescriptor,
    &AIBodyGoalPlayAnimation::StaticClassDescriptor,
    &AIBodyGoalUseIdleObject::StaticClassDescriptor,
    &AIBodyGoalUseOrderedObject::StaticClassDescriptor,
};
constexpr int kGoalClassCount = sizeof(kGoalClasses) / sizeof(kGoalClasses[0]);
// The pool holds every class but the last two, which stand for classes a skill resource did not list.
constexpr int kPooledCount = kGoalClassCount - 2;

bool IsExactly(const AIBodyGoal* goal, const ClassDescriptor* goalClass)
{
    return goal->GetClassDescriptor()->GetNameHash() == goalClass->GetNameHash();
}

// A skill as the game's on-the-spot skills are: it points the body's head and weapon at its goal's target as absolute
// aim inputs and turns the feet when the target is out of the aim range. Whether it may stop comes from the input.
class FuzzSkill : public AISkillBase
{
public:
    FuzzSkill(uint32_t parts, std::initializer_list<const ClassDescriptor*> goals) : mParts(parts), mGoals(goals) {}

    void SetBody(AIBodyInterface* body) override { mBody = RttiCast<AIBodyZor>(body); }
    uint32_t GetBodyParts() const override { return mParts; }
    bool CanRun(const AIBodyGoalContainer& container) const override { return container.GetBody() != nullptr; }
    bool CanExecute(const AIBodyGoal* goal) const override
    {
        for (const ClassDescriptor* goalClass : mGoals)
        {
            if (IsExactly(goal, goalClass))
            {
                return true;
            }
        }
        return false;
    }
    bool CanStop(const AIBodyGoalContainer&) const override { return mCanStop; }
    void OnStart(AIBodyGoalContainer&, AIBodyGoal*) override { mTurn.Reset(); }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override
    {
        auto* target = mGoal != nullptr ? RttiCast<AIBodyGoalTarget>(mGoal) : nullptr;
        const AIBodyLookFacet* look = mBody != nullptr ? mBody->GetLookFacet() : nullptr;
        if (target == nullptr || look == nullptr)
        {
            if (mGoal != nullptr && ++mIdleUpdates % 4 == 0)
            {
                CompleteGoal();
            }
            return;
        }
        Vector3 direction = target->mTargetPosition - look->GetEyePosition();
        if (!(direction.LengthSquared() > 0.0f) || !std::isfinite(direction.LengthSquared()))
        {
            return;
        }
        direction.Normalise();
        const float heading = AIAngles::HeadingOf(direction);
        ControlState& control = mBody->GetControlState();
        control.mAbsoluteAim = 1;
        control.mYawInput = AIAngles::WrapDifference(heading - mBody->GetHeading());
        control.mPitchInput = AIAngles::PitchOf(direction);
        if (!AITurnOnSpot::IsHeadingAimable(*mBody, heading))
        {
            mTurn.RequestTurn(*mBody, heading);
        }
        mTurn.Update(*mBody);
        (void)target->GetAngleTolerance(look->GetEyePosition());
    }

    bool mCanStop = true;

private:
    uint32_t mParts;
    std::vector<const ClassDescriptor*> mGoals;
    AIBodyZor* mBody = nullptr;
    AITurnOnSpot mTurn;
    int mIdleUpdates = 0;
};

bool IsFiniteControl(const ControlState& c)
{
    const float values[] = {c.mForward, c.mStrafe,    c.mMoveAux, c.mTurn,     c.mTargetHeading,
                            c.mZoom,    c.mAnimValue, c.mAltTurn, c.mYawInput, c.mPitchInput};
    for (float value : values)
    {
        if (!std::isfinite(value))
        {
            return false;
        }
    }
    return true;
}

void CheckRules(const AIBodyGoalContainer& container, const AIBodyZor& body)
{
    if (!IsFiniteControl(body.GetControlState()))
    {
        std::fprintf(stderr, "A number that is not finite reached the control state\n");
        std::abort();
    }
    for (int32_t slot = 0; slot < AIBodyGoalContainer::kSlotCount; ++slot)
    {
        const AIBodyGoal* goal = container.GetSlot(slot);
        if (goal != nullptr && !goal->IsActive())
        {
            std::fprintf(stderr, "Slot %d holds an inactive goal after an update\n", slot);
            std::abort();
        }
    }
    uint32_t parts = 0;
    for (const Counted<AISkillBase>& skill : container.GetSkills())
    {
        if (!skill->IsBusy())
        {
            continue;
        }
        const AIBodyGoal* goal = skill->GetGoal();
        if (goal != nullptr && (!goal->IsActive() || container.GetGoalRank(goal) == 0))
        {
            std::fprintf(stderr, "A skill runs a goal that is retired\n");
            std::abort();
        }
        if ((parts & skill->GetBodyParts()) != 0)
        {
            std::fprintf(stderr, "Two running skills share body parts\n");
            std::abort();
        }
        parts |= skill->GetBodyParts();
    }
}

int RunOne(const uint8_t* data, size_t size)
{
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = database;
    {
        Counted<AIManager> manager = fuzz_ai::MakeManager(database);

        SendCreateCallback created(database);
        AddToDatabaseCallback added(database);
        auto* soldier = RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, added));
        Counted<AIBodyHumanoidZor> body(
            RttiCast<AIBodyHumanoidZor>(ClassRegistry::CreateObjectByName(String("AIBodyHumanoidZor"), created)));
        if (soldier == nullptr || body == nullptr)
        {
            std::abort();
        }
        body->SetActor(soldier);

        AIBodyGoalContainer container;
        for (int i = 0; i < kPooledCount; ++i)
        {
            SendCreateCallback plain(nullptr);
            container.AddGoal(RttiCast<AIBodyGoal>(
                ClassRegistry::CreateObject(const_cast<ClassDescriptor*>(kGoalClasses[i]), plain)));
        }
        FuzzSkill* skills[] = {
            new FuzzSkill(AIBodyParts::kWeaponArmsAndHead,
                          {&AIBodyGoalAimAt::StaticClassDescriptor, &AIBodyGoalAttack::StaticClassDescriptor}),
            new FuzzSkill(AIBodyParts::kHead,
                          {&AIBodyGoalLookAt::StaticClassDescriptor, &AIBodyGoalListen::StaticClassDescriptor}),
            new FuzzSkill(AIBodyParts::kHeadAndLocomotion,
                          {&AIBodyGoalLookAt::StaticClassDescriptor, &AIBodyGoalTalk::StaticClassDescriptor}),
            new FuzzSkill(AIBodyParts::kNone,
                          {&AIBodyGoalIdle::StaticClassDescriptor, &AIBodyGoalTalk::StaticClassDescriptor}),
            new FuzzSkill(AIBodyParts::kWholeBody,
                          {&AIBodyGoalIdle::StaticClassDescriptor, &AIBodyGoalGesture::StaticClassDescriptor}),
        };
        for (FuzzSkill* skill : skills)
        {
            container.AddSkill(skill);
        }
        // Beside them the engine's and the game's skills, made by name as a skill resource makes them: the idle skill,
        // the aim, look, collect, float, posture and weapon-switch skills and the two gun skills (which find no weapon
        // to fire here). The reload is left out: it may not stop for 6 s and would keep the container from going
        // quiet at the end.
        Array<Counted<AISkillBase>> named;
        for (const char* name :
             {"AISkillIdle", "AISkillAimOnSpotZor", "AISkillAimAtZor", "AISkillLookOnSpotZor", "AISkillLookAtZor",
              "AISkillIdleZor", "AISkillCollectObjectZor", "AISkillFloat", "AISkillPostureChangeZor",
              "AISkillSwitchWeaponZor", "AISkillUseGunZor", "AISkillUseGunOnSpotZor"})
        {
            if (AIBodyGoalContainer::CreateSkill(named, String(name), body.Get()) == nullptr)
            {
                std::abort();
            }
        }
        container.AddSkills(named);
        container.SetBody(body.Get());

        Bytes input(data, size);
        AIFrameTime frame;
        int updates = 0;
        while (!input.AtEnd() && updates < 512)
        {
            const uint8_t op = input.Byte();
            switch (op % 9)
            {
                case 0:
                {
                    const int32_t slot = static_cast<int32_t>(input.Byte() % 12) - 2;
                    container.SetGoal(slot, kGoalClasses[input.Byte() % kGoalClassCount]);
                    break;
                }
                case 1:
                    container.ClearGoal(static_cast<int32_t>(input.Byte() % 12) - 2);
                    break;
                case 2:
                    container.ClearAllGoals();
                    break;
                case 3:
                {
                    auto* target = RttiCast<AIBodyGoalTarget>(container.FindGoal(kGoalClasses[input.Byte() % 4]));
                    const Vector3 position = input.Vector();
                    const Vector3 velocity = input.Vector();
                    target->SetTarget(position, velocity, input.Float());
                    break;
                }
                case 4:
                {
                    auto* target = RttiCast<AIBodyGoalTarget>(container.FindGoal(kGoalClasses[input.Byte() % 4]));
                    const float heading = input.Float();
                    const float pitch = input.Float();
                    const float distance = input.Float();
                    target->SetDirection(heading, pitch, distance, input.Float());
                    break;
                }
                case 5:
                    skills[input.Byte() % 5]->mCanStop = (input.Byte() & 1) != 0;
                    break;
                case 6:
                    if (AIBodyGoal* goal = container.FindGoal(kGoalClasses[input.Byte() % kPooledCount]))
                    {
                        goal->SetDone(true);
                    }
                    break;
                case 7:
                    soldier->SetMovementBits(input.Byte() & 0x87u);
                    soldier->SetAimHeadingRangeDegrees(FloatRange(input.Float(), input.Float()));
                    break;
                default:
                {
                    const float step = input.Float();
                    frame.mTime += std::isfinite(step) ? step : frame.mStep;
                    container.SetContext(input.Byte() % 7);
                    container.Update(frame);
                    ++updates;
                    CheckRules(container, *body);
                    break;
                }
            }
        }
        // Every skill may stop in the end, so that the last update leaves the container quiet.
        for (FuzzSkill* skill : skills)
        {
            skill->mCanStop = true;
        }
        container.ClearAllGoals();
        container.Update(frame);
        CheckRules(container, *body);
        if (container.HasActiveGoal() || container.HasBusySkill())
        {
            std::fprintf(stderr, "The container is not quiet after every goal was cleared\n");
            std::abort();
        }
        AIManager::SetCurrent(nullptr);
    }
    database->RemoveAllObjects();
    delete database;
    gGlobalContext.mDatabase = nullptr;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_ai::SetupOnce();
    if (size > kLargestInput)
    {
        return 0;
    }
    return RunCheckingHeapLeaks([&] { return RunOne(data, size); });
}
