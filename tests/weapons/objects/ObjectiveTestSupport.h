#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "weapons/objects/GamePlayInfoService.h"
#include "weapons/objects/QJLocalizerService.h"

#include <cstdint>
#include <map>
#include <string>

namespace objective_test
{

// The game description of a Domination game: points and objectives per faction, as FactionStatistics keeps them
// (UCF and Draskari only).
class FakeGamePlayInfo : public GamePlayInfoService
{
public:
    FakeGamePlayInfo() { mPrevious = Install(this); }
    ~FakeGamePlayInfo() override { Install(mPrevious); }

    int32_t GetGameMode() override { return mGameMode; }
    bool AddPoints(uint32_t faction, int32_t points) override
    {
        if (!IsFaction(faction))
        {
            return false;
        }
        mPoints[faction & kEntityFactionMask] += points;
        return true;
    }
    bool AddObjectives(uint32_t faction, int32_t count) override
    {
        if (!IsFaction(faction))
        {
            return false;
        }
        mObjectives[faction & kEntityFactionMask] += count;
        return true;
    }
    static bool IsFaction(uint32_t faction)
    {
        const uint32_t side = faction & kEntityFactionMask;
        return side == kEntityUCF || side == kEntityDraskari;
    }

    int32_t mGameMode = kGameModeDomination;
    std::map<uint32_t, int32_t> mPoints;
    std::map<uint32_t, int32_t> mObjectives;

private:
    GamePlayInfoService* mPrevious = nullptr;
};

// Texts by "Topic.Key"; a reference is looked up the same way.
class FakeLocalizer : public QJLocalizerService
{
public:
    FakeLocalizer() { mPrevious = Install(this); }
    ~FakeLocalizer() override { Install(mPrevious); }

    String GetStringByInGameID(const String& topic, const String& key) const override
    {
        auto found = mTexts.find(std::string(topic.GetText()) + "." + key.GetText());
        return found != mTexts.end() ? String(found->second.c_str()) : String("Localization topic not found.");
    }
    String GetStringByInGameID2(const String& reference) const override
    {
        auto found = mTexts.find(reference.GetText());
        return found != mTexts.end() ? String(found->second.c_str()) : String();
    }

    std::map<std::string, std::string> mTexts;

private:
    QJLocalizerService* mPrevious = nullptr;
};

// A soldier 1.8 m tall and 0.6 m wide standing on its position, of the faction given; it can die without the
// humanoid's death.
class ObjectiveSoldier : public HumanoidActor
{
    DROVMARK_DECLARE_CLASS(ObjectiveSoldier)

public:
    ObjectiveSoldier() { mLocalBounds = Box(Vector3(-0.3f, -0.3f, 0.0f), Vector3(0.3f, 0.3f, 1.8f)); }
    Box* GetLocalBounds() override { return &mLocalBounds; }
    void SetDead() { mAlive = false; }
};

} // namespace objective_test
