/*
 * Checks whom a hurt area hits, how often and with what hit record. The fixture makes the area
 * through its resource, stands entities in it, advances the game clock together with the trigger,
 * and reads the results from the global hit queue. A volley gives each matching occupant one hit,
 * and the next waits until the interval has passed on the game clock. Order matters: the area must
 * exist before anyone can stand in it, and the clock must be set before the trigger is
 * initialised.
 */
#include "weapons/triggers/HurtAreaInstance.h"

#include "entity/core/EntityFlags.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/triggers/HurtAreaResource.h"

#include "tests/weapons/triggers/TriggerFixture.h"

#include <cmath>
#include <map>
#include <string>

// A sphere area that answers every entity inside, as the level's area kinds do.
class CrowdTestArea : public SphereTestArea
{
    DROVMARK_DECLARE_CLASS(CrowdTestArea)

public:
    // Adds to the list without clearing it. An entity counts as inside when the centre of its
    // bounds is within the radius, even if part of its box sticks out.
    void FindEntities(Array<Entity*>& out, int32_t mask) override
    {
        for (Entity* entity : mCandidates)
        {
            const Vector3 centre = (entity->GetWorldBounds()->mMin + entity->GetWorldBounds()->mMax) * 0.5f;
            if ((entity->GetFlags() & uint32_t(mask)) != 0 && entity->IsAlive() &&
                (centre - mSphere.mCentre).Length() <= mSphere.mRadius)
            {
                out.Add(entity);
            }
        }
    }
};

// A box entity of a given height.
class TallBox : public BoxEntity
{
    DROVMARK_DECLARE_CLASS(TallBox)

public:
    // Sets the height apart from the bounds, so a test has to keep the two in step; Stand uses 1.8
    // for both.
    void SetTall(float height) { mHeight = height; }
};

DROVMARK_DEFINE_CLASS(CrowdTestArea, SphereTestArea) {}
DROVMARK_DEFINE_CLASS(TallBox, BoxEntity) {}

namespace
{

class HurtAreaTest : public TriggerFixture
{
protected:
    HurtAreaTest()
    {
        // The classes are registered before the helpers make objects of them.
        ClassRegistry::RegisterClass(&CrowdTestArea::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&TallBox::StaticClassDescriptor);
        // The queue is shared by the whole process, so it is emptied here and again in the
        // destructor to keep hits from crossing into other tests.
        HitQueue::Instance().ClearHitQueue();
        mResource.Reset(new HurtAreaResource());
        MsgInit init;
        (void)mResource->SendMessage(init);
    }
    ~HurtAreaTest() override { HitQueue::Instance().ClearHitQueue(); }

    // A hurt area of radius 5 at the origin, made through its resource and initialised at the game's current time.
    HurtAreaInstance* MakeHurtArea(HurtAreaResource* resource)
    {
        mArea = Make<CrowdTestArea>("Fire");
        mArea->mSphere = Sphere(Vector3(0.0f, 0.0f, 0.0f), 5.0f);
        HurtAreaInstance* hurt = nullptr;
        if (resource != nullptr)
        {
            hurt = RttiCast<HurtAreaInstance>(resource->CreateInstance(mDatabase, true));
        }
        else
        {
            // Made directly, the instance has no resource, which is the case the last test needs.
            hurt = Make<HurtAreaInstance>("Bare");
        }
        hurt->SetArea(mArea);
        Init(hurt);
        return hurt;
    }
    // Needs the area made by MakeHurtArea, because the entity joins its candidates. The given
    // point is at the feet: the box rises 1.8 from it and extends 0.5 to each side.
    TallBox* Stand(const char* name, uint32_t flags, const Vector3& at)
    {
        auto* entity = Make<TallBox>(name);
        entity->SetFlags(flags);
        entity->mBox = Box(at - Vector3(0.5f, 0.5f, 0.0f), at + Vector3(0.5f, 0.5f, 1.8f));
        Matrix4x4 place = Matrix4x4::Identity;
        place.SetTranslation(at);
        entity->SetLocalTransform(place);
        entity->SetTall(1.8f);
        mArea->mCandidates.push_back(entity);
        mManager->AddNewEntity(entity);
        return entity;
    }
    // Frames of the step until the game time reaches the end, the trigger updated after the clock.
    void Run(HurtAreaInstance* hurt, float dt, float seconds)
    {
        // Rounds instead of cutting off, since a quotient such as 3.5 / 0.02 may come out just
        // under 175 and lose a frame.
        const int frames = int(std::lround(seconds / dt));
        for (int frame = 0; frame < frames; ++frame)
        {
            // The clock moves first, so the trigger compares its interval with the time at the end
            // of the frame.
            mServices.mGameSystem.mTime += dt;
            hurt->Update(dt);
        }
    }
    // The queued hits per victim's name.
    static std::map<std::string, int> HitsByVictim()
    {
        std::map<std::string, int> hits;
        const HitQueue& queue = HitQueue::Instance();
        for (int i = 0; i < queue.GetCount(); ++i)
        {
            // Reads the name through the victim, so the hits must be counted while the victims
            // still exist.
            ++hits[queue.GetHit(i).mVictim->GetName().GetText()];
        }
        return hits;
    }

    Counted<HurtAreaResource> mResource;
    CrowdTestArea* mArea = nullptr;
};

TEST_F(HurtAreaTest, EveryOccupantTakesOneHitPerIntervalOfGameTimeWhateverTheFrameRate)
{
    struct Case
    {
        float mDt;
        float mSeconds;
        float mUpdateTime;
        int mVolleys;
    };
    // The input is looked at in every update but the one the trigger spends in its pre-trigger state (the second).
    // Volleys never catch up: at 0.75 s a frame the looks at 2.25 and 3.75 s hit, those at 0.75, 3.0 and 4.5 s come
    // too soon after the last; an interval of 0 hits at every look.
    const Case cases[] = {
        {0.02f, 3.5f, 1.0f, 3}, {1.0f / 60.0f, 3.5f, 1.0f, 3}, {0.0333668f, 3.5f, 1.0f, 3},
        {0.04f, 3.5f, 1.0f, 3}, {0.75f, 4.5f, 1.0f, 2},        {0.04f, 0.4f, 0.0f, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("dt " + std::to_string(c.mDt) + ", interval " + std::to_string(c.mUpdateTime));
        HitQueue::Instance().ClearHitQueue();
        // Set before the area is made, because the first interval counts from the time of
        // initialisation.
        mServices.mGameSystem.mTime = 100.0f;
        mResource->mUpdateTime = c.mUpdateTime;
        HurtAreaInstance* hurt = MakeHurtArea(mResource.Get());
        Stand("Ann", kEntityPlayer | kEntityActor, Vector3(1.0f, 0.0f, 0.0f));
        Stand("Bob", kEntityDraskari | kEntityActor, Vector3(-2.0f, 1.0f, 0.0f));
        Stand("Crate", kEntityObject, Vector3(0.0f, -1.0f, 0.0f));
        Run(hurt, c.mDt, c.mSeconds);
        // Comparing whole maps also proves that no one else was hit: a hit on the crate would add
        // a third name.
        const std::map<std::string, int> expected = {{"Ann", c.mVolleys}, {"Bob", c.mVolleys}};
        EXPECT_EQ(HitsByVictim(), expected) << "the crate is not of the mask";
        EXPECT_EQ(hurt->GetState(), Trigger::kTriggered) << "the occupied area holds its input up";
        // The area goes with its trigger.
        mDatabase->RemoveObject(hurt);
    }
}

TEST_F(HurtAreaTest, AVolleyHitIsKindThirtyTwoWithoutAttackerOnTheOccupantsHead)
{
    mResource->mDamage = 12.5f;
    HurtAreaInstance* hurt = MakeHurtArea(mResource.Get());
    EXPECT_EQ(hurt->GetResource(), mResource.Get());
    EXPECT_EQ(hurt->mMask & HurtAreaInstance::kHurtMask, HurtAreaInstance::kHurtMask);
    // Turned a quarter about z: its second axis points along -x.
    TallBox* ann = Stand("Ann", kEntityUCF | kEntityActor, Vector3(1.0f, 2.0f, 0.5f));
    // Replaces the transform that Stand set but keeps the position, so the world and local
    // contacts differ by a known turn.
    Matrix4x4 turned = Matrix4x4::Identity;
    turned.SetRow3(0, Vector3(0.0f, 1.0f, 0.0f));
    turned.SetRow3(1, Vector3(-1.0f, 0.0f, 0.0f));
    turned.SetRow3(3, Vector3(1.0f, 2.0f, 0.5f));
    ann->SetLocalTransform(turned);
    // Looks at 0.5 (too soon) and 1.5 s (the volley); the update at 1.0 s is the pre-trigger's.
    Run(hurt, 0.5f, 1.5f);
    // An assertion that stops the test, because the next line takes the first hit.
    ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
    const HitInfo& hit = HitQueue::Instance().GetHit(0);
    EXPECT_EQ(hit.mKind, HitInfo::kKindHurtArea);
    EXPECT_EQ(hit.mZone, 3);
    EXPECT_EQ(hit.mAmmoType, 1);
    EXPECT_EQ(hit.mWeaponType, 0);
    EXPECT_EQ(hit.mAmount, 12.5f);
    EXPECT_EQ(hit.mArmourAmount, 0.0f);
    EXPECT_FALSE(hit.mForced);
    EXPECT_EQ(hit.mAttacker.Get(), nullptr);
    EXPECT_EQ(hit.mVictim.Get(), ann);
    EXPECT_EQ(hit.mDirection, Vector3());
    // The feet are at 0.5 and the height is 1.8, so the head is at 2.3.
    EXPECT_EQ(hit.mWorldContact.mPoint, Vector3(1.0f, 2.0f, 2.3f));
    // The normal is the reverse of the victim's second axis, which points along -x after the turn.
    EXPECT_EQ(hit.mWorldContact.mNormal, Vector3(1.0f, 0.0f, 0.0f));
    // In the victim's own space the point is (1, 2, 2.3) less its position (1, 2, 0.5), which
    // leaves the height alone. The world normal along x has no part on the first axis and -1 on
    // the second, hence (0, -1, 0).
    EXPECT_NEAR((hit.mLocalContact.mPoint - Vector3(0.0f, 0.0f, 1.8f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((hit.mLocalContact.mNormal - Vector3(0.0f, -1.0f, 0.0f)).Length(), 0.0f, 1e-5f);
}

TEST_F(HurtAreaTest, AnAreaEmptyForLongerThanItsIntervalHitsWhoeverEntersAtOnce)
{
    HurtAreaInstance* hurt = MakeHurtArea(mResource.Get());
    // Looks that find nobody do not restart the interval, so after this wait it has long run out.
    Run(hurt, 0.04f, 5.0f);
    EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
    Stand("Ann", kEntityPlayer | kEntityActor, Vector3(1.0f, 0.0f, 0.0f));
    // A single frame is enough: the look that first finds Ann also hits her, without waiting for
    // the trigger to reach its triggered state.
    Run(hurt, 0.04f, 0.04f);
    EXPECT_EQ(HitsByVictim(), (std::map<std::string, int>{{"Ann", 1}}));
}

TEST_F(HurtAreaTest, WithoutResourceAreaOrWhileDisabledNobodyIsHurt)
{
    struct Case
    {
        const char* mName;
        bool mResource;
        bool mArea;
        bool mEnabled;
    };
    const Case cases[] = {
        {"no resource", false, true, true},
        {"no area", true, false, true},
        {"disabled", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HitQueue::Instance().ClearHitQueue();
        HurtAreaInstance* hurt = MakeHurtArea(c.mResource ? mResource.Get() : nullptr);
        Stand("Ann", kEntityPlayer | kEntityActor, Vector3(1.0f, 0.0f, 0.0f));
        if (!c.mArea)
        {
            // Taken away only after Ann has been placed, since Stand works through the area.
            hurt->SetArea(nullptr);
        }
        hurt->SetEnabled(c.mEnabled);
        // Six updates of half a second. In the volley test above the same step brings a hit at 1.5
        // s, so an empty queue here is not just a matter of too little time.
        Run(hurt, 0.5f, 3.0f);
        EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
        // Asked directly as well, so the input itself is shown to be off and not only the hits
        // withheld.
        EXPECT_FALSE(hurt->EvaluateInput());
        EXPECT_EQ(hurt->GetInstigator(), nullptr);
        mDatabase->RemoveObject(hurt);
    }
}

} // namespace
