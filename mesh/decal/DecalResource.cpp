/*
 * Describes one kind of decal to the object model, makes the instance that holds its marks, and
 * readies its material for drawing. The attribute table fills the fields, and OnInit then derives
 * the inverse fade times from them and adjusts the material's layers. CreateInstance links a new
 * DecalInstance to this resource, sends it its own MsgInit and may add it to the database.
 */
#include "mesh/decal/DecalResource.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/decal/DecalInstance.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/MeshResource.h"
#include "render/material/Material.h"

DROVMARK_DEFINE_CLASS(DecalResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The defaults in this table match the field initialisers in the header, so a change to one
    // needs the same change to the other.
    DROVMARK_INT_ATTRIBUTE("Max Decals", mMaxDecals, kDefaultMaxDecals);
    DROVMARK_INT_ATTRIBUTE("Decal Threshold", mDecalThreshold, kDefaultDecalThreshold);
    DROVMARK_BOOL_ATTRIBUTE("Random Rotation", mRandomRotation, true);
    DROVMARK_FLOAT_ATTRIBUTE("Min Size", mMinSize, kDefaultMinSize);
    DROVMARK_FLOAT_ATTRIBUTE("Max Size", mMaxSize, kDefaultMaxSize);
    DROVMARK_FLOAT_ATTRIBUTE("Fade In Time", mFadeInTime, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Fade Time", mFadeTime, kDefaultFadeTime);
    DROVMARK_BOOL_ATTRIBUTE("Clip Decal", mClipDecal, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Rendering");
    DROVMARK_ATTRIBUTE(SortOrderAttribute, "Sort Order",
                       DROVMARK_ACCESSORS(GetSortOrderAttribute, SetSortOrderAttribute), kDefaultSortOrder);
    // The mode is an integer in the object and a name in text; the two converters are shared with
    // the drawables.
    DROVMARK_ENUM_ATTRIBUTE("Sort Mode", DROVMARK_ACCESSORS(GetSortModeAttribute, SetSortModeAttribute), "SRTM",
                            DrawableRenderState::kSortBackToFront, SortModeFromText, SortModeToText);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Material", Material, DROVMARK_ACCESSORS(GetMaterial, SetMaterial));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

DecalResource::~DecalResource() = default;

CoreObject* DecalResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* instance =
        static_cast<DecalInstance*>(ClassRegistry::CreateObject(&DecalInstance::StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    // The resource is set before MsgInit goes out, so the instance's handlers already find it, and
    // the instance joins the database only once initialised.
    instance->SetResource(this);
    MsgInit init(nullptr, database);
    instance->SendMessage(init);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    return instance;
}

void DecalResource::Prefetch(StreamingRequest* request)
{
    if (request != nullptr)
    {
        request->Submit(this);
    }
}

void DecalResource::SetMaterial(Material* material)
{
    mMaterial.Reset(material);
}

void DecalResource::OnInit(MsgInit& message)
{
    // A time of zero gives an inverse of 0 instead of a division by zero. With the default fade
    // time of 7, the inverse is about 0.143 per second, so multiplying elapsed time by it gives
    // the faded fraction.
    mInverseFadeInTime = mFadeInTime > 0.0f ? 1.0f / mFadeInTime : 0.0f;
    // Read only while the fade time is positive.
    mInverseFadeTime = mFadeTime > 0.0f ? 1.0f / mFadeTime : 0.0f;
    if (mMaterial == nullptr)
    {
        SetMaterial(Material::GetDefaultMaterial(message.mTargetDatabase));
    }
    // The default material can be null too; the inverses are already set by then, and only the
    // layer changes are skipped.
    if (mMaterial == nullptr)
    {
        return;
    }
    // Marks lie on other surfaces: seen from both sides, never hiding what is drawn after them, and the border texels
    // of the texture fill the part of a triangle outside the square.
    constexpr int32_t kNoCulling = 0;
    constexpr int32_t kUnlitMode = 0;
    constexpr int32_t kPlainLitMode = 1;
    for (int i = 0; i < mMaterial->GetLayerCount(); ++i)
    {
        HwLayer& state = mMaterial->GetLayer(i).mState;
        state.mCullMode = kNoCulling;
        state.mDepthWrite = 0;
        state.mClampU = 1;
        state.mClampV = 1;
        // Modes 0 and 1 stay as they are; a layer with mode 2, for example, is changed to 1.
        if (state.mLightingMode != kUnlitMode && state.mLightingMode != kPlainLitMode)
        {
            state.mLightingMode = kPlainLitMode;
        }
    }
}
