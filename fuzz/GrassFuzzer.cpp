// A grass field from outside: any bytes give a packed culling tree and instance array (with the root box, an eye, a
// distance limit and whether the view volume is tested), which the grass checks as it does after loading and then
// walks once. A tree that is refused must gather nothing; one that is accepted must be walked without reading outside
// its arrays, without hanging, and gather no more than the entries it has room for.
//
// Input: node count (u32), root box (6 floats), eye (3 floats), limit (float), flags (u32: bit 0 tests the view
// volume), then the nodes (8 bytes each) and the instances (16 bytes each) in the stored forms.

#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "base/system/ConsoleSystem.h"
#include "effects/grass/Grass.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kLargestInput = 0x20000;
constexpr size_t kHeaderSize = 4 + 6 * 4 + 3 * 4 + 4 + 4;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    HostSetTimeMode(HostTimeMode::Virtual);
    HwRenderer* renderer = HwRenderer::Create();
    DisplaySettings settings;
    settings.mWidth = 128;
    settings.mHeight = 112;
    settings.mColourBits = 32;
    settings.mDepthBits = 24;
    settings.mVideoMode = 1;
    settings.mDisplayListSize = 2 * 1024 * 1024;
    settings.mMicroprogramBudget = 262144;
    if (renderer->Init(settings) != 1)
    {
        std::fprintf(stderr, "grass_fuzzer: the renderer did not start\n");
        std::abort();
    }
}

float ReadFloat(const uint8_t* data)
{
    float value = 0.0f;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

uint32_t ReadWord(const uint8_t* data)
{
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderSize)
    {
        return 0;
    }
    const size_t available = (size - kHeaderSize) / GrassNode::kFileWidth;
    const size_t nodeCount = ReadWord(data) < available ? ReadWord(data) : available;
    Counted<Grass> grass(new Grass());
    grass->mAABB = Box(Vector3(ReadFloat(data + 4), ReadFloat(data + 8), ReadFloat(data + 12)),
                       Vector3(ReadFloat(data + 16), ReadFloat(data + 20), ReadFloat(data + 24)));
    const Vector3 eye(ReadFloat(data + 28), ReadFloat(data + 32), ReadFloat(data + 36));
    const float limit = ReadFloat(data + 40);
    const bool testVolume = (ReadWord(data + 44) & 1) != 0;
    const uint8_t* cursor = data + kHeaderSize;
    for (size_t i = 0; i < nodeCount; ++i, cursor += GrassNode::kFileWidth)
    {
        grass->mNodes.Add(GrassNode(ReadWord(cursor), ReadWord(cursor + 4)));
    }
    const size_t instanceCount = size_t(data + size - cursor) / GrassInstance::kFileWidth;
    for (size_t i = 0; i < instanceCount; ++i, cursor += GrassInstance::kFileWidth)
    {
        GrassInstance instance;
        std::memcpy(&instance.mX, cursor + 0, 2);
        std::memcpy(&instance.mY, cursor + 2, 2);
        std::memcpy(&instance.mZ, cursor + 4, 2);
        instance.mScale = cursor[6];
        instance.mHeading = cursor[7];
        std::memcpy(instance.mNormal, cursor + 8, 3);
        std::memcpy(instance.mColour, cursor + 12, 3);
        grass->mInstances.Add(instance);
    }
    grass->SetMeshBounds(Box(Vector3(-0.1f, -0.1f, 0.0f), Vector3(0.1f, 0.1f, 0.4f)));
    MsgPostLoad loaded;
    grass->OnPostLoad(loaded);

    Matrix4x4 toClip;
    toClip.SetOrthographic(-20.0f, 20.0f, -20.0f, 20.0f, -20.0f, 20.0f);
    std::vector<Grass::Entry> entries(Grass::kMaxEntries);
    Grass::Walk walk;
    walk.mEye = eye;
    walk.mMaxDistance = limit;
    walk.mToClip = testVolume ? &toClip : nullptr;
    walk.mEntries = entries.data();
    walk.mCapacity = Grass::kMaxEntries;
    const int32_t count = grass->Collect(walk);
    if (count < 0 || count > Grass::kMaxEntries || (!grass->IsTreeValid() && count != 0))
    {
        std::fprintf(stderr, "grass_fuzzer: %d entries gathered (tree %s)\n", count,
                     grass->IsTreeValid() ? "accepted" : "refused");
        std::abort();
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        Setup();
        ready = true;
    }
    if (size > kLargestInput)
    {
        return 0;
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
