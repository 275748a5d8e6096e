#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class AnimatedTexture;
class AnimationStateManager;
class CoreObject;
class Resource;
class Skeleton;
class SkinnedMeshResource;
struct DrawRecord;
struct LightingRecord;
struct RenderView;
struct StreamingRequest;

// One look of an entity: the skinned meshes drawn and animated together (a primary mesh and extra meshes), the
// skeleton they share and the animation state machine that animates them, with four mode flags. Entity resources
// hold their model sets by value, by name. Object files store the name, the primary mesh, the state machine and the
// flags; the skeleton comes from the primary mesh when the resource initialises, the extra meshes from AddModelSet,
// and the bone values from the model-set binding. An empty name marks an unusable entry. Main thread only.
class ModelSet : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(ModelSet)

public:
    // The set's width in object files: name index, primary mesh, state machine, four flag bytes.
    static constexpr uint32_t kFileWidth = 16;
    // Bits of the parts argument of QueueForDrawing and Draw.
    static constexpr uint32_t kPartPrimary = 0x1;
    static constexpr uint32_t kPartExtra = 0x2;

    ModelSet() = default;
    // Every reference is counted again; the lists are copied element by element.
    ModelSet(const ModelSet& other);
    // A reference is replaced only where the two differ; a set assigned to itself keeps its lists.
    ModelSet& operator=(const ModelSet& other);
    ~ModelSet() override;

    // Equal names and the same primary mesh and state machine; the other fields are not compared.
    bool operator==(const ModelSet& other) const;

    // Name index, then (aligned) the primary mesh and the state machine as counted references, then the four flags.
    void ReadBinary(CoreStreamReader& reader) override;
    // "name|mesh|state machine|flags": the meshes by their path names, the flags as four digits 0 or 1. A name may
    // not hold '|' or a line feed; a reference that names no object of its class refuses the line.
    bool FromText(const String& text) override;
    bool ToText(String& text) const override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // The primary mesh, every extra mesh, the skeleton and the state machine, in this order, nulls included.
    void CollectReferences(Array<CoreObject*>& list) override;

    bool HasName() const { return mName.GetLength() != 0; }
    // The primary mesh and every extra mesh submit their data, then the state machine and the auxiliary resource are
    // submitted; nothing without a primary mesh.
    void SubmitToStreaming(StreamingRequest* request, const Matrix4x4& transform, const Box& box, uint32_t flag);
    // The primary mesh, the state machine's "AllAnims" collection and every extra mesh are resident.
    bool IsResident() const;
    // Empties the list, then appends the animated textures of the primary and the extra meshes.
    void CollectAnimatedTextures(Array<AnimatedTexture*>& textures) const;
    // The largest visible distance of the meshes after the view's distance scale, or -1 (no limit) when one of them
    // has none.
    float GetDrawDistance() const;
    // Appends the records of the chosen parts to the view's list, lit by the drawable's lighting record (null: unlit);
    // every record it adds carries the set's skeleton. The extra word is always 0 here (the records keep no further
    // word).
    void QueueForDrawing(RenderView* view, Array<DrawRecord>& records, const Matrix4x4& world, const Box& bounds,
                         uint32_t parts, LightingRecord* lightInfo, const void* boneMatrices, uint32_t extra) const;
    // Draws the chosen parts with the set's skeleton swapped in; nothing until the set is resident. True when it drew.
    bool Draw(RenderView* view, DrawRecord& record, uint32_t parts) const;
    // The mode flags: 1 and 3 give (false, false, true, true), 2 (false, true, true, true), 4 (not flag, true, true,
    // true); any other mode leaves them.
    void SetModelSetMode(int mode, bool flag);

    String mName;
    Counted<SkinnedMeshResource> mModel;
    Array<Counted<SkinnedMeshResource>> mExtraModels;
    Counted<Skeleton> mSkeleton;
    Counted<Resource> mAuxiliary;
    Counted<AnimationStateManager> mAnimationManager;
    Array<uint32_t> mBoneValues;
    bool mFlags[4] = {};
};

// The animation-name prefix of an interaction kind: 1 "Ladder.", 2 "Rope.", 3 "Peek.", 4 "Crawl."; the empty string
// for any other kind.
const String& LookupKindName(int kind);
