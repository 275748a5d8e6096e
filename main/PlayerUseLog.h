#pragma once

class GameSystem;

// What the headless driver reports of the first player's level objects: each time the use action the player's actor
// runs changes between none, a vault, a ladder or rope climb, a crawl, a peek and any other, one line under
// "GameStartup" with the frame and where the actor stands ("The player starts climbing a ladder after frame 212 at
// (3.50, 16.70, 0.00)", "The player stops climbing a ladder after frame 260 at height 2.00 (3.50, 17.20, 2.00)"). A
// pad route's test reads them. The driver makes one per game and calls AfterFrame after each of the level's frames.
class PlayerUseLog
{
public:
    explicit PlayerUseLog(GameSystem& application) : mApplication(application) {}

    void AfterFrame(int frame);

private:
    GameSystem& mApplication;
    const char* mRunning = nullptr;
};
