/*
 * Writes small core files into a test folder, loads them and calls the scripts they hold. One path
 * starts from a text description that names a Lua file. Another builds the script's block by hand
 * so that single bytes or lengths can be spoilt. After a load the tests look objects up by name in
 * the fixture's database and call into their contexts, or look for the loader's messages among the
 * captured reports. Descriptions that the parser must refuse stop before any file is written.
 */
#include "tests/core/ObjectFileTestSupport.h"
#include "tests/core/script/ScriptTestClasses.h"

#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "tools/corefile/CoreFileScript.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/scriptc/ScriptCompiler.h"

#include <cstring>

// Script objects travel from Lua source files through the object-file writer into ".Core" files, and from there
// through the loader into running scripts.

namespace
{

// Adds the script classes to the object-file fixture and puts the global error callback back
// afterwards, so that a test does not leave its callback to the next one.
class CoreScriptFileTest : public ObjectFileTest
{
protected:
    void SetUp() override
    {
        ObjectFileTest::SetUp();
        // Has to be read before RegisterScriptClasses, which replaces the callback. Read later, it
        // would hold the replacement, and TearDown would restore the wrong one.
        mSavedErrorCallback = ScriptErrorCallback;
        RegisterScriptClasses();
        ClassRegistry::RegisterClass(&ScriptProbe::StaticClassDescriptor);
    }

    // The start-up's registration installs the error callback too.
    void TearDown() override
    {
        ScriptErrorCallback = mSavedErrorCallback;
        ObjectFileTest::TearDown();
    }

    // The cast is unchecked and relies on the lookup being made with the descriptor of the same
    // class. A null result stays null through the cast, so callers test for it before use.
    CoreScript* FindScript(const char* name)
    {
        return static_cast<CoreScript*>(mDatabase->FindObject(&CoreScript::StaticClassDescriptor, name, "", true));
    }

    ScriptProbe* FindProbe(const char* name)
    {
        return static_cast<ScriptProbe*>(mDatabase->FindObject(&ScriptProbe::StaticClassDescriptor, name, "", true));
    }

    ScriptErrorCallbackFunction mSavedErrorCallback = nullptr;
};

// The global "opened" counts the calls of OpenDoor and goes to Scale as its second argument. The
// result therefore shows both that the object was reached and that the script's globals last from
// one call to the next.
const char* const kLevelSource = R"(
opened = 0
function Twice(n) return n * 2 end
function OpenDoor(amount)
    opened = opened + 1
    local door = ceFindObject("Door")
    return door:Scale(amount, opened)
end
)";

// The object is called "LevelScript" but its source file is level01.lua, so the test can tell the
// object's name from the context's name.
const char* const kLevelDescription = R"(
record "ScriptProbe"
entry "General.Name" string
object 1
set "General.Name" "Door"

record "CoreScript"
entry "General.Name" string
object 2
set "General.Name" "LevelScript"
script "scripts/level01.lua"
)";

TEST_F(CoreScriptFileTest, AScriptWrittenAsTextRunsAfterLoadingAndCallsAnObjectOfItsFile)
{
    ASSERT_TRUE(mFolder.MakeDirectory("scripts"));
    // The parser reads the script while it parses the description, so the file must exist first.
    // The name in the description is relative to the folder passed as the last argument.
    ASSERT_TRUE(mFolder.WriteFile("scripts/level01.lua", kLevelSource));
    CoreFileWriter writer;
    std::string error;
    ASSERT_TRUE(ParseCoreFileText(kLevelDescription, writer, error, mFolder.GetPath())) << error;
    WriteCore(writer, "level");

    Array<CoreObject*> loaded;
    ASSERT_TRUE(Load("level", &loaded));
    EXPECT_EQ(loaded.GetCount(), 2);
    ReleaseAll(loaded);

    // The lookup comes after ReleaseAll, so it depends on the database still holding the objects,
    // not on the list that Load filled.
    CoreScript* script = FindScript("LevelScript");
    ScriptProbe* door = FindProbe("Door");
    ASSERT_NE(script, nullptr);
    ASSERT_NE(door, nullptr);
    ScriptContext& context = script->GetContext();
    EXPECT_TRUE(context.IsLoaded());
    // The context takes the file's name without folder and extension: "scripts/level01.lua" gives
    // "level01".
    EXPECT_EQ(context.GetName(), String("level01"));
    // The source stored beside the chunk survives the loader's re-application of the attributes.
    EXPECT_EQ(script->GetScriptSource(), String(kLevelSource));

    int32_t twice = 0;
    EXPECT_TRUE(context.CallFunctionWithArgsAndResult("Twice", 'i', &twice, "i", 21));
    EXPECT_EQ(twice, 42);

    float scaled = 0.0f;
    // First call: opened becomes 1 and 2.5 * 1 gives 2.5. The second call below makes it 2, and
    // 1.5 * 2 gives 3.0. These values are exact in binary, so comparing floats for equality works.
    EXPECT_TRUE(context.CallFunctionWithArgsAndResult("OpenDoor", 'f', &scaled, "f", 2.5));
    EXPECT_EQ(scaled, 2.5f);
    EXPECT_TRUE(context.CallFunctionWithArgsAndResult("OpenDoor", 'f', &scaled, "f", 1.5));
    EXPECT_EQ(scaled, 3.0f);
    EXPECT_EQ(door->mLastFloat, 1.5f);
    EXPECT_EQ(door->mLastInt, 2);
    EXPECT_EQ(context.GetLastError(), String(""));
}

// The block of an object that the loader must refuse, made from a sound chunk.
struct SpoiltScript
{
    const char* mName;
    // Takes the chunk by value, so each case spoils its own copy and the next one starts from the
    // sound bytes.
    void (*mMake)(CoreFileData& data, std::vector<uint8_t> chunk);
    // A part of the report that the loader must make, searched for as a substring.
    const char* mReason;
};

// Writes the lowest byte first: 0x7fff0000 becomes 00 00 ff 7f. The caller makes sure that at + 3
// lies inside the vector.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + i] = uint8_t(word >> (8 * i));
    }
}

const SpoiltScript kSpoiltScripts[] = {
    {"not a chunk",
     [](CoreFileData& data, std::vector<uint8_t> chunk)
     {
         chunk[0] = 'X';
         AppendScriptBlock(data, "spoilt", "", chunk);
     },
     "does not start with the byte 27"},
    {"another version in the header",
     [](CoreFileData& data, std::vector<uint8_t> chunk)
     {
         chunk[4] = 0x40;
         AppendScriptBlock(data, "spoilt", "", chunk);
     },
     "header does not match"},
    {"a length past the block",
     [](CoreFileData& data, std::vector<uint8_t> chunk)
     {
         // The main function's source name, the first length after the 12-byte header.
         PutWord(chunk, 12, 0x7fff0000u);
         AppendScriptBlock(data, "spoilt", "", chunk);
     },
     "does not fit in its block"},
    {"the source longer than the block",
     [](CoreFileData& data, std::vector<uint8_t>) { data.U32(2).U32(6).Bytes("spoilt").Align(4).U32(0x10000); },
     "ends inside its name or source"},
    {"no block at all", [](CoreFileData&, std::vector<uint8_t>) {}, "ends before its state"},
    {"a name index past the string table",
     [](CoreFileData& data, std::vector<uint8_t> chunk)
     {
         // The whole block is sound up to here: state, name, an empty source, then the chunk with
         // no length in front of it. Only the index that follows is wrong.
         data.U32(2).U32(6).Bytes("spoilt").Align(4).U32(0).Bytes(std::string(chunk.begin(), chunk.end())).Align(4);
         data.U32(999);
     },
     "names string 999"},
};

// Each round puts the spoilt script first, a sound script after it and a probe in a later record.
// Finding the last two shows that the loader picked up at the right place after the refusal.
TEST_F(CoreScriptFileTest, ASpoiltScriptBlockCostsOnlyItsScript)
{
    std::string error;
    std::vector<uint8_t> chunk;
    ASSERT_TRUE(CompileScript("function Spoilt() return 1 end", chunk, error)) << error;
    // The cases write as far as byte 15 of the chunk, so it has to be longer than that.
    ASSERT_GT(chunk.size(), 24u);
    for (const SpoiltScript& spoilt : kSpoiltScripts)
    {
        SCOPED_TRACE(spoilt.mName);
        // Without this a message from an earlier round could satisfy the checks of this one.
        ReportCapture::Reports().clear();
        CoreFileWriter writer;
        CoreFileWriter::Record& scripts = writer.AddRecord("CoreScript");
        scripts.AddEntry("General.Name", CoreFileType::Code("STR "), CoreFileType::kText);
        CoreFileWriter::Object& bad = scripts.AddObject(1).Set("General.Name", CoreFileValue::Text("Bad"));
        spoilt.mMake(bad.OwnData(), chunk);
        CoreFileWriter::Object& good = scripts.AddObject(2).Set("General.Name", CoreFileValue::Text("Good"));
        ASSERT_TRUE(AppendCompiledScript(good.OwnData(), "good", "function Good() return 7 end", error)) << error;
        CoreFileWriter::Record& probes = writer.AddRecord("ScriptProbe");
        probes.AddEntry("General.Name", CoreFileType::Code("STR "), CoreFileType::kText);
        probes.AddObject(3).Set("General.Name", CoreFileValue::Text("After"));
        // The loop variable is a reference into the array, so the subtraction gives the case's
        // index and each round gets its own file: "spoilt0", "spoilt1" and so on.
        std::string name = std::string("spoilt") + std::to_string(&spoilt - kSpoiltScripts);
        WriteCore(writer, name);

        // A refused script does not fail the load. The object "Bad" still exists, but its context
        // is not valid and calls on it return false.
        EXPECT_TRUE(Load(name));
        EXPECT_TRUE(ReportsContain(spoilt.mReason));
        EXPECT_TRUE(ReportsContain("the script of \"Bad\" is refused"));

        CoreScript* refused = FindScript("Bad");
        ASSERT_NE(refused, nullptr);
        EXPECT_FALSE(refused->GetContext().IsValid());
        EXPECT_FALSE(refused->GetContext().CallFunction("Spoilt"));

        CoreScript* sound = FindScript("Good");
        ASSERT_NE(sound, nullptr);
        int32_t result = 0;
        EXPECT_TRUE(sound->GetContext().CallFunctionWithResult("Good", 'i', &result));
        EXPECT_EQ(result, 7);
        EXPECT_NE(FindProbe("After"), nullptr);
        // The rounds reuse the same object names, so objects left from one round could answer the
        // lookups of the next.
        mDatabase->RemoveAllObjects();
    }
}

TEST_F(CoreScriptFileTest, TheDescriptionRefusesScriptsItCannotUse)
{
    ASSERT_TRUE(mFolder.WriteFile("broken.lua", "function ("));
    // Exists and compiles, so the first two cases fail by their wording and not because of the
    // file.
    ASSERT_TRUE(mFolder.WriteFile("fine.lua", "x = 1"));
    struct Case
    {
        const char* mText;
        const char* mError;
    };
    const Case cases[] = {
        {"record \"CoreScript\"\nscript \"fine.lua\"", "line 2: a script belongs to an object"},
        {"record \"CoreScript\"\nobject 1\nscript fine.lua", "line 3: script takes the quoted name"},
        {"record \"CoreScript\"\nobject 1\nscript \"missing.lua\"", "line 3: cannot read the script file"},
        {"record \"CoreScript\"\nobject 1\nscript \"broken.lua\"",
         "line 3: the script \"broken.lua\" does not compile"},
    };
    for (const Case& entry : cases)
    {
        CoreFileWriter writer;
        std::string error;
        EXPECT_FALSE(ParseCoreFileText(entry.mText, writer, error, mFolder.GetPath())) << entry.mText;
        // Checks for a part of the message, which begins with the number of the offending line in
        // the description.
        EXPECT_NE(error.find(entry.mError), std::string::npos) << error;
    }
}

} // namespace
