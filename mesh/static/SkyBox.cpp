/*
 * Draws a textured cube around the camera of the view being rendered. The setters only store the
 * height or a material and clear mBuilt; the next Draw then calls Rebuild, which turns
 * ComputeFace's corners into vertex and index arrays held in mFaces, one record per face. Each
 * Draw derives its matrix afresh from the view, so one set of arrays serves views with different
 * origins and far planes. FollowCamera separately moves the node on MsgUpdate, using a camera
 * query shared by all sky boxes; that position does not reach the drawn matrix, whose translation
 * ComputeDrawMatrix replaces.
 */
#include "mesh/static/SkyBox.h"

#include "base/math/ConvexVolume.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/core/LightingRecord.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/UtilIndexArray.h"
#include "render/vertex/VertexArray.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// Half the cube's extent in the node's space, for the visibility system.
constexpr float kLocalHalfExtent = 1000.0f;
// 1 / square root of 3: the distance of a unit cube's corner is the square root of 3.
const float kInverseSquareRootOf3 = std::bit_cast<float>(0x3F13CD36u);
// Positions and one set of two-float texture coordinates.
constexpr uint32_t kFaceVertexFormat = 0x81;
constexpr uint32_t kFaceVertexUsage = 17;
constexpr uint32_t kFaceIndexKind = 17;
constexpr int32_t kTriangleList = 3;
// Two triangles per four-cornered face; must match what AppendFan yields for kVerticesPerFace.
constexpr int kIndicesPerFace = 6;
// The far plane's slot in a view volume.
constexpr int kFarPlane = 1;

// A face as its centre A, the directions B and C of its upper and lower edges' midpoints and its half-width D; h
// stands for the height-dependent lower edge.
struct FaceFrame
{
    Vector3 mCentre;
    Vector3 mUpper;
    Vector3 mLower;
    Vector3 mHalfWidth;
};

// Only the side faces and the bottom depend on h. At h = -1 the frames form the full cube from -1
// to 1; at h = 1 the lower edge of each side face meets its upper edge and the bottom lies at the
// top's height. An index outside the enum gets the bottom's frame.
FaceFrame GetFaceFrame(int face, float h)
{
    switch (face)
    {
        case SkyBox::Front:
            return {Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, h), Vector3(0, 1, 0)};
        case SkyBox::Right:
            return {Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0, 0, h), Vector3(1, 0, 0)};
        case SkyBox::Back:
            return {Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, h), Vector3(0, -1, 0)};
        case SkyBox::Left:
            return {Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, h), Vector3(-1, 0, 0)};
        case SkyBox::Top:
            return {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0)};
        default:
            return {Vector3(0, 0, h), Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
    }
}

// Null until SetActiveCameraQuery installs one; FollowCamera tests for that before each call.
SkyBox::ActiveCameraQuery gActiveCameraQuery = nullptr;

// Copies one attribute of the four vertices from tightly packed floats into a stream whose
// elements lie stride bytes apart. With two components, vertex 3 is read from values[6] on. The
// array must be locked for writing by the caller.
void WriteStream(VertexArray& array, int stream, const float* values, int components)
{
    uint8_t* data = array.GetMappedStream(stream);
    const uint32_t stride = array.GetElementSize(stream);
    for (int i = 0; i < SkyBox::kVerticesPerFace; ++i)
    {
        std::memcpy(data + size_t(i) * stride, values + i * components, sizeof(float) * size_t(components));
    }
}
} // namespace

DROVMARK_DEFINE_CLASS(SkyBox, GeometryObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Height", DROVMARK_ACCESSORS(GetHeight, SetHeight), kDefaultHeight);
    DROVMARK_ATTRIBUTE_CATEGORY("Materials");
    // These accessors all end in SetMaterial, so a material changed through an attribute also
    // marks the faces for rebuilding.
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Front", Material, DROVMARK_ACCESSORS(GetFront, SetFront));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Right", Material, DROVMARK_ACCESSORS(GetRight, SetRight));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Back", Material, DROVMARK_ACCESSORS(GetBack, SetBack));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Left", Material, DROVMARK_ACCESSORS(GetLeft, SetLeft));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Top", Material, DROVMARK_ACCESSORS(GetTop, SetTop));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Bottom", Material, DROVMARK_ACCESSORS(GetBottom, SetBottom));
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, FollowCamera);
}

// The fixed bounds serve the visibility system only; the drawn size comes from ComputeDrawMatrix.
SkyBox::SkyBox()
    : mLocalBounds(Vector3(-kLocalHalfExtent, -kLocalHalfExtent, -kLocalHalfExtent),
                   Vector3(kLocalHalfExtent, kLocalHalfExtent, kLocalHalfExtent))
{
}

// The faces go before the materials, and the materials from the last face to the first.
SkyBox::~SkyBox() = default;

SkyBox::ActiveCameraQuery SkyBox::SetActiveCameraQuery(ActiveCameraQuery query)
{
    ActiveCameraQuery previous = gActiveCameraQuery;
    gActiveCameraQuery = query;
    return previous;
}

void SkyBox::ComputeFace(int face, float height, float textureWidth, Vector3* positions, Vector2* coordinates)
{
    // Height is a percentage: 100 gives h = -1, the full cube; 50 gives 0, a lower edge at the
    // middle; 0 gives 1, side faces without any extent. The clamp keeps other heights within the
    // cube, so 150 gives -2 and ends as -1.
    float h = 1.0f - 2.0f * height * 0.01f;
    h = h < -1.0f ? -1.0f : (h > 1.0f ? 1.0f : h);
    const FaceFrame frame = GetFaceFrame(face, h);
    // The corners run around the face's edge, upper pair first, because Rebuild's fan joins them
    // in that order. For Front at h = -1 they are (-1,-1,1), (-1,1,1), (-1,1,-1) and (-1,-1,-1).
    positions[0] = frame.mCentre - frame.mHalfWidth + frame.mUpper;
    positions[1] = frame.mCentre + frame.mHalfWidth + frame.mUpper;
    positions[2] = frame.mCentre + frame.mHalfWidth + frame.mLower;
    positions[3] = frame.mCentre - frame.mHalfWidth + frame.mLower;
    // Half a texel inside the edges, so that the faces never sample across the texture's border.
    const float t0 = 0.5f / textureWidth;
    // A width of 256 gives 0.5 / 256 = 0.00195 and 255.5 / 256 = 0.99805. Both axes use these two
    // values, so the width stands for the texture's height too, and it must not be zero.
    const float t1 = (textureWidth - 0.5f) / textureWidth;
    coordinates[0] = Vector2(t0, t0);
    coordinates[1] = Vector2(t1, t0);
    coordinates[2] = Vector2(t1, t1);
    coordinates[3] = Vector2(t0, t1);
}

float SkyBox::FarPlaneScale(const ConvexVolume* volume)
{
    // The count is tested before the far plane's slot is read, as a volume may hold fewer planes.
    if (volume == nullptr || volume->mUseFarPlane == 0 || volume->mPlanes.GetCount() <= kFarPlane)
    {
        return 1.0f;
    }
    const Vector4& plane = volume->mPlanes[kFarPlane];
    const Vector3& o = volume->mOrigin;
    // The plane equation gives the origin's distance when the plane's normal has unit length, and
    // fabs makes the side it faces irrelevant. A distance of 1000 gives a scale of about 577.35,
    // which puts the cube's corners 1000 away.
    return std::fabs(plane.x * o.x + plane.y * o.y + plane.z * o.z + plane.w) * kInverseSquareRootOf3;
}

void SkyBox::SetHeight(const float& height, int)
{
    mHeight = height;
    // Nothing is built here, so several changes between two draws cost a single rebuild.
    mBuilt = false;
}

void SkyBox::SetMaterial(int face, Material* material)
{
    DROVMARK_ASSERT(face >= 0 && face < FaceCount);
    mMaterials[face].Reset(material);
    mBuilt = false;
}

bool SkyBox::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

void SkyBox::FollowCamera(MsgUpdate& message)
{
    Matrix4x4 camera;
    if (gActiveCameraQuery == nullptr || !gActiveCameraQuery(message.mTargetDatabase, camera))
    {
        return;
    }
    // Only the translation row is replaced; the node's rotation still turns the sky.
    mLocalTransform.SetRow3(3, camera.GetTranslation());
    SetChanged();
}

float SkyBox::FrontTextureWidth() const
{
    // The front texture's width sets the half-texel inset for all six faces. The tests run in this
    // order because layer 0 may be read only when there is a material with at least one layer.
    const Material* front = mMaterials[Front].Get();
    if (front == nullptr || front->GetLayerCount() == 0 || front->GetLayer(0).GetTexture() == nullptr)
    {
        return kDefaultTextureWidth;
    }
    return float(front->GetLayer(0).GetTexture()->GetSurfaceInfo().mWidth);
}

void SkyBox::Rebuild()
{
    const float width = FrontTextureWidth();
    // Records made here start without arrays; records beyond six cannot exist once the count is set.
    mFaces.SetCount(FaceCount);
    Material* materials[FaceCount];
    for (int face = 0; face < FaceCount; ++face)
    {
        // Missing materials stay in the array as null, so each index still matches its face.
        materials[face] = mMaterials[face].Get();
        mFaces[face].SetMaterial(materials[face]);
    }
    DrawableRenderState::SetFromMaterials(materials, FaceCount, mRenderState);

    UtilIndexArray indices;
    // One fan over four vertices gives the six indices that every face copies below.
    indices.AppendFan(kVerticesPerFace, 0, true);
    for (int face = 0; face < FaceCount; ++face)
    {
        MaterialPrimitiveInfo& record = mFaces[face];
        // Arrays from an earlier build may remain in the record; Draw passes over it because its
        // material is null.
        if (mMaterials[face] == nullptr)
        {
            continue;
        }
        Vector3 positions[kVerticesPerFace];
        Vector2 coordinates[kVerticesPerFace];
        ComputeFace(face, mHeight, width, positions, coordinates);
        float positionValues[kVerticesPerFace * 3];
        float coordinateValues[kVerticesPerFace * 2];
        for (int i = 0; i < kVerticesPerFace; ++i)
        {
            positionValues[i * 3 + 0] = positions[i].x;
            positionValues[i * 3 + 1] = positions[i].y;
            positionValues[i * 3 + 2] = positions[i].z;
            coordinateValues[i * 2 + 0] = coordinates[i].x;
            coordinateValues[i * 2 + 1] = coordinates[i].y;
        }
        record.mPrimitiveType = kTriangleList;
        // Only an array the record owns is deleted; a borrowed one belongs to someone else. On a
        // first build the pointer is null, which delete accepts. The flag is cleared once the new
        // array is in place, so that the next rebuild frees it.
        if (record.mVertexArrayBorrowed == 0)
        {
            delete record.mVertexArray;
        }
        record.mVertexArray = VertexArray::Create(kVerticesPerFace, kFaceVertexFormat, kFaceVertexUsage);
        record.mVertexArrayBorrowed = 0;
        // WriteStream needs the mapped memory, so both streams are written between Lock and
        // Unlock.
        record.mVertexArray->Lock(kVertexLockWrite);
        WriteStream(*record.mVertexArray, kVertexStreamPosition, positionValues, 3);
        WriteStream(*record.mVertexArray, kVertexStreamTexCoord0, coordinateValues, 2);
        record.mVertexArray->Unlock(kVertexLockWrite);
        if (record.mIndexArrayBorrowed == 0)
        {
            delete record.mIndexArray;
        }
        record.mIndexArray = IndexArray::Create(kIndicesPerFace, kFaceIndexKind);
        record.mIndexArrayBorrowed = 0;
        record.mIndexArray->CopyFrom(indices);
    }
}

Matrix4x4 SkyBox::ComputeDrawMatrix(const RenderView* view)
{
    Matrix4x4 m = GetWorldTransform();
    for (int row = 0; row < 3; ++row)
    {
        // Dividing by its length strips the node's own scale from each axis and leaves the
        // rotation. An axis of zero length has no direction and must not occur.
        const Vector3 axis = m.GetRow3(row);
        m.SetRow3(row, axis * (1.0f / std::sqrt(Vector3::Dot(axis, axis))));
    }
    const ConvexVolume* volume = view->mViewVolume;
    // The centre is the same origin from which FarPlaneScale measures; another point would put the
    // corners off the far plane's distance.
    m.SetRow3(3, volume != nullptr ? volume->mOrigin : view->mEyePosition);
    const float scale = FarPlaneScale(volume);
    if (scale != 1.0f)
    {
        for (int row = 0; row < 3; ++row)
        {
            m.SetRow3(row, m.GetRow3(row) * scale);
        }
    }
    return m;
}

void SkyBox::Draw(RenderView* view)
{
    // This must come before the face loop, which reads the records that Rebuild fills.
    if (!mBuilt)
    {
        Rebuild();
        mBuilt = true;
    }
    const Matrix4x4 m = ComputeDrawMatrix(view);
    DrawList::SetWorldMatrixScaled(m);
    Box box = *GetWorldBounds();
    box.Transform(m);
    // The sky is drawn without lights or projectors.
    const LightingRecord unlit;
    for (const MaterialPrimitiveInfo& face : mFaces)
    {
        if (face.mMaterial != nullptr)
        {
            face.mMaterial->Draw(face, box, nullptr, &unlit);
        }
    }
}
