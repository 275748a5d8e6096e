// One individual thinking on a level from outside: the input draws a small map (tools/navbuild's builder makes its
// navigation), a few markers the manager files at level start, the individual's threats (seen or not, confirmed or
// not), its move target and its floating; the individual, with behaviours for the built goals and their steps, thinks
// 200 times on the kinematic body, each think followed by the body's update. Nothing may crash, hang or leak; no
// position, speed or goal score that is not a number may come out; and whenever a step has ended and the next is yet
// to start, and once the plan is aborted at the end, body-goal slots 3 to 6 are empty.

#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "base/containers/Counted.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "entity/services/AIMarker.h"
#include "fuzz/FuzzAIWorld.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzIndividual.h"
#include "fuzz/FuzzNavMap.h"
#include "tests/ai/AIKinematicBody.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace
{

constexpr size_t kLargestInput = 512;
constexpr int kThinks = 200;

// A goal name with up to four plan steps. Shorter plans are padded with null, which Think skips
// when it copies the names.
struct Behaviour
{
    const char* mGoal;
    const char* mPlan[4];
};

// Goals and plans of the steps that move, fight, reload, collect and idle; a name not built makes nothing.
const Behaviour kBehaviours[] = {
    {"EliminateThreats", {"SelectTarget", "SelectBestWeapon", "MoveToContact", "AttackTarget"}},
    {"CloseCombatAttack", {"SelectTarget", "SelectCloseCombatWeapon", "CloseCombatAttack", nullptr}},
    {"KeepWeaponReady", {"SelectReloadWeapon", nullptr, nullptr, nullptr}},
    {"SearchThreat", {"SelectSearchTarget", "SelectScanWeapon", "MoveToPosition", nullptr}},
    {"PursueThreat", {"SelectTarget", "FloatToPosition", nullptr, nullptr}},
    {"MoveToPosition", {"SelectMoveWeapon", "MoveToPosition", nullptr, nullptr}},
    {"Flee", {"FloatToPosition", nullptr, nullptr, nullptr}},
    {"Patrol", {"SelectMoveWeapon", "MoveToPosition", nullptr, nullptr}},
    {"Wander", {"MoveToPosition", nullptr, nullptr, nullptr}},
    {"AttackMarker", {"SelectBestWeapon", "AttackMarker", nullptr, nullptr}},
    {"CollectObject", {"PickCollectableObject", "MoveToPosition", "CollectObject", nullptr}},
    {"Idle", {"SelectNullWeapon", nullptr, nullptr, nullptr}},
};

// One input byte picks an entry by remainder: with ten entries, byte 23 gives index 3, kPatrol.
// Adding or moving an entry changes what existing inputs order.
const int32_t kOrderTypes[] = {AICommand::kMoveTo, AICommand::kMoveUp,       AICommand::kFlee,
                               AICommand::kPatrol, AICommand::kWander,       AICommand::kReadyWeapon,
                               AICommand::kEngage, AICommand::kAttackMarker, AICommand::kCollectObject,
                               AICommand::kDelay};

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Calls abort itself instead of using assert, so the checks also hold in builds that define
// NDEBUG, and the fuzzer sees a failure as a crash.
void Check(bool holds)
{
    if (!holds)
    {
        std::abort();
    }
}

void CheckSlotsEmpty(AIBodyGoalContainer& goals)
{
    for (int32_t slot = 3; slot <= 6; ++slot)
    {
        Check(goals.GetSlot(slot) == nullptr);
    }
}

// Called after every think and body update. It dereferences the move goal without a null test, so
// the body goals must have been added before the first call.
void CheckState(AIIndividual& individual, AIKinematicBody& body)
{
    Check(IsFinite(body.mPosition) && IsFinite(body.mVelocity) && std::isfinite(body.mHeading));
    for (const Counted<AIGoal>& goal : individual.GetGoals())
    {
        // Infinity fails here as well as NaN.
        Check(std::isfinite(goal->mPriority));
    }
    AIBodyGoalContainer& goals = individual.GetBody();
    const auto* move = goals.FindGoal<AIBodyGoalMove>();
    Check(IsFinite(move->mMoveVector) && std::isfinite(move->mSpeedCap) && std::isfinite(move->mSpeedFactor));
    for (int32_t i = 0; i < move->mPath.GetCount(); ++i)
    {
        Check(IsFinite(move->mPath.GetPoint(i).mPosition));
    }
    // Between two steps nothing of the last one may stay posted.
    const AIGoal* current = individual.GetCurrentGoal();
    // An index of 0 or more with status kDone means that a plan step has finished and its
    // successor has not yet started. While a step is running its slots may be filled, so they are
    // not checked then.
    if (current != nullptr && current->mPlan.mIndex >= 0 && current->mPlan.mStatus == AIAction::kDone)
    {
        CheckSlotsEmpty(goals);
    }
}

// Holds every counted object of the run as a local, so that these references are gone before
// RunOne empties and deletes the database. The order of the draws is the layout of the input: a
// draw added in the middle changes what the later bytes mean.
void Think(ObjectDatabase* database, FuzzBytes& bytes, const fuzz_nav::Map& level)
{
    Counted<AIManager> manager = fuzz_ai::MakeManager(database);
    manager->ResetClocks(0.0f);

    Counted<AIContextResource> context(new AIContextResource());
    auto* config = new AIIndividualConfig();
    // All six situations share one context, so a change of situation does not change which context
    // applies.
    config->mNoThreatsContext.Reset(context.Get());
    config->mThreatsSuspectedContext.Reset(context.Get());
    config->mThreatsConfirmedContext.Reset(context.Get());
    config->mCombatContext.Reset(context.Get());
    config->mUnderAttackContext.Reset(context.Get());
    config->mGettingHitContext.Reset(context.Get());
    Counted<AIIndividualResource> resource(new AIIndividualResource());
    AddCounted(resource->mConfigurations, config);
    resource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);
    resource->mIsWaypointBased = bytes.Bit();
    std::vector<Counted<AIBehaviourResource>> behaviours;
    for (const Behaviour& entry : kBehaviours)
    {
        // Once the input has run out no entry is skipped, so a short input still gets behaviours
        // to think with.
        if (!bytes.Bit() && !bytes.AtEnd())
        {
            continue;
        }
        behaviours.emplace_back(new AIBehaviourResource());
        AIBehaviourResource& behaviour = *behaviours.back();
        behaviour.mGoalName = String(entry.mGoal);
        for (const char* step : entry.mPlan)
        {
            if (step != nullptr)
            {
                behaviour.mPlanNames.Add(String(step));
            }
        }
        MsgInit init(nullptr, database);
        behaviour.OnInit(init);
        resource->mBehaviours.Add(&behaviour);
    }

    Counted<AIKinematicBody> body(new AIKinematicBody());
    body->mPosition = fuzz_nav::PointIn(bytes, level);
    body->mHasPostures = bytes.Bit();
    Counted<AIIndividual> individual(new AIIndividual());
    body->Bind(&individual->GetBody());
    individual->Attach(body.Get(), body->GetObjectRef(), true);
    resource->ApplyTo(*individual);
    individual->Attach(body.Get(), body->GetObjectRef(), false);
    fuzz_individual::AddBodyGoals(*individual, *body, true);
    AIBodyGoalContainer& goals = individual->GetBody();

    std::vector<Counted<AIKinematicBody>> enemies;
    // Zero to three threats: byte 7 gives 3.
    const int threatCount = bytes.Byte() % 4;
    for (int i = 0; i < threatCount; ++i)
    {
        (void)fuzz_individual::AddThreat(bytes, level, *individual, enemies);
    }
    const Vector3 target = fuzz_nav::PointIn(bytes, level);
    individual->SetMovePosition(target, AIIndividual::kNoWaypoint, AIPosture::Get(bytes.Byte() % 4));
    // Orders of the kinds these goals take, naming a marker, a threat or nothing, with awkward numbers.
    const int orderCount = 1 + bytes.Byte() % 2;
    // One or two orders. A target choice of 0 takes the first marker and 1 the first enemy; when
    // that list is empty, or the choice is 2, the order keeps its default target. Byte 4, for
    // example, gives 1 and so names an enemy if there is one.
    for (int i = 0; i < orderCount; ++i)
    {
        AICommand order;
        order.mType = kOrderTypes[bytes.Byte() % std::size(kOrderTypes)];
        order.mIssuerLevel = AICommand::kIssuerScript;
        order.mPriority = static_cast<float>(bytes.Byte());
        const uint8_t about = bytes.Byte() % 3;
        if (about == 0 && !manager->GetMarkers().IsEmpty())
        {
            order.mTarget = AIManager::MarkerRef(manager->GetMarkers()[0].Get());
        }
        else if (about == 1 && !enemies.empty())
        {
            order.mTarget = enemies.front()->GetObjectRef();
        }
        order.mValue1 = bytes.Float();
        order.mValue2 = bytes.Float();
        order.mValue3 = bytes.Float();
        individual->QueueCommand(order);
    }

    float time = 0.0f;
    // The step runs from 0.05 to 0.40 seconds: byte 10 leaves remainder 2 and gives 0.15. The 200
    // thinks thus span 10 to 80 seconds of level time.
    const float step = 0.05f + static_cast<float>(bytes.Byte() % 8) * 0.05f;
    for (int think = 0; think < kThinks; ++think)
    {
        AITimeSlice slice;
        slice.mTime = time;
        slice.mPeriod = step;
        // The individual thinks first and the body goals are updated second, both with the same
        // time and step, so the check that follows sees the body after it has acted on this think.
        // Time advances only after that.
        individual->Update(slice);
        AIFrameTime frame;
        frame.mTime = time;
        frame.mStep = step;
        goals.Update(frame);
        CheckState(*individual, *body);
        time += step;
        // Each think takes one more byte while there are any, and one value in eight, such as 24
        // with its low three bits clear, flips the first threat between unseen (0) and fully seen
        // (1). After the input ends the sight levels are no longer changed here.
        if (!bytes.AtEnd() && (bytes.Byte() & 7) == 0 && individual->GetThreats().NextThreat(nullptr) != nullptr)
        {
            AIThreat* first = individual->GetThreats().NextThreat(nullptr);
            first->mSightLevel = first->mSightLevel > 0.0f ? 0.0f : 1.0f;
        }
    }
    if (AIGoal* current = individual->GetCurrentGoal())
    {
        // The loop can stop in the middle of a step. Aborting the plan must empty the slots just
        // as finishing does, and it has to come before ClearGoals, while the goal is still there.
        current->mPlan.Abort(*individual, time);
        CheckSlotsEmpty(goals);
    }
    individual->ClearGoals();
    // Locals are destroyed in reverse order, so the vector of behaviours goes before the resource.
    // The resource's list is therefore emptied while the behaviours still exist.
    resource->mBehaviours.Clear(false);
    AIManager::SetCurrent(nullptr);
}

// The map is drawn before the database is created, so an input that yields no terrain returns with
// nothing to undo.
int RunOne(const uint8_t* data, size_t size)
{
    FuzzBytes bytes(data, size);
    const fuzz_nav::Map level = fuzz_nav::DrawMap(bytes);
    if (level.mTerrain == nullptr)
    {
        return 0;
    }
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = database;
    const int markerCount = bytes.Byte() % 4;
    for (int i = 0; i < markerCount; ++i)
    {
        auto* marker = new AIMarker();
        const Vector3 at = fuzz_nav::PointIn(bytes, level);
        marker->SetTranslation(at.x, at.y, at.z);
        marker->mName = String(i == 0 ? "Patrol" : "Wander");
        // Radii run from 0 to 12.75: byte 40 gives 2.
        marker->mRadius = static_cast<float>(bytes.Byte()) * 0.05f;
        database->AddObject(marker);
    }
    // The markers must be in the database by now, because Think makes the manager that files them
    // and then draws order targets from its list.
    Think(database, bytes, level);
    database->RemoveAllObjects();
    delete database;
    // Cleared so that the global does not keep pointing at the deleted database between inputs.
    gGlobalContext.mDatabase = nullptr;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Setup stays outside the leak-checked call, so what it allocates for later inputs is not part
    // of the checked run.
    fuzz_ai::SetupOnce();
    if (size > kLargestInput)
    {
        return 0;
    }
    return RunCheckingHeapLeaks([&] { return RunOne(data, size); });
}
