// Binary object files from outside: the reader must take any bytes as a ".Core" file, load what is sound, refuse
// what is not with a report, never read outside the data, and leave nothing of a refused file in the database.
//
// An input that starts with the object files' magic "Core" is such a file. Any other input is one value from outside
// that the files and the designers' texts carry, chosen by its first byte (modulo 7): 0 the material infos' "Ammo"
// table (the rest of the input is the table's bytes inside a material info's record), 1 a matrix text ("MPRJ"), 2 a
// box text ("BBOX"), 3 a float list text, 4 a Vector2 list text, 5 a wave-function shape name ("FNCT"), 6 a float
// range text ("FRNG"). Every text that converts must convert again from the text written back (a matrix only when its
// numbers are finite: an infinity's text is not a number of the matrix text), a matrix to the same bits and a range to
// the same values.

#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/squads/perception/AIAtmosphereBox.h"
#include "ai/squads/perception/AIPerception.h"
#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreStruct.h"
#include "core/object/CountedLists.h"
#include "core/object/FloatRange.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/Resource.h"
#include "core/world/WorldNode.h"
#include "effects/game/FunctionResource.h"
#include "effects/particles/ParticleSystemResource.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "level/LevelLibrary.h"
#include "mesh/decal/DecalResource.h"
#include "render/material/Material.h"
#include "sound/SoundResource.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"
#include "weapons/damage/MaterialInfo.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    // The engine's own record lists (entity resources' model sets and hit-model parts, the material infos' ammunition
    // tables, the cut scenes' animation links, the paths' samples, the player behaviour categories) and the AI's
    // resources come from object files too.
    RegisterLevel();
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

// The condition programs of the AI's resources run over a few situations: any program ends, and a configuration it
// picks is one of the resource's. The perceptions' curves and the fog boxes answer as their readers left them.
void EvaluateAIConditions(CoreObject* object)
{
    for (float health : {0.0f, 0.3f, 0.8f, 1.0f})
    {
        AIConditionContext inputs;
        inputs.Set(AIConditionContext::kHealth, health);
        inputs.Set(AIConditionContext::kDistance, health * 40.0f);
        if (auto* resource = RttiCast<AIIndividualResource>(object))
        {
            AIIndividualConfig* config = resource->SelectConfiguration(inputs);
            if (config != nullptr && !resource->mConfigurations.Contains(config))
            {
                std::abort();
            }
            (void)resource->FindContextForHint(String("cover"));
        }
        else if (auto* preference = RttiCast<AIWeaponPreference>(object))
        {
            float value = 0.0f;
            (void)preference->mPreference.Evaluate(inputs, value);
        }
        else if (auto* perception = RttiCast<AIPerception>(object))
        {
            // A curve read from the file answers every depth, angle and speed without reading past its values.
            (void)perception->mDirectSensitivity.Evaluate(health * 120.0f);
            (void)perception->mPeripheralSensitivity.Evaluate(health * 90.0f);
            (void)perception->mPerpendicularMovementFactor.Evaluate(health * 8.0f);
        }
        else if (auto* box = RttiCast<AIAtmosphereBox>(object))
        {
            (void)box->GetAttenuation(Vector3(-1.0f, -1.0f, -1.0f), Vector3(health, 1.0f, 1.0f));
        }
    }
}

int RunObjectFile(const std::string& bytes)
{
    gDevice->SetFile("level.core", bytes);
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
        EvaluateAIConditions(object);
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

// A material info whose "Ammo" table holds the bytes, in a file whose string table starts with ammunition names (one
// the table does not know among them) and which holds a particle system, a sound and a decal for the table's local
// references (file indexes 2 to 4).
std::string MakeAmmoFile(const std::string& table)
{
    using namespace CoreFileType;
    CoreFileWriter writer;
    for (const char* name : {"Bullet", "Grenade", "Default", "Nonsense", "Fire", "other", "Far"})
    {
        writer.AddString(name);
    }
    CoreFileWriter::Record& info = writer.AddRecord("ZorMaterialInfoResource");
    info.AddEntry("General.MaterialType", Code("UNT2"), SizeWord(2, 2))
        .AddEntry("Weapons.Ammo", kStructure, SizeWord(1, ZorAmmoMaterialResource::kFileWidth));
    CoreFileData value;
    value.Bytes(table);
    info.AddObject(1)
        .Set("General.MaterialType", CoreFileValue::Halves({3}))
        .Set("Weapons.Ammo", CoreFileValue::Structs({value}));
    writer.AddRecord("ParticleSystemResource").AddObject(2);
    writer.AddRecord("SoundResource").AddObject(3);
    writer.AddRecord("DecalResource").AddObject(4);
    std::string bytes;
    std::string error;
    // The writer takes any bytes as a structure's fields.
    if (!writer.Build(bytes, error))
    {
        std::abort();
    }
    return bytes;
}

// What the loaded tables answer must hold together: a copy equals its table, and every resource found is one of the
// table's own.
void CheckAmmoTables(ObjectDatabase* database)
{
    Array<CoreObject*> infos;
    database->FindAllObjectsOfClass(&ZorMaterialInfoResource::StaticClassDescriptor, infos);
    for (CoreObject* object : infos)
    {
        const ZorAmmoMaterialResource& table = static_cast<ZorMaterialInfoResource*>(object)->GetAmmo();
        ZorAmmoMaterialResource copy(table);
        if (!(copy == table) || table.mParticles.GetCount() < table.GetCount() ||
            table.mSounds.GetCount() < table.GetCount() || table.mDecals.GetCount() < table.GetCount())
        {
            std::abort();
        }
        for (int32_t code = 0; code < 10; ++code)
        {
            ParticleSystemResource* particles = nullptr;
            SoundResource* sound = nullptr;
            DecalResource* decal = nullptr;
            if ((table.FindParticles(code, particles) && !table.mParticles.Contains(Counted(particles))) ||
                (table.FindSound(code, sound) && !table.mSounds.Contains(Counted(sound))) ||
                (table.FindDecal(code, decal) && !table.mDecals.Contains(Counted(decal))))
            {
                std::abort();
            }
        }
        Array<CoreObject*> references;
        object->CollectReferences(references);
    }
}

int RunAmmoTable(const std::string& table)
{
    gDevice->SetFile("ammo.core", MakeAmmoFile(table));
    ObjectDatabase* database = new ObjectDatabase();
    gGlobalContext.mDatabase = database;
    ObjectIdentifierTable identifiers;
    Array<CoreObject*> loaded;
    Array<CoreObject*> existing;
    gInLoad = true;
    if (LoadBinaryFile("ammo", database, &identifiers, &loaded, &existing, nullptr))
    {
        CheckAmmoTables(database);
    }
    ReleaseAll(loaded);
    ReleaseAll(existing);
    gGlobalContext.mDatabase = nullptr;
    delete database;
    gInLoad = false;
    return 0;
}

bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
        {
            return false;
        }
    }
    return true;
}

void RunMatrixText(const String& text)
{
    Matrix4x4 matrix;
    if (!MatrixAttributeTraits::Parse(text, matrix) || !AllFinite(matrix.mElements, 16))
    {
        // A number beyond the float range converts to an infinity, whose text ("inf") no matrix text may hold.
        return;
    }
    String written;
    Matrix4x4 again;
    // Every finite float prints exactly in 32 significant digits.
    if (!MatrixAttributeTraits::Print(matrix, written) || !MatrixAttributeTraits::Parse(written, again) ||
        std::memcmp(&matrix, &again, sizeof(matrix)) != 0)
    {
        std::abort();
    }
}

void RunBoxText(const String& text)
{
    Box box;
    if (!BoxAttributeTraits::Parse(text, box))
    {
        return;
    }
    String written;
    Box again;
    if (!BoxAttributeTraits::Print(box, written) || !BoxAttributeTraits::Parse(written, again))
    {
        std::abort();
    }
}

// A list attribute of the fuzzing node from the text, written back and read again: the same number of elements.
void RunListText(const char* attributeName, const String& text)
{
    Counted<FuzzNode> node(new FuzzNode());
    AttributeRecord* attribute = node->FindAttribute(attributeName);
    if (attribute == nullptr || !attribute->FromText(node.Get(), text, kAttributeReasonChange))
    {
        return;
    }
    const int count =
        attributeName == std::string("General.LOD Info") ? node->mLod.GetCount() : node->mPoints.GetCount();
    String written;
    (void)attribute->ToText(node.Get(), written);
    if (!attribute->FromText(node.Get(), written, kAttributeReasonChange))
    {
        std::abort();
    }
    const int again =
        attributeName == std::string("General.LOD Info") ? node->mLod.GetCount() : node->mPoints.GetCount();
    if (again != count)
    {
        std::abort();
    }
}

// A refused text leaves the range as it was; a range read converts back to the same bits (when both ends are finite).
void RunFloatRangeText(const String& text)
{
    const FloatRange unset(-7.0f, 7.0f);
    FloatRange range = unset;
    if (!ParseFloatRange(text, range))
    {
        if (!(range == unset))
        {
            std::abort();
        }
        return;
    }
    if (!std::isfinite(range.mMinimum) || !std::isfinite(range.mMaximum))
    {
        return;
    }
    String written;
    FloatRange again;
    // Equal ends are written once, so -0 and 0 come back as one of them: the values compare equal, not their bits.
    if (!FloatRangeToText(range, written) || !ParseFloatRange(written, again) || !(range == again))
    {
        std::abort();
    }
}

void RunFunctionTypeText(const String& text)
{
    int32_t value = 0;
    if (!FunctionTypeFromText(text, value))
    {
        return;
    }
    String written;
    if (!FunctionTypeToText(value, written) || !written.EqualsNoCase(text))
    {
        std::abort();
    }
}

int RunInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size == 0 || bytes.compare(0, 4, "Core") == 0)
    {
        return RunObjectFile(bytes);
    }
    const std::string rest = bytes.substr(1);
    const String text(rest.c_str());
    switch (data[0] % 7)
    {
        case 0:
            return RunAmmoTable(rest);
        case 1:
            RunMatrixText(text);
            break;
        case 2:
            RunBoxText(text);
            break;
        case 3:
            RunListText("General.LOD Info", text);
            break;
        case 4:
            RunListText("General.Points", text);
            break;
        case 6:
            RunFloatRangeText(text);
            break;
        default:
            RunFunctionTypeText(text);
            break;
    }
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
