/*
 * Tests which script globals the game publishes and which of them a checkpoint saves. A small Lua
 * source defines constants, one variable of its own and a function that reports the type of each
 * published global; the tests load it, publish objects and then ask the script or inspect the
 * saved strings. One GamePlayInfo stands in for every published object, since only its presence
 * matters.
 */
#include "game/script/DrovMarkScript.h"

#include "core/object/CheckpointStream.h"
#include "game/description/GamePlayInfo.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
class DrovMarkScriptTest : public LumpWorld
{
protected:
    // A failed call is reported with the script's last error but does not stop the test; a nil
    // result becomes "(nil)", so it never builds a string from a null pointer.
    std::string Ask(const char* function)
    {
        const char* text = nullptr;
        EXPECT_TRUE(mScript->GetContext().CallFunctionWithResult(function, 's', &text))
            << mScript->GetContext().GetLastError().GetText();
        return text != nullptr ? text : "(nil)";
    }

    // Saves the globals into a fresh stream on every call and searches all the strings written
    // there, so the answer reflects the script's state at that moment.
    bool SavedNamesContain(const char* name)
    {
        CheckpointStream stream;
        mScript->SaveGlobals(stream);
        for (const String& saved : stream.GetStrings())
        {
            if (saved == String(name))
            {
                return true;
            }
        }
        return false;
    }

    Counted<DrovMarkScript> mScript{new DrovMarkScript()};
    Counted<GamePlayInfo> mInfo{new GamePlayInfo()};
};

const char* const kSource = R"(
PLAYER = 1
TRUE = 1
score = 5
function kinds()
    local function kind(v) if v == nil then return "nil" else return type(v) end end
    return kind(gGameInterface) .. " " .. kind(gGameSystem) .. " " .. kind(gGamePlayInfo) .. " " .. kind(gMCInterface)
        .. " " .. kind(gMenuMessageQueue)
end
)";

// The names the game publishes and the constants the scripts define stay out of a checkpoint; the script's own data
// goes in.
TEST_F(DrovMarkScriptTest, ACheckpointLeavesOutThePublishedObjectsAndTheConstants)
{
    ASSERT_TRUE(LoadScriptSource(mScript->GetContext(), kSource));
    EXPECT_EQ(Ask("kinds"), "nil nil nil nil nil");
    ScriptGlobalObjects objects;
    objects.mGameInterface = mInfo.Get();
    objects.mGamePlayInfo = mInfo.Get();
    objects.mMenuMessageQueue = mInfo.Get();
    PublishScriptGlobals(mScript.Get(), objects);
    EXPECT_TRUE(SavedNamesContain("score"));
    for (const char* name : {"PLAYER", "TRUE", "gGameSystem", "gGameInterface", "gGamePlayInfo", "_VERSION"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SavedNamesContain(name));
    }
    // Pins the size of the whole exclusion list; publishing another excluded name changes this
    // count.
    EXPECT_EQ(mScript->GetSaveExclusions().GetCount(), 32);
}

// An object that does not exist yet (here the memory-card interface) is published as nil, and publishing again
// overwrites what the globals held.
TEST_F(DrovMarkScriptTest, PublishingSetsEveryGlobalAndMissingObjectsAreNil)
{
    ASSERT_TRUE(LoadScriptSource(mScript->GetContext(), kSource));
    ScriptGlobalObjects objects;
    objects.mGameInterface = mInfo.Get();
    objects.mGamePlayInfo = mInfo.Get();
    objects.mMemoryCardInterface = mInfo.Get();
    PublishScriptGlobals(mScript.Get(), objects);
    // The words follow the order in kinds(): interface, system, play info, memory card, message
    // queue. gGameSystem is a table although no object was set for it separately, and the queue
    // was left null.
    EXPECT_EQ(Ask("kinds"), "table table table table nil");
    objects.mMemoryCardInterface = nullptr;
    PublishScriptGlobals(mScript.Get(), objects);
    EXPECT_EQ(Ask("kinds"), "table table table nil nil");
    // A null script must be accepted; the call only has to return.
    PublishScriptGlobals(nullptr, objects);
}
} // namespace
