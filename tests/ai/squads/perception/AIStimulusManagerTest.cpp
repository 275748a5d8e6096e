#include "ai/squads/perception/AIStimulusManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class AnyObject : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
};

AnyObject gAnything;

AIObjectRef Ref(uintptr_t id)
{
    return AIObjectRef(&gAnything, reinterpret_cast<CoreObject*>(id * 16));
}

AIStimulus* Sound(AIStimulusManager& pool, float remaining, float time, const AIObjectRef& source = Ref(1))
{
    return pool.PostSound(Vector3(), source, 4, 4, AIStimulus::kFlagGunfire, remaining, 0.5f, 6.0f, 15.0f, time);
}

} // namespace

// The pool holds 100: the 101st post gets nothing, and a freed record is posted again.
TEST(AIStimulusManager, TheHundredAndFirstPostFails)
{
    AIStimulusManager pool;
    std::vector<AIStimulus*> posted;
    for (int i = 0; i < 100; ++i)
    {
        posted.push_back(Sound(pool, -1.0f, 0.0f));
        ASSERT_NE(posted.back(), nullptr) << i;
    }
    EXPECT_EQ(Sound(pool, -1.0f, 0.0f), nullptr);
    EXPECT_EQ(pool.GetLiveCount(), 100);
    pool.Free(posted[40]);
    EXPECT_EQ(Sound(pool, -1.0f, 0.0f), posted[40]);
}

// Updates at 0.2 s age the records on the game time: 0.5 s remaining goes at the third, 0 at the first update at
// which it is older than 0.2 s, and one without end stays.
TEST(AIStimulusManager, RecordsExpireAtTheirUpdate)
{
    struct Case
    {
        float mRemaining;
        int mFreedAtUpdate;
    };
    const Case cases[] = {{0.5f, 3}, {0.0f, 2}, {0.2f, 2}, {-1.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mRemaining);
        AIStimulusManager pool;
        // Posted just after the update of 10.0.
        ASSERT_NE(Sound(pool, c.mRemaining, 10.05f), nullptr);
        int freedAt = 0;
        for (int update = 1; update <= 6 && freedAt == 0; ++update)
        {
            pool.Update(0.2f, 0.2f, 10.0f + 0.2f * static_cast<float>(update));
            if (pool.GetLiveCount() == 0)
            {
                freedAt = update;
            }
        }
        EXPECT_EQ(freedAt, c.mFreedAtUpdate);
    }
}

// The live list is newest first; a record its poster gave back goes at the next update.
TEST(AIStimulusManager, TheLiveListIsNewestFirst)
{
    AIStimulusManager pool;
    AIStimulus* first = Sound(pool, -1.0f, 0.0f);
    AIStimulus* second = pool.PostSight(Vector3(), Vector3(1.0f, 0.0f, 0.0f), Ref(2), 0, 0, 0, -1.0f, 1.0f, 1.0f, 0.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pool.GetLive(), second);
    EXPECT_EQ(second->mNext, first);
    EXPECT_EQ(second->mKind, 1);
    EXPECT_EQ(second->mLight, 1.0f);
    second->mInUse = false;
    pool.Update(0.2f, 0.2f, 1.0f);
    EXPECT_EQ(pool.GetLive(), first);
    EXPECT_EQ(pool.GetLiveCount(), 1);
}

// Removing an object frees what it posted, and the hits on it whoever made them.
TEST(AIStimulusManager, RemovingAnObjectFreesItsStimuliAndTheHitsOnIt)
{
    AIStimulusManager pool;
    (void)Sound(pool, -1.0f, 0.0f, Ref(1));
    AIStimulus* hit = pool.PostHit(Vector3(), Ref(2), Ref(3), 0, 4, AIStimulus::kFlagGunfire, 0.0f, 0.0f);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->mFlags & AIStimulus::kFlagGunfire, 0);
    AIStimulus* other = pool.PostHit(Vector3(), Ref(4), Ref(5), 0, 4, 0, 0.0f, 0.0f);
    pool.RemoveStimuliOf(Ref(1));
    EXPECT_EQ(pool.GetLiveCount(), 2);
    pool.RemoveStimuliOf(Ref(3));
    EXPECT_EQ(pool.GetLiveCount(), 1);
    pool.RemoveStimuliOf(Ref(4));
    EXPECT_EQ(pool.GetLiveCount(), 0);
    (void)other;
}
