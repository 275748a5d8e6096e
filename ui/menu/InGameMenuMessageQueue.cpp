/*
 * Collects short text commands and carries them out together when ProcessCommands runs. AddCommand
 * keeps one command per first letter, so a later choice replaces an earlier one of its kind, and
 * ProcessCommands acts on the team switch and then empties the queue.
 */
#include "ui/menu/InGameMenuMessageQueue.h"

#include "base/system/Report.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"

DROVMARK_DEFINE_CLASS(InGameMenuMessageQueue, CoreObject)
{
    DROVMARK_CLASS_FLAGS(0x100);
    DROVMARK_SCRIPT_METHOD(AddCommand, "s", "");
}

namespace
{
// The letter of the team switch, and where its name starts.
constexpr char kSwitchTeamCommand = 'C';
// In "C---UCF" the name is the 3 characters from index 4; those between it and the letter are not
// read.
constexpr int kSwitchTeamNameStart = 4;
} // namespace

void InGameMenuMessageQueue::AddCommand(const String& text)
{
    if (text.GetLength() == 0)
    {
        return;
    }
    String command = text;
    if (command.GetLength() > kMaxCommandLength)
    {
        ReportUnder("Menu", "A menu command of %d characters is cut to %d", command.GetLength(), kMaxCommandLength);
        command.SetLength(kMaxCommandLength);
    }
    const char letter = command.GetText()[0];
    for (int i = mCommands.GetCount() - 1; i >= 0; --i)
    {
        // Reading the first character relies on empty texts being turned away above. A replaced
        // command keeps its old place in the order.
        if (mCommands[i].GetText()[0] == letter)
        {
            mCommands[i] = command;
            return;
        }
    }
    mCommands.Add(command);
}

void InGameMenuMessageQueue::ProcessCommands(GamePlayInfo* game)
{
    if (game == nullptr)
    {
        const GameSystem* application = GetApplication();
        game = application != nullptr ? application->GetGamePlayInfo() : nullptr;
    }
    for (int i = 0; i < mCommands.GetCount(); ++i)
    {
        const String& command = mCommands[i];
        if (command.GetText()[0] != kSwitchTeamCommand || game == nullptr)
        {
            continue;
        }
        // A command too short to reach the name names the empty one: the game description decides what that means.
        const int length = command.GetLength();
        const String name = length > kSwitchTeamNameStart
                                ? String(command.GetText() + kSwitchTeamNameStart, length - kSwitchTeamNameStart)
                                : String();
        game->SwitchTeam(0, name);
    }
    // Commands with other letters, or those met without a game, are dropped here too.
    mCommands.Clear(true);
}
