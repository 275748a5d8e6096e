/*
 * Supplies the classes, the file layout and the fixture for tests that load object files. OfAll
 * declares attributes of many types, and AddOfAllLayout describes the same attributes to a
 * CoreFileWriter record. A test builds a file, has the fixture write it to a host folder mounted
 * as "objtest:", and loads it into the database that SetUp made. The read functions and message
 * handlers append to one shared log, from which a test can check which steps ran and in what
 * order.
 */
#include "tests/core/ObjectFileTestSupport.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/Resource.h"

#include <cstdio>
#include <cstring>

std::vector<std::string>& OfLog()
{
    // Created on the first call and kept until the program ends, so entries pass from one test to
    // the next unless SetUp clears them.
    static std::vector<std::string> log;
    return log;
}

namespace
{

// The position in the table is the value, so "BackToFront" gives 1. Unknown text returns false and
// leaves value as it was.
bool ParseMode(const String& text, int32_t& value)
{
    static const char* const kNames[] = {"FrontToBack", "BackToFront"};
    for (int32_t i = 0; i < 2; ++i)
    {
        if (text == String(kNames[i]))
        {
            value = i;
            return true;
        }
    }
    return false;
}

bool PrintMode(int32_t value, String& text)
{
    // Must keep the order of the table in ParseMode, or a value printed and parsed again would
    // change.
    static const char* const kNames[] = {"FrontToBack", "BackToFront"};
    if (value < 0 || value > 1)
    {
        return false;
    }
    text = kNames[value];
    return true;
}

bool ParseLayer(const String& text, int32_t& value)
{
    static const char* const kNames[] = {"WRITE", "MUL2X", "ALPHABLEND"};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (text == String(kNames[i]))
        {
            value = i;
            return true;
        }
    }
    return false;
}

bool PrintLayer(int32_t value, String& text)
{
    static const char* const kNames[] = {"WRITE", "MUL2X", "ALPHABLEND"};
    // Checked before the table is indexed; a value outside 0 to 2 leaves text alone.
    if (value < 0 || value > 2)
    {
        return false;
    }
    text = kNames[value];
    return true;
}

using OfPairAttribute = StructureAttribute<OfPair, 8>;

} // namespace

// Reads a word and then a reference, the order in which they are stored. Together they take the 8
// bytes that OfPairAttribute and the "General.Pair" entry give as the size.
void OfPair::ReadBinary(CoreStreamReader& reader)
{
    uint32_t bits = 0;
    reader.ReadAlignedWord(bits);
    // Copies the bit pattern; an assignment from the integer would convert the number instead.
    std::memcpy(&mValue, &bits, 4);
    reader.ReadObjectReference(reinterpret_cast<void**>(&mTarget), &OfAll::StaticClassDescriptor, nullptr, false);
}

DROVMARK_DEFINE_CLASS(OfAll, CoreObject)
{
    // Becomes the first part of the attribute names: "Float" is looked up and stored as
    // "General.Float".
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Float", mFloat, 5.0f);
    DROVMARK_INT_ATTRIBUTE("Int", mInt, -1);
    DROVMARK_ATTRIBUTE(UInt16Attribute, "Half", DROVMARK_MEMBER(mHalf), uint16_t(0));
    DROVMARK_BOOL_ATTRIBUTE("Bool", mBool, false);
    DROVMARK_ATTRIBUTE(StringAttribute, "Text", DROVMARK_MEMBER(mText), String());
    DROVMARK_ATTRIBUTE(PathAttribute, "Path", DROVMARK_MEMBER(mPath), PathString());
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Position", DROVMARK_MEMBER(mPosition), Vector3());
    // Goes through accessors and not straight to the member, so that SetMatrix can count the
    // writes.
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Matrix", DROVMARK_ACCESSORS(GetMatrix, SetMatrix), Matrix4x4::Identity);
    DROVMARK_ENUM_ATTRIBUTE("Mode", DROVMARK_MEMBER(mMode), "SRTM", 0, ParseMode, PrintMode);
    DROVMARK_ENUM_ATTRIBUTE("Layer", DROVMARK_MEMBER(mLayer), "LAYO", 0, ParseLayer, PrintLayer);
    // Covers just bit 0x4 of mFlags, which is clear by default.
    DROVMARK_BIT_FLAG_ATTRIBUTE("Visible", DROVMARK_MEMBER(mFlags), 0x4, 0x0);
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Target", OfAll, DROVMARK_MEMBER(mTarget));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Style", OfAll, DROVMARK_MEMBER(mStyle));
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Items", OfAll, DROVMARK_MEMBER(mItems));
    DROVMARK_ATTRIBUTE(OfPairAttribute, "Pair", DROVMARK_MEMBER(mPair), OfPair());
    // Has no member of its own. The value lives in the extra block that the destructor frees.
    DROVMARK_ATTRIBUTE(FloatAttribute, "Block", DROVMARK_IN_BLOCK, 7.0f);
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
    DROVMARK_MESSAGE_HANDLER(MsgPreLoad, OnPreLoad);
    DROVMARK_RELATION(MsgPostLoad, OfFirst);
}

DROVMARK_DEFINE_CLASS(OfFirst, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

OfAll::~OfAll()
{
    // Style is a counted resource reference, so it is given back here. The plain object reference
    // in mTarget is not released.
    if (mStyle != nullptr)
    {
        mStyle->Release();
    }
    StaticClassDescriptor.FreeExtraBlock(this);
}

void OfAll::ReadBinary(CoreStreamReader& reader)
{
    // The base part comes first in the data, and mName has to be set before the log lines below
    // use it.
    CoreObject::ReadBinary(reader);
    // Objects written without own data have none.
    if (reader.GetRemaining() == 0)
    {
        OfLog().push_back("read " + std::string(mName.GetText()) + " flags " + std::to_string(reader.GetFlags()));
        return;
    }
    // These three reads must follow the order in which the test wrote the object's own data: word,
    // text, reference.
    reader.ReadAlignedWord(mOwnWord);
    reader.ReadStringReference(mOwnText);
    reader.ReadObjectReference(reinterpret_cast<void**>(&mOwnReference), &OfAll::StaticClassDescriptor, this, false);
    OfLog().push_back("read " + std::string(mName.GetText()) + " flags " + std::to_string(reader.GetFlags()));
}

void OfAll::OnPostLoad(MsgPostLoad&)
{
    OfLog().push_back("postload " + std::string(mName.GetText()));
}

void OfAll::OnPreLoad(MsgPreLoad&)
{
    OfLog().push_back("preload " + std::string(mName.GetText()));
}

// mMatrixSets lets a test tell whether, and how often, a value arrived through the setter.
void OfAll::SetMatrix(const Matrix4x4& value, int)
{
    mMatrix = value;
    ++mMatrixSets;
}

float OfAll::GetBlockFloat()
{
    // Differs from the attribute's default of 7.0, so a lookup that writes nothing can be told
    // from an untouched default.
    float value = 0.0f;
    GetAttributeValue("General.Block", &value, kTypeCodeFloat);
    return value;
}

DROVMARK_DEFINE_CLASS(OfResource, Resource) {}
DROVMARK_DEFINE_CLASS(OfInstance, CoreObject) {}
DROVMARK_DEFINE_CLASS(LodOfResource, OfResource) {}

void OfResource::ReadBinary(CoreStreamReader& reader)
{
    Resource::ReadBinary(reader);
    OfLog().push_back("resource " + std::string(GetName().GetText()) + " flags " + std::to_string(reader.GetFlags()));
}

void OfFirst::OnPostLoad(MsgPostLoad&)
{
    OfLog().push_back("postload first");
}

// Has to match the attributes of OfAll by name and type, with the inherited name in front. Mode is
// described as a four-byte value but Layer as text, so the two enumerations are stored in
// different ways.
void AddOfAllLayout(CoreFileWriter::Record& record)
{
    using namespace CoreFileType;
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Float", Code("FLOA"), SizeWord(4, 4))
        .AddEntry("General.Int", Code("INT "), SizeWord(4, 4))
        .AddEntry("General.Half", Code("UNT2"), SizeWord(2, 2))
        .AddEntry("General.Bool", Code("BOOL"), SizeWord(1, 1))
        .AddEntry("General.Text", Code("STR "), kText)
        .AddEntry("General.Path", Code("PATH"), kText)
        .AddEntry("General.Position", Code("FVC3"), SizeWord(4, 12))
        .AddEntry("General.Matrix", Code("MPRJ"), SizeWord(4, 64))
        .AddEntry("General.Mode", Code("SRTM"), SizeWord(1, 4))
        .AddEntry("General.Layer", Code("LAYO"), kText)
        .AddEntry("General.Visible", Code("BOOL"), SizeWord(4, 4))
        .AddEntry("General.Target", kObjectReference, SizeWord(4, 4))
        .AddEntry("General.Style", kResourceReference, SizeWord(4, 4))
        .AddEntry("General.Items", kObjectReferenceList, SizeWord(4, 4))
        .AddEntry("General.Pair", kStructure, SizeWord(1, 8))
        .AddEntry("General.Block", Code("FLOA"), SizeWord(4, 4));
}

void ObjectFileTest::SetUp()
{
    MountTableTest::SetUp();
    // The log outlives each test, so entries of the test before are dropped here.
    OfLog().clear();
    ClassRegistry::RegisterClass(&OfAll::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&OfFirst::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&OfResource::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&OfInstance::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&LodOfResource::StaticClassDescriptor);
    ASSERT_TRUE(FileSystem::Mount("objtest:", new HostFolderDevice(mFolder.GetPath(), "objtest:"), false));
    ResourceLocator& locator = ResourceLocator::GetGlobal();
    // The locator is shared by the whole process, so both roots are kept for TearDown to put back.
    mSavedCacheRoot = locator.GetCacheRoot();
    mSavedSourceRoot = locator.GetSourceRoot();
    locator.SetCacheRoot("objtest:");
    locator.SetSourceRoot("");
    mDatabase = new ObjectDatabase();
    mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    gGlobalContext.mDatabase = mDatabase;
}

void ObjectFileTest::TearDown()
{
    // Prints the captured reports only for a failed test, where they help to explain the failure.
    if (HasFailure())
    {
        for (const std::string& report : ReportCapture::Reports())
        {
            std::printf("report: %s\n", report.c_str());
        }
    }
    // Goes before the roots are put back and the base class tears down, in the reverse order of
    // SetUp.
    delete mDatabase;
    ResourceLocator& locator = ResourceLocator::GetGlobal();
    locator.SetCacheRoot(mSavedCacheRoot);
    locator.SetSourceRoot(mSavedSourceRoot);
    MountTableTest::TearDown();
}

void ObjectFileTest::WriteCore(CoreFileWriter& writer, const std::string& name)
{
    std::string bytes;
    std::string error;
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(writer.Build(bytes, error)) << error;
    WriteBytes(bytes, name);
}

void ObjectFileTest::WriteBytes(const std::string& bytes, const std::string& name)
{
    // For "a/b/x" the folder "a/b" is made first and the file becomes "a/b/x.core". A name without
    // a slash needs no folder.
    size_t slash = name.rfind('/');
    if (slash != std::string::npos)
    {
        mFolder.MakeDirectory(name.substr(0, slash));
    }
    ASSERT_TRUE(mFolder.WriteFile(name + ".core", bytes));
}

bool ObjectFileTest::Load(const std::string& name, Array<CoreObject*>* loaded, ObjectIdentifierTable* identifiers,
                          Array<CoreObject*>* existing)
{
    // Passes the name on without the ".core" that WriteBytes adds.
    return LoadBinaryFile(PathString(name.c_str()), mDatabase, identifiers, loaded, existing, nullptr);
}

int ObjectFileTest::CountObjects(ClassDescriptor* objectClass)
{
    Array<CoreObject*> objects;
    mDatabase->FindAllObjectsOfClass(objectClass, objects);
    return objects.GetCount();
}

OfAll* ObjectFileTest::FindAll(const char* name)
{
    // The cast is unchecked and relies on the search being limited to OfAll.
    return static_cast<OfAll*>(mDatabase->FindObject(&OfAll::StaticClassDescriptor, name, "", true));
}

bool ObjectFileTest::ReportsContain(const std::string& text) const
{
    for (const std::string& report : ReportCapture::Reports())
    {
        // Matches any part of a report, case included. An empty text matches as soon as there is
        // one report.
        if (report.find(text) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}
