#pragma once

#include "entity/actor/ActorAction.h"

#include <cstdint>

class CrawlAreaInstance;
class FirstPerson;
class HumanoidActor;

// One crawl through a crawl area: the actor and its view drop to prone at once and the hands play "Crawl." with the
// crawl weapon; once the actor is outside the area's crawl box the stance it had is asked for again, and when the
// hands have left the "Crawl." states (and the actor's moving bit is clear) the action ends in the second update
// after, the update between clearing the move input and selecting the crawl weapon. It fires only with a crawl
// weapon. Plain pointers: the humanoid deletes its action before it goes, and a crawl area stays while a level runs.
// Main thread only.
class CrawlAction : public ActorAction
{
public:
    static constexpr int32_t kCrawling = 0;
    static constexpr int32_t kLeaving = 1;
    static constexpr int32_t kDone = 2;
    // The view's and the actor's bit that a crawl runs, and the bits that hold the end back.
    static constexpr uint32_t kCrawlFlag = 0x100;
    static constexpr uint32_t kViewMovingFlag = 0x1;
    static constexpr uint32_t kActorMovingFlag = 0x1;

    CrawlAction(HumanoidActor* actor, CrawlAreaInstance* area);
    ~CrawlAction() override;

    bool Update(float dt) override;
    String GetAnimationSetName() override;
    bool AllowsFiring(int) override { return mHasCrawlWeapon; }
    bool AllowsControl() override { return mState == kCrawling; }
    bool AllowsMoveStick() override { return mState == kCrawling; }
    bool AllowsButtons() override { return mHasCrawlWeapon; }
    bool AllowsTurning() override { return mState == kCrawling; }
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    void End() override {}

    int32_t GetState() const { return mState; }
    bool HasCrawlWeapon() const { return mHasCrawlWeapon; }
    int32_t GetSavedStance() const { return mSavedStance; }

private:
    void AdvanceState();

    bool mRunning = true;
    int32_t mState = kCrawling;
    int32_t mNextState = kCrawling;
    int32_t mDelay = 0;
    FirstPerson* mView = nullptr;
    HumanoidActor* mActor = nullptr;
    CrawlAreaInstance* mArea = nullptr;
    int mWeaponIndex = -1;
    bool mHasCrawlWeapon = false;
    int32_t mSavedStance = 0;
};
