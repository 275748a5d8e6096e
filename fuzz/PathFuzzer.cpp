// Paths from outside: the input's first word says how many 32-byte samples follow (time, position, rotation in the
// stored order), then come the samples' bytes, then the times to sample at (4 bytes each). The samples go into a
// "PathResource" record's "Samples" block, which the object-file reader loads (its declared count may exceed what the
// block holds: the reader must refuse it). A loaded path must answer, at every time asked and at a few fixed ones,
// with finite positions and orientations, unless its samples were refused, when it answers the origin and the
// identity.

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/EntityLibrary.h"
#include "entity/paths/PathResource.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr size_t kLargestInput = 0x10000;
MemoryFileDevice* gDevice = nullptr;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDevice = new MemoryFileDevice("fuzz:");
    if (!FileSystem::Mount("fuzz:", gDevice, false))
    {
        std::abort();
    }
    RegisterEntity();
    ObjectReferenceTracker::Create();
}

uint32_t ReadWord(const uint8_t* data)
{
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

std::string MakeFile(uint32_t count, const uint8_t* samples, size_t bytes)
{
    using namespace CoreFileType;
    std::vector<CoreFileData> elements(bytes / PathElement::kFileWidth);
    for (size_t i = 0; i < elements.size(); ++i)
    {
        elements[i].Bytes(
            std::string(reinterpret_cast<const char*>(samples) + i * PathElement::kFileWidth, PathElement::kFileWidth));
    }
    CoreFileWriter writer;
    writer.AddRecord("PathResource")
        .AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Samples", kRecordArray, SizeWord(1, PathElement::kFileWidth))
        .AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Fuzzed"))
        .Set("General.Samples", CoreFileValue::Structs(elements));
    std::string file;
    std::string error;
    if (!writer.Build(file, error))
    {
        std::fprintf(stderr, "path_fuzzer: %s\n", error.c_str());
        std::abort();
    }
    // The declared count replaces the true one, which stands just before the first sample.
    if (bytes != 0)
    {
        const size_t at = file.find(std::string(reinterpret_cast<const char*>(samples), bytes));
        const uint32_t held = uint32_t(elements.size());
        if (at != std::string::npos && at >= 4 && std::memcmp(file.data() + at - 4, &held, 4) == 0)
        {
            std::memcpy(file.data() + at - 4, &count, 4);
        }
    }
    return file;
}

void Check(const PathResource& path, float t)
{
    Vector3 position;
    Quaternion rotation;
    path.Sample(t, position, rotation);
    const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) &&
                        std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                        std::isfinite(rotation.w);
    if (!finite)
    {
        std::fprintf(stderr, "path_fuzzer: a sample at %g is not finite\n", double(t));
        std::abort();
    }
    if (path.GetUsableCount() == 0 && (position != Vector3() || rotation != Quaternion::Identity))
    {
        std::fprintf(stderr, "path_fuzzer: a refused path answers something\n");
        std::abort();
    }
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > kLargestInput)
    {
        return 0;
    }
    const uint32_t count = ReadWord(data);
    const size_t available = (size - 4) / PathElement::kFileWidth;
    // The declared count may claim more than the block holds; the samples' bytes stop where the input does.
    const size_t held = count < available ? count : available;
    const uint8_t* times = data + 4 + held * PathElement::kFileWidth;
    const size_t timeCount = (size - 4 - held * PathElement::kFileWidth) / 4;
    gDevice->SetFile("path.core", MakeFile(count, data + 4, held * PathElement::kFileWidth));
    ObjectDatabase* database = new ObjectDatabase();
    gGlobalContext.mDatabase = database;
    Array<CoreObject*> loaded;
    if (ReadBinaryFile("fuzz:path.core", database, nullptr, &loaded, nullptr, nullptr))
    {
        for (CoreObject* object : loaded)
        {
            auto* path = RttiCast<PathResource>(object);
            if (path == nullptr)
            {
                continue;
            }
            for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 1e30f, -INFINITY, INFINITY, NAN})
            {
                Check(*path, t);
            }
            for (size_t i = 0; i < timeCount; ++i)
            {
                float t = 0.0f;
                std::memcpy(&t, times + 4 * i, 4);
                Check(*path, t);
            }
        }
    }
    ReleaseAll(loaded);
    gGlobalContext.mDatabase = nullptr;
    delete database;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gDevice == nullptr)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
