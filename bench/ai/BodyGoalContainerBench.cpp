// The body-goal container's cost. One iteration of "ContainerFrame" is one AI frame of 32 soldiers: each soldier's
// container updates once with four goals posted (aim in slot 2, look in slot 4, idle in slot 6, talk in slot 7) and a
// skill set of 20 skills of the game's masks, which take their goals by exact class as the game's skills do and
// write the control state of the soldier's real humanoid body. The counter "us_per_frame" is the time of all 32
// updates (the target is under 50 us on one thread); "bare_us_per_frame" is a bare loop in the same run making the
// same skills' updates and the body's update brackets without the arbitration, and "ratio" the first over the second.

#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kSoldiers = 32;

// A skill of the game's shape: a mask, the goal classes it takes by exact class, a score bonus, and an update that
// points the body's aim at its target.
class BenchSkill : public AISkillBase
{
public:
    BenchSkill(uint32_t parts, const ClassDescriptor* goal, int32_t bonus) : mParts(parts), mGoal(goal), mBonus(bonus)
    {
    }
    void SetBody(AIBodyInterface* body) override { mBody = static_cast<AIBodyHumanoidZor*>(body); }
    uint32_t GetBodyParts() const override { return mParts; }
    bool CanRun(const AIBodyGoalContainer&) const override { return mBody != nullptr; }
    bool CanExecute(const AIBodyGoal* goal) const override
    {
        return goal->GetClassDescriptor()->GetNameHash() == mGoal->GetNameHash();
    }
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override
    {
        const int32_t score = AISkillBase::Score(goal, container);
        return score == 0 ? 0 : score + mBonus;
    }
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime& frame, AIBodyGoalContainer&) override { Work(frame); }
    void Work(const AIFrameTime& frame)
    {
        ControlState& control = mBody->GetControlState();
        const auto* target = AISkillBase::mGoal != nullptr ? RttiCast<AIBodyGoalTarget>(AISkillBase::mGoal) : nullptr;
        if (target != nullptr)
        {
            Vector3 d = target->mTargetPosition - mBody->GetPosition();
            d.Normalise();
            control.mAbsoluteAim = 1;
            control.mYawInput = AIAngles::WrapDifference(AIAngles::HeadingOf(d) - mBody->GetHeading());
            control.mPitchInput = AIAngles::PitchOf(d);
        }
        else
        {
            control.mAnimValue = frame.mTime;
        }
    }

private:
    uint32_t mParts;
    const ClassDescriptor* mGoal;
    int32_t mBonus;
    AIBodyHumanoidZor* mBody = nullptr;
};

struct Soldier
{
    Counted<AIBodyHumanoidZor> body;
    std::unique_ptr<AIBodyGoalContainer> container;
    std::vector<BenchSkill*> skills;
};

class Squad
{
public:
    Squad() : mSaved(gGlobalContext)
    {
        RegisterAI();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        const ClassDescriptor* const goals[] = {
            &AIBodyGoalAimAt::StaticClassDescriptor,        &AIBodyGoalAttack::StaticClassDescriptor,
            &AIBodyGoalLookAt::StaticClassDescriptor,       &AIBodyGoalListen::StaticClassDescriptor,
            &AIBodyGoalIdle::StaticClassDescriptor,         &AIBodyGoalTalk::StaticClassDescriptor,
            &AIBodyGoalGesture::StaticClassDescriptor,      &AIBodyGoalPosture::StaticClassDescriptor,
            &AIBodyGoalMove::StaticClassDescriptor,         &AIBodyGoalWeaponLoad::StaticClassDescriptor,
            &AIBodyGoalSelectWeapon::StaticClassDescriptor, &AIBodyGoalCollectObject::StaticClassDescriptor,
            &AIBodyGoalMountObject::StaticClassDescriptor,  &AIBodyGoalUnmountObject::StaticClassDescriptor,
        };
        // The game's skill set in its masks: aim, on-spot aim, gun, on-spot gun, switch, load, look, look on spot,
        // look-talk, talk, idle, game idle, gesture, posture, walk, sprint, collect, mount, unmount and float.
        struct SkillSpec
        {
            uint32_t parts;
            int goal;
            int32_t bonus;
        };
        const SkillSpec specs[] = {
            {AIBodyParts::kWeaponArmsAndHead, 0, 20},
            {AIBodyParts::kWholeBody, 0, 25},
            {AIBodyParts::kWeaponArmsAndHead, 1, 20},
            {AIBodyParts::kWholeBody, 1, 25},
            {AIBodyParts::kWeaponArmsAndHead, 10, 0},
            {AIBodyParts::kWeaponArms, 9, 0},
            {AIBodyParts::kHead, 2, 20},
            {AIBodyParts::kHeadAndLocomotion, 2, 25},
            {AIBodyParts::kHeadAndLocomotion, 5, 0},
            {AIBodyParts::kNone, 5, 0},
            {AIBodyParts::kNone, 4, 0},
            {AIBodyParts::kWholeBody, 4, 5},
            {AIBodyParts::kWholeBody, 6, 0},
            {AIBodyParts::kPosture, 7, 0},
            {AIBodyParts::kLocomotion, 8, 0},
            {AIBodyParts::kSprint, 8, 50},
            {AIBodyParts::kNone, 11, 0},
            {AIBodyParts::kWholeBody, 12, 0},
            {AIBodyParts::kWholeBody, 13, 0},
            {AIBodyParts::kLocomotion, 3, 0},
        };
        for (int i = 0; i < kSoldiers; ++i)
        {
            AddToDatabaseCallback added(mDatabase);
            auto* actor = RttiCast<ThirdPersonHumanoidActor>(
                ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, added));
            (void)actor->Teleport(Vector3(static_cast<float>(i), 0.0f, 0.0f), Quaternion::Identity, true);
            Soldier soldier;
            soldier.body.Reset(new AIBodyHumanoidZor);
            soldier.body->SetActor(actor);
            soldier.container = std::make_unique<AIBodyGoalContainer>();
            for (const ClassDescriptor* goalClass : goals)
            {
                SendCreateCallback plain(nullptr);
                soldier.container->AddGoal(
                    RttiCast<AIBodyGoal>(ClassRegistry::CreateObject(const_cast<ClassDescriptor*>(goalClass), plain)));
            }
            for (const SkillSpec& spec : specs)
            {
                soldier.skills.push_back(new BenchSkill(spec.parts, goals[spec.goal], spec.bonus));
                soldier.container->AddSkill(soldier.skills.back());
            }
            soldier.container->SetBody(soldier.body.Get());
            soldier.container->FindGoal<AIBodyGoalAimAt>()->SetTarget(Vector3(0.0f, 20.0f, 1.0f), Vector3(), 0.5f);
            soldier.container->FindGoal<AIBodyGoalLookAt>()->SetTarget(Vector3(5.0f, 5.0f, 1.5f), Vector3(), 0.5f);
            soldier.container->SetGoal<AIBodyGoalAimAt>(2);
            soldier.container->SetGoal<AIBodyGoalLookAt>(4);
            soldier.container->SetGoal<AIBodyGoalIdle>(6);
            soldier.container->SetGoal<AIBodyGoalTalk>(7);
            mSoldiers.push_back(std::move(soldier));
        }
    }
    ~Squad()
    {
        mSoldiers.clear();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
    }

    void Frame(const AIFrameTime& frame)
    {
        for (Soldier& soldier : mSoldiers)
        {
            soldier.container->Update(frame);
        }
    }
    void BareFrame(const AIFrameTime& frame)
    {
        for (Soldier& soldier : mSoldiers)
        {
            soldier.body->BeginUpdate(frame);
            for (BenchSkill* skill : soldier.skills)
            {
                if (skill->IsBusy())
                {
                    skill->Work(frame);
                }
            }
            soldier.body->EndUpdate(frame);
        }
    }

private:
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    std::vector<Soldier> mSoldiers;
};

void ContainerFrame(benchmark::State& state)
{
    Squad squad;
    AIFrameTime frame;
    squad.Frame(frame);
    double containerSeconds = 0.0;
    double bareSeconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        frame.mTime += frame.mStep;
        const auto start = Clock::now();
        squad.Frame(frame);
        const auto middle = Clock::now();
        squad.BareFrame(frame);
        const auto end = Clock::now();
        containerSeconds += std::chrono::duration<double>(middle - start).count();
        bareSeconds += std::chrono::duration<double>(end - middle).count();
        ++frames;
    }
    const double us = containerSeconds * 1e6 / static_cast<double>(frames);
    const double bare = bareSeconds * 1e6 / static_cast<double>(frames);
    state.counters["us_per_frame"] = us;
    state.counters["bare_us_per_frame"] = bare;
    state.counters["ratio"] = bare > 0.0 ? us / bare : 0.0;
}

BENCHMARK(ContainerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
