#pragma once

#include "host/memcard/HostFolderMemoryCards.h"

#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The memory-card library for tests: the folder library on a fresh temporary folder (removed with the fake), with
// scripted card states, command delays, refusals, a write that fails half-way as if the card were pulled, a fixed
// clock, and a log of the commands started.
class HostFakeMemoryCards : public HostFolderMemoryCards
{
public:
    explicit HostFakeMemoryCards(int capacityBytes = kDefaultCapacity);
    ~HostFakeMemoryCards() override;

    // Takes the card out (its folder and everything in it go).
    bool RemoveCard(int port, int slot);

    // Commands started from now on finish after this many polls (0: at the first poll).
    void SetDelay(int polls) { mDelay = polls; }
    void SetDelay(int function, int polls) { mFunctionDelays[function] = polls; }
    // The next start of that function is refused.
    void RefuseNext(int function) { mRefusals.push_back(function); }
    // The next card-information requests of the card answer these results, in order, whatever the folder shows.
    void ScriptCardInfo(int port, int slot, int result) { mCardInfo[{port, slot}].push_back(result); }
    // The next write stores only this many bytes and fails as if the card had been pulled.
    void FailNextWriteAfter(int bytes) { mWriteLimit = bytes; }
    // New entries are dated with this time (seconds since 1970, UTC).
    void SetNow(time_t now) { mNow = now; }

    // Every function whose start reached the library, refused ones included.
    const std::vector<int>& GetStarted() const { return mStarted; }
    int CountStarted(int function) const;
    void ClearStarted() { mStarted.clear(); }

    [[nodiscard]] int Init() override;
    void End() override;
    int GetInitCount() const { return mInitCount; }
    int GetEndCount() const { return mEndCount; }

protected:
    int GetCommandDelay(int function) override;
    bool RefuseCommand(int function) override;
    bool ScriptedCardInfo(int port, int slot, int& result) override;
    int LimitWrite(int size) override;
    time_t Now() override;

private:
    static std::string MakeRoot();

    int mDelay = 0;
    std::map<int, int> mFunctionDelays;
    std::deque<int> mRefusals;
    std::map<std::pair<int, int>, std::deque<int>> mCardInfo;
    int mWriteLimit = -1;
    time_t mNow = 1700000000;
    std::vector<int> mStarted;
    int mInitCount = 0;
    int mEndCount = 0;
};
