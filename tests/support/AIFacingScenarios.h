#pragma once

#include "base/math/Vector.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/AIStimulus.h"
#include "tests/support/RecordingServices.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/objects/DestructibleObjective.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

// What the weapons' objects do to the AI, written once for every AI behind AIManagerService: the entity tests run
// them on the recording fake, the AI tests on the real manager. The caller makes the objects in its own level and
// passes how its AI counts what it was given:
//
//     size_t posted(int kind);  // the stimuli of the kind (1 sight, 2 sound) posted to the AI so far
//
// and, for the bullets' near misses, an AI type with
//
//     int ListenAt(Entity& listener);  // the actor becomes an individual of the AI (its handle returned)
//     int NearMisses(int listener);    // the near misses the individual has counted
//     void PostFlight(float dt);       // one world update's report of the trails' flight
namespace ai_facing
{

// The recording fake as the near-miss scenario asks it: each segment the trails report with its radius, and the
// listeners as the points where they stand, each counting the segments that pass within the radius.
class NearMissRecordingAI : public RecordingAIManager
{
public:
    using RecordingAIManager::RecordingAIManager;
    void CountNearMisses(const AIObjectRef&, const Vector3& start, const Vector3& end, float radius) override
    {
        mSegments.push_back({start, end, radius});
    }
    int ListenAt(Entity& listener)
    {
        mListeners.push_back(listener.GetPosition());
        return static_cast<int>(mListeners.size()) - 1;
    }
    int NearMisses(int listener) const
    {
        const Vector3& at = mListeners[static_cast<size_t>(listener)];
        int count = 0;
        for (const Segment& segment : mSegments)
        {
            const Vector3 along = segment.mEnd - segment.mStart;
            const float lengthSquared = along.LengthSquared();
            float t = lengthSquared > 0.0f ? Vector3::Dot(at - segment.mStart, along) / lengthSquared : 0.0f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const Vector3 nearest = segment.mStart + along * t;
            count += (at - nearest).LengthSquared() <= segment.mRadius * segment.mRadius ? 1 : 0;
        }
        return count;
    }
    void PostFlight(float dt) { BulletTrails::PostFlightStimuli(dt); }

    struct Segment
    {
        Vector3 mStart;
        Vector3 mEnd;
        float mRadius = 0.0f;
    };
    std::vector<Segment> mSegments;

private:
    std::vector<Vector3> mListeners;
};

// With the trails made for the level: a Draskari shooter's bullet flies along +y at x = 100 at 100 units a second and
// one without a shooter flies beside it from the origin; after a 0.1 s step the AI hears this step's stretch of the
// first (y 10 to 20, radius 5) and nothing of the second. makeActor(at, faction) places an actor of the faction; the
// listeners are UCF, whom the Draskari count as enemies.
template <typename AI>
void ABulletIsANearMissForWhoeverItsStepsStretchPasses(
    AI& ai, const std::function<Entity*(const Vector3&, uint32_t)>& makeActor)
{
    const struct
    {
        const char* mWhat;
        Vector3 mAt;
        int mNearMisses;
    } cases[] = {
        {"beside the stretch", Vector3(104.0f, 15.0f, 0.0f), 1},
        {"within the radius past its end", Vector3(100.0f, 24.5f, 0.0f), 1},
        {"beyond the radius past its end", Vector3(100.0f, 25.5f, 0.0f), 0},
        {"where the bullet was before this step", Vector3(100.0f, 4.0f, 0.0f), 0},
        {"beside the bullet without a shooter", Vector3(3.0f, 15.0f, 0.0f), 0},
    };
    std::vector<int> listeners;
    for (const auto& c : cases)
    {
        Entity* listener = makeActor(c.mAt, kEntityUCF);
        ASSERT_NE(listener, nullptr);
        listeners.push_back(ai.ListenAt(*listener));
    }
    Entity* shooter = makeActor(Vector3(100.0f, -5.0f, 0.0f), kEntityDraskari);
    ASSERT_NE(shooter, nullptr);
    BulletLaunch launch;
    launch.mOrigin = Vector3(100.0f, 0.0f, 0.0f);
    launch.mDirection = Vector3::UnitY;
    launch.mRange = 200.0f;
    launch.mSpeed = 100.0f;
    launch.mDamage = 30.0f;
    launch.mAmmoType = 1;
    launch.mEntityMask = 0;
    launch.mWorldTest = false;
    BulletLaunch unowned = launch;
    unowned.mOrigin = Vector3();
    launch.mShooter.Reset(shooter);
    BulletTrails::AddBullet(launch);
    BulletTrails::AddBullet(unowned);
    BulletTrails::UpdateAll(0.1f);
    ai.PostFlight(0.1f);
    for (size_t i = 0; i < listeners.size(); ++i)
    {
        SCOPED_TRACE(cases[i].mWhat);
        EXPECT_EQ(ai.NearMisses(listeners[i]), cases[i].mNearMisses);
    }
}

// An objective made of a resource with visual and aural stimuli, placed and not yet updated: it posts one sight and one
// sound at its first update and no more, keeps them while destroyed, and gives both back when it leaves the database.
template <typename Posted>
void ObjectiveStimuliArePostedOnceAndGivenBackAtRemoval(DestructibleObjectiveInstance& objective,
                                                        ObjectDatabase& database, Posted posted)
{
    EXPECT_EQ(objective.GetVisualStimulus(), nullptr) << "nothing before the first update";
    const size_t sightsBefore = posted(1);
    const size_t soundsBefore = posted(2);
    objective.Update(0.02f);
    objective.Update(0.02f);
    EXPECT_EQ(posted(1), sightsBefore + 1);
    EXPECT_EQ(posted(2), soundsBefore + 1);
    AIStimulus* visual = objective.GetVisualStimulus();
    AIStimulus* aural = objective.GetAuralStimulus();
    ASSERT_NE(visual, nullptr);
    ASSERT_NE(aural, nullptr);
    EXPECT_NE(visual, aural);
    EXPECT_TRUE(visual->mInUse);
    EXPECT_TRUE(aural->mInUse);
    EXPECT_EQ(visual->mKind, 1);
    EXPECT_EQ(aural->mKind, 2);
    EXPECT_EQ(objective.GetAIObjectRef().mObject, &objective);
    EXPECT_EQ(objective.GetAIObjectRef().mInterface, &ObjectiveAIInterface::Instance());

    // A destroyed objective keeps what it posted and posts nothing new.
    objective.Destruct();
    objective.Update(0.02f);
    EXPECT_EQ(objective.GetVisualStimulus(), visual);
    EXPECT_EQ(posted(1), sightsBefore + 1);
    EXPECT_EQ(ObjectiveAIInterface::Instance().GetHealth(&objective), 0.0f);

    database.RemoveObject(&objective);
    EXPECT_FALSE(visual->mInUse);
    EXPECT_FALSE(aural->mInUse);
    EXPECT_EQ(objective.GetVisualStimulus(), nullptr);
}

} // namespace ai_facing
