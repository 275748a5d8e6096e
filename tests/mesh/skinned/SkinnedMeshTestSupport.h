#pragma once

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/RenderHooksGuard.h"

#include <initializer_list>
#include <vector>

// Skeletons made in code and a skinned mesh that records what it is asked to draw, for the skinned mesh tests.

// Puts the regular skinned mesh's own create function back, so that other tests make the plain class again.
class SkinnedCreateFunctionGuard
{
public:
    SkinnedCreateFunctionGuard()
    {
        RegularSkinnedMeshResource::StaticClassDescriptor.EnsureRegistered();
        mSaved = RegularSkinnedMeshResource::StaticClassDescriptor.GetCreateFunction();
    }
    ~SkinnedCreateFunctionGuard()
    {
        ClassDescriptor& regular = RegularSkinnedMeshResource::StaticClassDescriptor;
        regular.SetCreateFunction(mSaved, regular.GetRttiNode());
    }

private:
    ClassDescriptor::CreateFunction mSaved;
};

// A current database for the object files of a skinned figure, read by resource name from under a cache root: what
// the loads made is given back and the locator's root put back at the end; the skinned meshes' registration (textures,
// materials, skeletons and their animations, console meshes installed, blend-shape meshes) with the hooks it installs
// and the static mesh's create function put back too. Declare it after the guards of the world, the skinned create
// function and the mount table.
class SkinnedFileWorld
{
public:
    explicit SkinnedFileWorld(const char* cacheRoot)
    {
        RegisterMeshSkinned();
        gGlobalContext.mDatabase = &mDatabase;
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot(cacheRoot);
    }
    ~SkinnedFileWorld()
    {
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        mDatabase.RemoveAllObjects();
        for (CoreObject* object : mLoaded)
        {
            object->Release();
        }
        gGlobalContext.mDatabase = nullptr;
    }
    SkinnedFileWorld(const SkinnedFileWorld&) = delete;
    SkinnedFileWorld& operator=(const SkinnedFileWorld&) = delete;

    bool Load(const char* name)
    {
        return LoadBinaryFile(PathString(name), &mDatabase, nullptr, &mLoaded, nullptr, nullptr);
    }
    template <typename T>
    T* Find(ClassDescriptor& objectClass, const char* name)
    {
        return RttiCast<T>(mDatabase.FindObject(&objectClass, String(name), String(), true));
    }

private:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mStaticCreate;
    ObjectDatabase mDatabase;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
};

// A new skeleton (no reference taken) of Rot bones (posed at their rest translation), each the child of the one before,
// with the rest translations given; each bone has a unit box so that poses have bounds.
inline Skeleton* MakeChainSkeleton(std::initializer_list<Vector3> restTranslations)
{
    Skeleton* skeleton = new Skeleton();
    int index = 0;
    for (const Vector3& rest : restTranslations)
    {
        StaticBone bone;
        bone.mName.Format("bone%d", index);
        if (index > 0)
        {
            bone.mParentName.Format("bone%d", index - 1);
        }
        bone.mFlags = kBoneRot;
        bone.mRestTranslation = rest;
        skeleton->GetBones().Add(bone);
        ++index;
    }
    skeleton->BuildBoneTables();
    skeleton->SetBoxCount(index);
    for (int i = 0; i < index; ++i)
    {
        skeleton->GetBoxes()[i] = BoneBox{Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)};
    }
    return skeleton;
}

// Sets every channel of the pose to its rest state and marks it evaluated, as an animation would.
inline void MarkPoseEvaluated(Pose& pose)
{
    pose.ResetChannels();
    pose.SetState(Pose::kStateEvaluated);
}

// A skinned mesh that keeps, for every record it draws, the skeleton it had at that moment and the record's words.
class RecordingSkinnedMesh : public SkinnedMeshResource
{
    DROVMARK_DECLARE_CLASS(RecordingSkinnedMesh)

public:
    struct Drawn
    {
        Skeleton* mSkeleton;
        Skeleton* mRecordSkeleton;
        const Matrix4x4* mBoneMatrices;
        const float* mShapeWeights;
        Matrix4x4 mWorld;
        Box mBounds;
    };
    uint32_t GetMemorySize() override { return 0; }
    const Box* GetLocalBounds() override { return &mBounds; }
    void DrawRecord(RenderView*, ::DrawRecord& record) override
    {
        mDrawn.push_back({mSkeleton.Get(), GetRecordSkeleton(record), GetBoneMatrices(record), GetShapeWeights(record),
                          record.mWorldMatrix, record.mBounds});
    }

    void Prefetch(StreamingRequest* request, const Matrix4x4&, const Box&, const void*) override
    {
        mPrefetched.push_back({request->mImportance, request->mPriority});
    }
    bool IsStreamable() override { return mStreamable; }
    void SetMaximumVisibleDistanceForTest(float distance) { mMaximumVisibleDistance = distance; }
    // The request's entry and priority at each prefetch.
    std::vector<std::pair<uint32_t, uint16_t>> mPrefetched;
    bool mStreamable = false;

    Box mBounds = Box(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    std::vector<Drawn> mDrawn;
};
