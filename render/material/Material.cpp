/*
 * Implements materials as ordered lists of layers, each of which is one drawing pass with its own
 * hardware state and an optional counted texture. Layers arrive from a file through ReadBinary or
 * through the attributes; OnInit then caps their number, resolves textures by name and computes
 * the layer summary. Drawing reads that summary to decide whether layers must be tested against
 * distance, so it has to be refreshed after the layers change. Draw hands over to an installed
 * hook or else runs DrawLayerPasses, which applies and draws each selected layer in order. The
 * hook and the mirrored-view switch are shared by all materials.
 */
#include "render/material/Material.h"

#include "base/containers/Counted.h"
#include "base/containers/HashBytes.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "base/system/SystemServices.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/CoreStreamReader.h"
#include "render/core/HwRenderer.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/material/MaterialState.h"
#include "render/texture/Texture.h"
#include "render/vertex/IndexArray.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace
{
constexpr uint32_t kMaterialClassFlags = 0x1012;
} // namespace

DROVMARK_DEFINE_TYPE_RECORD(Material::Layer, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

DROVMARK_DEFINE_CLASS(Material, Resource)
{
    DROVMARK_CLASS_FLAGS(kMaterialClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The layers go through SetLayers instead of straight into the member, so the limit on their
    // number holds for this route too.
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Layers", Material::Layer, Material::Layer::kFileWidth,
                                    DROVMARK_MEMBER_SETTER(mLayers, SetLayers));
    DROVMARK_ATTRIBUTE(UInt8Attribute, "MaterialType", DROVMARK_MEMBER(mMaterialType), 0);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Diffuse Color", DROVMARK_MEMBER(mDiffuseColour), Colour(0xFFFFFFFFu));
    DROVMARK_ATTRIBUTE(ColourAttribute, "Ambient Color", DROVMARK_MEMBER(mAmbientColour), Colour(0xFF000000u));
}

DROVMARK_DEFINE_CLASS(MaterialManager, ResourceManager) {}

MaterialManager::MaterialManager()
{
    mManagedClass = &Material::StaticClassDescriptor;
}

namespace
{
constexpr uint32_t kWordAlignment = 4;
// The word the stored layer record keeps after its flags; nothing reads it.
constexpr uint32_t kLayerSpareWord = 4;
constexpr int32_t kTexCoordSourceMatrix = 11;
constexpr int kMatrixWords = 16;
constexpr int kTransformWords = 6;
constexpr float kIdentityTransform[6] = {1, 0, 0, 1, 0, 0};

const char kDefaultMaterialName[] = "Default material";
const char kDefaultTextureName[] = "Default texture";
const char kDefaultTextureLocation[] = "Default texture location";
const Colour kCheckerOddColour(0, 0, 0, 255);

// Null means that Draw runs the plain passes of DrawLayerPasses; SetLayeredDraw is what changes
// it.
Material::LayeredDraw gLayeredDraw = nullptr;

// Vertex-format bits of the layer requests.
constexpr uint32_t kFormatTexCoordSetMask = 0xF;
constexpr uint32_t kFormatDiffuse = 0x20;
constexpr uint32_t kFormatNormal = 0x40;
constexpr uint32_t kFormatPosition = 0x80;
constexpr uint32_t kFormatGenerated = kFormatNormal | kFormatPosition;
constexpr uint32_t kFormatBit12 = 0x1000;
// The field is three bits wide, 13 to 15, and holds a number from 0 to 4 rather than separate
// flags: 1 is stored as 0x2000 and 4 as 0x8000.
constexpr uint32_t kFormatAlphaShift = 13;
constexpr uint32_t kFormatAlphaMask = 0xE000;
constexpr uint32_t kFormatBump = kFormatBit12 | kFormatNormal;

// The larger of two counts kept in one field of the format word.
uint32_t LargerField(uint32_t a, uint32_t b, uint32_t mask)
{
    // The fields are compared in place, without shifting, since a common mask keeps their order.
    // The result must be the maximum and not an OR: for the low field, 1 and 2 give 2, where an OR
    // would give 3.
    return std::max(a & mask, b & mask);
}
} // namespace

// Material::Layer.

Material::Layer::Layer() = default;

Material::Layer::Layer(const Layer& other)
    : CoreStruct(other), mSpareFlag(other.mSpareFlag), mState(other.mState),
      mAnimatedTransform(other.mAnimatedTransform), mTextureName(other.mTextureName)
{
    // Set through ResetCounted and not in the initialiser list, so that this copy holds its own
    // count on the texture, which its destructor gives back.
    ResetCounted(mTexture, other.mTexture);
}

Material::Layer& Material::Layer::operator=(const Layer& other)
{
    ResetCounted(mTexture, other.mTexture);
    mSpareFlag = other.mSpareFlag;
    mTextureName = other.mTextureName;
    mState = other.mState;
    mAnimatedTransform = other.mAnimatedTransform;
    return *this;
}

Material::Layer::~Layer()
{
    ResetCounted(mTexture, nullptr);
}

// Gives up the texture and returns each field to its default; ReadBinary starts with it.
void Material::Layer::Reset()
{
    ResetCounted(mTexture, nullptr);
    mSpareFlag = 0;
    mTextureName = String();
    mState = HwLayer();
    mAnimatedTransform = 0;
}

bool Material::Layer::operator==(const Layer& other) const
{
    // Textures are compared by pointer, so two layers whose separate texture objects have the same
    // content are still unequal.
    return mSpareFlag == other.mSpareFlag && mTextureName == other.mTextureName && mTexture == other.mTexture &&
           mState == other.mState && mAnimatedTransform == other.mAnimatedTransform;
}

// Reads in stored order: texture reference, flag byte, padding, a spare word, the hardware state,
// padding, then a matrix and a transform that are present only when the data before them says so.
// The order cannot change, because the state and the flags decide what follows.
void Material::Layer::ReadBinary(CoreStreamReader& reader)
{
    // Clears what an earlier read left, so that a read which stops early leaves defaults and not a
    // mix of two layers.
    Reset();
    // The reference is stored (and counted) once the whole file is read.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mTexture), &Texture::StaticClassDescriptor, nullptr, true);
    uint8_t flags = 0;
    if (!reader.ReadBytes(&flags, 1))
    {
        return;
    }
    reader.AlignBlock(kWordAlignment);
    if (!reader.SkipBytes(kLayerSpareWord))
    {
        return;
    }
    if (!mState.Read(reader.GetBlockStream()))
    {
        // With the state unreadable, the place where the next field begins is unknown. The skip
        // asks for one byte more than remains, and the layer ends here without matrix or
        // transform.
        reader.SkipBytes(reader.GetRemaining() + 1);
        return;
    }
    reader.AlignBlock(kWordAlignment);
    // Only a layer with coordinate source 11 has the 16 floats of a matrix stored next. The test
    // needs the state just read, and skipping it would make the transform below start at the wrong
    // place.
    if (mState.mTexCoordSource == kTexCoordSourceMatrix)
    {
        Matrix4x4 matrix;
        reader.ReadArray(matrix.mElements, kMatrixWords, sizeof(float));
        mState.ShareTextureMatrix(HwLayer::CreateTextureMatrix(matrix));
    }
    bool transformRead = false;
    if ((flags & kFlagTransform) != 0)
    {
        float values[kTransformWords] = {};
        reader.ReadArray(values, kTransformWords, sizeof(float));
        mState.ShareCoordinateTransform(HwLayer::CreateCoordinateTransform(values));
        transformRead = true;
    }
    if ((flags & kFlagAnimatedTransform) != 0)
    {
        // An animated transform needs a coordinate transform to start from. With only the animated
        // flag set the layer gets the identity; with both flags set it keeps the six values just
        // read.
        if (!transformRead)
        {
            mState.ShareCoordinateTransform(HwLayer::CreateCoordinateTransform(kIdentityTransform));
        }
        mAnimatedTransform = 1;
    }
}

void Material::Layer::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    if (mTexture != nullptr && static_cast<CoreObject*>(mTexture) == oldObject)
    {
        // A replacement that is null or not a texture becomes null, and SetTexture then clears the
        // name as well, so ResolveTexture will not load the old texture again.
        Texture* replacement =
            newObject != nullptr && newObject->GetClassDescriptor()->IsKindOf(&Texture::StaticClassDescriptor)
                ? static_cast<Texture*>(newObject)
                : nullptr;
        SetTexture(replacement);
    }
}

void Material::Layer::CollectReferences(Array<CoreObject*>& list)
{
    if (mTexture != nullptr)
    {
        list.Add(mTexture);
    }
}

void Material::Layer::SetTexture(Texture* texture)
{
    // Cleared before anything else, so no path keeps the hardware texture of the previous one.
    // Without a renderer the layer holds the texture but stays marked untextured until
    // ResolveTexture runs with a renderer present.
    mState.mTexture = nullptr;
    mState.mTextured = 0;
    if (texture == nullptr)
    {
        ResetCounted(mTexture, nullptr);
        mTextureName = String();
        return;
    }
    ResetCounted(mTexture, texture);
    mTextureName = texture->GetName();
    if (HwRenderer::Get() != nullptr)
    {
        mState.mTexture = texture->GetHwTexture();
        mState.mTextured = 1;
    }
}

// Loads the texture by name if the layer has none, then fills in the hardware side if that is
// still empty. A second call changes nothing once both are set, and a failed load keeps the name,
// so a later call tries again.
void Material::Layer::ResolveTexture(ObjectDatabase* database)
{
    if (HwRenderer::Get() == nullptr)
    {
        return;
    }
    if (mTexture == nullptr)
    {
        if (mTextureName.GetLength() == 0 || database == nullptr)
        {
            return;
        }
        String location = mTextureName;
        String name = mTextureName;
        // A stored name may have the form location?name: "walls?brick" gives location "walls" and
        // name "brick". Without a question mark the whole string serves as both.
        int mark = mTextureName.Find('?');
        if (mark >= 0)
        {
            location = mTextureName.Left(mark);
            name = mTextureName.Mid(mark + 1);
        }
        CoreObject* found = database->FindOrLoadObject(&Texture::StaticClassDescriptor, name, location, true, true);
        if (found == nullptr)
        {
            // The pass draws untextured.
            return;
        }
        ResetCounted(mTexture, static_cast<Texture*>(found));
    }
    if (mState.mTexture == nullptr)
    {
        mState.mTexture = mTexture->GetHwTexture();
        mState.mTextured = 1;
    }
}

void Material::Layer::Apply() const
{
    // Works on a copy, because the current hardware texture and the swapped cull mode belong to
    // this pass only; the layer's own state stays as stored.
    HwLayer layer(mState);
    if (mTexture != nullptr)
    {
        layer.mTexture = mTexture->GetHwTexture();
        layer.mTextured = 1;
    }
    if (GetMaterialState().mMirroredView)
    {
        // A mirrored view reverses the winding of triangles on screen, so modes 1 and 2 change
        // places. Any other mode passes through as it is.
        if (layer.mCullMode == 1)
        {
            layer.mCullMode = 2;
        }
        else if (layer.mCullMode == 2)
        {
            layer.mCullMode = 1;
        }
    }
    HwRenderer::Get()->ApplyBlendMode(layer);
}

bool Material::Layer::IsVisibleAt(const Box& bounds) const
{
    constexpr int32_t kFadeIn = 1;
    constexpr int32_t kFadeOut = 2;
    constexpr int32_t kFadeBoth = 3;
    // The values act as two bits: 1 tests the fade-in limit, 2 the fade-out limit and 3 both. Any
    // other value means the layer does not depend on distance.
    int32_t fade = mState.mDistanceFade;
    if (fade < kFadeIn || fade > kFadeBoth)
    {
        return true;
    }
    HwRenderer* renderer = HwRenderer::Get();
    Matrix4x4 viewInverse;
    viewInverse.Inverse(renderer->GetView());
    // The origin of view space taken through the inverse view is the camera's position; the
    // renderer's inverse world matrix then brings it into the space of the bounds, where the
    // distances are measured.
    Vector3 camera = renderer->GetWorldInverse().TransformPoint(viewInverse.TransformPoint(Vector3::Zero));
    float scale = renderer->GetDistanceScale();
    float nearest = std::sqrt(bounds.DistanceSquared(camera));
    float farthest = std::sqrt(bounds.MaxDistanceSquared(camera));
    bool visible = true;
    if ((fade & kFadeIn) != 0)
    {
        visible = visible && nearest >= mState.mFadeDistances[0] * scale;
    }
    if ((fade & kFadeOut) != 0)
    {
        visible = visible && farthest <= mState.mFadeDistances[3] * scale;
    }
    return visible;
}

// Builds the format word that says which vertex data this layer needs: a texture coordinate field
// in the low four bits, an alpha field in bits 13 to 15, and single flags between them.
uint32_t Material::Layer::GetRenderFlags() const
{
    constexpr int32_t kSetSources = 8;
    constexpr int32_t kSourceBit12 = 16;
    constexpr int32_t kFirstAlphaStream = 4;
    constexpr int32_t kLastAlphaStream = 7;
    constexpr int32_t kAlphaStreamBase = 3;
    const HwLayer& s = mState;
    uint32_t flags = 0;
    if (s.mTextured != 0)
    {
        int32_t source = s.mTexCoordSource;
        if (source >= 0 && source < kSetSources)
        {
            // The field stores the source plus one, so that 0 can mean no coordinate set: source 0
            // gives 0x81 with the position flag, source 7 gives 0x88.
            flags |= uint32_t(source + 1) | kFormatPosition;
        }
        else if (source == kTexCoordSourceMatrix)
        {
            flags |= kFormatPosition;
        }
        else if (source == kSourceBit12)
        {
            flags |= kFormatBit12 | kFormatGenerated;
        }
        else if (source >= kSetSources && source < kSourceBit12)
        {
            // 8, 9, 10 and 12..15: generated from normals and positions.
            flags |= kFormatGenerated;
        }
    }
    if (s.mBlendMode == kBlendLayerBumpEmboss || s.mBlendMode == kBlendLayerBumpEmbossInv ||
        s.mBlendMode == kBlendLayerBumpDot3)
    {
        flags |= kFormatBump;
    }
    int32_t lighting = s.mLightingMode;
    if (lighting == 1 || lighting == 3 || lighting == 4)
    {
        flags |= kFormatDiffuse;
    }
    if (lighting == 2 || lighting == 4)
    {
        flags |= kFormatNormal;
    }
    if (s.mNormalRequest != 0)
    {
        flags |= kFormatNormal;
    }
    int32_t alpha = s.mVertexAlphaSource;
    if (alpha == 1)
    {
        flags |= kFormatDiffuse;
    }
    else if (alpha == 2 || alpha == 3)
    {
        flags |= kFormatNormal;
    }
    else if (alpha >= kFirstAlphaStream && alpha <= kLastAlphaStream)
    {
        // Sources 4 to 7 become the numbers 1 to 4 in the alpha field: 4 gives 0x2000, and 7 gives
        // 0x8000.
        uint32_t streams = uint32_t(alpha - kAlphaStreamBase) << kFormatAlphaShift;
        flags = (flags & ~kFormatAlphaMask) | LargerField(flags, streams, kFormatAlphaMask);
    }
    return flags;
}

uint32_t Material::Layer::GetMemorySize(bool withTexture) const
{
    uint32_t size = kStoredSize;
    if (withTexture && mTexture != nullptr)
    {
        size += mTexture->GetMemorySize();
    }
    return size;
}

void Material::Layer::SetMirroredView(bool mirrored)
{
    // The switch lies in the shared material state, not in a layer, so it affects every Apply
    // until it is set back.
    GetMaterialState().mMirroredView = mirrored;
}

bool Material::Layer::IsMirroredView()
{
    return GetMaterialState().mMirroredView;
}

// Material.

Material::Material() = default;

Material::~Material() = default;

uint32_t Material::GetMemorySize()
{
    // Textures are left out, as in Layer::GetMemorySize without its texture option.
    return kBaseMemorySize + Layer::kStoredSize * uint32_t(mLayers.GetCount());
}

Material::LayeredDraw Material::SetLayeredDraw(LayeredDraw draw)
{
    // The previous hook is returned so that a caller can put it back; passing null restores the
    // plain passes.
    LayeredDraw previous = gLayeredDraw;
    gLayeredDraw = draw;
    return previous;
}

void Material::SetLayers(const Array<Layer>& layers, int)
{
    // The caller may pass the member itself after editing it in place; then there is nothing to
    // copy and only the limit is applied. The summary is not refreshed here: OnInit does that once
    // the attributes are in.
    if (&layers != &mLayers)
    {
        mLayers = layers;
    }
    CapLayers();
}

void Material::CapLayers()
{
    if (mLayers.GetCount() <= kMaxLayers)
    {
        return;
    }
    // Reported before the cut, while the array still has its full count.
    ReportUnder("Material", "Material \"%s\" has %d layers; only the first %d are kept", GetName().GetText(),
                mLayers.GetCount(), kMaxLayers);
    mLayers.SetCount(kMaxLayers);
}

bool Material::InsertLayer(int index, const Layer& layer)
{
    // An index equal to the count is valid and appends.
    if (index < 0 || index > mLayers.GetCount())
    {
        ReportUnder("Material", "Material \"%s\": no layer position %d", GetName().GetText(), index);
        return false;
    }
    if (mLayers.GetCount() >= kMaxLayers)
    {
        ReportUnder("Material", "Material \"%s\" already has %d layers", GetName().GetText(), kMaxLayers);
        return false;
    }
    mLayers.Insert(index, layer);
    // The summary stores layer positions, which an insertion shifts.
    UpdateLayerSummary();
    return true;
}

// Finds the first layer with lighting mode 2 to 5 and the first with a distance fade, so that
// later code need not scan the layers. For lighting modes 0, 3, 5 with a fade on the last layer
// only, mFirstLitLayer is 1, mFirstFadingLayer is 2 and mLitLayers is 1. Positions not found stay
// kNoLayer.
void Material::UpdateLayerSummary()
{
    constexpr int32_t kFirstLitMode = 2;
    constexpr int32_t kLastLitMode = 5;
    constexpr int32_t kSingleColourMode = 5;
    mFirstFadingLayer = kNoLayer;
    mFirstLitLayer = kNoLayer;
    mLitLayers = 0;
    for (int i = 0; i < MaskedLayerCount(); ++i)
    {
        const HwLayer& state = mLayers[i].mState;
        if (state.mLightingMode >= kFirstLitMode && state.mLightingMode <= kLastLitMode)
        {
            if (state.mLightingMode == kLightingFastOmniPrelit || state.mLightingMode == kSingleColourMode)
            {
                mLitLayers = 1;
            }
            if (mFirstLitLayer == kNoLayer)
            {
                mFirstLitLayer = uint8_t(i);
            }
        }
        if (mFirstFadingLayer == kNoLayer && state.mDistanceFade != 0)
        {
            mFirstFadingLayer = uint8_t(i);
        }
    }
    FlushCache(0);
}

// Bit i stands for layer i, set when the layer is both enabled and visible at these bounds. With
// layers 0 and 2 enabled (binary 101) and layer 2 out of its distance range, the result is 001.
uint32_t Material::GetLayerMask(const Box& bounds) const
{
    uint32_t mask = 0;
    for (int i = 0; i < MaskedLayerCount(); ++i)
    {
        uint32_t bit = 1u << i;
        if ((mEnabledLayers & bit) != 0 && mLayers[i].IsVisibleAt(bounds))
        {
            mask |= bit;
        }
    }
    return mask;
}

uint32_t Material::GetRenderFlags() const
{
    uint32_t flags[kMaxLayers] = {};
    // Capped so that the fixed array above is never overrun.
    int count = std::min(mLayers.GetCount(), kMaxLayers);
    for (int i = 0; i < count; ++i)
    {
        flags[i] = mLayers[i].GetRenderFlags();
    }
    return CombineRenderFlags(flags, count);
}

uint32_t Material::CombineRenderFlags(const uint32_t* flags, int count)
{
    uint32_t low = 0;
    uint32_t high = 0;
    uint32_t rest = 0;
    for (int i = 0; i < count; ++i)
    {
        low = LargerField(low, flags[i], kFormatTexCoordSetMask);
        high = LargerField(high, flags[i], kFormatAlphaMask);
        rest |= flags[i];
    }
    // The two number fields take their maximum and the single flags are ORed: 0x2081 and 0x4042
    // combine to 0x40C2. A plain OR would give 0x60C3, asking for sets and streams that neither
    // layer named.
    return (rest & ~(kFormatAlphaMask | kFormatTexCoordSetMask)) | low | high;
}

bool Material::HasCullingLayers(uint32_t mask) const
{
    bool cull1 = false;
    bool cull2 = false;
    bool opaque = false;
    for (int i = 0; i < MaskedLayerCount(); ++i)
    {
        if ((mask & (1u << i)) == 0)
        {
            continue;
        }
        const HwLayer& state = mLayers[i].mState;
        cull1 = cull1 || state.mCullMode == 1;
        cull2 = cull2 || state.mCullMode == 2;
        // Opaque here means a plain write with no distance fade, full alpha 255 and an alpha test
        // that always passes.
        opaque = opaque || (state.mBlendMode == kBlendWrite && state.mDistanceFade == 0 && state.mAlphaValue == 255 &&
                            state.mAlphaCompare == kCompareAlways);
    }
    // With an opaque layer among those selected, both cull modes must occur; otherwise either is
    // enough. A single opaque layer of cull mode 1 answers false, the same layer with blending
    // answers true.
    return opaque ? (cull1 && cull2) : (cull1 || cull2);
}

void Material::ResolveLayerTextures(ObjectDatabase* database)
{
    for (Layer& layer : mLayers)
    {
        layer.ResolveTexture(database);
    }
}

void Material::OnInit(MsgInit& message)
{
    // The order matters: the attributes fill the layers, the cap drops the excess before any
    // texture is loaded for it, and the summary comes last, over the final layers.
    ApplyAttributes(message);
    CapLayers();
    ResolveLayerTextures(message.mTargetDatabase);
    UpdateLayerSummary();
}

Material* Material::GetDefaultMaterial(ObjectDatabase* database)
{
    if (database == nullptr)
    {
        return nullptr;
    }
    // Looked up first, so a database that already has the default material answers that one and no
    // second is made.
    CoreObject* found =
        database->FindObject(&Material::StaticClassDescriptor, String(kDefaultMaterialName), String(), true);
    if (found != nullptr)
    {
        return static_cast<Material*>(found);
    }
    SendCreateCallback callback(database);
    Material* material =
        static_cast<Material*>(ClassRegistry::CreateObject(&Material::StaticClassDescriptor, callback));
    Texture* texture = static_cast<Texture*>(ClassRegistry::CreateObject(&Texture::StaticClassDescriptor, callback));
    if (material == nullptr || texture == nullptr)
    {
        return nullptr;
    }
    material->SetName(String(kDefaultMaterialName));
    texture->SetName(String(kDefaultTextureName));
    // The checker's colour follows the texture object's identity: its creation serial, which unlike its address is
    // the same on every run, hashed so that the small serials spread over every colour instead of all being dark.
    const uint64_t serial = texture->GetCreationSerial();
    MakeCheckerTexture(texture, CheckerColourOf(HashBytes(&serial, int(sizeof(serial)), 0)), kCheckerOddColour);
    ObjectReferenceTracker::SetFile(texture, String(kDefaultTextureLocation));

    Layer layer;
    // Comes after the texture has its name, because SetTexture copies the name into the layer.
    layer.SetTexture(texture);
    material->mLayers.Add(layer);
    material->UpdateLayerSummary();

    database->AddObject(material);
    database->AddObject(texture);
    material->SetFlagged(true);
    texture->SetFlagged(true);
    return material;
}

int Material::Draw(const MaterialPrimitiveInfo& primitive, const Box& bounds, const void* projectors,
                   const LightingRecord* lights)
{
    // An installed hook replaces the plain passes entirely. Projectors and lights reach only the
    // hook; the plain passes do without them.
    if (gLayeredDraw != nullptr)
    {
        return gLayeredDraw(*this, primitive, bounds, projectors, lights);
    }
    return DrawLayerPasses(primitive, bounds);
}

int Material::DrawLayerPasses(const MaterialPrimitiveInfo& primitive, const Box& bounds)
{
    // Without a fading layer the enabled mask is used as it stands, which spares the distance
    // tests. This relies on an up-to-date layer summary.
    uint32_t mask = mFirstFadingLayer == kNoLayer ? mEnabledLayers : GetLayerMask(bounds);
    // The passes clip by the clip word: one left by an earlier draw would let a primitive that reaches behind the eye
    // through unclipped, with depths that cover everything drawn after it.
    if (mask == 0 || !ClipToBounds(bounds))
    {
        return 0;
    }
    HwRenderer* renderer = HwRenderer::Get();
    int32_t first = std::max(primitive.mFirst, 0);
    int32_t count = primitive.mIndexArray != nullptr ? primitive.GetIndexCount() : primitive.GetVertexCount();
    // Textures are checked for all selected layers before the first pass is drawn, so a missing
    // one skips the whole primitive and never leaves it half drawn.
    for (int i = 0; i < MaskedLayerCount(); ++i)
    {
        if ((mask & (1u << i)) == 0)
        {
            continue;
        }
        const Layer& layer = mLayers[i];
        // A texture that answers no hardware texture (not loaded, no current frame) skips the primitive.
        if (layer.GetTexture() != nullptr && layer.GetTexture()->GetHwTexture() == nullptr)
        {
            return 0;
        }
    }
    for (int i = 0; i < MaskedLayerCount(); ++i)
    {
        if ((mask & (1u << i)) == 0)
        {
            continue;
        }
        // Sets the hardware state that the draw call after it uses, so the two stay paired. Layers
        // go in array order because a blended pass builds on what the earlier ones wrote.
        mLayers[i].Apply();
        renderer->DrawPrimitive(primitive.mPrimitiveType, primitive.mVertexArray, primitive.mIndexArray, first, count);
    }
    return 0;
}
