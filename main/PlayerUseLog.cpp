/*
 * Turns the action that the first player's actor runs after a frame into a fixed phrase, and
 * reports only when that phrase differs from the one kept from the call before.
 */
#include "main/PlayerUseLog.h"

#include "base/containers/String.h"
#include "base/system/Report.h"
#include "entity/humanoid/HumanoidActor.h"
#include "game/system/GameSystem.h"
#include "level/climbs/LadderClimbAction.h"
#include "level/climbs/RopeClimbAction.h"
#include "level/use/CrawlAction.h"
#include "level/use/PeekAction.h"
#include "level/use/VaultAction.h"

namespace
{

// Each kind returns from one statement and so gives the same pointer on each call, which
// AfterFrame's comparison relies on. Null stands for no action alone; an unlisted action still
// gets a phrase.
const char* DescribeAction(ActorAction* action)
{
    if (action == nullptr)
    {
        return nullptr;
    }
    if (dynamic_cast<VaultAction*>(action) != nullptr)
    {
        return "vaulting";
    }
    if (dynamic_cast<LadderClimbAction*>(action) != nullptr)
    {
        return "climbing a ladder";
    }
    if (dynamic_cast<RopeClimbAction*>(action) != nullptr)
    {
        return "climbing a rope";
    }
    if (dynamic_cast<CrawlAction*>(action) != nullptr)
    {
        return "crawling";
    }
    if (dynamic_cast<PeekAction*>(action) != nullptr)
    {
        return "peeking";
    }
    return "using something";
}

} // namespace

void PlayerUseLog::AfterFrame(int frame)
{
    // A missing player, a missing actor or one that is not a humanoid leaves the phrase null,
    // which ends a use in progress.
    Entity* actor = mApplication.GetPlayerCount() > 0 ? mApplication.GetPlayerEntry(0).mActor : nullptr;
    auto* humanoid = actor != nullptr ? RttiCast<HumanoidActor>(actor) : nullptr;
    const char* running = humanoid != nullptr ? DescribeAction(humanoid->GetAction()) : nullptr;
    if (running == mRunning)
    {
        return;
    }
    const Vector3 at = actor != nullptr ? actor->GetPosition() : Vector3::Zero;
    String line;
    // Going straight from a ladder to a crawl gives both lines, the stop first, with the same
    // frame.
    if (mRunning != nullptr)
    {
        line.Format("The player stops %s after frame %d at height %.2f (%.2f, %.2f, %.2f)", mRunning, frame, at.z, at.x,
                    at.y, at.z);
        ReportUnder("GameStartup", "%s", line.GetText());
    }
    if (running != nullptr)
    {
        line.Format("The player starts %s after frame %d at (%.2f, %.2f, %.2f)", running, frame, at.x, at.y, at.z);
        ReportUnder("GameStartup", "%s", line.GetText());
    }
    mRunning = running;
}
