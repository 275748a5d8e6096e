// animpack: packs the skeleton and the skeletal animations of a glTF 2.0 file into one object file.
//
//   animpack [--name NAME] [--loop ANIMATION]... [--bone-set NAME=BONES]... [--helper NAME=BONE]...
//            [--rotation-tolerance RADIANS] [--translation-tolerance UNITS] [--scale-tolerance UNITS] [--hit-shapes]
//            [--verbose] SOURCE.gltf OUTPUT.Core
//
// The file holds the skeleton NAME (default: the source's file name without extension), its bone map "NAME_bonemap"
// and one skeletal animation per animation of the source, named as there; the animations named by --loop loop, the
// others hold at their end; each --bone-set names a bone set and its bones, separated by blanks; each --helper gives
// the skeleton an attachment point NAME at the joint of BONE; --hit-shapes makes every bone with a box a hit bone
// whose collision shape is that box (a `CollisionResourceBox` of the same file). --verbose prints each animation's
// record sizes and largest errors.

#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/animpack/AnimationPacker.h"
#include "tools/animpack/GltfSkeleton.h"
#include "tools/corefile/CoreFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr const char* kUsage = "animpack [--name NAME] [--loop ANIMATION]... [--bone-set NAME=BONES]... "
                               "[--helper NAME=BONE]... [--rotation-tolerance RADIANS] [--translation-tolerance UNITS] "
                               "[--scale-tolerance UNITS] [--hit-shapes] [--verbose] SOURCE.gltf OUTPUT.Core";
// Tolerances are positive; a million units is past any scene's size.
constexpr float kSmallestTolerance = 1e-9f;
constexpr float kLargestTolerance = 1e6f;

void PrintSummary(const animpack::PackedScene& packed)
{
    static const char* const kKindNames[] = {"Axis", "Rot", "RotTrans", "Full"};
    std::printf("skeleton \"%s\": %zu bones\n", packed.mSkeletonName.c_str(), packed.mBones.size());
    for (size_t b = 0; b < packed.mBones.size(); ++b)
    {
        std::printf("  %zu %s (%s)\n", b, packed.mBones[b].mName.c_str(), kKindNames[packed.mKinds[b]]);
    }
    for (const animpack::PackedAnimation& animation : packed.mAnimations)
    {
        size_t bytes = 0;
        float rotation = 0.0f;
        float translation = 0.0f;
        float time = 0.0f;
        for (const keytrack::Result& track : animation.mTracks)
        {
            bytes += track.mBytes.size();
            rotation = std::max(rotation, track.mRotationError);
            translation = std::max(translation, track.mTranslationError);
            time = std::max(time, track.mTimeError);
        }
        std::printf(
            "animation \"%s\": %.3f s, %zu bytes of tracks, errors: rotation %g rad, translation %g, time %g s, "
            "total distance (%g, %g, %g)\n",
            animation.mName.c_str(), animation.mDuration, bytes, rotation, translation, time,
            animation.mTotalDistance.x, animation.mTotalDistance.y, animation.mTotalDistance.z);
    }
}

} // namespace

int main(int argc, char** argv)
{
    animpack::PackOptions options;
    bool verbose = false;
    std::string name;
    OptionReader reader("animpack", kUsage);
    reader.Text("--name", name)
        .Texts("--loop", options.mLooping)
        .Texts("--bone-set", options.mBoneSets)
        .Texts("--helper", options.mHelpers)
        .Real("--rotation-tolerance", options.mTolerance.mRotation, kSmallestTolerance, kLargestTolerance)
        .Real("--translation-tolerance", options.mTolerance.mTranslation, kSmallestTolerance, kLargestTolerance)
        .Real("--scale-tolerance", options.mTolerance.mScale, kSmallestTolerance, kLargestTolerance)
        .Flag("--hit-shapes", options.mHitShapes)
        .Flag("--verbose", verbose);
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    for (const std::string& set : options.mBoneSets)
    {
        if (set.find('=') == std::string::npos || set.find('\n') != std::string::npos)
        {
            std::fprintf(stderr, "animpack: --bone-set takes NAME=BONES, not \"%s\"\nusage: %s\n",
                         MessageSafeText(set).c_str(), kUsage);
            return 2;
        }
    }
    const std::vector<std::string>& positional = reader.Positional();
    const bool named = !name.empty();
    options.mSkeletonName = name;
    if (!named)
    {
        options.mSkeletonName = std::filesystem::path(positional[0]).stem().string();
    }

    animpack::SkeletalScene scene;
    std::string error;
    if (!animpack::ReadSkeletalScene(positional[0], scene, error))
    {
        std::fprintf(stderr, "animpack: %s\n", error.c_str());
        return 1;
    }
    animpack::PackedScene packed;
    if (!animpack::PackScene(scene, options, packed, error))
    {
        std::fprintf(stderr, "animpack: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& looping : options.mLooping)
    {
        bool found = false;
        for (const animpack::PackedAnimation& animation : packed.mAnimations)
        {
            found = found || strcasecmp(animation.mName.c_str(), looping.c_str()) == 0;
        }
        if (!found)
        {
            std::fprintf(stderr, "animpack: \"%s\" has no animation \"%s\"\n", positional[0].c_str(), looping.c_str());
            return 1;
        }
    }
    CoreFileWriter writer;
    animpack::AddPackedScene(packed, writer);
    if (!writer.Write(positional[1], error))
    {
        std::fprintf(stderr, "animpack: %s\n", error.c_str());
        return 1;
    }
    if (verbose)
    {
        PrintSummary(packed);
    }
    return 0;
}
