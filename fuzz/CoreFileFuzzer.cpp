// Binary object files from outside: the reader must take any bytes as a ".Core" file, load what is sound, refuse
// what is not with a report, never read outside the data, and leave nothing of a refused file in the database.

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreStruct.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/Resource.h"
#include "core/world/WorldNode.h"
#include "entity/EntityLibrary.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

class FuzzNode;

// A structure value with a reference, read by its own binary read.
struct FuzzPair : public CoreStruct
{
    float mValue = 0.0f;
    FuzzNode* mTarget = nullptr;
    void ReadBinary(CoreStreamReader& reader) override;
    bool operator==(const FuzzPair& other) const { return mValue == other.mValue && mTarget == other.mTarget; }
};

bool ParseMode(const String& text, int32_t& value)
{
    value = text == String("One") ? 1 : 0;
    return text == String("One") || text == String("Zero");
}

bool PrintMode(int32_t value, String& text)
{
    text = value == 1 ? "One" : "Zero";
    return true;
}

// A world node with every kind of attribute value (lists of plain values and of records included) and own data of its
// own after the node's flags.
class FuzzNode : public WorldNode
{
    DROVMARK_DECLARE_CLASS(FuzzNode)

public:
    ~FuzzNode() override
    {
        if (mStyle != nullptr)
        {
            mStyle->Release();
        }
    }
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }
    void ReadBinary(CoreStreamReader& reader) override
    {
        WorldNode::ReadBinary(reader);
        uint32_t count = 0;
        if (reader.ReadAlignedWord(count) && count < 8)
        {
            uint32_t words[8];
            reader.ReadArray(words, count, 4);
        }
        reader.ReadStringReference(mOwnText);
        reader.ReadObjectReference(reinterpret_cast<void**>(&mOwnTarget), &FuzzNode::StaticClassDescriptor, this,
                                   false);
    }

    String mName;
    float mFloat = 0.0f;
    int32_t mInt = 0;
    uint16_t mHalf = 0;
    bool mBool = false;
    String mText;
    PathString mPath;
    Vector3 mPosition;
    int32_t mMode = 0;
    int32_t mLayer = 0;
    uint32_t mBits = 0;
    FuzzNode* mTarget = nullptr;
    FuzzNode* mStyle = nullptr;
    Array<FuzzNode*> mItems;
    FuzzPair mPair;
    Array<float> mLod;
    Array<Vector2> mPoints;
    Array<Matrix4x4> mPoses;
    Array<FuzzPair> mPairs;
    String mOwnText;
    FuzzNode* mOwnTarget = nullptr;
};

void FuzzPair::ReadBinary(CoreStreamReader& reader)
{
    uint32_t bits = 0;
    reader.ReadAlignedWord(bits);
    mValue = static_cast<float>(bits & 0xffff);
    reader.ReadObjectReference(reinterpret_cast<void**>(&mTarget), &FuzzNode::StaticClassDescriptor, nullptr, false);
}

using FuzzPairAttribute = StructureAttribute<FuzzPair, 8>;

DROVMARK_DEFINE_CLASS(FuzzNode, WorldNode)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Float", mFloat, 1.0f);
    DROVMARK_INT_ATTRIBUTE("Int", mInt, 2);
    DROVMARK_ATTRIBUTE(UInt16Attribute, "Half", DROVMARK_MEMBER(mHalf), uint16_t(3));
    DROVMARK_BOOL_ATTRIBUTE("Bool", mBool, true);
    DROVMARK_ATTRIBUTE(StringAttribute, "Text", DROVMARK_MEMBER(mText), String());
    DROVMARK_ATTRIBUTE(PathAttribute, "Path", DROVMARK_MEMBER(mPath), PathString());
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Position", DROVMARK_MEMBER(mPosition), Vector3());
    DROVMARK_ENUM_ATTRIBUTE("Mode", DROVMARK_MEMBER(mMode), "SRTM", 0, ParseMode, PrintMode);
    DROVMARK_ENUM_ATTRIBUTE("Layer", DROVMARK_MEMBER(mLayer), "LAYO", 0, ParseMode, PrintMode);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Bits", DROVMARK_MEMBER(mBits), 0x30, 0x10);
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Target", FuzzNode, DROVMARK_MEMBER(mTarget));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Style", FuzzNode, DROVMARK_MEMBER(mStyle));
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Items", FuzzNode, DROVMARK_MEMBER(mItems));
    DROVMARK_ATTRIBUTE(FuzzPairAttribute, "Pair", DROVMARK_MEMBER(mPair), FuzzPair());
    DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "LOD Info", DROVMARK_MEMBER(mLod));
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "Points", DROVMARK_MEMBER(mPoints));
    DROVMARK_LIST_ATTRIBUTE(MatrixListAttribute, "Poses", DROVMARK_MEMBER(mPoses));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Pairs", FuzzPair, 8, DROVMARK_MEMBER(mPairs));
    DROVMARK_LIST_ATTRIBUTE(IntListAttribute, "Block Ints", DROVMARK_IN_BLOCK);
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Block Pairs", FuzzPair, 8, DROVMARK_IN_BLOCK);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Block", DROVMARK_IN_BLOCK, 7.0f);
    DROVMARK_ATTRIBUTE(StringAttribute, "Note", DROVMARK_IN_BLOCK, String());
}

MemoryFileDevice* gDevice = nullptr;
// An exit in the middle of a load (a fatal error) is a finding: it aborts, so libFuzzer keeps the input.
bool gInLoad = false;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

// A sound file that external links of the fuzzed file can name ("other").
std::string MakeOtherFile()
{
    using namespace CoreFileType;
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("FuzzNode");
    record.AddEntry("General.Name", Code("STR "), kText).AddEntry("General.Target", kObjectReference, SizeWord(4, 4));
    record.AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Far"))
        .OwnData()
        .U32(1)
        .U32(0)
        .String("")
        .Reference(CoreFileReference::None());
    record.AddObject(2)
        .Set("General.Name", CoreFileValue::Text("Farther"))
        .Set("General.Target", CoreFileValue::References({CoreFileReference::Local(1)}))
        .OwnData()
        .U32(1)
        .U32(0)
        .String("x")
        .Reference(CoreFileReference::Local(2));
    std::string bytes;
    std::string error;
    if (!writer.Build(bytes, error))
    {
        std::abort();
    }
    return bytes;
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
    gDevice->SetFile("other.core", MakeOtherFile());
    ResourceLocator::GetGlobal().SetCacheRoot("fuzz:");
    ClassRegistry::RegisterClass(&FuzzNode::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&WorldNode::StaticClassDescriptor);
    // The engine's own record lists (entity resources' model sets and hit-model parts) come from object files too.
    RegisterEntity();
    ObjectReferenceTracker::Create();
    std::atexit(
        []
        {
            if (gInLoad)
            {
                std::abort();
            }
        });
}

int RunInput(const uint8_t* data, size_t size)
{
    gDevice->SetFile("level.core", std::string(reinterpret_cast<const char*>(data), size));
    ObjectDatabase* database = new ObjectDatabase();
    gGlobalContext.mDatabase = database;
    ObjectIdentifierTable identifiers;
    Array<CoreObject*> loaded;
    Array<CoreObject*> existing;
    gInLoad = true;
    bool ok = LoadBinaryFile("level", database, &identifiers, &loaded, &existing, nullptr);
    // A second load with the same identifiers finds what the first one made.
    if (ok && identifiers.GetCount() > 0)
    {
        // Whether it succeeds matters less than that it neither crashes nor leaks.
        (void)LoadBinaryFile("level", database, &identifiers, &loaded, &existing, nullptr);
    }
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
    for (CoreObject* object : existing)
    {
        object->Release();
    }
    gGlobalContext.mDatabase = nullptr;
    delete database;
    gInLoad = false;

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
