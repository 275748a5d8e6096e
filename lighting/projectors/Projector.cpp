/*
 * Turns a projector's texture, flags and frustum into the hardware layer that draws it onto the
 * level. The setters store a value and, depending on the reason passed, mark the projector
 * changed, which makes a TextureProjector drop its projection. The next query for its transform,
 * local box or layer rebuilds volume, bounds and texture matrix together in UpdateProjection.
 * PrepareLayer then copies these into the layer, and its result says whether the projector joins
 * the frame's table. The volumetric setters work instead on a separate beam object that points
 * back at its projector.
 */
#include "lighting/projectors/Projector.h"

#include "base/math/ViewFrustum.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/projectors/VolumetricBeam.h"
#include "mesh/shape/Shape2D.h"
#include "render/texture/Texture.h"

namespace
{

// The largest finite float, so the default box encloses every finite point. Its corners can be
// compared, but its size overflows to infinity.
constexpr float kLargest = 3.4028235e38f;
const Box kEnclosingBox(Vector3(-kLargest, -kLargest, -kLargest), Vector3(kLargest, kLargest, kLargest));
constexpr float kHalf = 0.5f;
// A window's points: one vector per line in text.
using Vector3ListAttribute = ListAttribute<ListTraits<Vector3AttributeTraits>>;

bool BlendModeFromText(const String& text, int32_t& value)
{
    // Parsed into a local so that text that fails to parse leaves the caller's value untouched.
    int parsed = 0;
    if (!ParseBlendMode(text, parsed))
    {
        return false;
    }
    value = parsed;
    return true;
}

bool BlendModeToText(int32_t value, String& text)
{
    return GetBlendModeName(value, text);
}

// The level's beam of the projector when the change is to reach it.
VolumetricBeam* NotifiedBeam(TextureProjector& projector, int reason)
{
    return reason == kAttributeReasonDefault ? nullptr : projector.FindVolumetricBeam(gGlobalContext.mDatabase);
}

} // namespace

Matrix4x4 MakeProjectorTextureMatrix(const Matrix4x4& viewProjection, float scale, const Vector3& offset)
{
    // Points are row vectors, so each row of the bias says where one clip axis goes. With w = 1
    // and scale 1, u = 0.5 * x + 0.5 takes x from -1..1 to 0..1, and v = -0.5 * z + 0.5 puts the
    // top edge, z = 1, at 0. Scale 2 gives u = x + 0.5, so the texture spans only x from -0.5 to
    // 0.5, half the frustum's width.
    const float s = kHalf * scale;
    const Matrix4x4 bias(s, 0.0f, 0.0f, offset.x,  //
                         0.0f, 0.0f, s, offset.y,  //
                         0.0f, -s, 0.0f, offset.z, //
                         kHalf, kHalf, kHalf, 1.0f);
    return viewProjection * bias;
}

// Attributes bound straight to a member do not mark the projector changed. Blend mode and alpha
// need no mark, because each PrepareLayer reads them afresh. In a TextureProjector the matrix and
// the bounding box are results, overwritten by the next successful UpdateProjection.
DROVMARK_DEFINE_CLASS(Projector, LightingObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Texture", Texture, DROVMARK_ACCESSORS(GetTexture, SetTexture));
    DROVMARK_ATTRIBUTE(StringAttribute, "Texture Name", DROVMARK_MEMBER(mTextureName), String());
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Matrix", DROVMARK_MEMBER(mMatrix), Matrix4x4::Identity);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Repeat Texture", DROVMARK_MEMBER_SETTER(mRepeatTexture, SetRepeatTexture),
                       false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Test Back Faces", DROVMARK_MEMBER_SETTER(mTestBackFaces, SetTestBackFaces),
                       false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Clip Frustum", DROVMARK_MEMBER_SETTER(mClipFrustum, SetClipFrustum), false);
    DROVMARK_ATTRIBUTE(BoxAttribute, "Bounding Box", DROVMARK_MEMBER(mLocalBounds), kEnclosingBox);
    DROVMARK_ENUM_ATTRIBUTE("Blend Mode", DROVMARK_MEMBER(mBlendMode), "LAYO", Projector::kDefaultBlendMode,
                            BlendModeFromText, BlendModeToText);
    DROVMARK_ATTRIBUTE(UInt8Attribute, "Alpha Modulate", DROVMARK_MEMBER(mAlphaModulate), Projector::kDefaultAlpha);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

Projector::Projector() = default;

Projector::~Projector() = default;

void Projector::OnInit(MsgInit& message)
{
    ObjectDatabase* database = message.mTargetDatabase;
    if (mTextureName.GetLength() != 0 && database != nullptr)
    {
        String file = mTextureName;
        String name = mTextureName;
        // A name containing '?' is used whole as both object name and file; any other is split
        // into the two.
        if (mTextureName.Find('?') < 0)
        {
            SplitObjectPath(mTextureName, file, name);
        }
        // A texture that cannot be had leaves the projector untextured; it is still prepared and drawn.
        CoreObject* found = database->FindOrLoadObject(&Texture::StaticClassDescriptor, name, file, true, true);
        SetTexture(static_cast<Texture*>(found), kAttributeReasonDefault);
    }
    // The call is virtual, so a TextureProjector also builds its first projection here. The index
    // -1 means no place in the table yet.
    PrepareLayer(-1);
}

void Projector::ChangedBy(int reason)
{
    // SetChanged is virtual: it drops a TextureProjector's projection and has the manager refile
    // the object. A value stored with the default reason does neither, so a projection already
    // built stays in use.
    if (reason != kAttributeReasonDefault)
    {
        SetChanged();
    }
}

void Projector::SetTexture(Texture* const& texture, int reason)
{
    if (!mTexture.Reset(texture))
    {
        return;
    }
    if (reason == kAttributeReasonChange)
    {
        SetChanged();
    }
}

void Projector::SetRepeatTexture(const bool& value, int reason)
{
    mRepeatTexture = value;
    ChangedBy(reason);
}

void Projector::SetTestBackFaces(const bool& value, int reason)
{
    mTestBackFaces = value;
    ChangedBy(reason);
}

void Projector::SetClipFrustum(const bool& value, int reason)
{
    mClipFrustum = value;
    ChangedBy(reason);
}

bool Projector::PrepareLayer(int index)
{
    mTableIndex = index;
    if (mTexture != nullptr)
    {
        mLayer.mTexture = mTexture->GetHwTexture();
        mLayer.mTextured = mLayer.mTexture != nullptr ? 1 : 0;
    }
    const int32_t clamp = mRepeatTexture ? 0 : 1;
    mLayer.mClampU = clamp;
    mLayer.mClampV = clamp;
    if (mTestBackFaces)
    {
        // Relies on Write to Sub being consecutive and on each alpha form lying the same step
        // above its plain mode. A mode outside that range has no such form and is kept as it is.
        const bool hasAlphaForm = mBlendMode >= kBlendWrite && mBlendMode <= kBlendSub;
        mLayer.mBlendMode = hasAlphaForm ? mBlendMode + kBackTestModeStep : mBlendMode;
        mLayer.mTexCoordSource = kSourceProjectionBackTest;
        mLayer.mNormalRequest = 1;
    }
    else
    {
        // The layer persists between frames, so this branch must reset all three fields that the
        // back-face branch sets.
        mLayer.mBlendMode = mBlendMode;
        mLayer.mTexCoordSource = kSourceProjection;
        mLayer.mNormalRequest = 0;
    }
    mLayer.mDepthCompare = kProjectedDepthCompare;
    mLayer.mFilterMode = kProjectedFilterMode;
    mLayer.mAlphaValue = mAlphaModulate;
    mLayer.mDepthWrite = 0;
    mLayer.mLightingMode = 0;
    // The back-face test reads the projector's position here.
    mLayer.mCoordinateParameters[0] = mVolume.mOrigin.x;
    mLayer.mCoordinateParameters[1] = mVolume.mOrigin.y;
    mLayer.mCoordinateParameters[2] = mVolume.mOrigin.z;
    mLayer.ShareTextureMatrix(HwLayer::CreateTextureMatrix(mMatrix));
    // Passing null drops the volume of an earlier frame once clipping is switched off.
    mLayer.ShareClipVolume(mClipFrustum ? ConvexVolume::CreateShared(mVolume) : nullptr);
    return true;
}

DROVMARK_DEFINE_CLASS(TextureProjector, Projector)
{
    DROVMARK_CLASS_FLAGS(LightingObject::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(FloatAttribute, "FOV", DROVMARK_MEMBER_SETTER(mFov, SetFov), TextureProjector::kDefaultFov);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Width", DROVMARK_MEMBER_SETTER(mWidth, SetWidth), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Height", DROVMARK_MEMBER_SETTER(mHeight, SetHeight), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Near Distance", DROVMARK_MEMBER_SETTER(mNearDistance, SetNearDistance),
                       TextureProjector::kDefaultNear);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Far Distance", DROVMARK_MEMBER_SETTER(mFarDistance, SetFarDistance),
                       TextureProjector::kDefaultFar);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Perspective", DROVMARK_MEMBER_SETTER(mPerspective, SetPerspective), true);
    DROVMARK_ATTRIBUTE_CATEGORY("Texture");
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Offset", DROVMARK_MEMBER_SETTER(mOffset, SetOffset), Vector3());
    DROVMARK_ATTRIBUTE(FloatAttribute, "Scale", DROVMARK_MEMBER_SETTER(mScale, SetScale), 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Volumetric");
    DROVMARK_ATTRIBUTE(BoolAttribute, "Active", DROVMARK_MEMBER_SETTER(mVolumetricActive, SetVolumetricActive), false);
    DROVMARK_ATTRIBUTE(UIntAttribute, "Num Slices", DROVMARK_MEMBER_SETTER(mNumSlices, SetVolumetricSlices),
                       TextureProjector::kDefaultSlices);
    DROVMARK_ATTRIBUTE(UInt8Attribute, "Alpha Modulate", DROVMARK_MEMBER_SETTER(mVolumetricAlpha, SetVolumetricAlpha),
                       TextureProjector::kDefaultVolumetricAlpha);
}

TextureProjector::~TextureProjector() = default;

// The link is stored only in the beam, so finding it means searching all beams in the database;
// the first match wins.
VolumetricBeam* TextureProjector::FindVolumetricBeam(ObjectDatabase* database)
{
    if (database == nullptr)
    {
        return nullptr;
    }
    Array<CoreObject*> beams;
    database->FindAllObjectsOfClass(&VolumetricBeam::StaticClassDescriptor, beams);
    for (int i = 0; i < beams.GetCount(); ++i)
    {
        auto* beam = static_cast<VolumetricBeam*>(beams[i]);
        if (beam->GetProjector() == this)
        {
            return beam;
        }
    }
    return nullptr;
}

// Compares the wanted state with the beam found: a missing one is created, an unwanted one
// removed, and one already there just refreshed. With the default reason only the flag is stored.
void TextureProjector::SetVolumetricActive(const bool& value, int reason)
{
    mVolumetricActive = value;
    if (reason == kAttributeReasonDefault)
    {
        return;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    VolumetricBeam* beam = FindVolumetricBeam(database);
    if (beam == nullptr && value)
    {
        // Without a level nothing would hold the beam.
        if (database == nullptr)
        {
            return;
        }
        AddToDatabaseCallback callback(database);
        beam =
            static_cast<VolumetricBeam*>(ClassRegistry::CreateObject(&VolumetricBeam::StaticClassDescriptor, callback));
        if (beam == nullptr)
        {
            return;
        }
        beam->SetProjector(this, kAttributeReasonDefault);
    }
    else if (beam != nullptr && !value)
    {
        // A beam was found, so the database cannot be null here. The beam is unlinked before
        // removal, so anyone still holding it no longer reaches this projector.
        beam->SetProjector(nullptr, kAttributeReasonDefault);
        database->RemoveObject(beam);
        return;
    }
    if (beam != nullptr)
    {
        // Slice count and alpha may have been set while there was no beam, so the stored values
        // are handed over now.
        beam->mNumSlices = mNumSlices;
        beam->mAlpha = mVolumetricAlpha;
    }
}

void TextureProjector::SetVolumetricSlices(const uint32_t& value, int reason)
{
    mNumSlices = value;
    if (VolumetricBeam* beam = NotifiedBeam(*this, reason))
    {
        beam->mNumSlices = value;
    }
}

void TextureProjector::SetVolumetricAlpha(const uint8_t& value, int reason)
{
    mVolumetricAlpha = value;
    if (VolumetricBeam* beam = NotifiedBeam(*this, reason))
    {
        beam->mAlpha = value;
    }
}

void TextureProjector::SetFloatAttribute(float& field, float value, int reason)
{
    field = value;
    ChangedBy(reason);
}

void TextureProjector::SetOffset(const Vector3& value, int reason)
{
    mOffset = value;
    ChangedBy(reason);
}

void TextureProjector::SetPerspective(const bool& value, int reason)
{
    mPerspective = value;
    ChangedBy(reason);
}

Matrix4x4 TextureProjector::GetWorldTransform()
{
    if (mProjectionValid == 0)
    {
        UpdateProjection();
    }
    return Projector::GetWorldTransform();
}

void TextureProjector::SetChanged()
{
    // Cleared before the base call, which notifies the manager: a box requested during that call
    // is then computed from the new values instead of the old projection.
    mProjectionValid = 0;
    Projector::SetChanged();
}

Box TextureProjector::GetLocalBox()
{
    if (mProjectionValid == 0)
    {
        UpdateProjection();
    }
    return mLocalBounds;
}

bool TextureProjector::UpdateProjection()
{
    // Set first: the world-matrix query below comes back through GetWorldTransform.
    mProjectionValid = 1;
    const Matrix4x4 world = Projector::GetWorldTransform();
    // The world matrix keeps its translation in row 3; the projector looks along its local Y axis,
    // with Z up.
    const Vector3 position = world.GetRow3(3);
    const Vector3 forward = world.GetRow3(1);
    const Vector3 up = world.GetRow3(2);
    ViewFrustum frustum;
    if (mPerspective)
    {
        // Width and height play no part in perspective, just as the field of view plays none in
        // the parallel case.
        frustum.Set(position, forward, up, ViewPerspective, mNearDistance, mFarDistance, mFov, 1.0f);
    }
    else
    {
        frustum.mMode = ViewOrthographic;
        frustum.mPosition = position;
        frustum.mForward = forward;
        frustum.mUp = up;
        frustum.mNear = mNearDistance;
        frustum.mFar = mFarDistance;
        // The window is centred on the axis: a width of 4 runs from -2 to 2.
        frustum.mLeft = -kHalf * mWidth;
        frustum.mRight = kHalf * mWidth;
        frustum.mTop = kHalf * mHeight;
        frustum.mBottom = -kHalf * mHeight;
    }
    ConvexVolume volume;
    if (!ConvexVolume::Build(volume, frustum))
    {
        // The valid flag stays set, so the lazy callers do not retry a frustum that failed until a
        // change clears it.
        return false;
    }
    mVolume = volume;

    Box worldBox = Box::Empty;
    frustum.GetBounds(worldBox);
    mLocalBounds = worldBox;
    // The frustum yields world bounds, which the inverse transform carries into the local frame.
    // The world box is taken directly from the frustum, so the stale flag can be cleared as well.
    mLocalBounds.Transform(Projector::GetInverseWorldTransform());
    mWorldBox = worldBox;
    mFlags &= ~kFlagWorldBoxStale;

    Matrix4x4 viewProjection;
    // Orientation, position and projection combined take world points to clip space, so the
    // texture matrix applies to world positions.
    frustum.GetMatrix(viewProjection, ViewOrientation | ViewPosition | ViewProjection);
    mMatrix = MakeProjectorTextureMatrix(viewProjection, mScale, mOffset);
    return true;
}

bool TextureProjector::PrepareLayer(int index)
{
    if (mProjectionValid == 0)
    {
        // A frustum without a volume keeps the last projection; the projector is still drawn.
        (void)UpdateProjection();
    }
    // Must follow the update, since the base copies the matrix, volume and origin into the layer;
    // the other way round the layer would show the previous projection.
    return Projector::PrepareLayer(index);
}

DROVMARK_DEFINE_CLASS(SpotLightProjector, TextureProjector) {}

DROVMARK_DEFINE_CLASS(TextureWindowProjector, TextureProjector)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Shape", Shape2D, DROVMARK_ACCESSORS(GetShape, SetShape));
    DROVMARK_LIST_ATTRIBUTE(Vector3ListAttribute, "Points", DROVMARK_MEMBER(mPoints));
}

TextureWindowProjector::TextureWindowProjector() = default;

TextureWindowProjector::~TextureWindowProjector() = default;

void TextureWindowProjector::SetShape(Shape2D* const& shape, int reason)
{
    mShape.Reset(shape);
    ChangedBy(reason);
}

bool TextureWindowProjector::PrepareLayer(int index)
{
    // The base's true is dropped on purpose: returning false keeps the window out of the table
    // although its layer is filled.
    TextureProjector::PrepareLayer(index);
    return false;
}
