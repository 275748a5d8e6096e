/*
 * Turns a time into keyed values and writes them to an object. An ObjectAnimationInstance keeps
 * the resource and the running time, and its Apply hands the target and that time to the
 * resource's Apply. The float and path kinds find the keys around the time with FindTimedKeys and
 * interpolate between them, while the multi kind passes the same target and time on to its
 * children. The nesting depth and report flag are shared by the whole file without locking, so
 * Apply must stay on one thread.
 */
#include "anim/keyed/ObjectAnimationResource.h"

#include "base/system/Report.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CoreObject.h"
#include "core/object/CountedLists.h"
#include "core/object/ListAttributes.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/world/WorldNode.h"

namespace
{
constexpr const char* kReportCategory = "anim";

// How deep Multi animations are applied inside one another right now.
int gMultiDepth = 0;
// Whether the outermost Apply running now has reported a list too deep or containing itself (once per Apply).
bool gMultiCycleReported = false;
} // namespace

DROVMARK_DEFINE_TYPE_RECORD(ObjectAnimationResource::TimedKey, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

DROVMARK_DEFINE_TYPE_RECORD(FloatAnimationResource::TimedFloatKey, false)
{
    DROVMARK_TYPE_RECORD_BASE(ObjectAnimationResource::TimedKey);
}

DROVMARK_DEFINE_TYPE_RECORD(PathAnimationResource::TimedPathKey, false)
{
    DROVMARK_TYPE_RECORD_BASE(ObjectAnimationResource::TimedKey);
}

DROVMARK_DEFINE_TYPE_RECORD(ObjectAnimationInstance, false)
{
    DROVMARK_TYPE_RECORD_BASE(AnimationInstance);
}

DROVMARK_DEFINE_ABSTRACT_CLASS(ObjectAnimationResource, AnimationResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, 1.0f);
}

DROVMARK_DEFINE_CLASS(FloatAnimationResource, ObjectAnimationResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("KeyFrames", TimedFloatKey, TimedFloatKey::kFileWidth, DROVMARK_MEMBER(mKeys));
}

DROVMARK_DEFINE_CLASS(FloatAttributeAnimationResource, FloatAnimationResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "Attribute Name", DROVMARK_MEMBER(mAttributeName), String());
}

DROVMARK_DEFINE_CLASS(MultiAnimationResource, ObjectAnimationResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Animations", ObjectAnimationResource, DROVMARK_MEMBER(mAnimations));
}

// Registered under the animation base: a path has no duration of its own.
DROVMARK_DEFINE_CLASS(PathAnimationResource, AnimationResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("KeyFrames", TimedPathKey, TimedPathKey::kFileWidth, DROVMARK_MEMBER(mKeys));
}

// Keys.

void ObjectAnimationResource::TimedKey::ReadBinary(CoreStreamReader& reader)
{
    mTime = reader.ReadAlignedFloat();
}

// Reads the time itself instead of calling TimedKey::ReadBinary. kFileWidth describes the same
// stored layout, so the two have to change together.
void FloatAnimationResource::TimedFloatKey::ReadBinary(CoreStreamReader& reader)
{
    mTime = reader.ReadAlignedFloat();
    mValue = reader.ReadAlignedFloat();
}

// Takes eleven floats in stored order: time, rotation x, y, z, w, position, scale. Reordering the
// reads would still run but would put numbers into the wrong members.
void PathAnimationResource::TimedPathKey::ReadBinary(CoreStreamReader& reader)
{
    mTime = reader.ReadAlignedFloat();
    mRotation.x = reader.ReadAlignedFloat();
    mRotation.y = reader.ReadAlignedFloat();
    mRotation.z = reader.ReadAlignedFloat();
    mRotation.w = reader.ReadAlignedFloat();
    for (int axis = 0; axis < 3; ++axis)
    {
        mPosition[axis] = reader.ReadAlignedFloat();
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        mScale[axis] = reader.ReadAlignedFloat();
    }
}

void PathAnimationResource::TimedPathKey::ToMatrix(Matrix4x4& matrix) const
{
    // Starting from identity keeps the caller's earlier matrix contents out of the result.
    matrix = Matrix4x4::Identity;
    Matrix4x4::Compose(mRotation, matrix, mScale, mPosition);
}

// ObjectAnimationResource.

ObjectAnimationResource::~ObjectAnimationResource() = default;

// Swaps the base's fixed size for this class's own and keeps whatever else the base counted. With
// a base of 100 bytes reporting 130 and this class at 120, the result is 120 + 130 - 100 = 150.
uint32_t ObjectAnimationResource::GetMemorySize()
{
    return static_cast<uint32_t>(sizeof(*this)) + AnimationResource::GetMemorySize() -
           static_cast<uint32_t>(sizeof(AnimationResource));
}

AnimationInstance* ObjectAnimationResource::CreateInstance(const AnimationStateContext*)
{
    return new ObjectAnimationInstance(this);
}

// FloatAnimationResource.

uint32_t FloatAnimationResource::GetMemorySize()
{
    // sizeof in the base method covers only ObjectAnimationResource, so the members added here and
    // the key storage are counted on top. Capacity is used rather than the key count because
    // reserved slots take memory too.
    return ObjectAnimationResource::GetMemorySize() +
           static_cast<uint32_t>(sizeof(*this) - sizeof(ObjectAnimationResource)) +
           static_cast<uint32_t>(static_cast<size_t>(mKeys.GetCapacity()) * sizeof(TimedFloatKey));
}

// A plain float curve has no attribute to write to, so applying it does nothing; its value is read
// through Evaluate.
void FloatAnimationResource::Apply(CoreObject*, float) {}

float FloatAnimationResource::Evaluate(float time) const
{
    int lower = 0;
    int upper = 0;
    float fraction = 0.0f;
    if (!FindTimedKeys(mKeys, lower, upper, fraction, time))
    {
        return 0.0f;
    }
    // One key alone decides the value here, so the fraction is not used.
    if (lower == upper)
    {
        return mKeys[lower].mValue;
    }
    // Linear between the two keys: values 2 and 6 with fraction 0.25 give 2 + 4 * 0.25 = 3.
    return mKeys[lower].mValue + (mKeys[upper].mValue - mKeys[lower].mValue) * fraction;
}

// FloatAttributeAnimationResource.

uint32_t FloatAttributeAnimationResource::GetMemorySize()
{
    return FloatAnimationResource::GetMemorySize() +
           static_cast<uint32_t>(sizeof(*this) - sizeof(FloatAnimationResource));
}

void FloatAttributeAnimationResource::Apply(CoreObject* target, float time)
{
    if (target == nullptr)
    {
        return;
    }
    // Looked up quietly: an object without the attribute is simply not animated.
    AttributeRecord* record = target->FindTypedAttribute(mAttributeName.GetText(), kTypeCodeFloat);
    if (record == nullptr)
    {
        return;
    }
    // When no keys are found Evaluate gives 0, and that 0 is still written to the attribute.
    // SetValue takes an untyped address, which is why the lookup above insists on a float
    // attribute.
    const float value = Evaluate(time);
    record->SetValue(target, &value, kAttributeReasonChange);
}

// MultiAnimationResource.

MultiAnimationResource::~MultiAnimationResource()
{
    // The list holds plain pointers, so destroying the array alone would not give back the counted
    // references.
    ReleaseCounted(mAnimations);
}

uint32_t MultiAnimationResource::GetMemorySize()
{
    return ObjectAnimationResource::GetMemorySize() +
           static_cast<uint32_t>(sizeof(*this) - sizeof(ObjectAnimationResource)) +
           static_cast<uint32_t>(static_cast<size_t>(mAnimations.GetCapacity()) * sizeof(ObjectAnimationResource*));
}

void MultiAnimationResource::Apply(CoreObject* target, float time)
{
    if (gMultiDepth == 0)
    {
        gMultiCycleReported = false;
    }
    // A list met again inside its own application leads back to itself: applying it again would only repeat the
    // same values, and a list naming itself several times would branch out at every level.
    if (mApplying || gMultiDepth >= kMaxNesting)
    {
        if (!gMultiCycleReported)
        {
            gMultiCycleReported = true;
            ReportUnder(kReportCategory, "%s: animations nested more than %d deep or containing themselves",
                        GetName().GetText(), kMaxNesting);
        }
        return;
    }
    // If A lists B and B lists A, the inner call on A finds this flag set, reports and returns,
    // and B goes on with its next child. The flag and depth are undone after the loop, so the same
    // list may still be applied twice side by side.
    mApplying = true;
    ++gMultiDepth;
    // Children run in list order, so where two write the same attribute the later one wins. Null
    // entries are skipped.
    for (ObjectAnimationResource* animation : mAnimations)
    {
        if (animation != nullptr)
        {
            animation->Apply(target, time);
        }
    }
    --gMultiDepth;
    mApplying = false;
}

// PathAnimationResource.

uint32_t PathAnimationResource::GetMemorySize()
{
    return ObjectAnimationResource::GetMemorySize() +
           static_cast<uint32_t>(sizeof(*this) - sizeof(ObjectAnimationResource)) +
           static_cast<uint32_t>(static_cast<size_t>(mKeys.GetCapacity()) * sizeof(TimedPathKey));
}

// The last key's time is the length, which relies on the keys being in ascending time order.
float PathAnimationResource::GetLength() const
{
    return mKeys.IsEmpty() ? 0.0f : mKeys.GetLast().mTime;
}

void PathAnimationResource::Apply(CoreObject* target, float time)
{
    auto* node = RttiCast<WorldNode>(target);
    int lower = 0;
    int upper = 0;
    float fraction = 0.0f;
    // A target that is not a WorldNode, or a path without usable keys, leaves the object
    // untouched.
    if (node == nullptr || !FindTimedKeys(mKeys, lower, upper, fraction, time))
    {
        return;
    }
    Matrix4x4 matrix = Matrix4x4::Identity;
    if (lower == upper)
    {
        mKeys[lower].ToMatrix(matrix);
    }
    else
    {
        const TimedPathKey& from = mKeys[lower];
        const TimedPathKey& to = mKeys[upper];
        // Rotation, position and scale are blended separately and composed afterwards, because
        // mixing two finished matrices would distort the rotation. With fraction 0.25, a position
        // x going from 0 to 8 becomes 0 * 0.75 + 8 * 0.25 = 2.
        TimedPathKey between;
        between.mRotation.Slerp(from.mRotation, to.mRotation, fraction, 0.0f);
        between.mPosition = from.mPosition * (1.0f - fraction) + to.mPosition * fraction;
        between.mScale = from.mScale * (1.0f - fraction) + to.mScale * fraction;
        between.ToMatrix(matrix);
    }
    node->SetOrientation(matrix, kAttributeReasonChange);
    node->SetChanged();
}

// ObjectAnimationInstance.

ObjectAnimationInstance::ObjectAnimationInstance(ObjectAnimationResource* resource) : AnimationInstance(resource)
{
    // The resource is dereferenced here, so it must not be null.
    SetLoopMode(resource->GetLoopMode());
}

void ObjectAnimationInstance::Apply(CoreObject* target) const
{
    if (target == nullptr || mResource == nullptr)
    {
        return;
    }
    // The cast relies on the constructor accepting only an ObjectAnimationResource.
    static_cast<ObjectAnimationResource*>(mResource.Get())->Apply(target, GetTime());
}
