/*
 * Turns light positions into ribbons on the screen, all within a draw. Draw calls Record, which
 * projects the lights and appends a point or a break to their records; BuildStrip then rewrites
 * the vertex array of each record as a triangle strip. The records in mTrails carry the history
 * from draw to draw. Record must run while the renderer still holds the view's own matrices,
 * because Draw replaces them for the ribbons and restores them last.
 */
#include "effects/trails/LightTrail.h"

#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/Light.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"

#include <cmath>
#include <cstring>

namespace
{
// Written where the ribbon breaks, so that the strip's joining triangles stay dark.
constexpr uint32_t kJoinColour = 0xFF000000u;

// Appends vertices to a locked array's position and colour streams.
class StripWriter
{
public:
    // The array must already be locked for writing: the stream pointers are taken once here and
    // are used until the unlock.
    explicit StripWriter(VertexArray& array)
        : mPositions(array.GetMappedStream(kVertexStreamPosition)),
          mColours(array.GetMappedStream(kVertexStreamDiffuse)),
          mPositionStride(array.GetElementSize(kVertexStreamPosition)),
          mColourStride(array.GetElementSize(kVertexStreamDiffuse)), mCapacity(array.GetVertexCount())
    {
    }

    void Write(const Vector3& p, uint32_t colour)
    {
        // A full array or an unmapped stream drops the vertex without counting it, so GetCount
        // covers written vertices only.
        if (mCount >= mCapacity || mPositions == nullptr || mColours == nullptr)
        {
            return;
        }
        const float xyz[3] = {p.x, p.y, p.z};
        std::memcpy(mPositions + size_t(mCount) * mPositionStride, xyz, sizeof(xyz));
        std::memcpy(mColours + size_t(mCount) * mColourStride, &colour, sizeof(colour));
        ++mCount;
    }
    int32_t GetCount() const { return mCount; }

private:
    uint8_t* mPositions;
    uint8_t* mColours;
    uint32_t mPositionStride;
    uint32_t mColourStride;
    int32_t mCapacity;
    int32_t mCount = 0;
};
} // namespace

DROVMARK_DEFINE_CLASS(LightTrail, GeometryObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Range", DROVMARK_MEMBER(mRange), 32.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Max Width", DROVMARK_MEMBER(mMaxWidth), 0.05f);
    DROVMARK_ATTRIBUTE(IntAttribute, "Max Length", DROVMARK_MEMBER(mMaxLength), 15);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Material", Material, DROVMARK_ACCESSORS(GetMaterial, SetMaterial));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

LightTrail::LightTrail() = default;

LightTrail::~LightTrail() = default;

void LightTrail::SetMaterial(Material* const& material, int)
{
    mMaterial.Reset(material);
}

bool LightTrail::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

// Looks the name up first, so that several trails in one database share a material: the first
// creates and files it, the next finds it.
Material* LightTrail::FindOrCreateMaterial(ObjectDatabase* database, MsgInit& message)
{
    if (database == nullptr)
    {
        return nullptr;
    }
    CoreObject* found = database->FindObject(&Material::StaticClassDescriptor, String(kMaterialName), String(), true);
    if (found != nullptr)
    {
        return static_cast<Material*>(found);
    }
    Material* material = new Material();
    material->SetName(String(kMaterialName));
    Material::Layer layer;
    // This is not the ribbon's blend mode: Draw applies a default layer with kBlendAdd before each
    // strip.
    layer.mState.mBlendMode = kBlendWrite;
    layer.mState.mCullMode = 0;
    material->InsertLayer(0, layer);
    database->AddObject(material);
    material->SendMessage(message);
    return material;
}

void LightTrail::OnInit(MsgInit& message)
{
    Refresh(message);
    // The ribbon lies on the screen, not at the object's place, so the box must not let the
    // object, and its recording, be culled.
    const Vector3 extent(TrailBody::kUnculledHalfExtent, TrailBody::kUnculledHalfExtent,
                         TrailBody::kUnculledHalfExtent);
    mLocalBounds = Box(-extent, extent);
    if (mMaterial == nullptr)
    {
        mMaterial.Reset(FindOrCreateMaterial(message.mTargetDatabase, message));
    }
    if (mMaterial != nullptr)
    {
        DrawableRenderState::SetFromMaterial(mMaterial.Get(), mRenderState);
    }
    // A length fixed earlier, by a previous MsgInit or by a first record, stays, because the
    // existing bodies were made with it.
    if (mLength < 0)
    {
        mLength = TrailBody::ClampLength(mMaxLength);
    }
}

// Searches the records in turn and appends one on a miss. The reference is to the body on the
// heap, so it stays valid when mTrails grows and moves its records.
TrailBody& LightTrail::GetTrail(Light* light)
{
    for (TrailRecord& record : mTrails)
    {
        if (record.mLight.Get() == light)
        {
            return *record.mBody;
        }
    }
    if (mLength < 0)
    {
        mLength = TrailBody::ClampLength(mMaxLength);
    }
    TrailRecord record;
    record.mLight.Reset(light);
    record.mBody = std::make_unique<TrailBody>(mLength, 1, mMaterial.Get());
    mTrails.push_back(std::move(record));
    return *mTrails.back().mBody;
}

void LightTrail::AddPoint(Light* light, const Vector3& point)
{
    GetTrail(light).Add(&point);
}

// The origin serves as the marker that BuildStrip asks TrailBody::IsBreak about. A hidden light
// still adds a frame this way, so its history moves on at the same pace as a visible one's.
void LightTrail::AddBreak(Light* light)
{
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    GetTrail(light).Add(&origin);
}

void LightTrail::Record(RenderView* view)
{
    if (view->mDatabase == nullptr)
    {
        return;
    }
    Array<CoreObject*> lights;
    view->mDatabase->FindAllObjectsOfClass(&Light::StaticClassDescriptor, lights);
    const Vector3 eye = view->mEyePosition;
    const Matrix4x4& toClip = HwRenderer::Get()->GetViewProjection();
    CollisionWorld* world = CollisionWorld::GetCurrent();
    for (CoreObject* object : lights)
    {
        Light* light = static_cast<Light*>(object);
        const Vector3 p = light->GetWorldTransform().GetTranslation();
        const Vector3 d = eye - p;
        // The line test below runs only for lights that pass these cheaper tests. The range is
        // compared squared and strictly: with mRange 32, a light exactly 32 units away fails 1024
        // < 1024 and gets a break.
        bool seen = light->IsVisible() &&
                    (view->mViewVolume == nullptr || view->mViewVolume->ContainsPoint(p, 0xFFFFFFFFu)) &&
                    Vector3::Dot(d, d) < mRange * mRange;
        if (seen && world != nullptr)
        {
            CollisionBlockerCache cache{};
            seen = !world->TestLine(cache, Segment(p, eye), gDefaultCollisionFilter);
        }
        const Vector4 clip = toClip.Transform(Vector4(p.x, p.y, p.z, 1.0f));
        // A zero w cannot be divided by and counts as hidden. Otherwise a clip position of (2, 1,
        // 3, 4) is recorded as (0.5, 0.25, 0.75).
        if (seen && clip.w != 0.0f)
        {
            AddPoint(light, Vector3(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w));
        }
        else
        {
            AddBreak(light);
        }
    }
}

// The width grows by a step per segment and shrinks by one per gap, so runs start thin. With 15
// frames the loop reads 14 points and the first has no predecessor: at most 13 segments, and a
// width of 13 * 0.002 = 0.026.
int32_t LightTrail::BuildStrip(TrailBody& body, Colour colour, float maxWidth)
{
    VertexArray* vertices = body.GetVertices();
    if (vertices == nullptr)
    {
        return 0;
    }
    const int32_t n = body.GetFrameCount();
    vertices->Lock(kVertexLockWrite);
    StripWriter strip(*vertices);
    bool broken = true;
    float width = 0.0f;
    bool havePrevious = false;
    Vector3 previous;
    Vector3 lastB;
    for (int32_t i = 0; i < n - 1; ++i)
    {
        const Vector3& e = body.GetPoint(i + 1, 0);
        bool segment = false;
        if (!TrailBody::IsBreak(e))
        {
            if (havePrevious)
            {
                const Vector3 d = e - previous;
                const float lengthSquared = Vector3::Dot(d, d);
                // Keeps the division below away from zero. A step of 0.01 or less counts as a gap,
                // so a light at rest on the screen draws no ribbon.
                if (lengthSquared > kMinimumStepSquared)
                {
                    segment = true;
                    width = std::fmin(maxWidth, width + kWidthStep);
                    const Vector3 u = d * (1.0f / std::sqrt(lengthSquared));
                    const Vector3 a(e.x - width * u.z, 1.0f, e.z + width * u.x);
                    const Vector3 b(e.x + width * u.z, 1.0f, e.z - width * u.x);
                    const uint32_t shade = TrailBody::Shade(colour, float(i) / float(n));
                    // The last run ended by repeating its b; the new one repeats its a. In the
                    // sequence a, b, b, a', a', b' the triangles between the runs have two equal
                    // corners and no area, and the two extra vertices keep the winding order.
                    if (strip.GetCount() > 0 && broken)
                    {
                        strip.Write(a, kJoinColour);
                    }
                    strip.Write(a, shade);
                    strip.Write(b, shade);
                    broken = false;
                    lastB = b;
                }
            }
            // Kept through breaks, so the first point after a gap takes its direction from the
            // last one before it. Steps too short to draw move it on as well and do not add up.
            previous = e;
            havePrevious = true;
        }
        if (!segment)
        {
            width = std::fmax(0.0f, width - kWidthStep);
            if (strip.GetCount() > 0 && !broken)
            {
                strip.Write(lastB, kJoinColour);
                broken = true;
            }
        }
    }
    vertices->Unlock(kVertexLockWrite);
    return strip.GetCount();
}

void LightTrail::Draw(RenderView* view)
{
    GeometryObject::Draw(view);
    if (mMaterial == nullptr)
    {
        return;
    }
    Record(view);

    HwRenderer* renderer = HwRenderer::Get();
    // The three matrices are copied before the setters below replace them, and are put back after
    // the loop.
    const Matrix4x4 projection = renderer->GetProjection();
    const Matrix4x4 viewMatrix = renderer->GetView();
    const Matrix4x4 world = renderer->GetWorld();
    Matrix4x4 orthographic;
    orthographic.SetOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    renderer->SetProjectionMatrix(orthographic);
    renderer->SetViewMatrix(Matrix4x4::Identity);
    renderer->SetWorldMatrixScaled(Matrix4x4::Identity);
    for (TrailRecord& record : mTrails)
    {
        const int32_t count = BuildStrip(*record.mBody, record.mLight->mDiffuse, mMaxWidth);
        if (count < 3)
        {
            continue;
        }
        HwLayer layer = HwLayer::GetDefault();
        layer.mBlendMode = kBlendAdd;
        renderer->ApplyBlendMode(layer);
        renderer->SetObjectBounds(Box::Infinite);
        renderer->DrawArray(TrailBody::kTriangleStrip, record.mBody->GetVertices(), 0, count);
    }
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(viewMatrix);
    renderer->SetWorldMatrixScaled(world);
}
