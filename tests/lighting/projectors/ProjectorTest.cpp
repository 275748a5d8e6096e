/*
 * Tests how projectors turn their transform and lens settings into a texture matrix, bounds and a
 * clip volume, how PrepareLayer turns their settings into a render layer, and how their attributes
 * read and write by name. Most tests hold a projector by one reference, change it and then ask for
 * derived data. That data is rebuilt on request after a notified change, so the reason passed to a
 * setter matters. The last fixture adds a database with the texture classes, for finding a texture
 * by name during init.
 */
#include "lighting/projectors/Projector.h"

#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "mesh/shape/Shape2D.h"
#include "render/RenderLibrary.h"
#include "render/texture/Texture.h"
#include "tests/lighting/LightingTestSupport.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{

constexpr float kTolerance = 1.0e-4f;

// The projector at the position, looking along +y with z up.
template <typename T>
T* MakeProjectorAt(const Vector3& position)
{
    // The caller gets the one held reference and must release it. SetChanged follows the new
    // transform so that matrix and bounds are worked out from it.
    T* projector = MakeHeld<T>();
    Matrix4x4 transform = Matrix4x4::Identity;
    transform.SetTranslation(position);
    projector->SetLocalTransform(transform);
    projector->SetChanged();
    return projector;
}

// Texture coordinates (u, v) and depth of a world point after the division by the fourth component.
Vector3 Project(TextureProjector& projector, const Vector3& point)
{
    (void)projector.GetLocalBox();
    // The matrix is read only after the local box has been requested, because that request brings
    // a stale projection up to date. The division below is unguarded, so the point must not map to
    // a fourth component of zero.
    Vector4 q = projector.GetMatrix().Transform(Vector4(point, 1.0f));
    return Vector3(q.x / q.w, q.y / q.w, q.z / q.w);
}

} // namespace

using ProjectorTest = LightingTest;

// Only the position is set, so the expected values rest on the default lens. The position is away
// from the origin, which shows that the projector's translation is taken out before projecting.
TEST_F(ProjectorTest, DefaultPerspectiveProjectorMapsItsAxisToTheCentreAndItsEdgesToTheBorders)
{
    const Vector3 position(1, 2, 3);
    TextureProjector* projector = MakeProjectorAt<TextureProjector>(position);
    // Field of view 90 and aspect 1: at distance 5 the frustum is 5 to each side.
    struct Case
    {
        // The offset is measured from the projector, and v runs downwards, so the top edge has v =
        // 0. For "half right" the frustum reaches 2 to each side at distance 2; an offset of 1 is
        // half of that, giving u = 0.5 + 0.5 * 0.5 = 0.75.
        const char* name;
        Vector3 offset;
        float u;
        float v;
    } cases[] = {
        {"axis", {0, 5, 0}, 0.5f, 0.5f},        {"far axis", {0, 9, 0}, 0.5f, 0.5f},
        {"right edge", {5, 5, 0}, 1.0f, 0.5f},  {"left edge", {-5, 5, 0}, 0.0f, 0.5f},
        {"top edge", {0, 5, 5}, 0.5f, 0.0f},    {"bottom edge", {0, 5, -5}, 0.5f, 1.0f},
        {"half right", {1, 2, 0}, 0.75f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3 mapped = Project(*projector, position + c.offset);
        EXPECT_NEAR(mapped.x, c.u, kTolerance);
        EXPECT_NEAR(mapped.y, c.v, kTolerance);
    }
    // Depth grows from the near plane to the far plane.
    EXPECT_LT(Project(*projector, position + Vector3(0, 1.5f, 0)).z,
              Project(*projector, position + Vector3(0, 9, 0)).z);
    projector->Release();
}

TEST_F(ProjectorTest, ParallelProjectionSpansItsWidthAndHeight)
{
    TextureProjector* projector = MakeProjectorAt<TextureProjector>(Vector3(0, 0, 0));
    projector->SetPerspective(false, kAttributeReasonChange);
    projector->SetWidth(4.0f, kAttributeReasonChange);
    projector->SetHeight(2.0f, kAttributeReasonChange);
    // Width and height are full sizes, so 4 by 2 gives a box from -2 to 2 in x and -1 to 1 in z.
    // The y range of 1 to 10 comes from the default near and far distances.
    Box local = projector->GetLocalBox();
    EXPECT_NEAR(local.mMin.x, -2.0f, kTolerance);
    EXPECT_NEAR(local.mMax.x, 2.0f, kTolerance);
    EXPECT_NEAR(local.mMin.z, -1.0f, kTolerance);
    EXPECT_NEAR(local.mMax.z, 1.0f, kTolerance);
    EXPECT_NEAR(local.mMin.y, 1.0f, kTolerance);
    EXPECT_NEAR(local.mMax.y, 10.0f, kTolerance);

    // The same x at depths 3 and 8 gives the same u, as parallel projection does not widen with
    // distance.
    EXPECT_NEAR(Project(*projector, Vector3(2, 3, 0)).x, 1.0f, kTolerance);
    EXPECT_NEAR(Project(*projector, Vector3(2, 8, 0)).x, 1.0f, kTolerance);
    EXPECT_NEAR(Project(*projector, Vector3(0, 3, 1)).y, 0.0f, kTolerance);
    const ConvexVolume& volume = projector->GetVolume();
    // The points lie 0.01 to either side of the borders at x = 2 and z = 1, so a slightly wrong
    // plane would show.
    EXPECT_TRUE(volume.ContainsPoint(Vector3(1.99f, 5, 0.99f), ~0u));
    EXPECT_FALSE(volume.ContainsPoint(Vector3(2.01f, 5, 0), ~0u));
    EXPECT_FALSE(volume.ContainsPoint(Vector3(0, 5, 1.01f), ~0u));
    projector->Release();
}

// An identity matrix is passed in, so the result shows the bias step alone.
TEST(ProjectorBias, ClipSpaceBecomesTextureCoordinatesWithTheOffsetInTheFourthComponent)
{
    // Clip space: x right, y along the view, z up.
    const Vector4 clip(0.2f, -0.4f, 0.6f, 1.5f);
    struct Case
    {
        const char* name;
        float scale;
        Vector3 offset;
    } cases[] = {{"plain", 1.0f, {0, 0, 0}}, {"scaled", 2.0f, {0, 0, 0}}, {"offset", 1.0f, {0.5f, -1.0f, 2.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector4 q = MakeProjectorTextureMatrix(Matrix4x4::Identity, c.scale, c.offset).Transform(clip);
        // The scale acts on the clip coordinates but not on the half w that centres them. With the
        // plain case q is (0.85, 0.45, 0.55, 1.5); with scale 2, q.x becomes 0.2 + 0.75 = 0.95. In
        // the offset case q.w is 0.1 + 0.4 + 1.2 + 1.5 = 3.2.
        const float s = 0.5f * c.scale;
        EXPECT_FLOAT_EQ(q.x, s * clip.x + 0.5f * clip.w);
        EXPECT_FLOAT_EQ(q.y, 0.5f * clip.w - s * clip.z);
        EXPECT_FLOAT_EQ(q.z, s * clip.y + 0.5f * clip.w);
        EXPECT_FLOAT_EQ(q.w, c.offset.x * clip.x + c.offset.y * clip.y + c.offset.z * clip.z + clip.w);
    }
}

TEST_F(ProjectorTest, PreparedLayerCarriesTheModeSourceClampAndAlpha)
{
    struct Case
    {
        // Testing back faces moves the coordinate source from 11 to 17 and swaps add, write and
        // sub for their alpha forms, while glow and alpha blend keep their mode. Repeating the
        // texture only turns clamping off, on both axes.
        const char* name;
        bool backFaces;
        int32_t mode;
        bool repeat;
        int32_t layerMode;
        int32_t source;
        int32_t clamp;
    } cases[] = {
        {"add", false, kBlendAdd, false, kBlendAdd, 11, 1},
        {"add, back faces", true, kBlendAdd, false, kBlendAlphaAdd, 17, 1},
        {"write, back faces", true, kBlendWrite, true, kBlendAlphaBlend, 17, 0},
        {"sub, back faces", true, kBlendSub, false, kBlendAlphaSub, 17, 1},
        {"glow, back faces", true, kBlendGlow, false, kBlendGlow, 17, 1},
        {"alpha blend, back faces", true, kBlendAlphaBlend, false, kBlendAlphaBlend, 17, 1},
        {"glow, repeated", false, kBlendGlow, true, kBlendGlow, 11, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a new projector, so no setting carries over from the row before.
        TextureProjector* projector = MakeProjectorAt<TextureProjector>(Vector3(4, 5, 6));
        projector->mBlendMode = c.mode;
        projector->SetTestBackFaces(c.backFaces, kAttributeReasonChange);
        projector->SetRepeatTexture(c.repeat, kAttributeReasonChange);
        projector->mAlphaModulate = 77;
        EXPECT_TRUE(projector->PrepareLayer(3));
        const HwLayer& layer = projector->GetLayer();
        EXPECT_EQ(projector->GetTableIndex(), 3);
        EXPECT_EQ(layer.mBlendMode, c.layerMode);
        EXPECT_EQ(layer.mTexCoordSource, c.source);
        EXPECT_EQ(layer.mClampU, c.clamp);
        EXPECT_EQ(layer.mClampV, c.clamp);
        EXPECT_EQ(layer.mAlphaValue, 77);
        EXPECT_EQ(layer.mDepthCompare, kCompareLessEqual);
        EXPECT_EQ(layer.mDepthWrite, 0);
        // The layer also carries the projector's position, here x = 4 and z = 6.
        EXPECT_EQ(layer.mCoordinateParameters[0], 4.0f);
        EXPECT_EQ(layer.mCoordinateParameters[2], 6.0f);
        ASSERT_NE(layer.GetTextureMatrix(), nullptr);
        EXPECT_EQ(layer.GetTextureMatrix()->mMatrix, projector->GetMatrix());
        EXPECT_EQ(layer.GetClipVolume(), nullptr);
        projector->Release();
    }
}

TEST_F(ProjectorTest, ClipFrustumSharesACopyOfTheVolumeThatOutlivesTheNextPreparation)
{
    TextureProjector* projector = MakeProjectorAt<TextureProjector>(Vector3(0, 0, 0));
    projector->SetClipFrustum(true, kAttributeReasonChange);
    ASSERT_TRUE(projector->PrepareLayer(0));
    // What the renderer kept of this frame's layer.
    HwLayer kept = projector->GetLayer();
    // The copied layer shares its matrix and volume records with the projector's layer. The next
    // PrepareLayer must therefore make new records; writing into the old ones would change a frame
    // the renderer still holds.
    ASSERT_NE(kept.GetClipVolume(), nullptr);
    EXPECT_EQ(*kept.GetClipVolume(), projector->GetVolume());
    // Taken by value, so the later comparison does not depend on the shared record it is checking.
    const Matrix4x4 firstMatrix = kept.GetTextureMatrix()->mMatrix;

    projector->SetFov(30.0f, kAttributeReasonChange);
    projector->SetClipFrustum(false, kAttributeReasonChange);
    ASSERT_TRUE(projector->PrepareLayer(1));
    EXPECT_EQ(projector->GetLayer().GetClipVolume(), nullptr);
    EXPECT_NE(projector->GetLayer().GetTextureMatrix()->mMatrix, firstMatrix);
    // The kept copy still holds the first frame's records.
    ASSERT_NE(kept.GetClipVolume(), nullptr);
    EXPECT_EQ(kept.GetTextureMatrix()->mMatrix, firstMatrix);
    projector->Release();
}

TEST_F(ProjectorTest, OnlyANotifiedChangeRebuildsTheBounds)
{
    TextureProjector* projector = MakeProjectorAt<TextureProjector>(Vector3(0, 0, 0));
    const float wide = projector->GetLocalBox().mMax.x;
    // With a 90 degree field of view the box is as wide to each side as its far distance: 10 *
    // tan(45) = 10.
    EXPECT_NEAR(wide, 10.0f, kTolerance);

    // The default reason stores the value without notifying, so the box keeps its old width.
    projector->SetFov(30.0f, kAttributeReasonDefault);
    EXPECT_EQ(projector->GetLocalBox().mMax.x, wide);
    const float narrow = 30.0f;
    // Setting by attribute name does notify. The value is the 30 already given above, so the
    // rebuild follows from the notification and not from a difference in value. The half width
    // becomes 10 * tan(15), about 2.68.
    EXPECT_TRUE(projector->SetAttributeValue("General.FOV", &narrow, kTypeCodeFloat));
    EXPECT_LT(projector->GetLocalBox().mMax.x, 3.0f);
    EXPECT_LT(projector->GetWorldBox().mMax.x, 3.0f);
    projector->Release();
}

TEST_F(ProjectorTest, WindowProjectorsFillTheirLayerButNeverJoinTheTable)
{
    TextureWindowProjector* window = MakeProjectorAt<TextureWindowProjector>(Vector3(0, 0, 0));
    window->SetTestBackFaces(true, kAttributeReasonChange);
    // False means only that the projector stays out of the table: the index is still recorded and
    // the layer is filled as usual, with add turned into its alpha form by the back face test.
    EXPECT_FALSE(window->PrepareLayer(2));
    EXPECT_EQ(window->GetTableIndex(), 2);
    EXPECT_EQ(window->GetLayer().mBlendMode, kBlendAlphaAdd);
    EXPECT_NE(window->GetLayer().GetTextureMatrix(), nullptr);
    window->Release();

    SpotLightProjector* spot = MakeProjectorAt<SpotLightProjector>(Vector3(0, 0, 0));
    EXPECT_TRUE(spot->PrepareLayer(0));
    spot->Release();
}

TEST_F(ProjectorTest, WindowPointsTakeOneVectorALineAndRefuseATextWithABadLine)
{
    TextureWindowProjector* window = MakeHeld<TextureWindowProjector>();
    AttributeRecord* record = window->FindAttribute("General.Points");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetTypeCode(), 0xC6564333u);
    // The empty line is skipped instead of counting as a bad vector. Reading the list back gives
    // one line a vector, so the blank does not return.
    EXPECT_TRUE(window->SetAttributeText("General.Points", String("(1 2 3)\n\n(-4 0.5 6)\n")));
    ASSERT_EQ(window->mPoints.GetCount(), 2);
    EXPECT_EQ(window->mPoints[1], Vector3(-4.0f, 0.5f, 6.0f));
    String text;
    EXPECT_TRUE(window->GetAttributeText("General.Points", text));
    EXPECT_EQ(text, String("(1 2 3)\n(-4 0.5 6)\n"));
    // One line that is not a vector: the list stays as it was.
    EXPECT_FALSE(window->SetAttributeText("General.Points", String("(7 8 9)\n(1 2)\n")));
    // The first line of the refused text was valid, yet the old points remain: a text is taken
    // whole or not at all.
    ASSERT_EQ(window->mPoints.GetCount(), 2);
    EXPECT_EQ(window->mPoints[0], Vector3(1.0f, 2.0f, 3.0f));
    window->Release();
}

TEST_F(ProjectorTest, WindowShapeIsHeldAndANotifiedChangeMarksTheProjectorChanged)
{
    TextureWindowProjector* window = MakeProjectorAt<TextureWindowProjector>(Vector3(0, 0, 0));
    Shape2D* shape = MakeHeld<Shape2D>();
    // The projection is made valid first, so that the checks below can tell which setter calls
    // invalidate it.
    ASSERT_TRUE(window->UpdateProjection());
    window->SetShape(shape, kAttributeReasonDefault);
    EXPECT_EQ(window->GetShape(), shape);
    // One reference is the test's and one the window's. Setting null gives the window's back, and
    // the change reason used there also invalidates the projection, which the default reason does
    // not.
    EXPECT_EQ(shape->GetReferenceCount(), 2);
    EXPECT_TRUE(window->IsProjectionValid());
    window->SetShape(nullptr, kAttributeReasonChange);
    EXPECT_EQ(shape->GetReferenceCount(), 1);
    EXPECT_FALSE(window->IsProjectionValid());
    // The window lets go of its shape when it goes.
    window->SetShape(shape, kAttributeReasonDefault);
    window->Release();
    EXPECT_EQ(shape->GetReferenceCount(), 1);
    shape->Release();
}

TEST_F(ProjectorTest, BlendModeReadsAndWritesByName)
{
    TextureProjector* projector = MakeHeld<TextureProjector>();
    // Names are matched without regard to case, and reading gives the standard spelling,
    // "AlphaAdd". An unknown name is refused and leaves the mode as it was.
    EXPECT_TRUE(projector->SetAttributeText("General.Blend Mode", String("alphaAdd")));
    EXPECT_EQ(projector->mBlendMode, kBlendAlphaAdd);
    EXPECT_FALSE(projector->SetAttributeText("General.Blend Mode", String("Brighter")));
    EXPECT_EQ(projector->mBlendMode, kBlendAlphaAdd);
    String text;
    EXPECT_TRUE(projector->GetAttributeText("General.Blend Mode", text));
    EXPECT_EQ(text, String("AlphaAdd"));
    // The two "Alpha Modulate" attributes are told apart by their category.
    EXPECT_TRUE(projector->SetAttributeText("General.Alpha Modulate", String("200")));
    EXPECT_TRUE(projector->SetAttributeText("Volumetric.Alpha Modulate", String("9")));
    EXPECT_EQ(projector->mAlphaModulate, 200);
    EXPECT_EQ(projector->mVolumetricAlpha, 9);
    projector->Release();
}

namespace
{

// The class registry, the reference tracker and the current world as the test found them; a database with the
// texture classes.
class ProjectorInitTest : public LightingTest
{
protected:
    ProjectorInitTest() : mSaved(gGlobalContext)
    {
        // The world was saved by the member initialiser before anything is torn down. The texture
        // classes must be registered before the database is created from the registry.
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterRender();
        mDatabase = ClassRegistry::CreateObjectDatabase();
    }
    ~ProjectorInitTest() override
    {
        // The database is emptied and deleted while the tracker and the registry still exist, and
        // the saved world is assigned last.
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }

    GlobalContext mSaved;
    // Constructed before the constructor's body runs, so it is in place when RegisterRender is
    // called, and it is destroyed after the destructor's body.
    RenderHooksGuard mHooks;
    ObjectDatabase* mDatabase = nullptr;
};

} // namespace

TEST_F(ProjectorInitTest, TextureNameFindsItsTextureAndInitPreparesTheLayerOnce)
{
    Texture* texture = new Texture();
    texture->SetName(String("grate"));
    // A texture is found by file and object name together: "#levels/room:grate" is this file, a
    // colon and the name set above. The second row has the right file but no such object.
    ObjectReferenceTracker::SetFile(texture, String("levels/room"));
    mDatabase->AddObject(texture);

    struct Case
    {
        const char* name;
        const char* textureName;
        bool found;
    } cases[] = {
        {"file and object", "#levels/room:grate", true},
        {"another object", "#levels/room:bars", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureProjector* projector = MakeHeld<TextureProjector>();
        projector->mTextureName = String(c.textureName);
        MsgInit message(nullptr, mDatabase);
        // The message carries the database to search. Init fills the layer even if no texture is
        // found, but assigns no table place, so the index stays -1.
        projector->OnInit(message);
        EXPECT_EQ(projector->GetTexture() == texture, c.found);
        EXPECT_EQ(projector->GetTableIndex(), -1);
        ASSERT_NE(projector->GetLayer().GetTextureMatrix(), nullptr);
        projector->Release();
    }
}
