#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

class GamePlayInfo;

// The commands that menus running during a game (the pause and in-game lobby sets) post to it: a modal menu must not
// change the game in the middle of its loop, so its script queues the change and the game's driver carries it out
// between two frames. The one command carried out is "C" (three unread characters, then the name handed to the game
// description's SwitchTeam for the local player); any other letter is dropped. One instance lives for one game,
// created by the driver through the class registry and held in the game system's slot (game/system/MenuMessageQueue.h),
// from where the level publishes it as "gMenuMessageQueue". Main thread only.
class InGameMenuMessageQueue : public CoreObject
{
    DROVMARK_DECLARE_CLASS(InGameMenuMessageQueue)

public:
    // Texts from scripts are kept to this many characters; the rest is cut off, with a report.
    static constexpr int kMaxCommandLength = 255;

    // Script method: queues the text, replacing the latest queued command of the same letter (at most one command a
    // letter waits). An empty text carries no letter and is ignored.
    void AddCommand(const String& text);
    // Carries the queued commands out in order on the game description (null: on the running game's) and empties the
    // queue, the dropped commands with the rest.
    void ProcessCommands(GamePlayInfo* game = nullptr);

    const Array<String>& GetCommands() const { return mCommands; }

private:
    Array<String> mCommands;
};
