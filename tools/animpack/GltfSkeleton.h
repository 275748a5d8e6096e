#pragma once

#include "tools/animpack/SkeletalScene.h"

#include <string>

// Reads a glTF 2.0 file's skeleton and animations with the Open Asset Import Library (SkeletalScene.h tells the
// conventions). Kept apart from the rest of the packer so that only the programs that read glTF files load the
// library and what it brings.

namespace animpack
{

// At most this many bones: bone indices are bytes and 255 names no bone.
constexpr int kMaxBones = 254;

// False, with a reason, when the file cannot be read, holds no bone, has too many bones, two bones whose names differ
// only in case, or a node between bones that scales unevenly.
bool ReadSkeletalScene(const std::string& path, SkeletalScene& scene, std::string& error);

} // namespace animpack
