/*
 * Turns a skeletal scene into a packed scene, and that into the records of one object file.
 * PackScene resolves the attachment points, settles one channel kind per bone for the whole scene,
 * then samples the animations and encodes them against those kinds; AddPackedScene works from its
 * finished result. File indexes are settled before anything is written, because the skeleton goes
 * in first and already refers to shapes that are added last. Bone order ties the parts together:
 * kinds, tracks, boxes and the names in the bone map match by position. Packing stops at the first
 * failure and gives its reason in the error string.
 */
#include "tools/animpack/AnimationPacker.h"

#include "tools/corefile/CoreFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

namespace animpack
{

namespace
{

// The attribute layouts the engine's classes read, by qualified name, type code and size word.
constexpr uint32_t kStringCode = CoreFileType::Code("STR ");
// A string list has the string's code plus the list bit; its value is still written as one text,
// with a line per item.
constexpr uint32_t kStringListCode = kStringCode | CoreFileType::kListBit;
constexpr uint32_t kFloatCode = CoreFileType::Code("FLOA");
constexpr uint32_t kBoolCode = CoreFileType::Code("BOOL");
constexpr uint32_t kVector3Code = CoreFileType::Code("FVC3");
constexpr uint32_t kLoopModeCode = CoreFileType::Code("LPMD");
constexpr uint32_t kWordSize = CoreFileType::SizeWord(4, 4);
constexpr uint32_t kByteSize = CoreFileType::SizeWord(1, 1);
// The second argument is the value's size in bytes: 12 for three floats here, 24 for the six
// floats of a box below.
constexpr uint32_t kVector3Size = CoreFileType::SizeWord(4, 12);
constexpr uint32_t kEnumerationSize = CoreFileType::SizeWord(1, 4);
constexpr uint32_t kStaticBoneWidth = 128;
constexpr uint32_t kStaticBonesSize = CoreFileType::SizeWord(1, kStaticBoneWidth);
// Must equal what AddPackedScene writes per attachment point: sixteen floats and the bone index
// take 68 bytes, which leaves 4 for the name.
constexpr uint32_t kHelperWidth = 72;
constexpr uint32_t kHelpersSize = CoreFileType::SizeWord(1, kHelperWidth);
constexpr uint32_t kUIntCode = CoreFileType::Code("UINT");
constexpr uint32_t kU16Code = CoreFileType::Code("UNT2");
constexpr uint32_t kBoxCode = CoreFileType::Code("BBOX");
constexpr uint32_t kHalfSize = CoreFileType::SizeWord(2, 2);
constexpr uint32_t kBoxSize = CoreFileType::SizeWord(4, 24);

// Objects refer to one another by these indexes, so they must match the ones given to AddObject.
// They start at 1, which leaves 0 free to mean "no shape" in HitShapeIndexes.
constexpr uint32_t kSkeletonIndex = 1;
constexpr uint32_t kBoneMapIndex = 2;
constexpr uint32_t kFirstAnimationIndex = 3;

// Key times closer than this are one time.
constexpr float kSameTime = 1e-6f;

// Compares names ignoring case, one byte at a time.
bool SameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  // std::tolower is undefined for negative values
                                                  // other than EOF, so bytes above 127 must pass
                                                  // through unsigned char where char is signed.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

// The largest difference along one axis, not the length: (3, 4, 0) is 4 away from the origin, not
// 5. Translation and scale tolerances therefore apply per axis in this file.
float Distance(const Vec3& a, const Vec3& b)
{
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

// Looks at the key values themselves. A channel without keys gives false, so it never raises a
// bone's kind, and a difference equal to the tolerance does not count as moving.
bool MovesAway(const std::vector<Vec3>& values, const Vec3& rest, float tolerance)
{
    return std::any_of(values.begin(), values.end(), [&](const Vec3& v) { return Distance(v, rest) > tolerance; });
}

// The kind is stored once in the skeleton, so it has to suit the animation that needs most: one
// animation that scales a bone makes it Full in the others too. Each animation must have a channel
// entry for this bone, even an empty one.
int ChooseKind(const SkeletalScene& scene, size_t bone, const keytrack::Tolerance& tolerance)
{
    const SceneBone& rest = scene.mBones[bone];
    const Vec3 one{1.0f, 1.0f, 1.0f};
    bool scales = Distance(rest.mScale, one) > tolerance.mScale;
    // Bone 0 counts as moving even when its keys stand still, because PackAnimation gives it
    // translation keys in every case.
    bool moves = bone == 0;
    for (const SceneAnimation& animation : scene.mAnimations)
    {
        const SceneChannel& channel = animation.mChannels[bone];
        // Scales are measured against one, not against the rest scale, so a bone resting at scale
        // 2 is Full even without scale keys. Translations are measured against the rest pose.
        scales = scales || MovesAway(channel.mScales, one, tolerance.mScale);
        moves = moves || MovesAway(channel.mTranslations, rest.mTranslation, tolerance.mTranslation);
    }
    return scales ? kBoneFull : (moves ? kBoneRotTrans : kBoneRot);
}

// Every key time of the bone's channels within the animation, once; the start and the end for the root bone.
std::vector<float> KeyTimes(const SceneChannel& channel, float duration, bool root)
{
    std::vector<float> times;
    for (const std::vector<float>* list : {&channel.mRotationTimes, &channel.mTranslationTimes, &channel.mScaleTimes})
    {
        for (float t : *list)
        {
            // Keys outside the animation move to its nearest end instead of being dropped; with a
            // duration of 2, a key at 2.5 becomes one at 2.
            times.push_back(std::clamp(t, 0.0f, duration));
        }
    }
    if (root || times.empty())
    {
        // A bone without keys still needs one time, at which sampling can supply its rest pose.
        times.push_back(0.0f);
        if (root)
        {
            // The root's keys have a straight line taken out of them, so the far end of that line
            // needs a key. If the root travels D in the first of two seconds and then stands, its
            // remainder is D/2 at 1 s and must return to 0 at 2 s; without an end key it would
            // stay at D/2.
            times.push_back(duration);
        }
    }
    std::sort(times.begin(), times.end());
    std::vector<float> unique;
    for (float t : times)
    {
        // Each time is compared with the last one kept, so the earliest of a cluster survives.
        // This needs the sorted order from above.
        if (unique.empty() || t - unique.back() > kSameTime)
        {
            unique.push_back(t);
        }
    }
    return unique;
}

// Builds one track per bone, in bone order, with the channels that the bone's kind calls for. On
// failure `out` may already hold some tracks, and PackScene then drops it.
bool PackAnimation(const SkeletalScene& scene, const std::vector<int>& kinds, const SceneAnimation& animation,
                   const PackOptions& options, PackedAnimation& out, std::string& error)
{
    out.mName = animation.mName;
    out.mDuration = animation.mDuration;
    // Written as a negated comparison so that a NaN duration is refused along with zero and
    // negative ones. RootTranslations divides by the duration, so this check has to come first.
    if (!(animation.mDuration > 0.0f))
    {
        error = "animation \"" + animation.mName + "\" has no duration";
        return false;
    }
    out.mLoopMode = kLoopHold;
    for (const std::string& looping : options.mLooping)
    {
        if (SameName(looping, animation.mName))
        {
            out.mLoopMode = kLoopOn;
        }
    }
    for (size_t b = 0; b < scene.mBones.size(); ++b)
    {
        const SceneBone& bone = scene.mBones[b];
        const SceneChannel& channel = animation.mChannels[b];
        keytrack::TransformKeys keys;
        keys.mTimes = KeyTimes(channel, animation.mDuration, b == 0);
        for (float t : keys.mTimes)
        {
            // All channels are sampled at the merged times, so the lists in `keys` run parallel to
            // mTimes even where the source keyed its channels at different moments.
            keys.mRotations.push_back(SampleRotation(channel, bone, t));
            if (kinds[b] == kBoneFull)
            {
                keys.mScales.push_back(SampleScale(channel, bone, t));
            }
            // Relies on the order of the kinds: RotTrans is 2 and Full is 3, so both carry
            // translations. Bone 0 is left out because its translations are filled in below as a
            // whole list.
            if (kinds[b] >= kBoneRotTrans && b != 0)
            {
                keys.mTranslations.push_back(SampleTranslation(channel, bone, t));
            }
        }
        if (b == 0)
        {
            // This call also sets the animation's total distance, which must come from the same
            // subtraction as the keys or the two would no longer add up to the source's motion.
            keys.mTranslations =
                RootTranslations(animation, bone, keys.mTimes, options.mTolerance.mTranslation, out.mTotalDistance);
        }
        keytrack::Result result;
        if (!keytrack::WriteTransformTrack(keys, options.mTolerance, keytrack::Forms{}, result, error))
        {
            // The track writer's reason is kept at the end of the message, behind the animation
            // and bone it concerns.
            error = "animation \"" + animation.mName + "\", bone \"" + bone.mName + "\": " + error;
            return false;
        }
        out.mTracks.push_back(result);
    }
    return true;
}

// A bone without a box never becomes a hit bone, even when hit shapes are asked for.
bool IsHitBone(const PackedScene& packed, size_t b)
{
    return packed.mHitShapes && packed.mBones[b].mHasBox;
}

// The file index of each hit bone's shape (0 for the other bones): after the animations, in bone order.
std::vector<uint32_t> HitShapeIndexes(const PackedScene& packed)
{
    std::vector<uint32_t> indexes(packed.mBones.size(), 0);
    // Must follow the numbering in AddPackedScene: two animations take indexes 3 and 4, so the
    // first shape gets 5.
    uint32_t next = kFirstAnimationIndex + static_cast<uint32_t>(packed.mAnimations.size());
    for (size_t b = 0; b < packed.mBones.size(); ++b)
    {
        if (IsHitBone(packed, b))
        {
            indexes[b] = next++;
        }
    }
    return indexes;
}

// Writes one element of the skeleton's bone array. The order of the fields is the format, and
// together they must fill kStaticBoneWidth bytes.
CoreFileData StaticBone(const PackedScene& packed, size_t b, uint32_t shapeIndex)
{
    const SceneBone& bone = packed.mBones[b];
    CoreFileData data;
    data.String(bone.mName);
    // The parent is stored by name, not by index; a negative parent index marks a bone without
    // one.
    data.String(bone.mParent >= 0 ? packed.mBones[static_cast<size_t>(bone.mParent)].mName : std::string());
    // The skinned meshes read the bone's matrix as the way from their bind space into the bone.
    for (const auto& row : bone.mBindMatrix.m)
    {
        for (float v : row)
        {
            data.F32(v);
        }
    }
    data.F32(bone.mTranslation.x).F32(bone.mTranslation.y).F32(bone.mTranslation.z);
    data.F32(0.0f).F32(0.0f).F32(0.0f).U32(0);
    data.F32(bone.mRotation.x).F32(bone.mRotation.y).F32(bone.mRotation.z).F32(bone.mRotation.w);
    // The shape's name is left to the skeleton, which takes the shape's own after loading.
    data.Reference(shapeIndex != 0 ? CoreFileReference::Local(shapeIndex) : CoreFileReference::None());
    data.String(std::string());
    // The kind sits in the low bits beside the hit flag: a RotTrans bone with a shape gets 2 |
    // 0x8000 = 0x8002.
    data.U32(static_cast<uint32_t>(packed.mKinds[b]) | (shapeIndex != 0 ? kHitBoneFlag : 0u));
    return data;
}

} // namespace

// Subtracts from each key the share of the total motion due by its time. If the root goes from z =
// 0 to z = 0.8 in 1 s, the key at 0.5 s loses 0.4 and the key at 1 s loses 0.8, which brings it
// back to its starting value. The duration must be above zero, and `times` need not include the
// ends, as both are sampled here.
std::vector<Vec3> RootTranslations(const SceneAnimation& animation, const SceneBone& root,
                                   const std::vector<float>& times, float tolerance, Vec3& totalDistance)
{
    const SceneChannel& channel = animation.mChannels[0];
    Vec3 start = SampleTranslation(channel, root, 0.0f);
    Vec3 end = SampleTranslation(channel, root, animation.mDuration);
    totalDistance = Vec3{end.x - start.x, end.y - start.y, end.z - start.z};
    if (Distance(totalDistance, Vec3{}) <= tolerance)
    {
        // A drift within the tolerance counts as no root motion. It then stays in the keys,
        // because the loop below subtracts zero.
        totalDistance = Vec3{};
    }
    std::vector<Vec3> out;
    for (float t : times)
    {
        Vec3 v = SampleTranslation(channel, root, t);
        float f = t / animation.mDuration;
        out.push_back(Vec3{v.x - totalDistance.x * f, v.y - totalDistance.y * f, v.z - totalDistance.z * f});
    }
    return out;
}

// Clears `packed` before filling it, so nothing from an earlier call remains; after a failure it
// holds just the parts finished so far.
bool PackScene(const SkeletalScene& scene, const PackOptions& options, PackedScene& packed, std::string& error)
{
    packed = PackedScene{};
    packed.mSkeletonName = options.mSkeletonName;
    packed.mBoneSets = options.mBoneSets;
    packed.mHitShapes = options.mHitShapes;
    packed.mBones = scene.mBones;
    for (const std::string& helper : options.mHelpers)
    {
        // Splits at the first '=', so a bone's name may contain one but an attachment point's name
        // may not. Without any '=' both parts are empty, and the check on the name below refuses
        // the entry.
        const size_t split = helper.find('=');
        const std::string name = split == std::string::npos ? std::string() : helper.substr(0, split);
        const std::string bone = split == std::string::npos ? std::string() : helper.substr(split + 1);
        int found = -1;
        for (size_t b = 0; b < scene.mBones.size() && found < 0; ++b)
        {
            // The loop ends at the first match, so of several bones with the same name the lowest
            // index wins.
            found = SameName(scene.mBones[b].mName, bone) ? static_cast<int>(b) : -1;
        }
        if (name.empty() || found < 0)
        {
            error = "the attachment point \"" + helper + "\" is not NAME=BONE of a bone of the scene";
            return false;
        }
        packed.mHelpers.push_back(PackedHelper{name, found});
    }
    for (size_t b = 0; b < scene.mBones.size(); ++b)
    {
        // Kinds must be complete before the first animation is packed, since they decide which
        // channels its tracks get.
        packed.mKinds.push_back(ChooseKind(scene, b, options.mTolerance));
    }
    for (const SceneAnimation& animation : scene.mAnimations)
    {
        PackedAnimation out;
        if (!PackAnimation(scene, packed.mKinds, animation, options, out, error))
        {
            return false;
        }
        packed.mAnimations.push_back(out);
    }
    return true;
}

std::string BoneMapName(const PackedScene& packed)
{
    return packed.mSkeletonName + "_bonemap";
}

// The skeleton's name comes first, so "guard" with bone "Head" gives "guard Head", and equally
// named bones of two skeletons get different shape names.
std::string HitShapeName(const PackedScene& packed, const std::string& bone)
{
    return packed.mSkeletonName + " " + bone;
}

// Expects a result of PackScene, with one kind per bone; `writer` is filled but not written out
// here.
void AddPackedScene(const PackedScene& packed, CoreFileWriter& writer)
{
    const std::vector<uint32_t> shapeIndexes = HitShapeIndexes(packed);
    CoreFileWriter::Record& skeletons = writer.AddRecord("Skeleton");
    skeletons.AddEntry("General.Name", kStringCode, CoreFileType::kText);
    skeletons.AddEntry("General.Static Bones", CoreFileType::kRecordArray, kStaticBonesSize);
    // The attribute is declared under the same condition as it is set further down; the two checks
    // must stay alike, and the same goes for the attachment points.
    if (!packed.mBoneSets.empty())
    {
        skeletons.AddEntry("General.Bone Sets", kStringListCode, CoreFileType::kText);
    }
    if (!packed.mHelpers.empty())
    {
        skeletons.AddEntry("General.Helpers", CoreFileType::kRecordArray, kHelpersSize);
    }
    CoreFileWriter::Object& skeleton = skeletons.AddObject(kSkeletonIndex);
    skeleton.Set("General.Name", CoreFileValue::Text(packed.mSkeletonName));
    std::vector<CoreFileData> bones;
    for (size_t b = 0; b < packed.mBones.size(); ++b)
    {
        bones.push_back(StaticBone(packed, b, shapeIndexes[b]));
    }
    skeleton.Set("General.Static Bones", CoreFileValue::Structs(bones));
    if (!packed.mBoneSets.empty())
    {
        std::string sets;
        for (const std::string& set : packed.mBoneSets)
        {
            // A newline ends each set, so a set that contained one would be read as two; the
            // command line refuses such values.
            sets += set + "\n";
        }
        skeleton.Set("General.Bone Sets", CoreFileValue::Text(sets));
    }
    // Each attachment point: its offset from the bone (none), the bone's index and its name.
    if (!packed.mHelpers.empty())
    {
        std::vector<CoreFileData> helpers;
        for (const PackedHelper& helper : packed.mHelpers)
        {
            CoreFileData data;
            for (int i = 0; i < 16; ++i)
            {
                // Indexes 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so this writes the
                // identity.
                data.F32(i % 5 == 0 ? 1.0f : 0.0f);
            }
            data.U32(static_cast<uint32_t>(helper.mBone));
            data.String(helper.mName);
            helpers.push_back(data);
        }
        skeleton.Set("General.Helpers", CoreFileValue::Structs(helpers));
    }
    // One box per bone in the bone's space; a bone that moves no vertex gets an empty box (minimum above maximum).
    skeleton.OwnData().U32(static_cast<uint32_t>(packed.mBones.size()));
    for (const SceneBone& bone : packed.mBones)
    {
        // With these extremes, merging the empty box into another by minimum and maximum leaves
        // the other unchanged, which an all-zero box would not do.
        Vec3 lo = bone.mHasBox ? bone.mBoxMinimum : Vec3{FLT_MAX, FLT_MAX, FLT_MAX};
        Vec3 hi = bone.mHasBox ? bone.mBoxMaximum : Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX};
        skeleton.OwnData().F32(lo.x).F32(lo.y).F32(lo.z).F32(hi.x).F32(hi.y).F32(hi.z);
    }

    CoreFileWriter::Record& maps = writer.AddRecord("SkeletonAnimationBoneMap");
    maps.AddEntry("General.Name", kStringCode, CoreFileType::kText);
    maps.AddEntry("General.Bone Map", kStringListCode, CoreFileType::kText);
    CoreFileWriter::Object& map = maps.AddObject(kBoneMapIndex);
    map.Set("General.Name", CoreFileValue::Text(BoneMapName(packed)));
    std::string names;
    for (const SceneBone& bone : packed.mBones)
    {
        // The line number of a name is the number of its track, so this loop and the one in
        // PackAnimation must visit the bones in the same order.
        names += bone.mName + "\n";
    }
    map.Set("General.Bone Map", CoreFileValue::Text(names));

    CoreFileWriter::Record& animations = writer.AddRecord("SkeletonAnimationResource");
    animations.AddEntry("General.Name", kStringCode, CoreFileType::kText);
    animations.AddEntry("General.Duration", kFloatCode, kWordSize);
    animations.AddEntry("General.Bone Map", CoreFileType::kResourceReference, kWordSize);
    animations.AddEntry("Alignment.Compensate Root", kBoolCode, kByteSize);
    animations.AddEntry("Alignment.Total Distance", kVector3Code, kVector3Size);
    animations.AddEntry("Animation.Loop Mode", kLoopModeCode, kEnumerationSize);
    uint32_t index = kFirstAnimationIndex;
    for (const PackedAnimation& animation : packed.mAnimations)
    {
        // Counts up from 3 without gaps. HitShapeIndexes has already handed out the numbers that
        // follow the last animation, so an animation skipped here would leave the shapes' indexes
        // out of step.
        CoreFileWriter::Object& object = animations.AddObject(index++);
        object.Set("General.Name", CoreFileValue::Text(animation.mName));
        object.Set("General.Duration", CoreFileValue::Floats({animation.mDuration}));
        object.Set("General.Bone Map", CoreFileValue::References({CoreFileReference::Local(kBoneMapIndex)}));
        // Set for animations without root motion too; their total distance is then zero.
        object.Set("Alignment.Compensate Root", CoreFileValue::Bytes({1}));
        object.Set("Alignment.Total Distance",
                   CoreFileValue::Floats(
                       {animation.mTotalDistance.x, animation.mTotalDistance.y, animation.mTotalDistance.z}));
        object.Set("Animation.Loop Mode", CoreFileValue::Ints({animation.mLoopMode}));
        // The track data: count, byte size, the records back to back.
        std::string records;
        for (const keytrack::Result& track : animation.mTracks)
        {
            // No padding or separator goes between the records; the count and the total size are
            // written ahead of them.
            records += track.mBytes;
        }
        CoreFileData& data = object.OwnData();
        data.Align(4);
        data.U32(static_cast<uint32_t>(animation.mTracks.size()));
        data.U32(static_cast<uint32_t>(records.size()));
        data.Bytes(records);
    }

    // Each hit bone's shape: its box, in the bone's space.
    if (std::none_of(shapeIndexes.begin(), shapeIndexes.end(), [](uint32_t index) { return index != 0; }))
    {
        // Without a hit bone the record type itself is left out, rather than added with no
        // objects.
        return;
    }
    CoreFileWriter::Record& shapes = writer.AddRecord("CollisionResourceBox");
    shapes.AddEntry("General.Name", kStringCode, CoreFileType::kText);
    shapes.AddEntry("General.LocalBounds", kBoxCode, kBoxSize);
    shapes.AddEntry("General.CollisionGroup", kUIntCode, kWordSize);
    shapes.AddEntry("General.MaterialType", kU16Code, kHalfSize);
    for (size_t b = 0; b < packed.mBones.size(); ++b)
    {
        if (shapeIndexes[b] == 0)
        {
            continue;
        }
        const SceneBone& bone = packed.mBones[b];
        // Uses the very index that StaticBone wrote into the skeleton, which is what makes that
        // reference lead to this box.
        CoreFileWriter::Object& shape = shapes.AddObject(shapeIndexes[b]);
        shape.Set("General.Name", CoreFileValue::Text(HitShapeName(packed, bone.mName)));
        shape.Set("General.LocalBounds",
                  CoreFileValue::Floats({bone.mBoxMinimum.x, bone.mBoxMinimum.y, bone.mBoxMinimum.z, bone.mBoxMaximum.x,
                                         bone.mBoxMaximum.y, bone.mBoxMaximum.z}));
        shape.Set("General.CollisionGroup", CoreFileValue::Words({kHitShapeGroup}));
        shape.Set("General.MaterialType", CoreFileValue::Halves({0}));
    }
}

} // namespace animpack
