// The position picks on a navigation from outside: the input lays out up to 16 waypoints (places, radii, flags,
// links and costs, visibility bytes), stands the individual on one of them (or none), gives it threats with awkward
// estimates, a configuration, an order whose list mixes markers (naming waypoints that may not exist) with other
// objects, a watch index, wander markers and a rally waypoint, then runs picks chosen by class name.
// Nothing may crash, hang or leak; every pick is done or failed; a move target made from finite inputs is finite;
// ending a pick leaves slots 3 to 6 empty.

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIActionClassList.h"
#include "ai/agents/actions/AIIndividualAction.h"
#include "ai/agents/actions/picks/AICloseCombatPosition.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "bench/ai/GeneratedNavLevel.h"
#include "core/object/ClassRegistry.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIMarker.h"
#include "fuzz/FuzzAIWorld.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using Bytes = FuzzBytes;

constexpr int kMostWaypoints = 16;
constexpr int kMostPicks = 16;

// Does nothing when an object is created. RunInput holds each pick it makes with this in a Counted
// of its own.
class MakeOnly : public ObjectCreationCallback
{
public:
    MakeOnly() : ObjectCreationCallback(nullptr) {}
    void OnCreated(CoreObject*) override {}
};

void Check(bool holds, const char* what)
{
    if (!holds)
    {
        std::fprintf(stderr, "pick fuzzer: %s\n", what);
        std::abort();
    }
}

// A float of the input, finite: the picks are judged on what they make of finite numbers.
float Finite(Bytes& in)
{
    // A NaN or infinity becomes 0 instead of being drawn again, so the input is used up at the
    // same pace either way.
    const float value = in.Float();
    return std::isfinite(value) ? value : 0.0f;
}

Vector3 FiniteVector(Bytes& in)
{
    // C++ does not fix the order in which arguments are evaluated. Reading x and y into locals
    // first makes the input fill x, y, z in that order under every compiler.
    const float x = Finite(in);
    const float y = Finite(in);
    return Vector3(x, y, Finite(in));
}

std::vector<const char*> PickClasses()
{
    std::vector<const char*> picks;
    for (const AIActionClassEntry& entry : GetIndividualActionClasses())
    {
        // Twelve is the length of "AIActionPick", so this is a prefix test. Entries without a
        // descriptor are left out, because RunInput treats a listed class that makes nothing as a
        // failure.
        if (entry.mDescriptor != nullptr && std::strncmp(entry.mName, "AIActionPick", 12) == 0)
        {
            // Keeps the pointer, not a copy, so the names must live as long as the list, which
            // RunInput holds in a static.
            picks.push_back(entry.mName);
        }
    }
    return picks;
}

navbuild::NavData ReadNavigation(Bytes& in)
{
    navbuild::NavData data;
    const int count = 1 + in.Byte() % kMostWaypoints;
    for (int i = 0; i < count; ++i)
    {
        navbuild::NavWaypoint waypoint;
        // The byte is read as signed and halved, so places run from -64 to 63.5: 0x80 gives -64
        // and 0x03 gives 1.5.
        waypoint.mX = static_cast<float>(static_cast<int8_t>(in.Byte())) * 0.5f;
        waypoint.mY = static_cast<float>(static_cast<int8_t>(in.Byte())) * 0.5f;
        waypoint.mFlags = in.Byte();
        waypoint.mRadius64 = in.Byte();
        data.mWaypoints.push_back(waypoint);
        // Links, costs, visibility, tactical data and area map run parallel to the waypoints by
        // index, so each round must add one entry to every one of them.
        data.mLinks.emplace_back();
        data.mCosts.emplace_back();
        std::array<uint8_t, 16> row{};
        const uint8_t fill = in.Byte();
        for (uint8_t& byte : row)
        {
            // A bit chooses between the row's fill byte and a byte of its own, so a nearly uniform
            // row costs little input.
            byte = in.Bit() ? in.Byte() : fill;
        }
        data.mVisibility.push_back(row);
        data.mTactical[0].push_back({});
        data.mTactical[1].push_back({});
        data.mAreaMap.push_back(255);
    }
    // Links both ways, at most 15 a waypoint (16 waypoints hold no more); each list comes out ascending, the pairs
    // being taken in order.
    for (int a = 0; a < count; ++a)
    {
        for (int b = a + 1; b < count; ++b)
        {
            if (in.Byte() % 3 == 0)
            {
                const uint8_t cost = in.Byte();
                // A link and its cost share an index in their two lists, so they must be added
                // together. Both directions get the same cost.
                data.mLinks[size_t(a)].push_back(static_cast<uint16_t>(b));
                data.mCosts[size_t(a)].push_back(cost);
                data.mLinks[size_t(b)].push_back(static_cast<uint16_t>(a));
                data.mCosts[size_t(b)].push_back(cost);
            }
        }
    }
    // From 1 to 256, so never zero.
    data.mMaxDistance = static_cast<float>(1 + in.Byte());
    return data;
}

uint16_t ReadWaypoint(Bytes& in, int count)
{
    // Now and then one past the grid, or none.
    const int choice = in.Byte() % (count + 2);
    // With 4 waypoints the choice runs from 0 to 5: 0 to 3 are real, 4 is one past the last and 5
    // becomes 65535, the value for none.
    return choice == count + 1 ? uint16_t(65535) : static_cast<uint16_t>(choice);
}

int RunInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    static const std::vector<const char*> kPicks = PickClasses();
    const navbuild::NavData navigation = ReadNavigation(in);
    const int count = static_cast<int>(navigation.mWaypoints.size());
    Counted<AITerrainManager> terrain = generated_level::MakeTerrain(navigation);

    action_test::Rig rig;
    action_test::Weapon gun("gun", Finite(in), Finite(in));
    rig.body->mWeapons.push_back(&gun);
    rig.body->mCurrent = in.Bit() ? 0 : -1;
    AIIndividualConfig* configuration = new AIIndividualConfig();
    // The two ends are drawn separately, so the first may be larger than the second.
    configuration->mFightingDistance = FloatRange{Finite(in), Finite(in)};
    configuration->mSidestepTime = Finite(in);
    configuration->mStandDistance = Finite(in);
    configuration->mCrouchDistance = Finite(in);
    AddCounted(rig.resource->mConfigurations, configuration);
    rig.resource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);
    rig.resource->mIsWaypointBased = in.Byte() != 0;
    rig.Ready();
    rig.self.mWaypoint = ReadWaypoint(in, count);
    // The comparison with count also guards the lookup: one past the end and 65535 both fail it,
    // and the position is then drawn from the input.
    rig.self.mPosition = rig.self.mWaypoint < count ? Vector3(navigation.mWaypoints[rig.self.mWaypoint].mX,
                                                              navigation.mWaypoints[rig.self.mWaypoint].mY, 0.0f)
                                                    : FiniteVector(in);
    rig.self.mHeight = Finite(in);
    rig.self.mRadius = Finite(in);
    rig.body->mPosition = rig.self.mPosition;
    rig.individual->Attach(rig.body.Get(), action_test::Things::Ref(rig.self), in.Bit());
    // A copy is changed and then set back on the individual.
    AIWaypointRef area = rig.individual->GetAreaOfOperation();
    area.SetRange(in.Byte());
    rig.individual->SetAreaOfOperation(area);
    rig.individual->ResetAreaOfOperation();

    action_test::Thing enemies[3];
    // At most 3, the size of the array above.
    const int enemyCount = in.Byte() % 4;
    for (int i = 0; i < enemyCount; ++i)
    {
        action_test::Thing& enemy = enemies[i];
        enemy.mPosition = FiniteVector(in);
        enemy.mWaypoint = ReadWaypoint(in, count);
        enemy.mHeight = Finite(in);
        // AddThreat may answer null; the estimates are then not drawn, and the next read takes up
        // where this one stopped.
        if (AIThreat* threat = rig.individual->GetThreats().AddThreat(action_test::Things::Ref(enemy)))
        {
            // Finite but otherwise unbounded: confirmation and sight level may be negative or far
            // above 1.
            threat->mConfirmation = Finite(in);
            threat->mSightLevel = Finite(in);
            threat->mEstimatedPosition = FiniteVector(in);
            threat->mEstimatedWaypoint = ReadWaypoint(in, count);
        }
        if (in.Bit())
        {
            rig.individual->SetCurrentTarget(action_test::Things::Ref(enemy));
        }
    }
    rig.individual->GetThreats().SetAlertLevel(in.Byte() % 7);
    // A zero step with no perceiver and no configuration, run after the estimates and the alert
    // level are in place.
    rig.individual->GetThreats().Update(nullptr, nullptr, 0.0f, 1.0f, 1.0f);

    std::vector<Counted<AIMarker>> markers;
    // Not an AIMarker, so picks that go through the order's objects meet one of another class. The
    // same object may be listed several times.
    Counted<AIDangerArea> stranger(new AIDangerArea());
    static const int32_t kOrders[] = {AICommand::kPatrol, AICommand::kFlee, AICommand::kTakeCover, AICommand::kMoveUp};
    AICommand order;
    order.mType = kOrders[in.Byte() % 4];
    order.mCompleteOnEnd = in.Bit();
    static const char* const kTexts[] = {"prone", "Crouch", "stand", ""};
    order.mText = String(kTexts[in.Byte() % 4]);
    const int objects = in.Byte() % 6;
    for (int i = 0; i < objects; ++i)
    {
        if (in.Byte() % 5 == 0)
        {
            order.AddObject(stranger.Get());
            continue;
        }
        Counted<AIMarker>& marker = markers.emplace_back(new AIMarker());
        marker->mWaypoint = ReadWaypoint(in, count);
        marker->mRadius = Finite(in);
        order.AddObject(marker.Get());
    }
    if (in.Bit())
    {
        rig.individual->QueueCommand(order);
    }
    // From -2 to 5. An order has at most five objects, so the index can fall before the list,
    // inside it or past its end.
    rig.individual->SetWatchIndex(static_cast<int32_t>(in.Byte() % 8) - 2);
    for (const Counted<AIMarker>& marker : markers)
    {
        if (in.Bit())
        {
            rig.individual->AddWanderMarker(marker.Get());
        }
    }
    // From -1 to 4, whether or not that many wander markers were added.
    rig.individual->SetWanderIndex(static_cast<int32_t>(in.Byte() % 6) - 1);
    rig.individual->SetRallyWaypoint(ReadWaypoint(in, count));

    MakeOnly made;
    // Picks share one individual, so each starts from what the earlier ones left behind. The loop
    // stops early when the input runs out.
    for (int pick = 0; pick < kMostPicks && !in.AtEnd(); ++pick)
    {
        const char* name = kPicks[in.Byte() % kPicks.size()];
        Counted<CoreObject> object(ClassRegistry::CreateObjectByName(String(name), made));
        auto* step = RttiCast<AIIndividualAction>(object.Get());
        Check(step != nullptr, "a listed pick class made nothing");
        const int32_t result = step->Init(*rig.individual, 0.0f);
        // Init alone must settle a pick: no update follows, so any other answer counts as a
        // failure.
        Check(result == AIAction::kDone || result == AIAction::kFailed, "a pick answered neither done nor failed");
        // Checked after failed picks too, so a pick may not leave a bad target behind when it
        // gives up.
        const Vector3& target = rig.individual->GetMoveTargetPosition();
        if (!(std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z)))
        {
            std::fprintf(stderr, "pick fuzzer: %s made a move target that is not finite\n", name);
            std::abort();
        }
        // Called whether the pick was done or failed; the slots must be empty in both cases.
        step->OnFinish(*rig.individual, 0.0f);
        for (int32_t slot = 3; slot <= 6; ++slot)
        {
            Check(rig.Slot(slot) == nullptr, "an ended pick left a goal in slots 3 to 6");
        }
        // The count is tested first because enemies[0] is only set up when there is an enemy;
        // without one, no bit is drawn.
        if (enemyCount > 0 && in.Bit())
        {
            Vector3 spot;
            uint16_t waypoint = 65535;
            // The spot is judged only on success; after a false answer its contents do not matter.
            if (FindCloseCombatPosition(*rig.individual, action_test::Things::Ref(enemies[0]), spot, waypoint))
            {
                Check(std::isfinite(spot.x) && std::isfinite(spot.y) && std::isfinite(spot.z),
                      "the close-combat spot is not finite");
            }
        }
    }
    // Claims are given up while the individual and the terrain still exist; both are destroyed on
    // return.
    rig.individual->ReleaseClaims();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Stays outside the leak-checked call, so that what it sets up is not counted against an
    // input.
    fuzz_ai::SetupOnce();
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
