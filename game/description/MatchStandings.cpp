/*
 * Picks the leading player and the winning team of a match from plain standings, point and
 * objective totals, and answers from the game mode's script. ChooseBestPlayer goes through the
 * standings once, keeping the leader so far. ChooseBestTeam lets an active spawn limit decide
 * first and falls back on the rule of the mode. An empty team name means that no team won.
 */
#include "game/description/MatchStandings.h"

#include "core/script/CoreScript.h"
#include "game/description/GamePlayInfo.h"

namespace
{

const char* const kUcf = "UCF";
const char* const kDraskari = "DRASKARI";

// A missing function, or one that fails, leaves the result at 0.
int32_t CallForInt(CoreScript* script, const char* function)
{
    int32_t result = 0;
    if (script != nullptr && !script->GetContext().CallFunctionWithResult(function, 'i', &result))
    {
        result = 0;
    }
    return result;
}

int32_t CallForTeamInt(CoreScript* script, const char* function, int32_t team)
{
    int32_t result = 0;
    if (script != nullptr && !script->GetContext().CallFunctionWithArgsAndResult(function, 'i', &result, "i", team))
    {
        result = 0;
    }
    return result;
}

// The team's faction as one of the two names: anything but "UCF" is the Draskari.
String TeamFaction(CoreScript* script, int32_t team)
{
    const char* text = nullptr;
    if (script != nullptr &&
        !script->GetContext().CallFunctionWithArgsAndResult("GetTeamFaction", 's', &text, "i", team))
    {
        text = nullptr;
    }
    // The text is wrapped in a String because comparing the raw pointers would compare addresses.
    // A missing script or failed call leaves null and so also gives the Draskari.
    return String(text != nullptr && String(text) == String(kUcf) ? kUcf : kDraskari);
}

String ByPoints(int32_t ucfPoints, int32_t draskariPoints)
{
    if (ucfPoints == draskariPoints)
    {
        return String();
    }
    return String(ucfPoints > draskariPoints ? kUcf : kDraskari);
}

} // namespace

int32_t ChooseBestPlayer(const PlayerStanding* players, int32_t count, const SpawnLimit& limit)
{
    if (count <= 0)
    {
        return -1;
    }
    int32_t best = 0;
    bool bestIn = limit.IsIn(players[0]);
    for (int32_t i = 1; i < count; ++i)
    {
        const PlayerStanding& player = players[i];
        const PlayerStanding& leader = players[best];
        bool takes = false;
        if (!limit.mActive)
        {
            // The higher score leads, then the fewer deaths, and a full tie keeps the earlier
            // player. Scores 5, 7, 7 with deaths 3, 4, 2 move the lead from index 0 to 1 and then
            // to 2.
            takes =
                player.mScore > leader.mScore || (player.mScore == leader.mScore && player.mDeaths < leader.mDeaths);
        }
        else
        {
            const bool in = limit.IsIn(player);
            // Under a limit a higher score takes the lead only if the player is in, and at equal
            // scores a player who is in replaces a leader who is not.
            takes = (player.mScore > leader.mScore && in) || (player.mScore == leader.mScore && !bestIn && in) ||
                    (player.mScore == leader.mScore && bestIn && player.mDeaths < leader.mDeaths);
        }
        if (takes)
        {
            best = i;
            bestIn = true;
        }
    }
    return best;
}

String ChooseBestTeam(const PlayerStanding* players, int32_t count, const SpawnLimit& limit, int32_t gameMode,
                      int32_t ucfPoints, int32_t draskariPoints, int32_t ucfObjectives, int32_t draskariObjectives,
                      CoreScript* gameModeScript)
{
    if (limit.mActive)
    {
        int32_t ucfIn = 0;
        int32_t othersIn = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            if (limit.IsIn(players[i]))
            {
                // Every faction other than UCF, compared without regard to case, counts for the
                // other side.
                ++(players[i].mFaction.EqualsNoCase(kUcf) ? ucfIn : othersIn);
            }
        }
        // A side that alone has players in wins whatever the points say: two UCF players in and no
        // others give UCF. With players in on both sides or on neither, the mode's rule below
        // decides.
        if (ucfIn > 0 && othersIn == 0)
        {
            return String(kUcf);
        }
        if (othersIn > 0 && ucfIn == 0)
        {
            return String(kDraskari);
        }
    }
    switch (gameMode)
    {
        case kGameModeTeamDeathmatch:
            return ByPoints(ucfPoints, draskariPoints);
        case kGameModeSupplyDrop:
        case kGameModeDomination:
        {
            const int32_t needed = CallForInt(
                gameModeScript, gameMode == kGameModeSupplyDrop ? "GetSupplyCount" : "GetDominationSwitchCount");
            // Holding exactly the needed number wins outright, and only otherwise do points count.
            // With 3 needed, 2 for UCF and 3 for the Draskari, the Draskari win even with fewer
            // points.
            if (ucfObjectives == needed)
            {
                return String(kUcf);
            }
            if (draskariObjectives == needed)
            {
                return String(kDraskari);
            }
            return ByPoints(ucfPoints, draskariPoints);
        }
        case kGameModeAssault:
        {
            // The defensive team is taken as the winner unless its objective count is 0, in which
            // case the offensive team replaces it.
            int32_t team = CallForInt(gameModeScript, "GetDefensiveTeam");
            if (CallForTeamInt(gameModeScript, "GetTeamObjectiveCount", team) == 0)
            {
                team = CallForInt(gameModeScript, "GetOffensiveTeam");
            }
            return TeamFaction(gameModeScript, team);
        }
        case kGameModeDefendAndDestroy:
        {
            // The script knows the teams as 1 and 2. Counts of 3 and 1 choose team 1, and the
            // script is then asked for its faction, since the number alone does not tell it.
            const int32_t first = CallForTeamInt(gameModeScript, "GetTeamObjectiveCount", 1);
            const int32_t second = CallForTeamInt(gameModeScript, "GetTeamObjectiveCount", 2);
            if (first == second)
            {
                return String();
            }
            return TeamFaction(gameModeScript, first > second ? 1 : 2);
        }
        default:
            return String();
    }
}
