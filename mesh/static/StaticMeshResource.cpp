/*
 * Gives static mesh resources their default behaviour: creating a world node that shows the mesh,
 * and breaking instanced draws down into single ones. DrawInstances and DrawInstanceList both loop
 * over DrawInstance, which fills a reused record and passes it to DrawRecord; DrawRecords goes
 * there directly. DrawRecord is empty here, so these loops show nothing until a derived class
 * overrides it. AddToDrawList only queues a record that points back at this resource.
 */
#include "mesh/static/StaticMeshResource.h"

#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/CoreStreamReader.h"
#include "mesh/static/StaticMeshInstance.h"
#include "render/core/LightingRecord.h"

namespace
{

constexpr uint32_t kMatrixWords = 16;

// The placement's red, green, blue, alpha bytes as the lighting record's 0xAARRGGBB ambient colour.
uint32_t AmbientFromInstanceColor(uint32_t color)
{
    // Red and blue trade places while green and alpha stay: 0x80332211 has red 0x11 and blue 0x33
    // and becomes 0x80112233.
    const uint32_t red = color & 0xffu;
    const uint32_t green = (color >> 8) & 0xffu;
    const uint32_t blue = (color >> 16) & 0xffu;
    const uint32_t alpha = color >> 24;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

} // namespace

DROVMARK_DEFINE_TYPE_RECORD(StaticMeshResource::Instance, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void StaticMeshResource::Instance::ReadBinary(CoreStreamReader& reader)
{
    // The order of the reads is the stored layout: 16 matrix words, the colour, then the clip
    // flags.
    reader.AlignBlock(4);
    reader.ReadArray(&mWorldMatrix, kMatrixWords, 4);
    reader.ReadWord(mColor);
    reader.ReadWord(mClipFlags);
}

DROVMARK_DEFINE_ABSTRACT_CLASS(StaticMeshResource, MeshResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Lighting");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Shadow Mesh", StaticMeshResource,
                                          DROVMARK_ACCESSORS(GetShadowMesh, SetShadowMesh));
}

StaticMeshResource::~StaticMeshResource() = default;

void StaticMeshResource::SetShadowMesh(StaticMeshResource* const& mesh, int)
{
    mShadowMesh.Reset(mesh);
}

CoreObject* StaticMeshResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(gGlobalContext.mDatabase);
    CoreObject* object = ClassRegistry::CreateObject(&StaticMeshInstance::StaticClassDescriptor, callback);
    auto* instance = object != nullptr ? RttiCast<StaticMeshInstance>(object) : nullptr;
    // An object of another class is handed back as created, with no resource, init message or
    // database entry; a failed creation returns null.
    if (instance == nullptr)
    {
        return object;
    }
    StaticMeshResource* self = this;
    // Set before the init message and AddObject, so that whatever either triggers already finds
    // the mesh in place.
    instance->SetResource(self, kAttributeReasonChange);
    MsgInit init(nullptr, database);
    instance->SendMessage(init);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    return instance;
}

void StaticMeshResource::CollectMaterials(Array<Material*>&) {}

void StaticMeshResource::DrawRecord(RenderView*, ::DrawRecord&) {}

void StaticMeshResource::Prefetch(StreamingRequest*, const Matrix4x4&, const Box&) {}

bool StaticMeshResource::CanDrawInstanced()
{
    return false;
}

// Ignores the placement's clip flags: leaving out those outside the view is up to the caller, for
// example through the index list of DrawInstanceList.
void StaticMeshResource::DrawInstance(RenderView* view, const Instance& instance, ::DrawRecord& record,
                                      LightingRecord& light)
{
    const uint32_t ambient = AmbientFromInstanceColor(instance.mColor);
    // Every entry is overwritten because the lighting record is reused; one left alone would keep
    // an earlier placement's colour.
    for (uint32_t& colour : light.mAmbient)
    {
        colour = ambient;
    }
    record.mWorldMatrix = instance.mWorldMatrix;
    // Starts again from the local box for each placement, since Transform changes the box in place
    // and would otherwise add up the matrices.
    record.mBounds = *GetLocalBounds();
    record.mBounds.Transform(instance.mWorldMatrix);
    DrawRecord(view, record);
}

void StaticMeshResource::DrawInstances(RenderView* view, const Instance* instances, int count)
{
    LightingRecord light;
    ::DrawRecord record;
    // The record keeps pointing at this one light, so the colours DrawInstance writes reach each
    // draw without setting the pointer again.
    record.mLightInfo = &light;
    for (int i = 0; i < count; ++i)
    {
        DrawInstance(view, instances[i], record, light);
    }
}

void StaticMeshResource::DrawInstanceList(RenderView* view, const Instance* instances, const uint32_t* indices,
                                          int count)
{
    LightingRecord light;
    ::DrawRecord record;
    record.mLightInfo = &light;
    for (int i = 0; i < count; ++i)
    {
        // Indices are not range checked, and a repeated one draws its placement again: 4, 1 draws
        // instances[4], then instances[1].
        DrawInstance(view, instances[indices[i]], record, light);
    }
}

void StaticMeshResource::DrawRecords(RenderView* view, ::DrawRecord* records, const uint32_t* indices, int count)
{
    for (int i = 0; i < count; ++i)
    {
        DrawRecord(view, records[indices[i]]);
    }
}

void StaticMeshResource::AddToDrawList(RenderView*, const Matrix4x4& world, const Box&, Array<::DrawRecord>& records,
                                       LightingRecord* lightInfo, const void*)
{
    ::DrawRecord record;
    record.mResource = this;
    record.mWorldMatrix = world;
    // The caller's box is not used here; the bounds come from the local box and the world matrix.
    record.mBounds = *GetLocalBounds();
    record.mBounds.Transform(world);
    record.mLightInfo = lightInfo;
    records.Add(record);
}
