/*
 * Answers the objectives' questions about game mode and faction scores by looking up the
 * application's GamePlayInfo afresh on each call. Nothing is cached, so the service can be handed
 * out before an application exists. Score changes go through StatisticsOf, whose null result
 * becomes a false return.
 */
#include "game/description/GamePlayInfoObjectives.h"

#include "game/description/FactionStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"

namespace
{

GamePlayInfo* ApplicationGame()
{
    GameSystem* application = GetApplication();
    return application != nullptr ? application->GetGamePlayInfo() : nullptr;
}

FactionStatistics* StatisticsOf(uint32_t faction)
{
    GamePlayInfo* game = ApplicationGame();
    // An object that is not a FactionStatistics also gives null here, and AddPoints and
    // AddObjectives treat it like a missing game.
    return game != nullptr ? RttiCast<FactionStatistics>(game->GetFactionStatistics(int32_t(faction))) : nullptr;
}

class ApplicationGamePlayInfoService final : public GamePlayInfoService
{
public:
    int32_t GetGameMode() override
    {
        GamePlayInfo* game = ApplicationGame();
        return game != nullptr ? game->GetGameMode() : kGameModeStory;
    }
    bool AddPoints(uint32_t faction, int32_t points) override
    {
        FactionStatistics* statistics = StatisticsOf(faction);
        if (statistics == nullptr)
        {
            return false;
        }
        statistics->AddPoints(points);
        return true;
    }
    bool AddObjectives(uint32_t faction, int32_t count) override
    {
        FactionStatistics* statistics = StatisticsOf(faction);
        if (statistics == nullptr)
        {
            return false;
        }
        statistics->AddObjectives(count);
        return true;
    }
};

} // namespace

GamePlayInfoService& GetGamePlayInfoService()
{
    // Built on the first call and kept until the program ends.
    static ApplicationGamePlayInfoService service;
    return service;
}
