/*
 * Exercises the object file reader from end to end. The tests describe a file with CoreFileWriter
 * or as text, put its bytes on a device, load it, and then look at the database, the lists and
 * identifier table handed to the load, the captured reports and the log that the test classes
 * fill. The rule behind the failure cases is that a failed load takes back what it added. A few
 * tests go below the fixture's Load to check the writer, the fix-ups, the device requests or the
 * progress, and one swaps global streaming hooks.
 */
#include "core/objectfile/BinaryObjectFile.h"

#include "core/object/LiveObjectSet.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/objectfile/LoadProgress.h"
#include "core/objectfile/ReferenceFixups.h"
#include "tests/core/ObjectFileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace CoreFileType;

// Sets the first three cells of row 3 and leaves the rest of the identity, so cell (3, 3) stays 1.
Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m(3, 0) = x;
    m(3, 1) = y;
    m(3, 2) = z;
    return m;
}

// Copies the 16 elements in the order the matrix stores them, which is the order the file takes
// them in.
std::vector<float> Floats(const Matrix4x4& m)
{
    return std::vector<float>(m.mElements, m.mElements + 16);
}

// Overwrites four bytes in place, lowest byte first: 4000, or 0xfa0, becomes a0 0f 00 00. The
// string does not grow, so offset + 4 must lie within it.
void PutWord(std::string& bytes, uint32_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// Two objects of OfAll: "Alpha" (file index 1) with every value set, referring to "Beta" (file index 2).
void WriteAlphaBeta(CoreFileWriter& writer)
{
    CoreFileWriter::Record& record = writer.AddRecord("OfAll");
    AddOfAllLayout(record);
    CoreFileWriter::Object& alpha = record.AddObject(1);
    // Mode is given as four raw bytes and Layer as a word of text; the reader turns both into
    // numbers, and both come out as 1. Items names Beta, nothing and Alpha itself, so one list
    // covers a later object, an empty place and a self-reference.
    alpha.Set("General.Name", CoreFileValue::Text("Alpha"))
        .Set("General.Float", CoreFileValue::Floats({2.5f}))
        .Set("General.Int", CoreFileValue::Ints({-42}))
        .Set("General.Half", CoreFileValue::Halves({0xBEEF}))
        .Set("General.Bool", CoreFileValue::Bytes({1}))
        .Set("General.Text", CoreFileValue::Text("hello"))
        .Set("General.Path", CoreFileValue::Text("levels/a.txt"))
        .Set("General.Position", CoreFileValue::Floats({1, 2, 3}))
        .Set("General.Matrix", CoreFileValue::Floats(Floats(Translation(4, 5, 6))))
        .Set("General.Mode", CoreFileValue::Bytes({1, 0, 0, 0}))
        .Set("General.Layer", CoreFileValue::Text("MUL2X"))
        .Set("General.Visible", CoreFileValue::Words({0xFFFFFFFF}))
        .Set("General.Target", CoreFileValue::References({CoreFileReference::Local(2)}))
        .Set("General.Style", CoreFileValue::References({CoreFileReference::Local(2)}))
        .Set("General.Items", CoreFileValue::References({CoreFileReference::Local(2), CoreFileReference::None(),
                                                         CoreFileReference::Local(1)}))
        .Set("General.Pair", CoreFileValue::Structs({CoreFileData().F32(0.25f).Reference(CoreFileReference::Local(2))}))
        .Set("General.Block", CoreFileValue::Floats({9.5f}));
    // Own data has no layout entry to describe it, so its order (a word, a string, a reference)
    // has to be the one in which OfAll reads it.
    alpha.OwnData().U32(77).String("own text").Reference(CoreFileReference::Local(2));
    CoreFileWriter::Object& beta = record.AddObject(2);
    // The layout belongs to the record, so the values Beta does not set are stored as well, as
    // zeros.
    beta.Set("General.Name", CoreFileValue::Text("Beta"));
    beta.OwnData().U32(0).String("").Reference(CoreFileReference::None());
}

} // namespace

TEST(CoreFileWriter, MinimalFileMatchesTheGoldenBytesFromBothForms)
{
    std::string golden;
    {
        // Opened as binary, so the bytes arrive unchanged. The buffer is larger than the 132 bytes
        // expected, so the size check also notices a file that has grown.
        FILE* file = std::fopen(DROVMARK_TEST_DATA "/corefile/minimal.Core", "rb");
        ASSERT_NE(file, nullptr);
        char buffer[256];
        size_t n = std::fread(buffer, 1, sizeof(buffer), file);
        std::fclose(file);
        golden.assign(buffer, n);
    }
    ASSERT_EQ(golden.size(), 132u);

    // One record with one entry and one object. The comparison takes in every byte, so a change in
    // the format or its padding shows here even when the reader would accept it.
    CoreFileWriter writer;
    writer.AddRecord("TestObj")
        .AddEntry("General.Value", Code("FLOA"), SizeWord(4, 4))
        .AddObject(1)
        .Set("General.Value", CoreFileValue::Floats({1.0f}));
    std::string bytes;
    std::string error;
    ASSERT_TRUE(writer.Build(bytes, error)) << error;
    EXPECT_EQ(bytes, golden);
}

TEST_F(ObjectFileTest, EveryValueKindLandsAndReferencesResolve)
{
    CoreFileWriter writer;
    WriteAlphaBeta(writer);
    WriteCore(writer, "levels/ab");

    Array<CoreObject*> loaded;
    ASSERT_TRUE(Load("levels/ab", &loaded));
    ASSERT_EQ(loaded.GetCount(), 2);
    OfAll* alpha = FindAll("Alpha");
    OfAll* beta = FindAll("Beta");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    // The list gives the objects in the order of the file.
    EXPECT_EQ(loaded[0], alpha);
    EXPECT_EQ(loaded[1], beta);

    EXPECT_EQ(alpha->mFloat, 2.5f);
    EXPECT_EQ(alpha->mInt, -42);
    EXPECT_EQ(alpha->mHalf, 0xBEEF);
    EXPECT_TRUE(alpha->mBool);
    EXPECT_STREQ(alpha->mText.GetText(), "hello");
    EXPECT_STREQ(alpha->mPath.GetText(), "levels/a.txt");
    EXPECT_EQ(alpha->mPosition.x, 1.0f);
    EXPECT_EQ(alpha->mPosition.z, 3.0f);
    EXPECT_EQ(alpha->mMatrix, Translation(4, 5, 6));
    EXPECT_EQ(alpha->mMode, 1);
    EXPECT_EQ(alpha->mLayer, 1);
    // The bit flag takes its own bit only: the rest of the word stays.
    EXPECT_EQ(alpha->mFlags, 0x104u);
    EXPECT_EQ(alpha->mTarget, beta);
    EXPECT_EQ(alpha->mStyle, beta);
    // An empty reference keeps its place, so Alpha stays the third item and does not move up to
    // second.
    ASSERT_EQ(alpha->mItems.GetCount(), 3);
    EXPECT_EQ(alpha->mItems[0], beta);
    EXPECT_EQ(alpha->mItems[1], nullptr);
    EXPECT_EQ(alpha->mItems[2], alpha);
    EXPECT_EQ(alpha->mPair.mValue, 0.25f);
    EXPECT_EQ(alpha->mPair.mTarget, beta);
    EXPECT_EQ(alpha->GetBlockFloat(), 9.5f);
    EXPECT_EQ(alpha->mOwnWord, 77u);
    EXPECT_STREQ(alpha->mOwnText.GetText(), "own text");
    EXPECT_EQ(alpha->mOwnReference, beta);
    // Values left out of the file keep their defaults; the style reference is counted.
    EXPECT_EQ(beta->mFloat, 0.0f) << "a stored zero is a value, not a missing one";
    EXPECT_EQ(beta->GetBlockFloat(), 0.0f);
    EXPECT_EQ(beta->GetReferenceCount(), 3) << "database, style reference, loaded list";
    // The accessor's setter ran for the stored value and again for the re-apply after the fix-ups.
    EXPECT_EQ(alpha->mMatrixSets, 3) << "default, stored value, re-apply";
    // Loaded objects know their file.
    EXPECT_STREQ(ObjectReferenceTracker::Lookup(alpha).GetText(), "levels/ab");
    // Gives back the counts that the loaded list holds on both objects.
    ReleaseAll(loaded);
}

// A bool byte of the file other than 0 or 1 must not land as an invalid bool (reading one is undefined): it reads
// as true, stored as 1.
TEST_F(ObjectFileTest, ABoolByteOtherThanZeroOrOneReadsAsTrue)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("OfAll");
    AddOfAllLayout(record);
    // The lowest bit of 96 is clear, so a reader that kept only this bit would get false.
    const char* names[] = {"Odd", "Off"};
    const uint8_t written[] = {96, 0};
    for (uint32_t i = 0; i < 2; ++i)
    {
        record.AddObject(i + 1)
            .Set("General.Name", CoreFileValue::Text(names[i]))
            .Set("General.Bool", CoreFileValue::Bytes({written[i]}))
            .OwnData()
            .U32(0)
            .String("")
            .Reference(CoreFileReference::None());
    }
    WriteCore(writer, "levels/odd");
    ASSERT_TRUE(Load("levels/odd"));
    const uint8_t stored[] = {1, 0};
    for (int i = 0; i < 2; ++i)
    {
        OfAll* object = FindAll(names[i]);
        ASSERT_NE(object, nullptr);
        // Starts as 0xFF, which is neither of the expected values. The raw byte is copied out
        // because the check is about what is stored, and a bool would only show true or false.
        uint8_t byte = 0xFF;
        std::memcpy(&byte, &object->mBool, 1);
        EXPECT_EQ(byte, stored[i]) << names[i];
    }
}

TEST_F(ObjectFileTest, TheTextDescriptionBuildsTheSameFile)
{
    // Numbers may be written as 1, 2.0 or 3e0, and a reference as an index, as none, or as extern
    // with a file and an object. Nothing is loaded in this test, so levels/other need not exist.
    const char* text = R"(# Alpha and Beta in text
record "OfAll"
entry "General.Name" string
entry "General.Float" float
entry "General.Position" vec3
entry "General.Mode" enum SRTM
entry "General.Layer" textenum LAYO
entry "General.Items" objlist
entry "General.Pair" struct 8
object 1
set "General.Name" "Alpha"
set "General.Float" 2.5
set "General.Position" 1 2.0 3e0
set "General.Mode" 1 0 0 0
set "General.Layer" "MUL2X"
set "General.Items" 2 none extern "levels/other" "Far"
set "General.Pair" { f32 0.25 ref 2 }
own u32 77 str "own text" ref none
object 2
set "General.Name" "Beta"
)";
    CoreFileWriter fromText;
    std::string error;
    ASSERT_TRUE(ParseCoreFileText(text, fromText, error)) << error;
    std::string textBytes;
    ASSERT_TRUE(fromText.Build(textBytes, error)) << error;

    // The same content through the writer's own calls. The bytes have to be equal, so entries and
    // objects must keep the order of the text above.
    CoreFileWriter direct;
    CoreFileWriter::Record& record = direct.AddRecord("OfAll");
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Float", Code("FLOA"), SizeWord(4, 4))
        .AddEntry("General.Position", Code("FVC3"), SizeWord(4, 12))
        .AddEntry("General.Mode", Code("SRTM"), SizeWord(1, 4))
        .AddEntry("General.Layer", Code("LAYO"), kText)
        .AddEntry("General.Items", kObjectReferenceList, SizeWord(4, 4))
        .AddEntry("General.Pair", kStructure, SizeWord(1, 8));
    CoreFileWriter::Object& alpha = record.AddObject(1);
    alpha.Set("General.Name", CoreFileValue::Text("Alpha"))
        .Set("General.Float", CoreFileValue::Floats({2.5f}))
        .Set("General.Position", CoreFileValue::Floats({1, 2, 3}))
        .Set("General.Mode", CoreFileValue::Bytes({1, 0, 0, 0}))
        .Set("General.Layer", CoreFileValue::Text("MUL2X"))
        .Set("General.Items", CoreFileValue::References({CoreFileReference::Local(2), CoreFileReference::None(),
                                                         CoreFileReference::External("levels/other", "Far")}))
        .Set("General.Pair",
             CoreFileValue::Structs({CoreFileData().F32(0.25f).Reference(CoreFileReference::Local(2))}));
    alpha.OwnData().U32(77).String("own text").Reference(CoreFileReference::None());
    record.AddObject(2).Set("General.Name", CoreFileValue::Text("Beta"));
    std::string directBytes;
    ASSERT_TRUE(direct.Build(directBytes, error)) << error;
    EXPECT_EQ(textBytes, directBytes);

    // The reason is a piece that the error message has to contain, not the whole message.
    struct BadText
    {
        const char* text;
        const char* reason;
    };
    // The cases are an object before any record, an unknown type, 256 for a value of one byte that
    // ends at 255, a value whose name has no entry, and a quote that is not closed. The messages
    // count lines from 1.
    for (const BadText& bad :
         {BadText{"object 1", "line 1: objects belong to a record"},
          BadText{"record \"A\"\nentry \"x\" nosuch", "line 2: unknown type"},
          BadText{"record \"A\"\nentry \"x\" u8\nobject 1\nset \"x\" 256", "line 4"},
          BadText{"record \"A\"\nobject 1\nset \"y\" 1", "no entry"}, BadText{"string \"open", "unterminated"}})
    {
        CoreFileWriter writer;
        // A message left from the case before could otherwise satisfy the check.
        error.clear();
        EXPECT_FALSE(ParseCoreFileText(bad.text, writer, error)) << bad.text;
        EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
    }
}

TEST_F(ObjectFileTest, LostAttributesAreSkippedInStepAndGainedOnesKeepTheirDefaults)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("OfAll");
    // Lost attributes of every kind, each before a kept one so a wrong skip would shift the kept value.
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("Old.Byte", Code("UNT1"), SizeWord(1, 1))
        .AddEntry("General.Half", Code("UNT2"), SizeWord(2, 2))
        .AddEntry("Old.Text", Code("STR "), kText)
        .AddEntry("Old.Double", Code("DBLE"), SizeWord(8, 8))
        .AddEntry("General.Int", Code("INT "), SizeWord(4, 4))
        .AddEntry("Old.Links", kObjectReferenceList, SizeWord(4, 4))
        .AddEntry("Old.Link", kObjectReference, SizeWord(4, 4))
        .AddEntry("General.Items", kObjectReferenceList, SizeWord(4, 4))
        .AddEntry("Old.Bytes", Code("UNT1") | kListBit, SizeWord(1, 3))
        // The same name with another type code is another attribute.
        .AddEntry("General.Float", Code("INT "), SizeWord(4, 4))
        .AddEntry("General.Position", Code("FVC3"), SizeWord(4, 12));
    // Neither the file levels/none nor an object with index 7 exists here. The load succeeds all
    // the same, because references of lost attributes are stepped over and not looked up.
    // Old.Bytes has six bytes for elements of 3 bytes, so its step is two elements long, not six.
    CoreFileWriter::Object& object = record.AddObject(1);
    object.Set("General.Name", CoreFileValue::Text("Kept"))
        .Set("Old.Byte", CoreFileValue::Bytes({0xAA}))
        .Set("General.Half", CoreFileValue::Halves({0x1234}))
        .Set("Old.Text", CoreFileValue::Text("gone"))
        .Set("Old.Double", CoreFileValue::Raw(std::string(8, '\x55')))
        .Set("General.Int", CoreFileValue::Ints({99}))
        .Set("Old.Links", CoreFileValue::References(
                              {CoreFileReference::Local(1), CoreFileReference::External("levels/none", "Nobody")}))
        .Set("Old.Link", CoreFileValue::References({CoreFileReference::Local(7)}))
        .Set("General.Items", CoreFileValue::References({CoreFileReference::Local(1)}))
        .Set("Old.Bytes", CoreFileValue::Bytes({1, 2, 3, 4, 5, 6}))
        .Set("General.Float", CoreFileValue::Ints({1234}))
        .Set("General.Position", CoreFileValue::Floats({7, 8, 9}));
    // The own data is read by the object itself, so 5 and "tail" arrive only if the reader stands
    // at the right place after the attributes.
    object.OwnData().U32(5).String("tail").Reference(CoreFileReference::None());
    WriteCore(writer, "lost");

    ASSERT_TRUE(Load("lost"));
    OfAll* kept = FindAll("Kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->mHalf, 0x1234);
    EXPECT_EQ(kept->mInt, 99);
    ASSERT_EQ(kept->mItems.GetCount(), 1);
    EXPECT_EQ(kept->mItems[0], kept);
    EXPECT_EQ(kept->mPosition.y, 8.0f);
    // The file holds 1234 under this name, but as an integer, and it is not converted.
    EXPECT_EQ(kept->mFloat, 5.0f) << "gained attribute keeps its default";
    EXPECT_EQ(kept->GetBlockFloat(), 7.0f);
    EXPECT_EQ(kept->mOwnWord, 5u);
    EXPECT_STREQ(kept->mOwnText.GetText(), "tail");
    EXPECT_EQ(CountObjects(&OfAll::StaticClassDescriptor), 1) << "skipped references load nothing";
}

TEST_F(ObjectFileTest, AnEmptyFileLoadsAndCreatesNothing)
{
    // A file built from a writer with no records is valid, unlike one with no bytes at all, which
    // the truncation loop further down expects to fail.
    CoreFileWriter writer;
    WriteCore(writer, "empty");
    Array<CoreObject*> loaded;
    EXPECT_TRUE(Load("empty", &loaded));
    EXPECT_EQ(loaded.GetCount(), 0);
}

TEST_F(ObjectFileTest, AnUnresolvedReferenceFailsTheLoadAndTakesBackEverythingItAdded)
{
    // Writes a file with one object and puts one number into all four words of its identifier, so
    // different numbers are enough to keep the objects apart.
    auto writeOne = [this](const char* file, const char* name, uint32_t identifier)
    {
        CoreFileWriter one;
        CoreFileWriter::Record& record = one.AddRecord("OfAll");
        record.SetHasIdentifiers(true);
        record.AddEntry("General.Name", Code("STR "), kText);
        record.AddObject(1)
            .SetIdentifier(identifier, identifier, identifier, identifier)
            .Set("General.Name", CoreFileValue::Text(name));
        WriteCore(one, file);
    };
    // A resident object that the broken file finds through its identifier, and that must survive the failure.
    writeOne("resident", "Resident", 7);
    // A file that the broken one links to: loaded for it, and taken back with it.
    writeOne("linked", "Linked", 8);

    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("OfAll");
    record.SetHasIdentifiers(true);
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Target", kObjectReference, SizeWord(4, 4))
        .AddEntry("General.Style", kResourceReference, SizeWord(4, 4))
        .AddEntry("General.Items", kObjectReferenceList, SizeWord(4, 4));
    // The list refers to an object of a later record: resolution waits for the whole file.
    record.AddObject(1)
        .SetIdentifier(1, 2, 3, 4)
        .Set("General.Name", CoreFileValue::Text("Broken"))
        .Set("General.Target", CoreFileValue::References({CoreFileReference::Local(99)}))
        .Set("General.Style", CoreFileValue::References({CoreFileReference::External("linked", "Linked")}))
        .Set("General.Items", CoreFileValue::References({CoreFileReference::Local(3), CoreFileReference::Local(1)}));
    // Carries the resident's identifier, so the load has to take the object that is already there
    // and make none called ResidentAgain.
    record.AddObject(2).SetIdentifier(7, 7, 7, 7).Set("General.Name", CoreFileValue::Text("ResidentAgain"));
    // A second record of the same class, this time without identifiers, so its object can only be
    // a new one.
    CoreFileWriter::Record& later = writer.AddRecord("OfAll");
    later.AddEntry("General.Name", Code("STR "), kText);
    later.AddObject(3).Set("General.Name", CoreFileValue::Text("Later"));
    WriteCore(writer, "broken");

    ObjectIdentifierTable identifiers;
    // The table outlives the loads: this one enters Resident, and the later ones find it there.
    ASSERT_TRUE(Load("resident", nullptr, &identifiers));
    CoreObject* residentObject = FindAll("Resident");
    // Taken once the resident exists, so the failed load has to come back to exactly this number.
    int liveBefore = LiveObjectSet::GetCount();
    OfLog().clear();
    Array<CoreObject*> loaded;
    Array<CoreObject*> existing;

    // Object 99 is the only thing missing. The link to Linked, the reference to Later and the
    // match with the resident would all work, and still nothing of them may stay.
    EXPECT_FALSE(Load("broken", &loaded, &identifiers, &existing));
    EXPECT_TRUE(ReportsContain("names object 99"));
    EXPECT_TRUE(ReportsContain("'objtest:broken.Core' is not loaded"));
    // Nothing of the broken file, nor of the file it linked to, is left: not in the database, not in the lists, not
    // in the identifier table, not alive (they held the only references to one another).
    EXPECT_EQ(CountObjects(&CoreObject::StaticClassDescriptor), 1);
    EXPECT_EQ(FindAll("Resident"), residentObject);
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_EQ(existing.GetCount(), 0);
    EXPECT_EQ(identifiers.GetCount(), 1);
    EXPECT_EQ(LiveObjectSet::GetCount(), liveBefore);
    EXPECT_EQ(residentObject->GetReferenceCount(), 1) << "the database's alone";
    // The linked file was read for the broken one; nobody got MsgPostLoad from the failed load.
    EXPECT_EQ(std::count(OfLog().begin(), OfLog().end(), "read Linked flags 0"), 1);
    EXPECT_EQ(std::count(OfLog().begin(), OfLog().end(), "postload Broken"), 0);

    // The files load once the link is mended; the linked file's objects go to the caller too.
    ReportCapture::Reports().clear();
    // Object 99 joins the first record after objects 1 and 2: an index is a label and need not
    // follow on from the others. Its identifier is not in the table, so a new object is made.
    record.AddObject(99).SetIdentifier(9, 9, 9, 9).Set("General.Name", CoreFileValue::Text("Mended"));
    WriteCore(writer, "broken");
    ASSERT_TRUE(Load("broken", &loaded, &identifiers, &existing));
    EXPECT_EQ(loaded.GetCount(), 4) << "Linked, Broken, Mended, Later";
    // The resident, met through the identifier it shares with object 2.
    EXPECT_EQ(existing.GetCount(), 1);
    OfAll* broken = FindAll("Broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->mTarget, FindAll("Mended"));
    EXPECT_EQ(broken->mStyle, FindAll("Linked"));
    ReleaseAll(loaded);
    ReleaseAll(existing);
}

TEST(ReferenceFixups, LocalResolutionGoesOnPastAMissingObject)
{
    WorldStateGuard world;
    OfAll* target = new OfAll();
    // The test holds a count of its own, so the target lives until the Release at the end.
    target->AddRef();
    ReferenceFixups fixups;
    fixups.MapIndex(1, target);
    fixups.MapIndex(1, nullptr); // an index mapped already keeps its first object
    // The address of fixups is neither null nor the target, so any write to this destination would
    // show.
    void* missing = &fixups;
    void* found = nullptr;
    LocalReferenceFixup fixup;
    // The index that does not exist is added first, so the second reference is resolved only if
    // the failure does not end the work. One fixup is filled in twice, which means AddLocal has to
    // keep a copy of it.
    fixup.mFileIndex = 99;
    fixup.mDestination = &missing;
    fixups.AddLocal(fixup);
    fixup.mFileIndex = 1;
    fixup.mDestination = &found;
    fixups.AddLocal(fixup);

    EXPECT_FALSE(fixups.ResolveLocal());
    EXPECT_EQ(missing, &fixups) << "a reference to nothing leaves its destination as it was";
    EXPECT_EQ(found, target);
    // The list is emptied after a failure too, so no address of a destination is left behind.
    EXPECT_TRUE(fixups.GetLocalFixups().IsEmpty());
    target->Release();
}

TEST_F(ObjectFileTest, ExternalFilesLoadOncePerLoadAndTheirObjectsAreFlagged)
{
    CoreFileWriter other;
    CoreFileWriter::Record& otherRecord = other.AddRecord("OfAll");
    otherRecord.AddEntry("General.Name", Code("STR "), kText);
    otherRecord.AddObject(1).Set("General.Name", CoreFileValue::Text("Far"));
    otherRecord.AddObject(2).Set("General.Name", CoreFileValue::Text("Farther"));
    WriteCore(other, "levels/other");

    CoreFileWriter main;
    CoreFileWriter::Record& record = main.AddRecord("OfAll");
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Target", kObjectReference, SizeWord(4, 4))
        .AddEntry("General.Items", kObjectReferenceList, SizeWord(4, 4));
    // LEVELS/OTHER and levels/other differ in case alone and name one file. The three references
    // to it have to lead to a single load.
    record.AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Near"))
        .Set("General.Target", CoreFileValue::References({CoreFileReference::External("LEVELS/OTHER", "Far")}))
        .Set("General.Items", CoreFileValue::References({CoreFileReference::External("levels/other", "Farther"),
                                                         CoreFileReference::External("levels/other", "Far")}));
    WriteCore(main, "levels/main");

    Array<CoreObject*> loaded;
    ASSERT_TRUE(Load("levels/main", &loaded));
    EXPECT_EQ(CountObjects(&OfAll::StaticClassDescriptor), 3) << "the other file was loaded once";
    OfAll* near = FindAll("Near");
    OfAll* far = FindAll("Far");
    OfAll* farther = FindAll("Farther");
    ASSERT_TRUE(near && far && farther);
    EXPECT_EQ(near->mTarget, far);
    ASSERT_EQ(near->mItems.GetCount(), 2);
    EXPECT_EQ(near->mItems[0], farther);
    EXPECT_EQ(near->mItems[1], far);
    EXPECT_TRUE(far->IsFlagged());
    EXPECT_TRUE(farther->IsFlagged());
    EXPECT_EQ(loaded.GetCount(), 3) << "the other file's objects are handed to the caller too";
    // This gives back the list's counts only. The three objects stay in the database and are the 3
    // expected at the end of the test.
    ReleaseAll(loaded);

    // A link to an object the named file does not hold loads that file once and fails.
    CoreFileWriter missing;
    CoreFileWriter::Record& missingRecord = missing.AddRecord("OfAll");
    missingRecord.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Items", kObjectReferenceList, SizeWord(4, 4));
    // Both links fail, and both name the same file; the second failure must not read that file
    // again.
    missingRecord.AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Seeker"))
        .Set("General.Items", CoreFileValue::References({CoreFileReference::External("levels/third", "Nobody"),
                                                         CoreFileReference::External("levels/third", "Nobody2")}));
    WriteCore(missing, "levels/seeker");
    CoreFileWriter third;
    third.AddRecord("OfAll")
        .AddEntry("General.Name", Code("STR "), kText)
        .AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Somebody"));
    WriteCore(third, "levels/third");
    // Leaves in the log just what the next load writes, so the count of 1 below is for that load.
    OfLog().clear();
    EXPECT_FALSE(Load("levels/seeker"));
    EXPECT_EQ(std::count(OfLog().begin(), OfLog().end(), "read Somebody flags 0"), 1) << "the third file once";
    EXPECT_EQ(CountObjects(&OfAll::StaticClassDescriptor), 3) << "the seeker and the third file leave again";
    EXPECT_TRUE(ReportsContain("Error resolving external link."));
}

TEST_F(ObjectFileTest, FilesLinkingToEachOtherDoNotLoadEachOtherForEver)
{
    for (const char* name : {"ping", "pong"})
    {
        CoreFileWriter writer;
        CoreFileWriter::Record& record = writer.AddRecord("OfAll");
        record.AddEntry("General.Name", Code("STR "), kText)
            .AddEntry("General.Target", kObjectReference, SizeWord(4, 4));
        // The second letter tells the files apart: ping has an i and links to pong, while pong has
        // an o and links to ping.
        record.AddObject(1)
            .Set("General.Name", CoreFileValue::Text(name))
            .Set("General.Target",
                 CoreFileValue::References({CoreFileReference::External(name[1] == 'i' ? "pong" : "ping", "None")}));
        WriteCore(writer, name);
    }
    // Each link back fails, so both loads fail and take their objects back.
    EXPECT_FALSE(Load("ping"));
    EXPECT_TRUE(ReportsContain("'objtest:ping.Core' is being read already"));
    // Pong was read on behalf of ping and has to be taken back with it.
    EXPECT_EQ(CountObjects(&OfAll::StaticClassDescriptor), 0);
}

TEST_F(ObjectFileTest, IdentifiersMakeASecondLoadFindTheFirstLoadsObjects)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("OfAll");
    record.SetHasIdentifiers(true);
    record.AddEntry("General.Name", Code("STR "), kText).AddEntry("General.Target", kObjectReference, SizeWord(4, 4));
    record.AddObject(1)
        .SetIdentifier(1, 2, 3, 4)
        .Set("General.Name", CoreFileValue::Text("One"))
        .Set("General.Target", CoreFileValue::References({CoreFileReference::Local(2)}));
    record.AddObject(2).SetIdentifier(5, 6, 7, 8).Set("General.Name", CoreFileValue::Text("Two"));
    WriteCore(writer, "ids");
    // A second file whose object refers to one of the first file's identified objects.
    CoreFileWriter second;
    CoreFileWriter::Record& secondRecord = second.AddRecord("OfAll");
    secondRecord.SetHasIdentifiers(true);
    secondRecord.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Target", kObjectReference, SizeWord(4, 4));
    // File index 10 stands for an object that is found and not made. Object 11 refers to index 10,
    // so the index has to lead to the object found, Two.
    secondRecord.AddObject(10).SetIdentifier(5, 6, 7, 8).Set("General.Name", CoreFileValue::Text("TwoAgain"));
    secondRecord.AddObject(11)
        .SetIdentifier(9, 9, 9, 9)
        .Set("General.Name", CoreFileValue::Text("Three"))
        .Set("General.Target", CoreFileValue::References({CoreFileReference::Local(10)}));
    WriteCore(second, "ids2");

    ObjectIdentifierTable identifiers(2, 80);
    // The first load enters both objects into the table, which the loads after it share.
    ASSERT_TRUE(Load("ids", nullptr, &identifiers));
    EXPECT_EQ(identifiers.GetCount(), 2);
    Array<CoreObject*> existing;
    Array<CoreObject*> loaded;
    // Both identifiers are known by now, so nothing is created, and the objects go to the existing
    // list and not to the loaded one.
    ASSERT_TRUE(Load("ids", &loaded, &identifiers, &existing));
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_EQ(existing.GetCount(), 2);
    EXPECT_EQ(CountObjects(&OfAll::StaticClassDescriptor), 2);
    // Gives back the counts before the list is used again for the other file.
    ReleaseAll(existing);

    ASSERT_TRUE(Load("ids2", &loaded, &identifiers, &existing));
    ASSERT_EQ(existing.GetCount(), 1);
    EXPECT_EQ(existing[0], FindAll("Two"));
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(static_cast<OfAll*>(loaded[0])->mTarget, FindAll("Two"));
    // The name stored beside a known identifier is not applied to the object found, which is still
    // called Two.
    EXPECT_EQ(FindAll("TwoAgain"), nullptr);
    ReleaseAll(existing);
    ReleaseAll(loaded);
}

TEST_F(ObjectFileTest, PostLoadFollowsTheClassesHandlingOrderAfterPreLoad)
{
    // An object from an earlier load has to be in the database, as it is the one that gets the
    // pre-load message.
    CoreFileWriter existing;
    existing.AddRecord("OfAll")
        .AddEntry("General.Name", Code("STR "), kText)
        .AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Resident"));
    WriteCore(existing, "resident");
    ASSERT_TRUE(Load("resident"));
    // The resident's own load wrote to the log as well.
    OfLog().clear();

    CoreFileWriter writer;
    CoreFileWriter::Record& all = writer.AddRecord("OfAll");
    all.AddEntry("General.Name", Code("STR "), kText);
    all.AddObject(1).Set("General.Name", CoreFileValue::Text("A1"));
    all.AddObject(2).Set("General.Name", CoreFileValue::Text("A2"));
    // Comes last in the file and has no layout entries, yet its class is served before OfAll when
    // the post-load messages go out.
    writer.AddRecord("OfFirst").AddObject(3);
    WriteCore(writer, "order");
    ASSERT_TRUE(Load("order"));
    // The class served first gets the message first; objects of one class come in the delivery sort's order.
    ASSERT_EQ(OfLog().size(), 6u);
    EXPECT_EQ(std::vector<std::string>(OfLog().begin(), OfLog().begin() + 4),
              (std::vector<std::string>{"preload Resident", "read A1 flags 0", "read A2 flags 0", "postload first"}));
    // The order of A1 and A2 is not fixed by this test, so the last two lines are sorted before
    // they are compared.
    std::vector<std::string> rest(OfLog().begin() + 4, OfLog().end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"postload A1", "postload A2"}));
}

namespace
{

// Counts the requests that reach the device.
class CountingDevice : public MemoryFileDevice
{
public:
    using MemoryFileDevice::MemoryFileDevice;
    // Counted before it is passed on, so a request that fails counts as well.
    FileResult Read(FileHandle handle, void* buffer, uint32_t count) override
    {
        ++mReads;
        return MemoryFileDevice::Read(handle, buffer, count);
    }
    FileResult Seek(FileHandle handle, uint64_t position, uint64_t& newPosition) override
    {
        ++mSeeks;
        return MemoryFileDevice::Seek(handle, position, newPosition);
    }

    int mReads = 0;
    int mSeeks = 0;
};

} // namespace

TEST_F(ObjectFileTest, AFileIsReadFromItsDeviceWithOneRequest)
{
    CoreFileWriter writer;
    WriteAlphaBeta(writer);
    // A second record makes three objects in all, so a reader that fetched the file piece by piece
    // would need several requests.
    CoreFileWriter::Record& more = writer.AddRecord("OfAll");
    more.AddEntry("General.Name", Code("STR "), kText);
    more.AddObject(3).Set("General.Name", CoreFileValue::Text("Gamma"));
    std::string bytes;
    std::string error;
    ASSERT_TRUE(writer.Build(bytes, error)) << error;
    // A device of its own, mounted beside the fixture's, so the counters see no requests but those
    // for this file. The pointer is kept to read them after the load.
    CountingDevice* device = new CountingDevice("counted:");
    device->SetFile("level.core", bytes);
    ASSERT_TRUE(FileSystem::Mount("counted:", device, false));

    // This call takes the full path with device and extension, where the fixture's Load is given
    // the bare name.
    ASSERT_TRUE(ReadBinaryFile("counted:level.core", mDatabase, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(device->mReads, 1);
    EXPECT_EQ(device->mSeeks, 0);
    EXPECT_NE(FindAll("Gamma"), nullptr);

    // A file the device cannot deliver fails the load with a report and makes nothing.
    int objects = CountObjects(&CoreObject::StaticClassDescriptor);
    device->FailOperation("Read", FileResult::CantRead);
    EXPECT_FALSE(ReadBinaryFile("counted:level.core", mDatabase, nullptr, nullptr, nullptr, nullptr));
    // Alpha, Beta and Gamma from the first load stay, and the failed load adds nothing to them.
    EXPECT_EQ(CountObjects(&CoreObject::StaticClassDescriptor), objects);
    EXPECT_TRUE(ReportsContain("Error in object file 'counted:level.core': the file cannot be read"));
}

TEST_F(ObjectFileTest, LoadProgressCoversTheFileInAStage)
{
    CoreFileWriter writer;
    WriteAlphaBeta(writer);
    WriteCore(writer, "progress");
    // Being static, the list can be used by the callback without a capture. It also keeps its
    // content if the test runs again in the same process, which is why it is cleared.
    static std::vector<std::pair<float, bool>> reports;
    reports.clear();
    LoadProgress progress([](LoadProgress* p, bool forced) { reports.emplace_back(p->GetCurrent(), forced); }, 0,
                          "level", 0.0f, 100.0f, 0.0f);
    ASSERT_TRUE(LoadBinaryFile("progress", mDatabase, nullptr, nullptr, nullptr, &progress));
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.back(), std::make_pair(50.0f, true)) << "the stage of half the range, popped";
    // The load pushes a stage and has to pop it again, so just the one the progress began with is
    // left.
    EXPECT_EQ(progress.GetStages().GetCount(), 1);
}

namespace
{

// Holds one call of the registration hook. The names are copied, so they can be read after the
// load is over.
struct StreamRegistration
{
    std::string mName;
    std::string mPath;
    uint32_t mOffset;
    uint32_t mSize;
};

// One list shared by the hook, which is a plain function and has nowhere else to put its calls,
// and the test that reads them. It lives until the program ends, so a test has to clear it before
// use.
std::vector<StreamRegistration>& Registrations()
{
    static std::vector<StreamRegistration> registrations;
    return registrations;
}

// Leaves its first argument alone, which is what allows a test to run with a manager pointer that
// has no manager behind it.
void RecordRegistration(StreamingManager*, CoreObject* object, const String& path, uint32_t offset, uint32_t size)
{
    Registrations().push_back({object->GetName().GetText(), path.GetText(), offset, size});
}

// Writes a plain record and then one with stream locations, each an offset and a size. Its four
// objects are the ordinary case, a size of 0, one excluded by its own attribute, and one after
// that, which shows that the exclusion ends with the object it belongs to.
void WriteStreamed(CoreFileWriter& writer)
{
    writer.SetFlags(CoreStreamReader::kFlagStreamFile);
    CoreFileWriter::Record& plain = writer.AddRecord("OfAll");
    plain.AddEntry("General.Name", Code("STR "), kText);
    plain.AddObject(1).Set("General.Name", CoreFileValue::Text("Plain"));
    CoreFileWriter::Record& record = writer.AddRecord("OfResource");
    record.SetHasStreamLocations(true);
    record.AddEntry("General.Name", Code("STR "), kText).AddEntry("General.No streaming", Code("BOOL"), SizeWord(1, 1));
    record.AddObject(2).SetStreamLocation(64, 128).Set("General.Name", CoreFileValue::Text("Streamed"));
    record.AddObject(3).SetStreamLocation(192, 0).Set("General.Name", CoreFileValue::Text("Empty"));
    record.AddObject(4)
        .SetStreamLocation(256, 64)
        .Set("General.Name", CoreFileValue::Text("Excluded"))
        .Set("General.No streaming", CoreFileValue::Bytes({1}));
    record.AddObject(5).SetStreamLocation(320, 64).Set("General.Name", CoreFileValue::Text("After"));
}

} // namespace

TEST_F(ObjectFileTest, StreamLocationsNeedAStreamingManager)
{
    CoreFileWriter writer;
    WriteStreamed(writer);
    WriteCore(writer, "streamed");

    // Without a streaming manager the record with stream locations ends the reading; what came before is kept.
    ASSERT_TRUE(Load("streamed"));
    EXPECT_NE(FindAll("Plain"), nullptr);
    // The load counts as a success although all four objects of the second record are missing, so
    // its result alone does not tell that a file was read to the end.
    EXPECT_EQ(CountObjects(&OfResource::StaticClassDescriptor), 0);
}

TEST_F(ObjectFileTest, StreamLocationsAreRegisteredAndExcludedObjectsSeeTheFlagCleared)
{
    CoreFileWriter writer;
    WriteStreamed(writer);
    WriteCore(writer, "streamed");

    Registrations().clear();
    // The hook and the manager are global. Both are put back before the first ASSERT, because a
    // failing ASSERT leaves the function at once and would hand them on to the tests that follow.
    RegisterStreamLocationFunction previous = SetRegisterStreamLocationFunction(&RecordRegistration);
    // These bytes only have to give an address other than null; nothing may use them as a manager.
    alignas(8) static char fakeManager[8];
    gGlobalContext.mStreamingManager = reinterpret_cast<StreamingManager*>(fakeManager);
    bool loaded = Load("streamed");
    SetRegisterStreamLocationFunction(previous);
    gGlobalContext.mStreamingManager = nullptr;
    ASSERT_TRUE(loaded);

    // Of the four objects, Empty has a size of 0 and Excluded has its attribute set, so two are
    // left.
    ASSERT_EQ(Registrations().size(), 2u);
    EXPECT_EQ(Registrations()[0].mName, "Streamed");
    // The stream path is that of the object file with another extension.
    EXPECT_EQ(Registrations()[0].mPath, "objtest:streamed.CoreStream");
    EXPECT_EQ(Registrations()[0].mOffset, 64u);
    EXPECT_EQ(Registrations()[0].mSize, 128u);
    EXPECT_EQ(Registrations()[1].mName, "After");
    // Fetches the word that carries the flags of the named object. The object must exist, as its
    // pointer is used at once.
    auto word = [this](const char* name)
    { return mDatabase->FindObject(&OfResource::StaticClassDescriptor, name, "", true)->GetReferenceWord(); };
    EXPECT_NE(word("Streamed") & ObjectFlagStreamed, 0u);
    EXPECT_EQ(word("Empty") & ObjectFlagStreamed, 0u) << "size 0 is not streamed";
    EXPECT_EQ(word("Excluded") & ObjectFlagStreamed, 0u);
    // Plain shows that the 4 comes from the file and not from a stream location. Excluded sees 0,
    // and After, which is read next, sees 4 again, so the flag is cleared for one object at a
    // time.
    EXPECT_EQ(OfLog(),
              (std::vector<std::string>{"read Plain flags 4", "resource Streamed flags 4", "resource Empty flags 4",
                                        "resource Excluded flags 0", "resource After flags 4", "postload Plain"}));
}

TEST_F(ObjectFileTest, FaultyFilesFailWithAReportAndLeaveNothingBehind)
{
    CoreFileWriter writer;
    WriteAlphaBeta(writer);
    std::string good;
    std::string error;
    CoreFileMap map;
    ASSERT_TRUE(writer.Build(good, error, &map));
    // From the header on, the words are the class name index, the object count, the total of the
    // count slots and the number of layout entries; the entries, 16 bytes each, start at header +
    // 16. The data of Alpha begins with the count of its one list, and the string index of its
    // name follows at block0 + 4.
    const uint32_t header = map.mRecords[0].mHeader;
    const uint32_t entry0 = map.mRecords[0].mEntries[0];
    const uint32_t block0 = map.mRecords[0].mDataBlocks[0];

    struct Spoil
    {
        const char* what;
        uint32_t offset;
        uint32_t value;
    };
    // The structure is entry 15 counted from 0, so it lies at header + 16 + 240 = header + 256,
    // with its size word 8 bytes further on; an attribute added to the layout before it moves
    // both. Very large values matter as much as wrong ones: 0xfffffff0 plus an offset of 16 or
    // more wraps round in 32 bits, so a check that adds first would let it through.
    const Spoil spoils[] = {
        {"wrong magic", 0, 0x65726f44},
        {"string count past the chunk", map.mStringChunk + 4, 0xffffffff},
        {"string length past the chunk", map.mStringChunk + 8, 0x7ffffff0},
        {"string chunk past the file", map.mStringChunk, 0xfffffff0},
        {"record length past the file", map.mRecords[0].mLengthWord, 0x7ffffff0},
        {"class name index past the table", header, 1000},
        {"object count past the header", header + 4, 0xffffffff},
        {"layout entries past the header", header + 12, 0x10000000},
        {"layout name index past the table", header + 16, 0x7fffffff},
        {"count slot the total lacks", header + 8, 0},
        {"count slot total past the objects' data", header + 8, 0x0fffffff},
        {"lost structure attribute", header + 16 + 15 * 16, 0},
        {"structure of another width", header + 16 + 15 * 16 + 8, 0x10000010},
        {"object data past the file", entry0, 0x7ffffff0},
        {"object data shorter than its values", entry0, 16},
        {"list count past the object's data", block0, 0x3fffffff},
        {"string index in a value past the table", block0 + 4, 5000},
    };
    for (const Spoil& spoil : spoils)
    {
        // A fresh copy for each case, so the faults do not add up.
        std::string bytes = good;
        PutWord(bytes, spoil.offset, spoil.value);
        WriteBytes(bytes, "spoilt");
        ReportCapture::Reports().clear();
        ObjectIdentifierTable identifiers;
        EXPECT_FALSE(Load("spoilt", nullptr, &identifiers)) << spoil.what;
        EXPECT_EQ(CountObjects(&CoreObject::StaticClassDescriptor), 0) << spoil.what;
        EXPECT_FALSE(ReportCapture::Reports().empty()) << spoil.what;
        if (std::string(spoil.what) == "lost structure attribute")
        {
            // The case puts 0 in the entry's name index. String 0 of this file is the class name,
            // and that is why the report calls the attribute OfAll.
            EXPECT_TRUE(ReportsContain("Error in file format, attribute [OfAll] of corestructs is incompatible"));
        }
    }

    // Every truncation of the file fails the same way.
    for (size_t length = 0; length < good.size(); ++length)
    {
        WriteBytes(good.substr(0, length), "short");
        EXPECT_FALSE(Load("short")) << length;
        ASSERT_EQ(CountObjects(&CoreObject::StaticClassDescriptor), 0) << length;
    }
}

TEST_F(ObjectFileTest, AFaultyFileTakesBackTheIdentifiersItEntered)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("OfAll");
    record.SetHasIdentifiers(true);
    record.AddEntry("General.Name", Code("STR "), kText);
    // This object has nothing wrong with it and comes before the faulty one, so its identifier has
    // to be taken back as well.
    record.AddObject(1).SetIdentifier(1, 1, 1, 1).Set("General.Name", CoreFileValue::Text("First"));
    record.AddObject(2).SetIdentifier(2, 2, 2, 2).Set("General.Name", CoreFileValue::Text("Second"));
    std::string bytes;
    std::string error;
    CoreFileMap map;
    ASSERT_TRUE(writer.Build(bytes, error, &map));
    // With no lists in the layout there are no count words, and an object's data begins with the
    // string index of its name. 4000 is far past the few strings of this file, so the second
    // object fails.
    PutWord(bytes, map.mRecords[0].mDataBlocks[1], 4000);
    WriteBytes(bytes, "spoilt");
    ObjectIdentifierTable identifiers;
    EXPECT_FALSE(Load("spoilt", nullptr, &identifiers));
    EXPECT_EQ(identifiers.GetCount(), 0);
}

TEST_F(ObjectFileTest, ARecordOfAnUnknownClassIsSteppedOver)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& unknown = writer.AddRecord("NoSuchClass");
    unknown.AddEntry("General.Name", Code("STR "), kText).AddEntry("General.Float", Code("FLOA"), SizeWord(4, 4));
    // U1 carries five extra words, 20 bytes, and U2 has none. The two have no common size, so the
    // step has to go by the lengths stored in the file.
    unknown.AddObject(1).Set("General.Name", CoreFileValue::Text("U1")).OwnData().U32(1).U32(2).U32(3).U32(4).U32(5);
    unknown.AddObject(2).Set("General.Name", CoreFileValue::Text("U2"));
    CoreFileWriter::Record& known = writer.AddRecord("OfAll");
    known.AddEntry("General.Name", Code("STR "), kText);
    known.AddObject(3).Set("General.Name", CoreFileValue::Text("Known"));
    WriteCore(writer, "unknown");

    // An unknown class is reported and does not fail the load, unlike a lost structure attribute
    // inside a known class.
    EXPECT_TRUE(Load("unknown"));
    EXPECT_NE(FindAll("Known"), nullptr);
    EXPECT_EQ(CountObjects(&CoreObject::StaticClassDescriptor), 1);
    EXPECT_TRUE(ReportsContain("\"NoSuchClass\""));
}
