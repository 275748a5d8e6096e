/*
 * Fires muzzle flashes and checks the two things a shot sets off: a sequence of meshes that moves
 * on with each draw, and a light that moves on with each update. Meshes that log their number
 * stand in for real ones, so the order of draws can be compared as a list. Tests call Fire first,
 * then Draw or DrawAt for the meshes and Step for the light, which lets either half run without
 * the other.
 */
#include "effects/game/MuzzleFlash.h"

#include "base/math/Random.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "lighting/DynamicOmniLight.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/StaticMeshResource.h"
#include "tests/effects/particles/ParticleTestWorld.h"

#include <vector>

namespace
{

// A mesh that notes each draw in a shared list under its number.
class CountingMesh : public StaticMeshResource
{
public:
    // The list is borrowed from the fixture, not owned, and has to outlive the draws.
    CountingMesh(int number, std::vector<int>* drawn) : mNumber(number), mDrawn(drawn) {}
    const Box* GetLocalBounds() override { return &mBox; }
    uint32_t GetMemorySize() override { return uint32_t(sizeof(*this)); }
    // The leading :: is needed because inside the class the method's name hides the type of the
    // same name. Matrix and bounds are copied out of the record, and a later draw of the same mesh
    // overwrites them.
    void DrawRecord(RenderView*, ::DrawRecord& record) override
    {
        mDrawn->push_back(mNumber);
        mLastWorld = record.mWorldMatrix;
        mLastBounds = record.mBounds;
    }

    int mNumber;
    Matrix4x4 mLastWorld;
    Box mLastBounds;
    std::vector<int>* mDrawn;
    Box mBox = Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
};

class MuzzleFlashTest : public ParticleTestWorld
{
protected:
    Counted<MuzzleFlashResource> MakeFlash(int meshes)
    {
        Counted<MuzzleFlashResource> flash(new MuzzleFlashResource());
        for (int i = 0; i < meshes; ++i)
        {
            // A mesh's number equals its place in the list, so a full sequence logs 0, 1, 2 and so
            // on.
            AddCounted<StaticMeshResource>(flash->mMeshes, new CountingMesh(i, &mDrawn));
        }
        return flash;
    }

    // The resource is set before the init message is delivered by hand, so that it is already in
    // place when OnInit runs.
    MuzzleFlashInstance* MakeInstance(MuzzleFlashResource* resource)
    {
        AddToDatabaseCallback callback(mDatabase);
        auto* instance = RttiCast<MuzzleFlashInstance>(
            ClassRegistry::CreateObject(&MuzzleFlashInstance::StaticClassDescriptor, callback));
        instance->SetResource(resource);
        MsgInit init;
        instance->OnInit(init);
        return instance;
    }

    void Step(MuzzleFlashInstance* instance, float dt)
    {
        MsgUpdate update;
        update.mDelta = dt;
        instance->OnUpdate(update);
    }

    std::vector<int> mDrawn;
    RenderView mView;
};

TEST_F(MuzzleFlashTest, EachDrawShowsTheNextMeshAndTheSequenceEndsAfterTheLast)
{
    for (int meshes : {1, 3})
    {
        SCOPED_TRACE(meshes);
        mDrawn.clear();
        Counted<MuzzleFlashResource> flash = MakeFlash(meshes);
        MuzzleFlashInstance* instance = MakeInstance(flash.Get());
        instance->Fire();
        // Five draws are more than either mesh count, so the surplus ones show that the sequence
        // neither wraps round nor repeats its last mesh.
        for (int frame = 0; frame < 5; ++frame)
        {
            instance->Draw(&mView);
        }
        std::vector<int> expected;
        for (int i = 0; i < meshes; ++i)
        {
            expected.push_back(i);
        }
        EXPECT_EQ(mDrawn, expected);
        EXPECT_FALSE(instance->IsActive());
    }
}

// The first-person hands draw their weapon's flash at a matrix of their own: the same sequence, placed there.
TEST_F(MuzzleFlashTest, DrawingAtAMatrixPlacesTheNextMeshThere)
{
    Counted<MuzzleFlashResource> flash = MakeFlash(2);
    MuzzleFlashInstance* instance = MakeInstance(flash.Get());
    Matrix4x4 place = Matrix4x4::Identity;
    place.SetTranslation(Vector3(5.0f, 0.0f, 1.0f));
    // Nothing has been fired yet, so this draw must log nothing. After Fire, the third draw is
    // likewise one too many for two meshes.
    instance->DrawAt(&mView, place);
    EXPECT_TRUE(mDrawn.empty());
    instance->Fire();
    instance->DrawAt(&mView, place);
    instance->DrawAt(&mView, place);
    instance->DrawAt(&mView, place);
    EXPECT_EQ(mDrawn, (std::vector<int>{0, 1}));
    EXPECT_FALSE(instance->IsActive());
    auto* last = static_cast<CountingMesh*>(flash->mMeshes[1]);
    EXPECT_EQ(last->mLastWorld, place);
    // The bounds are in world space: the box from -0.5 to 0.5 moved by (5, 0, 1).
    EXPECT_EQ(last->mLastBounds.mMin, Vector3(4.5f, -0.5f, 0.5f));
    EXPECT_EQ(last->mLastBounds.mMax, Vector3(5.5f, 0.5f, 1.5f));
}

// Hiding the meshes affects Draw alone. The sequence still comes to its end and the light still
// shows, while DrawAt takes no notice of the flag and draws mesh 0 after the second shot.
TEST_F(MuzzleFlashTest, APlayersWeaponDrawsNoMeshesButItsLightStillFlashes)
{
    Counted<MuzzleFlashResource> flash = MakeFlash(2);
    MuzzleFlashInstance* instance = MakeInstance(flash.Get());
    instance->SetMeshesHidden(true);
    instance->Fire();
    instance->Draw(&mView);
    instance->Draw(&mView);
    EXPECT_TRUE(mDrawn.empty());
    EXPECT_FALSE(instance->IsActive());
    ASSERT_NE(instance->GetLight(), nullptr);
    EXPECT_TRUE(instance->GetLight()->IsVisible());
    EXPECT_EQ(instance->GetLight()->GetRange(), 3.0f);
    // The first-person hands draw the player's flash themselves.
    instance->Fire();
    instance->DrawAt(&mView, Matrix4x4::Identity);
    EXPECT_EQ(mDrawn, (std::vector<int>{0}));
}

// The expected channels fit from + floor((to - from) * n / 256) with n = floor(k * 255). Rising by
// 255 at k = 1 gives 65025 / 256 = 254.004, so 0xFE; falling by the same amount gives -254.004,
// which floors to -255 and reaches 0. At k = 0.5, n is 127 and 0x80 becomes 63.5, so 0x3F.
TEST(MuzzleFlashBlend, StopsOneStepShortOfTheTargetAtTheEnd)
{
    struct Case
    {
        uint32_t mFrom;
        uint32_t mTo;
        float mK;
        uint32_t mExpected;
    };
    const Case cases[] = {
        {0xFF000000u, 0xFFFFFFFFu, 1.0f, 0xFFFEFEFEu}, // one short rising
        {0xFFFFFFFFu, 0xFF000000u, 1.0f, 0xFF000000u}, // the floor reaches black falling
        {0xFF000000u, 0xFF804020u, 0.5f, 0xFF3F1F0Fu}, // n = 127
        {0xFF000000u, 0xFFFFFFFFu, 0.0f, 0xFF000000u}, {0xFF000000u, 0xFFFFFFFFu, 2.0f, 0xFFFEFEFEu}, // clamped
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MuzzleFlashInstance::Blend(Colour(c.mFrom), Colour(c.mTo), c.mK).GetValue(), c.mExpected)
            << std::hex << c.mFrom << " " << c.mTo << " " << c.mK;
    }
}

TEST_F(MuzzleFlashTest, TheLightRisesDecaysAndARefireKeepsItsPhase)
{
    Counted<MuzzleFlashResource> flash = MakeFlash(1);
    flash->mAttackDuration = 0.1f;
    flash->mDecayDuration = 0.2f;
    MuzzleFlashInstance* instance = MakeInstance(flash.Get());
    instance->Fire();
    EXPECT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kAttack);
    // The step passes the end of the 0.1 s attack. The colour below is what Blend gives from black
    // to white at k = 1, so the 0.025 s left over has not dimmed the peak.
    Step(instance, 0.125f);
    EXPECT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kDecay);
    EXPECT_EQ(instance->GetLight()->mDiffuse.GetValue(), 0xFFFEFEFEu);
    Step(instance, 0.125f);
    // A shot during decay: black now, the phase runs on and the light is not placed again.
    instance->GetLight()->SetRange(1.0f);
    instance->Fire();
    EXPECT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kDecay);
    // The range was set to 1 by hand as a marker; placing the light again would have overwritten
    // it.
    EXPECT_EQ(instance->GetLight()->GetRange(), 1.0f);
    Step(instance, 0.25f);
    EXPECT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kOff);
    EXPECT_FALSE(instance->GetLight()->IsVisible());
    EXPECT_EQ(instance->GetLight()->mDiffuse.GetValue(), 0xFF000000u);
}

TEST_F(MuzzleFlashTest, PreventingRecurrenceAlternatesBetweenTwoFlashes)
{
    Counted<MultiMuzzleFlashResource> multi(new MultiMuzzleFlashResource());
    Counted<MuzzleFlashResource> a = MakeFlash(1);
    Counted<MuzzleFlashResource> b = MakeFlash(1);
    AddCounted<MuzzleFlashResource>(multi->mFlashes, a.Get());
    AddCounted<MuzzleFlashResource>(multi->mFlashes, b.Get());
    MuzzleFlashInstance* instance = MakeInstance(multi.Get());
    // Never repeating a choice between two flashes means strict alternation. Picks made purely at
    // random would pass all nine comparisons about once in 512 runs, and the fixed seed makes each
    // run the same.
    SetRandomSeed(3);
    MuzzleFlashResource* previous = nullptr;
    for (int shot = 0; shot < 10; ++shot)
    {
        instance->Fire();
        EXPECT_NE(instance->GetCurrentFlash(), nullptr);
        EXPECT_NE(instance->GetCurrentFlash(), previous) << shot;
        previous = instance->GetCurrentFlash();
    }
}

// An empty or all-null list once divided by zero or drew for ever; a flash without meshes read past its list.
TEST_F(MuzzleFlashTest, NoUsableFlashShowsNothingAndAFlashWithoutMeshesShowsOnlyItsLight)
{
    Counted<MultiMuzzleFlashResource> empty(new MultiMuzzleFlashResource());
    Counted<MultiMuzzleFlashResource> nulls(new MultiMuzzleFlashResource());
    AddCounted<MuzzleFlashResource>(nulls->mFlashes, nullptr);
    AddCounted<MuzzleFlashResource>(nulls->mFlashes, nullptr);
    // For both lists Fire has to come back without a current flash and leave the light off, and
    // the Draw and update that follow must cope with that.
    for (MultiMuzzleFlashResource* multi : {empty.Get(), nulls.Get()})
    {
        MuzzleFlashInstance* instance = MakeInstance(multi);
        instance->Fire();
        instance->Draw(&mView);
        Step(instance, 0.1f);
        EXPECT_EQ(instance->GetCurrentFlash(), nullptr);
        EXPECT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kOff);
    }

    Counted<MuzzleFlashResource> bare = MakeFlash(0);
    MuzzleFlashInstance* instance = MakeInstance(bare.Get());
    // The light starts although there is no mesh to show; the first Draw then finds the list empty
    // and ends the sequence.
    instance->Fire();
    EXPECT_EQ(instance->GetLightPhase(), MuzzleFlashInstance::kAttack);
    instance->Draw(&mView);
    EXPECT_FALSE(instance->IsActive());
    EXPECT_TRUE(mDrawn.empty());
    // With no mesh to take a render state from, the instance answers with the shared default,
    // hence the comparison of addresses.
    EXPECT_EQ(instance->GetRenderState(), &DrawableRenderState::GetDefault());
}

} // namespace
