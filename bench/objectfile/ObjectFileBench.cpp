// Loading a binary object file of 10,000 or 100,000 objects with 10 attributes each (numbers, a vector, texts, a
// reference and a reference list) into a fresh object database, and building such a file with the writer. The rates
// are objects per second; the same rate at both sizes shows that the cost per object does not grow with the file.
// After the loads the same file is read whole with a plain unbuffered read into a buffer already touched, the floor of
// the same run: "x read" is a load's time over the read's (the targets: at most 10, and 2 M objects/s).

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "host/adapters/HostFolderDevice.h"
#include "tools/corefile/CoreFileWriter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace
{

class BenchObject : public CoreObject
{
    DROVMARK_DECLARE_CLASS(BenchObject)

public:
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
    float mSpeed = 0.0f;
    float mRadius = 0.0f;
    int32_t mCount = 0;
    uint16_t mGroup = 0;
    bool mActive = false;
    Vector3 mPosition;
    String mLabel;
    BenchObject* mNext = nullptr;
    Array<BenchObject*> mLinks;
};

DROVMARK_DEFINE_CLASS(BenchObject, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Speed", mSpeed, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Radius", mRadius, 1.0f);
    DROVMARK_INT_ATTRIBUTE("Count", mCount, 0);
    DROVMARK_ATTRIBUTE(UInt16Attribute, "Group", DROVMARK_MEMBER(mGroup), uint16_t(0));
    DROVMARK_BOOL_ATTRIBUTE("Active", mActive, false);
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Position", DROVMARK_MEMBER(mPosition), Vector3());
    DROVMARK_ATTRIBUTE(StringAttribute, "Label", DROVMARK_MEMBER(mLabel), String());
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Next", BenchObject, DROVMARK_MEMBER(mNext));
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Links", BenchObject, DROVMARK_MEMBER(mLinks));
}

void DescribeFile(CoreFileWriter& writer, int objects)
{
    using namespace CoreFileType;
    CoreFileWriter::Record& record = writer.AddRecord("BenchObject");
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Speed", Code("FLOA"), SizeWord(4, 4))
        .AddEntry("General.Radius", Code("FLOA"), SizeWord(4, 4))
        .AddEntry("General.Count", Code("INT "), SizeWord(4, 4))
        .AddEntry("General.Group", Code("UNT2"), SizeWord(2, 2))
        .AddEntry("General.Active", Code("BOOL"), SizeWord(1, 1))
        .AddEntry("General.Position", Code("FVC3"), SizeWord(4, 12))
        .AddEntry("General.Label", Code("STR "), kText)
        .AddEntry("General.Next", kObjectReference, SizeWord(4, 4))
        .AddEntry("General.Links", kObjectReferenceList, SizeWord(4, 4));
    uint32_t count = static_cast<uint32_t>(objects);
    for (int i = 0; i < objects; ++i)
    {
        uint32_t index = static_cast<uint32_t>(i + 1);
        record.AddObject(index)
            .Set("General.Name", CoreFileValue::Text("Object" + std::to_string(i)))
            .Set("General.Speed", CoreFileValue::Floats({float(i) * 0.5f}))
            .Set("General.Radius", CoreFileValue::Floats({2.0f}))
            .Set("General.Count", CoreFileValue::Ints({i}))
            .Set("General.Group", CoreFileValue::Halves({uint16_t(i & 0xff)}))
            .Set("General.Active", CoreFileValue::Bytes({uint8_t(i & 1)}))
            .Set("General.Position", CoreFileValue::Floats({float(i), 1.0f, 2.0f}))
            .Set("General.Label", CoreFileValue::Text(i % 2 == 0 ? "even" : "odd"))
            .Set("General.Next", CoreFileValue::References({CoreFileReference::Local(index % count + 1)}))
            .Set("General.Links", CoreFileValue::References({CoreFileReference::Local((index + 7) % count + 1),
                                                             CoreFileReference::Local((index + 13) % count + 1)}));
    }
}

std::string Build(CoreFileWriter& writer)
{
    std::string bytes;
    std::string error;
    if (!writer.Build(bytes, error))
    {
        std::fprintf(stderr, "bench_objectfile: %s\n", error.c_str());
    }
    return bytes;
}

// The writer's description of 100,000 objects outgrows the engine's heap arena. The heap serves only the main
// program's thread, so the description lives and is built on a thread of its own, which allocates from the host.
std::string BuildOnHostThread(int objects, double* seconds = nullptr)
{
    std::string bytes;
    std::thread builder(
        [&]
        {
            CoreFileWriter writer;
            DescribeFile(writer, objects);
            auto start = std::chrono::steady_clock::now();
            bytes = Build(writer);
            if (seconds != nullptr)
            {
                *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        });
    builder.join();
    return bytes;
}

// Each size is built once: the benchmark's set-up runs again for every round of iterations.
const std::string& GetFile(int objects)
{
    static std::map<int, std::string> files;
    auto found = files.find(objects);
    if (found == files.end())
    {
        found = files.emplace(objects, BuildOnHostThread(objects)).first;
    }
    return found->second;
}

// The time of a plain read of the whole file: one unbuffered request into a buffer of the host's memory (one byte
// larger, so that the end is seen) already touched, the fastest of a few.
double PlainReadSeconds(const std::string& path, size_t size)
{
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(size + 1)), &std::free);
    if (buffer == nullptr)
    {
        return 0.0;
    }
    std::memset(buffer.get(), 1, size + 1);
    double fastest = 0.0;
    for (int round = 0; round < 9; ++round)
    {
        auto start = std::chrono::steady_clock::now();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
        {
            return 0.0;
        }
        std::setvbuf(file, nullptr, _IONBF, 0);
        size_t read = std::fread(buffer.get(), 1, size + 1, file);
        std::fclose(file);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(read);
        fastest = round == 0 || seconds < fastest ? seconds : fastest;
    }
    return fastest;
}

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void LoadObjectFile(benchmark::State& state)
{
    int objects = static_cast<int>(state.range(0));
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    HostTemporaryFolder folder;
    folder.WriteFile("level.core", GetFile(objects));
    if (!FileSystem::Mount("bench:", new HostFolderDevice(folder.GetPath(), "bench:"), false))
    {
        state.SkipWithError("the folder could not be mounted");
        DestroySystem();
        return;
    }
    ResourceLocator::GetGlobal().SetCacheRoot("bench:");
    ClassRegistry::RegisterClass(&BenchObject::StaticClassDescriptor);
    ObjectReferenceTracker::Reset();

    std::chrono::duration<double> loading{0.0};
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        ObjectDatabase* database = new ObjectDatabase();
        gGlobalContext.mDatabase = database;
        if (!LoadBinaryFile("level", database, nullptr, nullptr, nullptr, nullptr))
        {
            state.SkipWithError("the file did not load");
        }
        loading += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        gGlobalContext.mDatabase = nullptr;
        delete database;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    // The floor, after the loads so that it disturbs none of them.
    double read = PlainReadSeconds(folder.GetPath() + "/level.core", GetFile(objects).size());
    if (read > 0.0 && state.iterations() > 0)
    {
        double load = loading.count() / static_cast<double>(state.iterations());
        state.counters["read ms"] = 1e3 * read;
        state.counters["x read"] = load / read;
    }
    FileSystem::UnmountAll();
    DestroySystem();
}

// The writer alone: describing the objects is set-up, building the bytes is timed.
void BuildObjectFile(benchmark::State& state)
{
    int objects = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        double seconds = 0.0;
        benchmark::DoNotOptimize(BuildOnHostThread(objects, &seconds).size());
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

} // namespace

BENCHMARK(LoadObjectFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildObjectFile)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
