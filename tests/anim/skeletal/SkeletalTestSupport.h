#pragma once

#include "anim/skeletal/Skeleton.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"

#include <initializer_list>

// Fixtures of the skeleton and pose tests: skeletons made in code, references the test holds, and a guard for the
// current world.

// The current-world record as the guard found it, and the class registry and the reference tracker empty at both ends.
class AnimWorldStateGuard
{
public:
    AnimWorldStateGuard() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~AnimWorldStateGuard()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }
    AnimWorldStateGuard(const AnimWorldStateGuard&) = delete;
    AnimWorldStateGuard& operator=(const AnimWorldStateGuard&) = delete;

private:
    GlobalContext mSaved;
};

// A reference the test holds on an engine object, given back at the end.
template <typename T>
class Held
{
public:
    explicit Held(T* object = nullptr) : mObject(object)
    {
        if (mObject != nullptr)
        {
            mObject->AddRef();
        }
    }
    ~Held()
    {
        if (mObject != nullptr)
        {
            mObject->Release();
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& other) noexcept : mObject(other.mObject) { other.mObject = nullptr; }

    T* operator->() const { return mObject; }
    T* Get() const { return mObject; }

private:
    T* mObject;
};

// One bone of a skeleton made in code.
struct BoneSpec
{
    const char* mName;
    const char* mParent;
    int mKind;
    Vector3 mRestTranslation = Vector3();
};

// A skeleton with the bones and bone sets given, its tables built as a load would build them.
inline Held<Skeleton> MakeSkeleton(std::initializer_list<BoneSpec> bones, std::initializer_list<const char*> sets = {})
{
    Held<Skeleton> skeleton(new Skeleton());
    for (const BoneSpec& spec : bones)
    {
        StaticBone bone;
        bone.mName = spec.mName;
        bone.mParentName = spec.mParent;
        bone.mFlags = static_cast<uint32_t>(spec.mKind);
        bone.mRestTranslation = spec.mRestTranslation;
        skeleton->GetBones().Add(bone);
    }
    for (const char* set : sets)
    {
        skeleton->GetBoneSets().Add(String(set));
    }
    skeleton->BuildBoneTables();
    return skeleton;
}
