/*
 * Each test puts a breakable object into the world, drives it through ReceiveHit, Kill or
 * LoadState, and reads back what follows from its health: the broken state, the collision shape,
 * the mesh, the particles and the sounds. MakeWindow does the common set-up, while tests that need
 * an unusual hull build the object by hand in the same order: name and shape first, then the
 * database, then the placement. Hits are mostly handed straight to the object, so a hull matters
 * just where a ray or bullet has to find it. Sound calls are checked by counting logged lines,
 * which add up within a test.
 */
#include "weapons/objects/BreakableObject.h"

#include "core/object/ClassDescriptor.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/core/EntityFlags.h"
#include "sound/SoundResource.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/objects/SceneryTestSupport.h"
#include "weapons/objects/SceneryObject.h"

#include <cstring>
#include <limits>

namespace
{

using scenery_test::SameBox;
using scenery_test::SceneryWorld;

class BreakableObjectTest : public SceneryWorld
{
protected:
    // A window in the database with the health and, unless told otherwise, a projectile-blocking shape of the
    // local box; placed and initialised.
    BreakableObject* MakeWindow(float health = 1.0f, bool withShape = true, const Vector3& at = Vector3())
    {
        auto* window = Make<BreakableObject>();
        window->SetName(String("Window"));
        window->mHealth = health;
        if (withShape)
        {
            // Bit 0x08000000 is what makes the shape stop projectiles: the warnings test below
            // gets a complaint for 0x10000000 alone and none for 0x18000000, which has both bits.
            window->SetNormalCollision(MakeShape(mPane, 0x08000000u, "Pane"), kAttributeReasonDefault);
        }
        // Name, health and shape are in place before this point because adding and placing the
        // object is what triggers the hull warnings and takes the shape's box for the collision
        // bounds.
        mDatabase->AddObject(window);
        Place(*window, at);
        return window;
    }

    // Thin along y and standing on z = 0, so rays along +y meet its broad side. A window placed at
    // y = 5 has its near face at 4.95.
    Box mPane{Vector3(-1.0f, -0.05f, 0.0f), Vector3(1.0f, 0.05f, 2.0f)};
};

TEST_F(BreakableObjectTest, ANewObjectTakesTheFourKindsAndCoversEverything)
{
    auto* window = Make<BreakableObject>();
    // 27 is 16 + 8 + 2 + 1, so four bits are set, one for each accepted kind.
    EXPECT_EQ(window->mDamageKinds, 27u);
    EXPECT_EQ(window->mHealth, 1.0f);
    EXPECT_EQ(window->GetFlags(), kEntityObject | kEntityFriend);
    EXPECT_TRUE(SameBox(window->GetCollisionBounds(), Box::Infinite));
}

TEST_F(BreakableObjectTest, HitsBreakTheObjectAtZeroOrBelowOrWhenForced)
{
    struct Case
    {
        const char* mWhat;
        float mHealth;
        int32_t mAmmoType;
        float mAmount;
        bool mForced;
        bool mBroken;
        float mHealthAfter;
    };
    // An unforced hit of an accepted kind subtracts its amount: 100 - 10 leaves 90, and 1 - 5
    // gives -4, which is stored as 0. A forced hit skips both the kind check and the subtraction:
    // forced fire of 5 on 100 ends at 0, not 95.
    const Case cases[] = {
        {"a forced 0 breaks a full window", 100.0f, 3, 0.0f, true, true, 0.0f},
        {"down to exactly 0", 0.5f, 1, 0.5f, false, true, 0.0f},
        {"below 0 is set to 0", 1.0f, 1, 5.0f, false, true, 0.0f},
        {"a scratch", 100.0f, 1, 10.0f, false, false, 90.0f},
        {"fire does nothing", 1.0f, 8, 5.0f, false, false, 1.0f},
        {"forced fire breaks", 100.0f, 8, 5.0f, true, true, 0.0f},
        {"artillery does nothing", 1.0f, 9, 5.0f, false, false, 1.0f},
        {"an unknown type counts as a bullet", 1.0f, 12, 5.0f, false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // A fresh window for each case, since one broken by an earlier case would ignore the next
        // hit. They all stand at the origin, which does no harm because the hit is passed directly
        // to the window.
        BreakableObject* window = MakeWindow(c.mHealth);
        (void)window->ReceiveHit(Hit(c.mAmmoType, c.mAmount, c.mForced));
        EXPECT_EQ(window->IsBroken(), c.mBroken);
        EXPECT_EQ(window->IsAlive(), !c.mBroken);
        EXPECT_EQ(window->GetHealth(), c.mHealthAfter);
    }
}

TEST_F(BreakableObjectTest, ABrokenObjectIgnoresEveryHitForcedOrNot)
{
    auto* particles = Make<ParticleSystemResource>();
    BreakableObject* window = MakeWindow(1.0f);
    window->mParticleResource.Reset(particles);
    window->mSound.Reset(Make<SoundResource>());
    (void)window->ReceiveHit(Hit(1, 1.0f));
    ASSERT_TRUE(window->IsBroken());
    // Kept so that the later comparison can tell whether another hit started a second particle
    // system.
    ParticleSystemInstance* started = window->GetParticles();
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->GetAutoDisable());
    EXPECT_EQ(CountLines("GameSoundPlayer.CreateInstance"), 1u);

    (void)window->ReceiveHit(Hit(1, -50.0f, true));
    (void)window->ReceiveHit(Hit(3, 10.0f, true));
    // A forced hit leaves 0 on a living window too, so the health alone would not show that these
    // two were ignored. The unchanged particle pointer and sound count do.
    EXPECT_EQ(window->GetHealth(), 0.0f);
    EXPECT_EQ(window->GetParticles(), started);
    EXPECT_EQ(CountLines("GameSoundPlayer.CreateInstance"), 1u) << "no second break sound";
}

TEST_F(BreakableObjectTest, KillBreaksALivingObjectAndOnlyStopsTheSoundsOfABrokenOne)
{
    BreakableObject* window = MakeWindow(100.0f);
    // With no kind accepted an ordinary hit would do nothing, so the break below shows that Kill
    // does not depend on the mask.
    window->mDamageKinds = 0;
    window->Kill();
    EXPECT_TRUE(window->IsBroken());
    EXPECT_EQ(CountLines("GameSoundPlayer.RemoveOwner"), 1u);
    // Written directly as a marker: breaking sets the health to 0, so a second run of the break
    // would overwrite the -3.
    window->mHealth = -3.0f;
    window->Kill();
    EXPECT_EQ(window->GetHealth(), -3.0f) << "nothing reaches a broken object";
    EXPECT_EQ(CountLines("GameSoundPlayer.RemoveOwner"), 2u);
}

TEST_F(BreakableObjectTest, TheWarningsNameTheObjectTheHullAndItsFile)
{
    struct Case
    {
        const char* mWhat;
        bool mShape;
        uint32_t mGroup;
        const char* mReport;
    };
    const Case cases[] = {
        {"no hull", false, 0, "(Warning !!!) BreakableObject 'Window' does not have a collision-hull !!!"},
        {"a hull that lets projectiles through", true, 0x10000000u,
         "(Warning !!!) BreakableObject 'Window' has a collision-hull ('Pane' at 'level/window.core') that doesn't "
         "block projectiles.\nBullets and rockets will not damage this object so it will NEVER break."},
        {"a blocking hull", true, 0x18000000u, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // Created anew for each case, so the report counts below cover that case alone.
        SystemReportCapture capture;
        auto* window = Make<BreakableObject>();
        window->SetName(String("Window"));
        if (c.mShape)
        {
            CollisionResourceBox* shape = MakeShape(mPane, c.mGroup, "Pane");
            // The report quotes the shape's file, so it has to be known before the object is added
            // and placed.
            ObjectReferenceTracker::SetFile(shape, String("level/window.core"));
            window->SetNormalCollision(shape, kAttributeReasonDefault);
        }
        mDatabase->AddObject(window);
        Place(*window, Vector3());
        if (c.mReport == nullptr)
        {
            EXPECT_TRUE(SystemReportCapture::Reports().empty());
        }
        else
        {
            ASSERT_EQ(SystemReportCapture::Reports().size(), 1u);
            EXPECT_EQ(SystemReportCapture::Reports()[0], c.mReport);
        }
        // Warned or not, the object works.
        (void)window->ReceiveHit(Hit(1, 1.0f));
        EXPECT_TRUE(window->IsBroken());
    }
}

TEST_F(BreakableObjectTest, TheCollisionBoundsTakeTheShapesWorldBoxAtTheFirstChange)
{
    SystemReportCapture capture;
    auto* bare = Make<BreakableObject>();
    const Box designer(Vector3(-4.0f, -4.0f, -4.0f), Vector3(4.0f, 4.0f, 4.0f));
    // The box is set through the attribute's descriptor, looked up by name; a renamed attribute
    // gives null and stops the test here.
    AttributeRecord* bounds = BreakableObject::StaticClassDescriptor.FindAttribute("Collision.CollisionBounds");
    ASSERT_NE(bounds, nullptr);
    bounds->SetValue(bare, &designer, kAttributeReasonDefault);
    mDatabase->AddObject(bare);
    Place(*bare, Vector3(1.0f, 2.0f, 3.0f));
    // The box is also not moved along: the object stands at (1, 2, 3), yet the bounds remain -4 to
    // 4 on each axis.
    EXPECT_TRUE(SameBox(bare->GetCollisionBounds(), designer)) << "without a shape the designer's box stays";

    BreakableObject* window = MakeWindow(1.0f, true, Vector3(5.0f, 0.0f, 0.0f));
    // The pane's x range of -1 to 1 is shifted by 5 to give 4 to 6; y and z keep their local
    // values.
    EXPECT_TRUE(SameBox(window->GetCollisionBounds(), Box(Vector3(4.0f, -0.05f, 0.0f), Vector3(6.0f, 0.05f, 2.0f))));
    EXPECT_TRUE(SameBox(window->GetBounds(), window->GetCollisionBounds()));
}

TEST_F(BreakableObjectTest, TheBrokenShapeTakesOverAndBulletsPassWhereThePaneWas)
{
    BreakableObject* window = MakeWindow(1.0f, true, Vector3(0.0f, 5.0f, 0.0f));
    // The broken frame keeps only a sill along the bottom.
    window->SetBrokenCollision(
        MakeShape(Box(Vector3(-1.0f, -0.05f, 0.0f), Vector3(1.0f, 0.05f, 0.2f)), 0x08000000u, "Sill"),
        kAttributeReasonChange);
    // At z = 1 the ray crosses the pane, which reaches up to 2, but passes over the sill, which
    // ends at 0.2. The last ray, at z = 0.1, is low enough to strike the sill.
    const Vector3 from(0.0f, 0.0f, 1.0f);
    const Vector3 to(0.0f, 10.0f, 1.0f);
    CoreObject* hit = nullptr;
    ASSERT_TRUE(LineHits(from, to, &hit));
    EXPECT_EQ(hit, window);
    (void)window->ReceiveHit(Hit(1, 1.0f));
    EXPECT_EQ(window->GetCollisionResource(), window->GetBrokenCollision());
    EXPECT_FALSE(LineHits(from, to));
    EXPECT_TRUE(LineHits(Vector3(0.0f, 0.0f, 0.1f), Vector3(0.0f, 10.0f, 0.1f)));
}

TEST_F(BreakableObjectTest, ABulletTracedThroughTheWorldBreaksTheWindow)
{
    BreakableObject* window = MakeWindow(1.0f, true, Vector3(0.0f, 5.0f, 0.0f));
    // Done after the placement, so that the tree knows the window where it now stands before
    // anything is traced.
    mManager->RebuildTree();
    ShotTrace trace;
    trace.Set(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f), 20.0f);
    trace.Trace(nullptr, 0x7F0F, true);
    // The window's own ray test answers: an entity hit on its pane, with the pane's surface and shape.
    ASSERT_EQ(trace.mHitNode, window);
    EXPECT_EQ(trace.mHitZone, 0);
    EXPECT_EQ(trace.mCollisionObject, static_cast<CollisionInterface*>(window));
    // The window's centre at 5 less half the pane's thickness, 0.05.
    EXPECT_NEAR(trace.mHitPoint.y, 4.95f, 1e-4f);

    const scenery_test::BulletShot shot = scenery_test::FireBullet(Vector3(0.0f, 0.0f, 1.0f), Vector3::UnitY, 25.0f);
    EXPECT_EQ(shot.mHitsQueued, 1);
    EXPECT_EQ(shot.mHitObject, window);
    EXPECT_TRUE(window->IsBroken());
}

TEST_F(BreakableObjectTest, RemovableOnceBrokenAndItsParticlesStopped)
{
    BreakableObject* plain = MakeWindow(1.0f);
    EXPECT_FALSE(plain->IsRemovable());
    (void)plain->ReceiveHit(Hit(1, 1.0f));
    EXPECT_TRUE(plain->IsRemovable()) << "no particles count as stopped";

    BreakableObject* window = MakeWindow(1.0f);
    window->mParticleResource.Reset(Make<ParticleSystemResource>());
    (void)window->ReceiveHit(Hit(1, 1.0f));
    ASSERT_NE(window->GetParticles(), nullptr);
    window->GetParticles()->StopEmitting(0.0f);
    // The expected value is read from the particles, so the check holds whether or not emission
    // has already ended right after the stop.
    EXPECT_EQ(window->IsRemovable(), !window->GetParticles()->IsEmitting());
}

TEST_F(BreakableObjectTest, KeepAfterDeathExactlyWithABrokenMesh)
{
    BreakableObject* window = MakeWindow();
    EXPECT_FALSE(window->KeepAfterDeath());
    // The window is still whole here: the answer depends on the mesh being set, not on the health.
    window->mBrokenMesh.Reset(MakeMesh(Box::Unit));
    EXPECT_TRUE(window->KeepAfterDeath());
}

TEST_F(BreakableObjectTest, TheMeshFollowsTheHealth)
{
    BreakableObject* window = MakeWindow(1.0f);
    EXPECT_TRUE(SameBox(*window->GetLocalBounds(), Box::Unit)) << "no mesh: the unit box";
    window->mNormalMesh.Reset(MakeMesh(Box(Vector3(-1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.1f, 2.0f))));
    window->mBrokenMesh.Reset(MakeMesh(Box(Vector3(-1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.1f, 0.2f))));
    EXPECT_EQ(window->GetCurrentMesh(), window->mNormalMesh.Get());
    // The two meshes differ in height, 2 against 0.2, so the top of the box tells which one is in
    // use.
    EXPECT_EQ(window->GetLocalBounds()->mMax.z, 2.0f);
    (void)window->ReceiveHit(Hit(1, 1.0f));
    EXPECT_EQ(window->GetCurrentMesh(), window->mBrokenMesh.Get());
    EXPECT_EQ(window->GetLocalBounds()->mMax.z, 0.2f);
}

TEST_F(BreakableObjectTest, TheRecordIsTheHealthAndARestoredWindowIsWholeAgain)
{
    BreakableObject* window = MakeWindow(3.0f);
    window->mSound.Reset(Make<SoundResource>());
    CheckpointStream entity;
    // The qualified call writes just the base class part, whose size gives the offset at which the
    // window's own four bytes begin.
    window->Entity::SaveState(entity);
    CheckpointStream saved;
    window->SaveState(saved);
    ASSERT_EQ(saved.GetSize(), entity.GetSize() + 4);
    float health = 0.0f;
    std::memcpy(&health, saved.GetBytes() + entity.GetSize(), 4);
    EXPECT_EQ(health, 3.0f);

    (void)window->ReceiveHit(Hit(1, 5.0f));
    ASSERT_TRUE(window->IsBroken());
    // Counted just before loading, so registrations made earlier do not matter and the restore has
    // to add exactly one.
    const size_t registered = CountLines("GameSoundPlayer.RegisterOwnerSound");
    auto stream = saved.CopyWithBytes(saved.GetBytes(), saved.GetSize());
    stream->StartReading();
    window->LoadState(*stream);
    ASSERT_FALSE(stream->HasReadFailed());
    EXPECT_EQ(window->GetHealth(), 3.0f);
    EXPECT_FALSE(window->IsBroken());
    EXPECT_TRUE(window->IsAlive());
    EXPECT_EQ(window->GetCollisionResource(), window->GetNormalCollision());
    EXPECT_EQ(CountLines("GameSoundPlayer.RegisterOwnerSound"), registered + 1);
}

TEST_F(BreakableObjectTest, ARecordWhoseHealthIsNotANumberIsRefused)
{
    // Neither value can be left to a plain comparison with 0: NaN compares false either way, and
    // minus infinity would pass as an ordinary broken window.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(bad);
        SystemReportCapture capture;
        BreakableObject* window = MakeWindow(2.0f);
        CheckpointStream entity;
        window->Entity::SaveState(entity);
        std::vector<uint8_t> bytes(entity.GetBytes(), entity.GetBytes() + entity.GetSize());
        const auto* raw = reinterpret_cast<const uint8_t*>(&bad);
        // Builds the same layout that SaveState writes, the entity's part followed by a four-byte
        // float, so the bad health is the one thing wrong with the record.
        bytes.insert(bytes.end(), raw, raw + 4);
        auto stream = entity.CopyWithBytes(bytes.data(), int(bytes.size()));
        stream->StartReading();
        window->LoadState(*stream);
        EXPECT_TRUE(stream->HasReadFailed());
        // The refused value is not stored: the window keeps the 2 it had before loading.
        EXPECT_EQ(window->GetHealth(), 2.0f);
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
    }
}

} // namespace
