// animpack: packs the skeleton and the skeletal animations of a glTF 2.0 file into one object file.
//
//   animpack [--name NAME] [--loop ANIMATION]... [--bone-set NAME=BONES]... [--rotation-tolerance RADIANS]
//            [--translation-tolerance UNITS] [--scale-tolerance UNITS] [--verbose] SOURCE.gltf OUTPUT.Core
//
// The file holds the skeleton NAME (default: the source's file name without extension), its bone map "NAME_bonemap"
// and one skeletal animation per animation of the source, named as there; the animations named by --loop loop, the
// others hold at their end. Each --bone-set gives the skeleton a bone set (its bones separated by blanks), in order.
// --verbose prints each animation's record sizes and largest errors.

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

int Usage()
{
    std::fprintf(stderr, "usage: animpack [--name NAME] [--loop ANIMATION]... [--bone-set NAME=BONES]... "
                         "[--rotation-tolerance RADIANS] "
                         "[--translation-tolerance UNITS] [--scale-tolerance UNITS] [--verbose] SOURCE.gltf "
                         "OUTPUT.Core\n");
    return 2;
}

bool ParseTolerance(const char* text, float& value)
{
    char* end = nullptr;
    errno = 0;
    float parsed = std::strtof(text, &end);
    if (errno != 0 || end == text || *end != 0 || !(parsed > 0.0f))
    {
        return false;
    }
    value = parsed;
    return true;
}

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
    bool named = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--name" && hasValue)
        {
            options.mSkeletonName = argv[++i];
            named = true;
        }
        else if (arg == "--loop" && hasValue)
        {
            options.mLooping.push_back(argv[++i]);
        }
        else if (arg == "--bone-set" && hasValue)
        {
            std::string set = argv[++i];
            if (set.find('=') == std::string::npos || set.find('\n') != std::string::npos)
            {
                return Usage();
            }
            options.mBoneSets.push_back(set);
        }
        else if (arg == "--rotation-tolerance" && hasValue)
        {
            if (!ParseTolerance(argv[++i], options.mTolerance.mRotation))
            {
                return Usage();
            }
        }
        else if (arg == "--translation-tolerance" && hasValue)
        {
            if (!ParseTolerance(argv[++i], options.mTolerance.mTranslation))
            {
                return Usage();
            }
        }
        else if (arg == "--scale-tolerance" && hasValue)
        {
            if (!ParseTolerance(argv[++i], options.mTolerance.mScale))
            {
                return Usage();
            }
        }
        else if (arg == "--verbose")
        {
            verbose = true;
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            return Usage();
        }
        else
        {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
    {
        return Usage();
    }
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
