#include "ui/menu/InGameMenuMessageQueue.h"

#include "core/object/ClassRegistry.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/DrovMarkScript.h"
#include "game/system/MenuMessageQueue.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "ui/UILibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The switch toggles the player's faction (outside deathmatch) whenever the name differs from the player's character,
// so the faction tells how often it ran and the empty character tells whether the name was empty.
class InGameMenuMessageQueueTest : public LumpWorld
{
protected:
    InGameMenuMessageQueueTest()
    {
        RegisterUI();
        mGame->SetGameMode(kGameModeTeamDeathmatch);
        (void)mGame->AddPlayerConfiguration(String("P"), String(), String("UCF"), String(), String(), -1);
    }

    std::string Faction() const { return mGame->GetPlayerFaction(0).GetText(); }

    std::vector<std::string> Queued() const
    {
        std::vector<std::string> out;
        for (const String& command : mQueue->GetCommands())
        {
            out.emplace_back(command.GetText());
        }
        return out;
    }

    Counted<GamePlayInfo> mGame{new GamePlayInfo()};
    Counted<InGameMenuMessageQueue> mQueue{new InGameMenuMessageQueue()};
};

TEST_F(InGameMenuMessageQueueTest, CommandsAreCarriedOutOnceAFrameTheLaterOfOneLetterWinning)
{
    struct Case
    {
        const char* mName;
        std::vector<const char*> mCommands;
        std::vector<std::string> mQueued;
        const char* mFaction;
    };
    const Case cases[] = {
        // Both run would toggle twice, back to "UCF".
        {"two team switches", {"C000Kovra", "C000Yrsel"}, {"C000Yrsel"}, "DRASKARI"},
        {"one team switch", {"C000Kovra"}, {"C000Kovra"}, "DRASKARI"},
        // The fifth character is the first of the name: four characters name the empty one, the player's own.
        {"four characters", {"C000"}, {"C000"}, "UCF"},
        {"one character", {"C"}, {"C"}, "UCF"},
        {"five characters", {"C000K"}, {"C000K"}, "DRASKARI"},
        {"other letters", {"X000Kovra", "c000Kovra", "Q"}, {"X000Kovra", "c000Kovra", "Q"}, "UCF"},
        // The replaced command keeps its place among the others.
        {"replaced in place", {"C000Kovra", "X1", "C000Yrsel", "X2"}, {"C000Yrsel", "X2"}, "DRASKARI"},
        {"empty text", {""}, {}, "UCF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mGame->SetPlayerFaction(0, String("UCF"));
        for (const char* command : c.mCommands)
        {
            mQueue->AddCommand(String(command));
        }
        EXPECT_EQ(Queued(), c.mQueued);
        mQueue->ProcessCommands(mGame.Get());
        EXPECT_EQ(Faction(), c.mFaction);
        EXPECT_TRUE(mQueue->GetCommands().IsEmpty());
        // Emptied: a second frame changes nothing.
        mQueue->ProcessCommands(mGame.Get());
        EXPECT_EQ(Faction(), c.mFaction);
    }
}

TEST_F(InGameMenuMessageQueueTest, ALongTextFromAScriptIsCutToTheBound)
{
    const std::string text = "C000" + std::string(1000, 'k');
    mQueue->AddCommand(String(text.c_str()));
    ASSERT_EQ(mQueue->GetCommands().GetCount(), 1);
    EXPECT_EQ(mQueue->GetCommands()[0].GetLength(), InGameMenuMessageQueue::kMaxCommandLength);
}

// The driver's path: made through the registry, held in the game system's slot, published to a script, which posts.
TEST_F(InGameMenuMessageQueueTest, AScriptPostsThroughThePublishedQueue)
{
    SendCreateCallback created(nullptr);
    Counted<InGameMenuMessageQueue> queue(
        RttiCast<InGameMenuMessageQueue>(ClassRegistry::CreateObjectByName(String("InGameMenuMessageQueue"), created)));
    ASSERT_NE(queue.Get(), nullptr);
    EXPECT_EQ(queue->GetClassDescriptor()->GetClassFlags() & 0x100u, 0x100u);
    SetMenuMessageQueue(queue.Get());

    Counted<DrovMarkScript> script{new DrovMarkScript()};
    ASSERT_TRUE(LoadScriptSource(script->GetContext(), R"(
function post()
    gMenuMessageQueue:AddCommand("C000Kovra")
    gMenuMessageQueue:AddCommand("C000Yrsel")
end
)"));
    ScriptGlobalObjects objects;
    objects.mMenuMessageQueue = GetMenuMessageQueue();
    PublishScriptGlobals(script.Get(), objects);
    ASSERT_TRUE(script->GetContext().CallFunction("post")) << script->GetContext().GetLastError().GetText();
    SetMenuMessageQueue(nullptr);

    ASSERT_EQ(queue->GetCommands().GetCount(), 1);
    EXPECT_STREQ(queue->GetCommands()[0].GetText(), "C000Yrsel");
    queue->ProcessCommands(mGame.Get());
    EXPECT_EQ(Faction(), "DRASKARI");
}

} // namespace
