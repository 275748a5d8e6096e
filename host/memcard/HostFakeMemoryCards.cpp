/*
 * Feeds scripted answers to the folder library through the protected hooks it overrides: the
 * setters fill member queues and values, and the hooks hand them out when the library asks.
 * Refusals, card results and the write limit are used up as they are given, while delays and the
 * clock hold until set again. Init and End count the call, then pass it on to the base.
 */
#include "host/memcard/HostFakeMemoryCards.h"

#include "host/system/HostFolderNames.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string HostFakeMemoryCards::MakeRoot()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/drovmark-cards-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    // mkdtemp replaces the X's in place, hence the writable, zero-ended buffer. Failure gives an
    // empty root, which the destructor checks for before removing anything.
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

HostFakeMemoryCards::HostFakeMemoryCards(int capacityBytes) : HostFolderMemoryCards(MakeRoot(), capacityBytes) {}

HostFakeMemoryCards::~HostFakeMemoryCards()
{
    End();
    if (!GetRoot().empty())
    {
        HostRemoveTree(GetRoot());
    }
}

bool HostFakeMemoryCards::RemoveCard(int port, int slot)
{
    struct stat status;
    std::string folder = GetCardFolder(port, slot);
    if (lstat(folder.c_str(), &status) != 0)
    {
        return false;
    }
    HostRemoveTree(folder);
    return true;
}

int HostFakeMemoryCards::CountStarted(int function) const
{
    return int(std::count(mStarted.begin(), mStarted.end(), function));
}

int HostFakeMemoryCards::Init()
{
    ++mInitCount;
    return HostFolderMemoryCards::Init();
}

void HostFakeMemoryCards::End()
{
    ++mEndCount;
    HostFolderMemoryCards::End();
}

int HostFakeMemoryCards::GetCommandDelay(int function)
{
    auto found = mFunctionDelays.find(function);
    return found != mFunctionDelays.end() ? found->second : mDelay;
}

bool HostFakeMemoryCards::RefuseCommand(int function)
{
    mStarted.push_back(function);
    auto found = std::find(mRefusals.begin(), mRefusals.end(), function);
    if (found == mRefusals.end())
    {
        return false;
    }
    // Takes out one match, so two RefuseNext calls for a function refuse its next two starts.
    mRefusals.erase(found);
    return true;
}

bool HostFakeMemoryCards::ScriptedCardInfo(int port, int slot, int& result)
{
    auto found = mCardInfo.find({port, slot});
    if (found == mCardInfo.end() || found->second.empty())
    {
        return false;
    }
    result = found->second.front();
    found->second.pop_front();
    return true;
}

int HostFakeMemoryCards::LimitWrite(int size)
{
    int limit = mWriteLimit;
    mWriteLimit = -1;
    // With limit 10 and size 4 the answer is 4, which RunWrite takes as no cut, and the limit is
    // spent.
    return limit < 0 ? -1 : std::min(limit, size);
}

time_t HostFakeMemoryCards::Now()
{
    return mNow;
}
