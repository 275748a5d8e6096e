/*
 * Turns a plan text into settings and then plays the part of the lobby's menus with them. Parse
 * fills the plan line by line and accepts it only when the five needed keys were seen. The front
 * end built on that plan brings the network and the lobby up in StartNetwork, writes the plan's
 * choices into the lobby's game and the game description in Run, and raises the game's ready flag
 * from OnGameFrame. Run gives out its game once; the second call answers as a player who quits.
 */
#include "online/main/OnlinePlan.h"

#include "base/containers/TextUtilities.h"
#include "base/system/Report.h"
#include "game/description/GamePlayInfo.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/main/OnlineGameLoop.h"
#include "online/menus/NetworkStateMachineToMenuInterface.h"
#include "online/play/InGameNotifications.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/session/NetworkSystem.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

constexpr int32_t kNetworkStackUp = 1;
constexpr int kMostStartUpdates = 100000;

// The time-limit choice of a game without one.
constexpr int32_t kIndefiniteTime = 40;

// The characters let through leave out slashes, colons and blanks, so a name cannot carry a path:
// "level_01.txt" passes, "a/b" and "a b" do not. An empty name is refused as well.
bool IsPlainName(const std::string& name)
{
    if (name.empty())
    {
        return false;
    }
    for (char c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        if (!plain)
        {
            return false;
        }
    }
    return true;
}

// Signs, blanks and fractions fail the digit test. Ten digits fit a long long, so the range is
// checked before the value is narrowed: "2147483648" is read whole and then refused against a
// highest of 2147483647. On failure the value keeps what it held, which leaves a plan's default in
// place.
bool ReadCount(const std::string& text, int32_t lowest, int32_t highest, int32_t& value)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    errno = 0;
    const long long read = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || read < lowest || read > highest)
    {
        return false;
    }
    value = int32_t(read);
    return true;
}

// The carriage return counts as a blank, so lines ending in "\r\n" read like those ending in "\n".
// Text of blanks alone returns early, because substr would throw on a start of npos.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
    {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

// The plan is reset first, so nothing of an earlier text survives. Lines may come in any order,
// and a key given twice keeps its later value. After a failure the plan still holds what was read
// before the bad line, so it is usable only when this returns true.
bool OnlinePlan::Parse(const String& text, const char* fileName, String& why)
{
    *this = OnlinePlan();
    // The file's name as the host gave it, made safe to print.
    const String shownName = PrintableText(String(fileName));
    bool seen[5] = {}; // role, mode, level, script, mission
    const std::string whole(text.GetText(), size_t(text.GetLength()));
    size_t start = 0;
    int line = 0;
    // Captures the line counter by reference, so each message names the line being read at the
    // time of the call.
    auto fail = [&](const std::string& reason)
    {
        why.Format("%s:%d: %s", shownName.GetText(), line, reason.c_str());
        return false;
    };
    // The last line needs no newline: its end becomes the size, and start then moves one past it,
    // which ends the loop. A text that does end in a newline gives one more, empty line, which is
    // skipped.
    while (start <= whole.size())
    {
        ++line;
        size_t end = whole.find('\n', start);
        if (end == std::string::npos)
        {
            end = whole.size();
        }
        const std::string content = Trim(whole.substr(start, end - start));
        start = end + 1;
        if (content.empty() || content[0] == '#')
        {
            continue;
        }
        // Comment lines were skipped above and may hold any bytes. The check comes before the key
        // and value are used, because the messages below quote them.
        for (char c : content)
        {
            if (c != '\t' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E))
            {
                return fail("the line holds a character that is not printable");
            }
        }
        const size_t gap = content.find_first_of(" \t");
        const std::string key = content.substr(0, gap);
        // The key ends at the first blank and the value keeps its inner ones: "mode Team
        // deathmatch" gives "Team deathmatch". A line with a key alone has no gap and gets an
        // empty value, refused next.
        const std::string value = gap == std::string::npos ? std::string() : Trim(content.substr(gap));
        if (value.empty())
        {
            return fail("\"" + key + "\" needs a value");
        }
        if (key == "role")
        {
            if (value != "host" && value != "join")
            {
                return fail("the role \"" + value + "\" is neither host nor join");
            }
            mHost = value == "host";
            seen[0] = true;
        }
        else if (key == "mode")
        {
            // Knowing the name is not enough: a mode that sorts below kGameModeDeathmatch is
            // refused too.
            if (!GameModeFromString(String(value.c_str()), mMode) || mMode < kGameModeDeathmatch)
            {
                return fail("the mode \"" + value + "\" is no online game mode");
            }
            seen[1] = true;
        }
        else if (key == "level" || key == "script" || key == "mission")
        {
            if (!IsPlainName(value))
            {
                return fail("the " + key + " \"" + value + "\" is refused: only letters, digits, '_', '.' and '-'");
            }
            String& to = key == "level" ? mLevel : key == "script" ? mModeScript : mMission;
            to = String(value.c_str());
            seen[key == "level" ? 2 : key == "script" ? 3 : 4] = true;
        }
        else if (key == "bots")
        {
            if (!ReadCount(value, 0, DrovmarkGameSettings::kMaxBots, mBots))
            {
                return fail("the bots \"" + value + "\" are not a count from 0 to 15");
            }
        }
        else if (key == "consoles")
        {
            if (!ReadCount(value, 1, 8, mConsoles))
            {
                return fail("the consoles \"" + value + "\" are not a count from 1 to 8");
            }
        }
        else if (key == "port")
        {
            if (!ReadCount(value, 1, 65535, mPort))
            {
                return fail("the port \"" + value + "\" is not a port from 1 to 65535");
            }
        }
        else if (key == "time" || key == "frames")
        {
            if (!ReadCount(value, 1, 2147483647, key == "time" ? mTimeLimit : mFrames))
            {
                return fail("the " + key + " \"" + value + "\" are not a whole number of 1 or more");
            }
        }
        else
        {
            return fail("unknown key \"" + key + "\"");
        }
    }
    // The names stand in the order of the indices in seen, so a new needed key has to be added to
    // both. The first one missing is reported, without a line number since it belongs to no line.
    static const char* const kNeeded[] = {"role", "mode", "level", "script", "mission"};
    for (int i = 0; i < 5; ++i)
    {
        if (!seen[i])
        {
            why.Format("%s: the plan names no %s", shownName.GetText(), kNeeded[i]);
            return false;
        }
    }
    return true;
}

bool OnlinePlanFrontEnd::StartNetwork(NetworkSystem& network)
{
    if (const int32_t stack = network.StartNetworkStack("Online plan", "mc0:"); stack != kNetworkStackUp)
    {
        ReportUnder("online", "The online plan cannot be played: the network did not come up (%d)", int(stack));
        return false;
    }
    NetworkStateMachine& lobby = NetworkStateMachine::GetInstance();
    // Cleared before the state is queued, so that an answer from an earlier call cannot end the
    // wait below.
    mLobbyStart = -1;
    lobby.AddState(std::make_unique<LobbyStartUpState>(this));
    // The start-up answers within its request's own time-out; the count only bounds a queue that never empties.
    for (int update = 0; update < kMostStartUpdates && mLobbyStart < 0; ++update)
    {
        lobby.Update(true, false);
    }
    // Refuses both a reported failure (0) and a start-up that gave no answer within the allowed
    // updates (still -1).
    if (mLobbyStart != 1)
    {
        ReportUnder("online", "The online plan cannot be played: the lobby client and the session component did not "
                              "start");
        return false;
    }
    return true;
}

// This console is not among the clients counted, hence the one added: with 2 consoles planned, one
// client is enough (1 + 1 >= 2), and with the default of 1 the first frame already passes. The
// flag is only raised here, so a console that leaves later does not take it back.
void OnlinePlanFrontEnd::OnGameFrame(OnlineGameLoop& game, const InGameNotifications& network)
{
    // The other consoles of the world, and this one.
    if (network.mClients.GetCount() + 1 >= mPlan.mConsoles)
    {
        game.mReady = 1;
    }
}

bool OnlinePlanFrontEnd::Run(NetworkStateMachineToMenuInterface& lobby, GamePlayInfo& game)
{
    // The session loop asks again after each game or failed connection; false then ends the
    // session, so a plan is not retried.
    if (mPlayed)
    {
        return false;
    }
    mPlayed = true;
    // Null when the lobby's current game is of another class; the game description below is filled
    // all the same.
    DrovmarkGameSettings* settings = RttiCast<DrovmarkGameSettings>(lobby.GetCurrentGame());
    if (settings != nullptr)
    {
        settings->SetMode(mPlan.mMode);
        settings->mBots = mPlan.mHost ? mPlan.mBots : 0;
        if (mWorld != nullptr)
        {
            // Host and identifier come from the world's settings, while a port in the plan takes
            // precedence. The plan's 0 means that none was given, which is why Parse accepts ports
            // from 1 up.
            settings->SetWorldServer(mWorld->GetWorldServerHost(),
                                     mPlan.mPort > 0 ? mPlan.mPort : mWorld->GetWorldServerPort(),
                                     mWorld->GetWorldServerId());
            settings->SetMaxPlayers(mWorld->GetMaxPlayers());
        }
    }
    (void)game.SetLevelFile(mPlan.mLevel);
    (void)game.SetModeScript(mPlan.mModeScript);
    (void)game.SetMissionScript(mPlan.mMission);
    game.SetGameMode(mPlan.mMode);
    // Any type but single player: the game is played online.
    game.SetGameType(1);
    // The session loop adds as many bots as this count says, so a joining console gets 0 whatever
    // its plan holds.
    game.SetNumberOfBots(mPlan.mHost ? mPlan.mBots : 0);
    // The menus' shortest choice sets the limit's flag; the plan's seconds then replace its time.
    if (mPlan.mTimeLimit > 0)
    {
        game.SetTimeLimitIndex(0);
        game.SetMaxPlayTime(float(mPlan.mTimeLimit));
    }
    else
    {
        game.SetTimeLimitIndex(kIndefiniteTime);
    }
    return true;
}
