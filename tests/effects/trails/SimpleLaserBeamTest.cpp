/*
 * Checks a laser beam from its parameters to its pixels. SetBeam stores the ends, texture, radius
 * and fade and works out visibility and bounds; BuildGeometry turns them into a tube of vertices
 * for a given time, which the tests read back from the vertex array. Further tests follow the
 * material layer, the visibility system and the streaming request. The last one draws the beam
 * through the renderer and compares the frame with a stored picture, so there the phase and time
 * are fixed.
 */
#include "effects/trails/SimpleLaserBeam.h"

#include "base/containers/Counted.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/EffectsLibrary.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwLayer.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "render/vertex/VertexArray.h"
#include "tests/effects/SmallFrameTest.h"
#include "tests/support/GoldenPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

// One vertex gathered from the three separate streams it is stored in; the colour stays packed,
// with alpha in the top byte.
struct BeamVertex
{
    Vector3 mPosition;
    float mU;
    float mV;
    uint32_t mColour;
};

// Reads as many vertices as the last build reported, not the array's full 32, so a beam that built
// nothing gives an empty list. The same goes for a beam without an array.
std::vector<BeamVertex> ReadVertices(const SimpleLaserBeam& beam)
{
    std::vector<BeamVertex> out;
    VertexArray* array = beam.GetPrimitive().mVertexArray;
    if (array == nullptr)
    {
        return out;
    }
    // The stream pointers below are used only between this lock and the unlock at the end.
    array->Lock(kVertexLockRead);
    const uint8_t* positions = array->GetMappedStream(kVertexStreamPosition);
    const uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
    const uint8_t* coordinates = array->GetMappedStream(kVertexStreamTexCoord0);
    for (int32_t i = 0; i < beam.GetPrimitive().mCount; ++i)
    {
        BeamVertex v;
        float xyz[3];
        float uv[2];
        // The offset uses the stream's own element size while a fixed 12 bytes are copied, so an
        // element wider than three floats would still be read correctly. Copying the bytes also
        // avoids any demand on their alignment.
        std::memcpy(xyz, positions + size_t(i) * array->GetElementSize(kVertexStreamPosition), sizeof(xyz));
        std::memcpy(uv, coordinates + size_t(i) * array->GetElementSize(kVertexStreamTexCoord0), sizeof(uv));
        std::memcpy(&v.mColour, colours + size_t(i) * array->GetElementSize(kVertexStreamDiffuse), 4);
        v.mPosition = Vector3(xyz[0], xyz[1], xyz[2]);
        v.mU = uv[0];
        v.mV = uv[1];
        out.push_back(v);
    }
    array->Unlock(kVertexLockRead);
    return out;
}

// Counts what the beam files with the visibility system.
class CountingVisibility : public VisibilitySystem
{
public:
    // Filing calls are recorded; drawing and the queries do nothing, so a query leaves its result
    // array as it was.
    void Draw(RenderView&, RenderQueue&) override {}
    void Add(DrawableObject* drawable) override { mAdded.push_back(drawable); }
    void Remove(DrawableObject* drawable) override { mRemoved.push_back(drawable); }
    void Update(DrawableObject*) override { ++mUpdates; }
    void QueryVolume(const ConvexVolume&, Array<DrawableObject*>&) override {}
    void QuerySphere(const Sphere&, Array<DrawableObject*>&) override {}
    void QueryBox(const Box&, Array<DrawableObject*>&) override {}
    void QueryBoxCallback(const Box&, Callback, void*) override {}

    std::vector<DrawableObject*> mAdded;
    std::vector<DrawableObject*> mRemoved;
    int mUpdates = 0;
};

// A tolerance of 0 asks for exact equality, which the bounds checks use.
void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The effects' registry and a current object database; beams made by class and initialised.
class SimpleLaserBeamTest : public testing::Test
{
protected:
    // The registry is emptied before the effects are registered, so classes left by an earlier
    // test cannot take part. The database comes from the registry and therefore after
    // registration.
    SimpleLaserBeamTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        RegisterEffects();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        // No visibility system by default; the test that watches the filing installs its own.
        gGlobalContext.mVisibilitySystem = nullptr;
        mTexture = Counted<Texture>(new Texture());
        // The names matter: a layer takes over the name of the texture it is given, and a later
        // test reads it back.
        mTexture->SetName(String("beam"));
        mOther = Counted<Texture>(new Texture());
        mOther->SetName(String("other"));
    }
    // Goes from users to what they use: beams first, then the textures they were given, then the
    // database, and last the registry that holds the classes. The database is a plain pointer, so
    // it has to be deleted by hand.
    ~SimpleLaserBeamTest() override
    {
        mBeams.clear();
        mTexture = Counted<Texture>();
        mOther = Counted<Texture>();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ClassRegistry::Destroy();
    }

    // Creates the beam through the registry with a callback that also initialises it, so the
    // material and vertex array exist on return. The list holds a counted reference, which keeps
    // the returned plain pointer valid until the fixture is torn down.
    SimpleLaserBeam* MakeBeam()
    {
        SendCreateInitCallback callback(mDatabase);
        auto* beam = RttiCast<SimpleLaserBeam>(ClassRegistry::CreateObjectByName(String("SimpleLaserBeam"), callback));
        EXPECT_NE(beam, nullptr);
        mBeams.emplace_back(beam);
        return beam;
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    Counted<Texture> mTexture;
    Counted<Texture> mOther;
    std::vector<Counted<SimpleLaserBeam>> mBeams;
};

} // namespace

TEST_F(SimpleLaserBeamTest, InitialisationMakesAnAdditiveUnculledMaterialAndAThirtyTwoVertexArray)
{
    SimpleLaserBeam* beam = MakeBeam();
    ASSERT_NE(beam->GetMaterial(), nullptr);
    ASSERT_EQ(beam->GetMaterial()->GetLayerCount(), 1);
    const HwLayer& layer = beam->GetMaterial()->GetLayer(0).mState;
    EXPECT_EQ(layer.mBlendMode, kBlendAlphaAdd);
    EXPECT_EQ(layer.mCullMode, 0);
    EXPECT_EQ(layer.mDepthWrite, 0);
    // No texture has been set yet, so the layer starts untextured.
    EXPECT_EQ(layer.mTextured, 0);
    EXPECT_EQ(beam->GetRenderState()->GetSortOrder(), 15u);
    EXPECT_EQ(beam->GetRenderState()->GetSortMode(), uint32_t(DrawableRenderState::kSortBackToFront));
    const MaterialPrimitiveInfo& primitive = beam->GetPrimitive();
    EXPECT_EQ(primitive.mMaterial, beam->GetMaterial());
    ASSERT_NE(primitive.mVertexArray, nullptr);
    // Eight sides with four vertices each. The count stays 0 until geometry is built.
    EXPECT_EQ(primitive.mVertexArray->GetVertexCount(), 32);
    EXPECT_EQ(primitive.mPrimitiveType, 7);
    EXPECT_EQ(primitive.mCount, 0);
    // The starting phase can be anything from 0 up to but not including 1, so tests that check
    // texture coordinates set their own.
    EXPECT_GE(beam->GetPhase(), 0.0f);
    EXPECT_LT(beam->GetPhase(), 1.0f);
    EXPECT_FALSE(beam->IsBeamVisible());
}

TEST_F(SimpleLaserBeamTest, ABeamAlongYIsATubeOfThirtyTwoVerticesInsideItsBox)
{
    SimpleLaserBeam* beam = MakeBeam();
    // Phase 0 and time 0 take the sliding and turning out, leaving just the coordinates that come
    // from the tube's shape.
    beam->SetPhase(0.0f);
    beam->SetBeam(true, Vector3(0, 0, 0), Vector3(0, 5, 0), mTexture.Get(), 0.1f, 0.0f);
    ASSERT_TRUE(beam->IsBeamVisible());
    // The box spans both ends and grows by the radius on every axis, the beam's own included: y
    // runs from -0.1 to 5.1.
    ExpectVector(beam->GetBeamBounds().mMin, Vector3(-0.1f, -0.1f, -0.1f), 0.0f);
    ExpectVector(beam->GetBeamBounds().mMax, Vector3(0.1f, 5.1f, 0.1f), 0.0f);

    ASSERT_EQ(beam->BuildGeometry(0.0f), 32);
    const std::vector<BeamVertex> v = ReadVertices(*beam);
    ASSERT_EQ(v.size(), 32u);
    ExpectVector(v[0].mPosition, Vector3(0.0f, 0.0f, 0.1f), 1e-6f);
    for (size_t i = 0; i < v.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Even vertices at the start, odd at the end, all on the tube's surface.
        EXPECT_NEAR(v[i].mPosition.y, i % 2 == 0 ? 0.0f : 5.0f, 1e-5f);
        EXPECT_NEAR(std::hypot(v[i].mPosition.x, v[i].mPosition.z), 0.1f, 1e-6f);
        EXPECT_EQ(v[i].mColour, 0xFFFFFFFFu);
    }
    // Each side's far edge is the next side's near edge, and the last side closes the ring.
    for (size_t side = 0; side + 1 < 8; ++side)
    {
        // For side 0 this compares vertex 2 with vertex 4. The sides share no vertices, so a gap
        // would open if the two were computed differently.
        ExpectVector(v[side * 4 + 2].mPosition, v[(side + 1) * 4].mPosition, 1e-6f);
    }
    ExpectVector(v[30].mPosition, v[0].mPosition, 1e-6f);
    // The texture once per unit along, once around, the seam slanting by 0.01 per unit of length.
    EXPECT_FLOAT_EQ(v[1].mU, 0.05f);
    EXPECT_FLOAT_EQ(v[1].mV, 5.0f);
    // One of eight sides covers 1/8 of the way around.
    EXPECT_FLOAT_EQ(v[2].mU, 0.125f);
    // The closing edge lies on vertices 0 and 1 in space but has u one higher. With shared
    // vertices the last side would run back from 0.875 to 0 and squeeze the whole texture in
    // reverse.
    EXPECT_FLOAT_EQ(v[31].mU, 1.0f + 0.05f);
}

TEST_F(SimpleLaserBeamTest, TheTextureSlidesByTheMainAxisAndTurnsAQuarterASecond)
{
    struct Case
    {
        Vector3 mEnd;
        float mPhase;
        float mTime;
        float mV;
        float mU;
    };
    // v = fmod(phase + dir[main axis] x t x 0.123, 1), u = fmod(phase x 3.14 + t x 0.25, 1).
    const Case cases[] = {
        {Vector3(0, 5, 0), 0.0f, 1.0f, 0.123f, 0.25f},
        {Vector3(-3, 0, 0), 0.0f, 1.0f, -0.123f, 0.25f},
        {Vector3(0, 0, 2), 0.5f, 2.0f, std::fmod(0.5f + 2.0f * 0.123f, 1.0f), std::fmod(0.5f * 3.14f + 0.5f, 1.0f)},
        // x and y equal: the earlier axis is the main one.
        {Vector3(1, 1, 0), 0.0f, 10.0f, std::fmod(0.70710677f * 10.0f * 0.123f, 1.0f), std::fmod(2.5f, 1.0f)},
    };
    SimpleLaserBeam* beam = MakeBeam();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mEnd.x << " " << c.mEnd.y << " " << c.mEnd.z << " at " << c.mTime);
        // Replaces the phase from creation, as both expected coordinates are derived from it. In
        // the third case v is 0.5 + 0.246 = 0.746 and u is 1.57 + 0.5 = 2.07, which wraps to 0.07.
        beam->SetPhase(c.mPhase);
        beam->SetBeam(true, Vector3(0, 0, 0), c.mEnd, mTexture.Get(), 0.1f, 0.0f);
        ASSERT_EQ(beam->BuildGeometry(c.mTime), 32);
        const std::vector<BeamVertex> v = ReadVertices(*beam);
        // Vertex 0 sits at the start of the beam and of the ring, so its coordinates are the bare
        // offsets. The direction has unit length, so an end at y = 5 still moves v by 0.123 a
        // second, and a beam towards negative x gives a negative v because fmod keeps the sign.
        EXPECT_NEAR(v[0].mV, c.mV, 1e-5f);
        EXPECT_NEAR(v[0].mU, c.mU, 1e-5f);
    }
}

TEST_F(SimpleLaserBeamTest, AHiddenBeamHasAnEmptyBoxAndAZeroLengthOneDrawsNothing)
{
    struct Case
    {
        const char* mName;
        bool mFlag;
        bool mTexture;
        float mRadius;
        bool mVisible;
    };
    // Every row but the first breaks one condition. The NaN row needs care: NaN compares false
    // with everything, so a test for radius <= 0 would let it through, while one for radius > 0
    // turns it away.
    const Case cases[] = {
        {"shown", true, true, 0.1f, true},
        {"switched off", false, true, 0.1f, false},
        {"no texture", true, false, 0.1f, false},
        {"radius 0", true, true, 0.0f, false},
        {"negative radius", true, true, -1.0f, false},
        {"radius no number", true, true, std::numeric_limits<float>::quiet_NaN(), false},
    };
    // One beam serves all rows, so the first hidden row also shows that the box of the shown one
    // before it is dropped.
    SimpleLaserBeam* beam = MakeBeam();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        beam->SetBeam(c.mFlag, Vector3(1, 2, 3), Vector3(1, 2, 8), c.mTexture ? mTexture.Get() : nullptr, c.mRadius,
                      0.0f);
        EXPECT_EQ(beam->IsBeamVisible(), c.mVisible);
        const Box& box = beam->GetBeamBounds();
        // An empty box has its minimum above its maximum, and a single axis is enough to tell.
        EXPECT_EQ(box.mMin.x <= box.mMax.x, c.mVisible);
    }
    // Ends that meet: shown, boxed by one cube, but no vertex.
    beam->SetBeam(true, Vector3(1, 2, 3), Vector3(1, 2, 3), mTexture.Get(), 0.5f, 0.0f);
    EXPECT_TRUE(beam->IsBeamVisible());
    ExpectVector(beam->GetBeamBounds().mMin, Vector3(0.5f, 1.5f, 2.5f), 0.0f);
    ExpectVector(beam->GetBeamBounds().mMax, Vector3(1.5f, 2.5f, 3.5f), 0.0f);
    // Ends that meet give no direction to build a ring around, so the build stops with 0 vertices
    // and the primitive's count follows it.
    EXPECT_EQ(beam->BuildGeometry(1.0f), 0);
    EXPECT_EQ(beam->GetPrimitive().mCount, 0);
}

TEST_F(SimpleLaserBeamTest, FullFadeStillBuildsTheTubeWithTransparentVertices)
{
    SimpleLaserBeam* beam = MakeBeam();
    beam->SetBeam(true, Vector3(0, 0, 0), Vector3(0, 0, 4), mTexture.Get(), 0.2f, 1.0f);
    ASSERT_EQ(beam->BuildGeometry(0.5f), 32);
    for (const BeamVertex& v : ReadVertices(*beam))
    {
        // Fade lowers alpha alone; the colour stays white. A fully faded beam still counts as
        // shown, which is why all 32 vertices are there.
        EXPECT_EQ(v.mColour, 0x00FFFFFFu);
    }
    beam->SetBeam(true, Vector3(0, 0, 0), Vector3(0, 0, 4), mTexture.Get(), 0.2f, 0.5f);
    ASSERT_EQ(beam->BuildGeometry(0.5f), 32);
    // 0.5 x 255 falls between two whole numbers, so the expected alpha comes from the same Colour
    // conversion and does not fix a rounding direction here.
    EXPECT_EQ(ReadVertices(*beam)[0].mColour >> 24, uint32_t(Colour::FromFloats(1, 1, 1, 0.5f).GetAlpha()));
}

TEST_F(SimpleLaserBeamTest, TheSameTextureAgainLeavesTheMaterialLayerUntouched)
{
    SimpleLaserBeam* beam = MakeBeam();
    beam->SetBeam(true, Vector3(0, 0, 0), Vector3(0, 1, 0), mTexture.Get(), 0.1f, 0.0f);
    // Held by reference across the calls below, which change the layer in place.
    Material::Layer& layer = beam->GetMaterial()->GetLayer(0);
    EXPECT_EQ(layer.GetTexture(), mTexture.Get());
    // A mark only a new SetTexture would wipe.
    layer.SetTextureName(String("marked"));
    // Only the end point differs from the call before, so the beam must be updated without the
    // texture being set again.
    beam->SetBeam(true, Vector3(0, 0, 0), Vector3(0, 2, 0), mTexture.Get(), 0.1f, 0.0f);
    EXPECT_EQ(std::string(layer.GetTextureName().GetText()), "marked");
    beam->SetBeam(true, Vector3(0, 0, 0), Vector3(0, 2, 0), mOther.Get(), 0.1f, 0.0f);
    EXPECT_EQ(layer.GetTexture(), mOther.Get());
    // Setting a different texture replaces the mark with that texture's own name.
    EXPECT_EQ(std::string(layer.GetTextureName().GetText()), "other");
    // Hiding the beam by its texture lets the layer go of it too.
    beam->SetBeam(false, Vector3(), Vector3(), nullptr, 0.0f, 0.0f);
    EXPECT_EQ(layer.GetTexture(), nullptr);
    EXPECT_EQ(beam->GetTexture(), nullptr);
}

TEST_F(SimpleLaserBeamTest, TheBeamIsFiledWithTheVisibilitySystemAndItsTextureIsAskedFor)
{
    // Lives on this function's stack, so the global pointer to it is cleared at the end, before
    // the fixture releases its beams.
    CountingVisibility visibility;
    gGlobalContext.mVisibilitySystem = &visibility;
    SimpleLaserBeam* beam = MakeBeam();
    mDatabase->AddObject(beam);
    ASSERT_EQ(visibility.mAdded.size(), 1u);
    // The list stores base class pointers, so the beam is converted before the comparison.
    EXPECT_EQ(visibility.mAdded[0], static_cast<DrawableObject*>(beam));
    beam->SetBeam(true, Vector3(0, 0, 0), Vector3(0, 1, 0), mTexture.Get(), 0.1f, 0.0f);
    // Exactly one update: neither creating the beam nor adding it to the database may have caused
    // one, and SetBeam files the new bounds once.
    EXPECT_EQ(visibility.mUpdates, 1);

    StreamingRequest request;
    request.mImportance = 7;
    request.mPriority = 9;
    // Whatever Prefetch does with the request on the way, the caller must find its importance and
    // priority as they were.
    beam->Prefetch(&request);
    EXPECT_EQ(request.mImportance, 7u);
    EXPECT_EQ(request.mPriority, 9u);

    mDatabase->RemoveObject(beam);
    ASSERT_EQ(visibility.mRemoved.size(), 1u);
    EXPECT_EQ(visibility.mRemoved[0], static_cast<DrawableObject*>(beam));
    gGlobalContext.mVisibilitySystem = nullptr;
}

namespace
{

class SimpleLaserBeamGoldenTest : public SmallFrameTest
{
protected:
    // Releases the beam before the texture it draws with, and both while the guards and the base
    // fixture are still in place.
    ~SimpleLaserBeamGoldenTest() override
    {
        mBeam = Counted<SimpleLaserBeam>();
        mTexture = Counted<Texture>();
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    Counted<Texture> mTexture;
    Counted<SimpleLaserBeam> mBeam;
};

} // namespace

// A thick beam across the view, slanting away from the eye, drawn with a checker texture: the eight sides, their
// texture running along and around the tube, added over black (front and back faces both, no culling).
TEST_F(SimpleLaserBeamGoldenTest, TheTubeDrawsItsScrollingTextureAdditively)
{
    StartRenderer();
    mTexture = Counted<Texture>(new Texture());
    MakeCheckerTexture(mTexture.Get(), Colour(110, 30, 20), Colour(20, 40, 100));
    // This beam is given no database, and it is created from its class descriptor, so no lookup by
    // name takes place.
    SendCreateInitCallback callback(nullptr);
    mBeam = Counted<SimpleLaserBeam>(
        RttiCast<SimpleLaserBeam>(ClassRegistry::CreateObject(&SimpleLaserBeam::StaticClassDescriptor, callback)));
    ASSERT_NE(mBeam.Get(), nullptr);
    // With a phase left to chance the checker pattern would shift from run to run and could not
    // match a stored picture.
    mBeam->SetPhase(0.25f);
    mBeam->SetBeam(true, Vector3(-2.5f, 5.0f, -0.6f), Vector3(2.5f, 8.0f, 0.6f), mTexture.Get(), 0.4f, 0.0f);
    // With phase 0.25 the texture is turned by 0.785 + 0.375 = 1.16, which wraps to 0.16.
    gGlobalContext.mTime = 1.5f;

    HwRenderer* renderer = HwRenderer::Get();
    renderer->BeginFrame();
    RenderTarget* target = renderer->GetFrameBuffer(0);
    renderer->Clear(1, 0xFF000000, 1, 1.0f);
    renderer->ResetRenderState();
    renderer->SetCamera(kCamera3D);
    Matrix4x4 projection;
    projection.SetPerspectiveFov(60.0f, float(kFrameWidth) / float(kFrameHeight), 0.5f, 100.0f);
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(Matrix4x4::Identity);
    // Deliberately not the identity: a beam that left the identity behind after drawing could not
    // be told from one that restores the matrix.
    Matrix4x4 placed = Matrix4x4::Identity;
    placed.SetRow3(3, Vector3(1.0f, 2.0f, 3.0f));
    renderer->SetWorldMatrixScaled(placed);
    RenderView view;
    view.mDepthAxis = Vector3(0.0f, 1.0f, 0.0f);
    mBeam->Draw(&view);
    // The world matrix the beam found is put back.
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetWorld(), placed));
    renderer->EndFrame();
    Settle();
    // Nothing here calls BuildGeometry, so the count shows that Draw built the tube itself.
    EXPECT_EQ(mBeam->GetPrimitive().mCount, 32);
    const GsPicture picture = ReadTarget(*target);
    ExpectGolden("effects/laser_beam_tube", picture);
    size_t lit = 0;
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        // The sum is taken before the comparison, so a pixel counts once if red, green or blue is
        // above 0. Alpha is left out because the clear already set it to 255 everywhere.
        lit += picture.mRgba[i] + picture.mRgba[i + 1] + picture.mRgba[i + 2] != 0 ? 1 : 0;
    }
    // A band across most of the frame's width.
    EXPECT_GT(lit, 600u);
    // The upper limit catches a beam that fills the view, which the lower one would accept.
    EXPECT_LT(lit, size_t(kFrameWidth * kFrameHeight) / 2);
    EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
    // Each report captured while drawing becomes a failure of its own, with its text in the
    // output.
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}
