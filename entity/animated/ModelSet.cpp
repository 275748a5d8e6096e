/*
 * Keeps one look of an entity together and loads, streams and draws it. A set is filled from a
 * binary object file or from a text line; both carry the name, the primary mesh, the state machine
 * and the flags, and the other fields are given from outside. Drawing has two paths:
 * QueueForDrawing appends records and stamps the set's skeleton into them, while Draw renders one
 * record at once by lending that skeleton to each mesh. The extra meshes may hold null entries,
 * which are passed over, but without a primary mesh the set neither streams nor counts as
 * resident.
 */
#include "entity/animated/ModelSet.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationCollectionResource.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/system/Assert.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/animated/RecordFields.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/DrawList.h"
#include "render/material/Material.h"
#include "render/texture/AnimatedTexture.h"

namespace
{

// The largest finite float. It must not be scaled, because a scale above 1 would overflow it to
// infinity.
constexpr float kUnlimitedDistance = 3.4028235e38f;

// Each animated texture of the mesh's materials, once.
void AppendAnimatedTextures(SkinnedMeshResource* mesh, Array<AnimatedTexture*>& textures)
{
    if (mesh == nullptr)
    {
        return;
    }
    Array<Material*> materials;
    mesh->CollectMaterials(materials);
    for (Material* material : materials)
    {
        if (material == nullptr)
        {
            continue;
        }
        for (const Material::Layer& layer : material->GetLayers())
        {
            AnimatedTexture* texture =
                layer.GetTexture() != nullptr ? RttiCast<AnimatedTexture>(layer.GetTexture()) : nullptr;
            // The search covers what earlier meshes added as well, since the caller passes one
            // list for the whole set. A texture used by two layers, or by the primary and an extra
            // mesh, is therefore listed once.
            if (texture != nullptr && textures.Find(texture) < 0)
            {
                textures.Add(texture);
            }
        }
    }
}

// A mesh's visible distance after the view's scale; the two unlimited values pass unscaled.
float ScaledDistance(SkinnedMeshResource* mesh)
{
    float distance = mesh->GetMaximumVisibleDistance();
    // Scaling -1 would make it a different negative number. An ordinary distance of 50 under a
    // scale of 2 becomes 100.
    if (distance != -1.0f && distance != kUnlimitedDistance)
    {
        distance *= DrawList::GetDistanceScale();
    }
    return distance;
}

void DrawWithSkeleton(SkinnedMeshResource* mesh, Skeleton* skeleton, RenderView* view, DrawRecord& record)
{
    // The mesh is drawn with the set's skeleton and given its own back, which is held meanwhile.
    Counted<Skeleton> previous(mesh->GetSkeleton());
    mesh->SetSkeleton(skeleton);
    mesh->DrawRecord(view, record);
    // The mesh can be used by other sets, so its own skeleton has to be back before anyone else
    // draws it.
    mesh->SetSkeleton(previous.Get());
}

} // namespace

DROVMARK_DEFINE_TYPE_RECORD(ModelSet, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

// Copies the skeleton, the extra meshes, the auxiliary resource and the bone values too, although
// neither file form holds them. FromText depends on this: what its line doesn't mention comes
// through from the copied set.
ModelSet::ModelSet(const ModelSet& other)
    : CoreStruct(other), mName(other.mName), mModel(other.mModel), mExtraModels(other.mExtraModels),
      mSkeleton(other.mSkeleton), mAuxiliary(other.mAuxiliary), mAnimationManager(other.mAnimationManager),
      mBoneValues(other.mBoneValues)
{
    for (int i = 0; i < 4; ++i)
    {
        mFlags[i] = other.mFlags[i];
    }
}

ModelSet& ModelSet::operator=(const ModelSet& other)
{
    if (this != &other)
    {
        mName = other.mName;
        mModel = other.mModel;
        mExtraModels = other.mExtraModels;
        mSkeleton = other.mSkeleton;
        mAuxiliary = other.mAuxiliary;
        mAnimationManager = other.mAnimationManager;
        mBoneValues = other.mBoneValues;
    }
    // Runs for self-assignment as well, where copying each flag onto itself changes nothing.
    for (int i = 0; i < 4; ++i)
    {
        mFlags[i] = other.mFlags[i];
    }
    return *this;
}

ModelSet::~ModelSet() = default;

// Meshes and state machines are compared by address, so two separately loaded objects with the
// same content make the sets differ.
bool ModelSet::operator==(const ModelSet& other) const
{
    return mName == other.mName && mModel.Get() == other.mModel.Get() &&
           mAnimationManager.Get() == other.mAnimationManager.Get();
}

void ModelSet::ReadBinary(CoreStreamReader& reader)
{
    reader.ReadStringReference(mName);
    reader.AlignBlock(4);
    // The loader stores each reference (and counts it) once the whole file is read; a Counted handle is one pointer,
    // so the reference it writes becomes the handle's.
    mModel.Reset();
    // Both handles are emptied before the loader is given their addresses. It writes a plain
    // pointer over them later, and a reference still held there would be lost without being
    // released.
    mAnimationManager.Reset();
    reader.ReadObjectReference(reinterpret_cast<void**>(&mModel), &SkinnedMeshResource::StaticClassDescriptor, nullptr,
                               true);
    reader.ReadObjectReference(reinterpret_cast<void**>(&mAnimationManager),
                               &AnimationStateManager::StaticClassDescriptor, nullptr, true);
    // Read into a local buffer first, so that a failed read leaves the mode flags as they were.
    uint8_t flags[4] = {};
    if (!reader.ReadBytes(flags, sizeof(flags)))
    {
        return;
    }
    for (int i = 0; i < 4; ++i)
    {
        // Any non-zero byte counts as set, not just 1.
        mFlags[i] = flags[i] != 0;
    }
}

bool ModelSet::FromText(const String& text)
{
    String fields[4];
    if (!SplitRecordFields(text, fields, 4))
    {
        return false;
    }
    const String& flagText = fields[3];
    // Exactly one digit for each flag: "0110" gives (false, true, true, false), while "011" and
    // "01x0" refuse the whole line.
    if (flagText.GetLength() != 4)
    {
        return false;
    }
    bool flags[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        char c = flagText.GetText()[i];
        if (c != '0' && c != '1')
        {
            return false;
        }
        flags[i] = c == '1';
    }
    // Resolved into a copy, so that a refused line leaves the set as it was.
    ModelSet parsed(*this);
    if (!ResolveRecordReference(fields[1], parsed.mModel) ||
        !ResolveRecordReference(fields[2], parsed.mAnimationManager))
    {
        return false;
    }
    // Nothing can fail from here on, so the name, the references and the flags all change
    // together.
    parsed.mName = fields[0];
    for (int i = 0; i < 4; ++i)
    {
        parsed.mFlags[i] = flags[i];
    }
    *this = parsed;
    return true;
}

// Writes the fields in the order FromText reads them. A set left in mode 1 ends its line with
// "0011".
bool ModelSet::ToText(String& text) const
{
    text = mName;
    text += kRecordFieldSeparator;
    AppendRecordReference(mModel.Get(), text);
    text += kRecordFieldSeparator;
    AppendRecordReference(mAnimationManager.Get(), text);
    text += kRecordFieldSeparator;
    for (bool flag : mFlags)
    {
        text += flag ? '1' : '0';
    }
    return true;
}

void ModelSet::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    ReplaceRecordReference(mModel, oldObject, newObject);
    ReplaceRecordReference(mSkeleton, oldObject, newObject);
    ReplaceRecordReference(mAnimationManager, oldObject, newObject);
    for (Counted<SkinnedMeshResource>& mesh : mExtraModels)
    {
        ReplaceRecordReference(mesh, oldObject, newObject);
    }
}

void ModelSet::CollectReferences(Array<CoreObject*>& list)
{
    list.Add(mModel.Get());
    for (const Counted<SkinnedMeshResource>& mesh : mExtraModels)
    {
        list.Add(mesh.Get());
    }
    list.Add(mSkeleton.Get());
    list.Add(mAnimationManager.Get());
}

// The last argument is unnamed and has no effect here.
void ModelSet::SubmitToStreaming(StreamingRequest* request, const Matrix4x4& transform, const Box& box, uint32_t)
{
    if (mModel.Get() == nullptr || request == nullptr)
    {
        return;
    }
    // Each mesh gets the placement and the box along with the request; the state machine and the
    // auxiliary resource further down are submitted without them.
    mModel->Prefetch(request, transform, box, nullptr);
    for (const Counted<SkinnedMeshResource>& mesh : mExtraModels)
    {
        if (mesh.Get() != nullptr)
        {
            mesh->Prefetch(request, transform, box, nullptr);
        }
    }
    if (mAnimationManager.Get() != nullptr)
    {
        request->Submit(mAnimationManager.Get());
    }
    if (mAuxiliary.Get() != nullptr)
    {
        request->Submit(mAuxiliary.Get());
    }
}

bool ModelSet::IsResident() const
{
    StreamingManager* manager = gGlobalContext.mStreamingManager;
    // Tested before the streaming manager, so a set without a primary mesh is not resident even
    // when nothing streams. Draw relies on this and uses the primary mesh without a null test of
    // its own.
    if (mModel.Get() == nullptr)
    {
        return false;
    }
    // Without a streaming manager nothing streams: what is loaded is all there is.
    if (manager == nullptr)
    {
        return true;
    }
    if (!manager->IsResident(mModel.Get()))
    {
        return false;
    }
    // A set without a state machine, or whose machine has no such collection, has no animations to
    // wait for.
    if (mAnimationManager.Get() != nullptr && mAnimationManager->GetAllAnims() != nullptr &&
        !manager->IsResident(mAnimationManager->GetAllAnims()))
    {
        return false;
    }
    for (const Counted<SkinnedMeshResource>& mesh : mExtraModels)
    {
        if (mesh.Get() != nullptr && !manager->IsResident(mesh.Get()))
        {
            return false;
        }
    }
    return true;
}

void ModelSet::CollectAnimatedTextures(Array<AnimatedTexture*>& textures) const
{
    // Emptied once here, because the helper only appends and is called for mesh after mesh.
    textures.Clear(false);
    AppendAnimatedTextures(mModel.Get(), textures);
    for (const Counted<SkinnedMeshResource>& mesh : mExtraModels)
    {
        AppendAnimatedTextures(mesh.Get(), textures);
    }
}

float ModelSet::GetDrawDistance() const
{
    float largest = 0.0f;
    bool unlimited = false;
    auto consider = [&](SkinnedMeshResource* mesh)
    {
        if (mesh == nullptr)
        {
            return;
        }
        float distance = ScaledDistance(mesh);
        // The only negative distance expected is -1, kept unscaled by ScaledDistance. With a scale
        // of 2, meshes of 50 and 80 give 160, and a further mesh of -1 turns the result into -1.
        if (distance < 0.0f)
        {
            unlimited = true;
        }
        else if (distance > largest)
        {
            largest = distance;
        }
    };
    consider(mModel.Get());
    for (const Counted<SkinnedMeshResource>& mesh : mExtraModels)
    {
        consider(mesh.Get());
    }
    // A set with no meshes at all gives 0, which is not the same as no limit.
    return unlimited ? -1.0f : largest;
}

void ModelSet::QueueForDrawing(RenderView* view, Array<DrawRecord>& records, const Matrix4x4& world, const Box& bounds,
                               uint32_t parts, LightingRecord* lightInfo, const void* boneMatrices,
                               uint32_t extra) const
{
    // The list may already hold other objects' records. Remembering where this set's begin keeps
    // the loop at the end from putting its skeleton into theirs.
    int first = records.GetCount();
    if ((parts & kPartPrimary) != 0 && mModel.Get() != nullptr)
    {
        mModel->AddToDrawList(view, world, bounds, records, lightInfo, boneMatrices);
    }
    if ((parts & kPartExtra) != 0)
    {
        for (const Counted<SkinnedMeshResource>& mesh : mExtraModels)
        {
            if (mesh.Get() != nullptr)
            {
                mesh->AddToDrawList(view, world, bounds, records, lightInfo, boneMatrices);
            }
        }
    }
    // The records have no word for a non-zero extra beyond the four the skinned meshes use; every caller passes 0.
    DROVMARK_ASSERT(extra == 0);
    for (int i = first; i < records.GetCount(); ++i)
    {
        SkinnedMeshResource::SetRecordSkeleton(records[i], mSkeleton.Get());
    }
}

bool ModelSet::Draw(RenderView* view, DrawRecord& record, uint32_t parts) const
{
    // Checked for the whole set, whichever parts are asked for: an extra mesh that is still
    // loading holds back the primary mesh too.
    if (!IsResident())
    {
        return false;
    }
    if ((parts & kPartPrimary) != 0)
    {
        DrawWithSkeleton(mModel.Get(), mSkeleton.Get(), view, record);
    }
    if ((parts & kPartExtra) != 0)
    {
        for (const Counted<SkinnedMeshResource>& mesh : mExtraModels)
        {
            if (mesh.Get() != nullptr)
            {
                DrawWithSkeleton(mesh.Get(), mSkeleton.Get(), view, record);
            }
        }
    }
    return true;
}

void ModelSet::SetModelSetMode(int mode, bool flag)
{
    switch (mode)
    {
        case 1:
        case 3:
            mFlags[0] = false;
            mFlags[1] = false;
            break;
        case 2:
            mFlags[0] = false;
            mFlags[1] = true;
            break;
        case 4:
            // With flag true this equals mode 2, (false, true, true, true); with flag false all
            // four flags are true.
            mFlags[0] = !flag;
            mFlags[1] = true;
            break;
        default:
            // Leaves before the two assignments after the switch, so an unknown mode changes none
            // of the flags.
            return;
    }
    mFlags[2] = true;
    mFlags[3] = true;
}

const String& LookupKindName(int kind)
{
    // Static, so the returned reference stays valid after the call. Kind 2 gives "Rope."; kinds
    // such as 0, 5 or -1 fall back to the empty first element.
    static const String kNames[] = {String(), String("Ladder."), String("Rope."), String("Peek."), String("Crawl.")};
    return kind >= 1 && kind <= 4 ? kNames[kind] : kNames[0];
}
