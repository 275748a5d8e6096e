// The library's life and its commands: one command at a time, started by a call and run at a later HostPoll, and
// the hooks the scripted fake overrides.
//
// What must stay true: a call of the library's interface only checks its arguments and starts its command; the card
// is looked at and changed only when the command runs, at a HostPoll (on the worker thread, from a HostPoll on, or at
// once for a caller that waits for it), one command at a time.

#include "host/memcard/HostFolderMemoryCardsInternal.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// A public call checks its arguments and hands Start a closure that holds them; Start parks it in
// the single mCommand slot. OnPoll, reached through one shared poll hook, counts down the delay
// and then runs the closure inline or on mWorker. Sync gives the finished result to the caller and
// empties the slot, and until it does, Start refuses every further command. Init must come first,
// since Start refuses without it, and End drops whatever command is still pending.
const char* const HostFolderMemoryCards::kIndexFileName = ".drovmark-memory-card-creation-dates";
const char* const HostFolderMemoryCards::kPartialWritePrefix = ".drovmark-memory-card-partial-write-";

using namespace HostFolderCard;

namespace
{
// The initialised libraries; the poll handler drives each one's command.
std::vector<HostFolderMemoryCards*>& ActiveLibraries()
{
    // Built on first use, so a library set up during static initialisation finds the list ready.
    static std::vector<HostFolderMemoryCards*> active;
    return active;
}
} // namespace

HostMemoryCardLibrary::~HostMemoryCardLibrary() = default;

// A negative capacity counts as zero. Trailing slashes go, so "/cards//" becomes "/cards" and card
// paths get a single separator, while a root of "/" alone is kept.
HostFolderMemoryCards::HostFolderMemoryCards(const std::string& root, int capacityBytes)
    : mRoot(root), mCapacityClusters(ClustersOf(capacityBytes < 0 ? 0 : capacityBytes))
{
    while (mRoot.size() > 1 && mRoot.back() == '/')
    {
        mRoot.pop_back();
    }
    mFiles.resize(kMaxOpenFiles);
}

HostFolderMemoryCards::~HostFolderMemoryCards()
{
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // here even when End returns early for a library that is not initialised.
    End();
    JoinWorker();
}

std::string HostFolderMemoryCards::GetCardFolder(int port, int slot) const
{
    // Port 1, slot 2 under "/cards" gives "/cards/mc12".
    return mRoot + "/mc" + std::to_string(port) + std::to_string(slot);
}

bool HostFolderMemoryCards::InsertCard(int port, int slot, bool formatted)
{
    if (!ValidCard(port, slot))
    {
        return false;
    }
    // The result is not looked at: a root that exists already is fine, and a root that could not
    // be made shows up as the failure of the next mkdir.
    mkdir(mRoot.c_str(), 0777);
    std::string folder = GetCardFolder(port, slot);
    if (mkdir(folder.c_str(), 0777) != 0)
    {
        // Kept before any later call can overwrite errno.
        int error = errno;
        struct stat status;
        // A folder that exists already returns false without a report; only a real error or
        // something other than a folder in its place is reported.
        if (error != EEXIST)
        {
            HostReport("Memory cards: the card folder \"%s\" cannot be made (%s); the card is missing", folder.c_str(),
                       std::strerror(error));
        }
        else if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        {
            HostReport("Memory cards: \"%s\" is in the way of the card folder; the card is missing", folder.c_str());
        }
        return false;
    }
    if (!formatted)
    {
        return true;
    }
    Index index;
    index.mCardId = NewCardId();
    // If the index cannot be saved, the folder stays and CardStatus shows the card as unformatted.
    return SaveIndex(port, slot, index);
}

bool HostFolderMemoryCards::SetUpRoot()
{
    struct stat status;
    if (stat(mRoot.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        return true;
    }
    // Every folder of the path, the root last; those there already are passed over.
    size_t end = 0;
    // For "/a/b" the search from position 1 skips the leading slash, so the passes make "/a" and
    // then, with end at npos, the whole "/a/b".
    do
    {
        end = mRoot.find('/', end + 1);
        std::string folder = mRoot.substr(0, end);
        // EEXIST also comes back when a plain file has the name, which is why the root is checked
        // again after the loop.
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        {
            HostReport("Memory cards: the folder \"%s\" cannot be made (\"%s\": %s); every port shows no card",
                       mRoot.c_str(), folder.c_str(), std::strerror(errno));
            return false;
        }
    } while (end != std::string::npos);
    if (stat(mRoot.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        HostReport("Memory cards: the folder \"%s\" cannot be made (something else is in its place); every port "
                   "shows no card",
                   mRoot.c_str());
        return false;
    }
    // A console that is set up for the first time has a formatted card in the first port.
    return InsertCard(0, 0, true);
}

int HostFolderMemoryCards::Init()
{
    // A repeated Init succeeds without adding the library to the list twice.
    if (mInitialised)
    {
        return 0;
    }
    // One poll hook serves every library.
    if (ActiveLibraries().empty() && !HostAddPollHook(PollAll, nullptr))
    {
        HostReport("Memory cards: no room among the poll hooks; the library does not start");
        return HostCardRefused;
    }
    ActiveLibraries().push_back(this);
    mInitialised = true;
    return 0;
}

void HostFolderMemoryCards::End()
{
    if (!mInitialised)
    {
        return;
    }
    // Leaving the list first means no later poll drives this library while it shuts down.
    std::vector<HostFolderMemoryCards*>& active = ActiveLibraries();
    active.erase(std::remove(active.begin(), active.end(), this), active.end());
    if (active.empty())
    {
        HostRemovePollHook(PollAll, nullptr);
    }
    // Work in flight finishes before the files it may use are closed.
    JoinWorker();
    // The pending command goes without a result, so a later Sync answers -1.
    mCommand = Command();
    for (OpenFile& file : mFiles)
    {
        if (file.mUsed)
        {
            CloseFile(file, false);
        }
    }
    mInitialised = false;
}

void HostFolderMemoryCards::PollAll(void*)
{
    // This walks the live list, which Init and End change, so neither may be called from inside a
    // poll.
    for (HostFolderMemoryCards* library : ActiveLibraries())
    {
        library->OnPoll();
    }
}

void HostFolderMemoryCards::OnPoll()
{
    Command& command = mCommand;
    // A finished command stays untouched until Sync collects it.
    if (!command.mActive || command.mDone)
    {
        return;
    }
    // With a delay of 2, the first two polls only count down and the third starts the work.
    if (command.mPollsLeft > 0)
    {
        --command.mPollsLeft;
        return;
    }
    // This test precedes the start below because mRun is already empty once the worker has taken
    // the work.
    if (mWorker.joinable())
    {
        // The acquire pairs with the worker's release store, so mWorkResult, a plain int, is fully
        // written before it is read here. Testing the flag first keeps the join from holding up
        // the poll.
        if (mWorkDone.load(std::memory_order_acquire))
        {
            JoinWorker();
            command.mResult = mWorkResult;
            command.mDone = true;
        }
        return;
    }
    std::function<int()> run = std::move(command.mRun);
    // A moved-from std::function has an unspecified value; clearing it lets Sync tell work that
    // has started from work that has not.
    command.mRun = nullptr;
    if (mUseWorker)
    {
        // Cleared before the thread exists, otherwise the flag left by the previous command would
        // make this one look finished.
        mWorkDone.store(false, std::memory_order_relaxed);
        mWorker = std::thread(
            [this, run = std::move(run)]
            {
                mWorkResult = run();
                mWorkDone.store(true, std::memory_order_release);
            });
        return;
    }
    command.mResult = run();
    command.mDone = true;
}

void HostFolderMemoryCards::JoinWorker()
{
    // Joining a thread that was never started or is already joined throws, so the check makes
    // repeated calls harmless.
    if (mWorker.joinable())
    {
        mWorker.join();
    }
}

bool HostFolderMemoryCards::SetWorkerThread(bool on)
{
    // A command that is finished but not yet collected by Sync still counts as active here.
    if (mCommand.mActive)
    {
        return false;
    }
    mUseWorker = on;
    return true;
}

// Returning 0 means only that the command was accepted; its own result comes from Sync.
// RefuseCommand is tested last, so it is asked only about commands that would otherwise start.
int HostFolderMemoryCards::Start(int function, std::function<int()> run)
{
    if (!mInitialised || mCommand.mActive || RefuseCommand(function))
    {
        return HostCardRefused;
    }
    mCommand.mActive = true;
    mCommand.mDone = false;
    mCommand.mFunction = function;
    mCommand.mPollsLeft = std::max(0, GetCommandDelay(function));
    mCommand.mResult = 0;
    mCommand.mRun = std::move(run);
    return 0;
}

// Returns -1 with no command, 0 while one is unfinished and 1 when it is done. Only with 1 are
// function and result written and the slot freed.
int HostFolderMemoryCards::Sync(bool block, int& function, int& result)
{
    if (!mCommand.mActive)
    {
        return -1;
    }
    while (!mCommand.mDone)
    {
        if (!block)
        {
            return 0;
        }
        // All four conditions together mean the work has not started and its delay is over. With a
        // delay of 2, two passes through HostPoll bring mPollsLeft to 0 before the work runs here.
        if (mUseWorker && !mWorker.joinable() && mCommand.mRun && mCommand.mPollsLeft == 0)
        {
            // A caller that waits gains nothing from the worker: the work runs here at once.
            std::function<int()> run = std::move(mCommand.mRun);
            mCommand.mRun = nullptr;
            mCommand.mResult = run();
            mCommand.mDone = true;
            break;
        }
        if (mWorker.joinable())
        {
            std::this_thread::yield();
        }
        HostPoll();
    }
    function = mCommand.mFunction;
    result = mCommand.mResult;
    // Cleared only after both values are copied out, since this resets them.
    mCommand = Command();
    return 1;
}

int HostFolderMemoryCards::GetCommandDelay(int)
{
    return 0;
}

bool HostFolderMemoryCards::RefuseCommand(int)
{
    return false;
}

bool HostFolderMemoryCards::ScriptedCardInfo(int, int, int&)
{
    // False leaves the answer RunGetInfo worked out from the folder in place.
    return false;
}

int HostFolderMemoryCards::LimitWrite(int)
{
    return -1;
}

time_t HostFolderMemoryCards::Now()
{
    return time(nullptr);
}

bool HostFolderMemoryCards::ValidCard(int port, int slot) const
{
    // RunGetInfo and RunFormat index mLastSeen with port and slot unchecked, so calls that take
    // them must pass this test first.
    return port >= 0 && port < kPorts && slot >= 0 && slot < kSlots;
}

// Starting calls.

int HostFolderMemoryCards::GetInfo(int port, int slot, int* type, int* freeClusters, int* formatted)
{
    if (!ValidCard(port, slot))
    {
        return HostCardRefused;
    }
    // The output pointers are captured as they are and written when the command runs, possibly on
    // the worker, so they must stay valid until Sync reports the end. Each may be null.
    return Start(HostCardGetInfo, [=, this] { return RunGetInfo(port, slot, type, freeClusters, formatted); });
}

int HostFolderMemoryCards::Open(int port, int slot, const char* name, int flags)
{
    if (!ValidCard(port, slot) || !name || !(flags & (HostCardOpenRead | HostCardOpenWrite)))
    {
        return HostCardRefused;
    }
    // The text is copied because the caller's string may be gone by the poll that runs the
    // command.
    std::string text = name;
    return Start(HostCardOpen, [=, this] { return RunOpen(port, slot, text, flags); });
}

int HostFolderMemoryCards::Close(int fd)
{
    // The handle is looked up only when the command runs, so a bad one is reported through Sync
    // and not by this call.
    return Start(HostCardClose,
                 [=, this]
                 {
                     OpenFile* file = GetFile(fd);
                     if (!file)
                     {
                         return int(HostCardBadHandle);
                     }
                     // The file is closed even when the commit fails, and the commit's error is
                     // still what the caller gets.
                     int result = Commit(*file);
                     CloseFile(*file, false);
                     return result;
                 });
}

int HostFolderMemoryCards::Seek(int fd, int offset, int origin)
{
    if (origin < HostCardSeekSet || origin > HostCardSeekEnd)
    {
        return HostCardRefused;
    }
    return Start(HostCardSeek, [=, this] { return RunSeek(fd, offset, origin); });
}

int HostFolderMemoryCards::Read(int fd, void* buffer, int size)
{
    // A null buffer is accepted only for a size of zero.
    if (size < 0 || (size > 0 && !buffer))
    {
        return HostCardRefused;
    }
    return Start(HostCardRead, [=, this] { return RunRead(fd, buffer, size); });
}

int HostFolderMemoryCards::Write(int fd, const void* buffer, int size)
{
    if (size < 0 || (size > 0 && !buffer))
    {
        return HostCardRefused;
    }
    // The data is not copied, so the buffer must stay valid and unchanged until the command
    // finishes.
    return Start(HostCardWrite, [=, this] { return RunWrite(fd, buffer, size); });
}

int HostFolderMemoryCards::Flush(int fd)
{
    return Start(HostCardFlush,
                 [=, this]
                 {
                     OpenFile* file = GetFile(fd);
                     // Unlike Close, this leaves the handle in use after the commit.
                     return file ? Commit(*file) : int(HostCardBadHandle);
                 });
}

int HostFolderMemoryCards::MakeDirectory(int port, int slot, const char* name)
{
    if (!ValidCard(port, slot) || !name)
    {
        return HostCardRefused;
    }
    std::string text = name;
    return Start(HostCardMakeDirectory, [=, this] { return RunMakeDirectory(port, slot, text); });
}

int HostFolderMemoryCards::GetDirectory(int port, int slot, const char* name, int maxEntries, HostCardEntry* table)
{
    if (!ValidCard(port, slot) || !name || maxEntries < 0 || (maxEntries > 0 && !table))
    {
        return HostCardRefused;
    }
    std::string text = name;
    // The table is filled when the command runs and must outlive it; a null table is accepted when
    // maxEntries is 0.
    return Start(HostCardGetDirectory, [=, this] { return RunGetDirectory(port, slot, text, maxEntries, table); });
}

int HostFolderMemoryCards::SetFileInfo(int port, int slot, const char* name, const HostCardEntry* info, int flags)
{
    if (!ValidCard(port, slot) || !name || !info)
    {
        return HostCardRefused;
    }
    std::string text = name;
    // Copied whole, so the caller may reuse its entry as soon as this returns.
    HostCardEntry copy = *info;
    return Start(HostCardSetFileInfo, [=, this] { return RunSetFileInfo(port, slot, text, copy, flags); });
}

int HostFolderMemoryCards::Delete(int port, int slot, const char* name)
{
    if (!ValidCard(port, slot) || !name)
    {
        return HostCardRefused;
    }
    std::string text = name;
    return Start(HostCardDelete, [=, this] { return RunDelete(port, slot, text); });
}

int HostFolderMemoryCards::Format(int port, int slot)
{
    if (!ValidCard(port, slot))
    {
        return HostCardRefused;
    }
    // When it runs, RunFormat closes the files open on this card without committing them.
    return Start(HostCardFormat, [=, this] { return RunFormat(port, slot); });
}

int HostFolderMemoryCards::Rename(int port, int slot, const char* oldName, const char* newName)
{
    if (!ValidCard(port, slot) || !oldName || !newName)
    {
        return HostCardRefused;
    }
    // Both names are copied, for the same reason as in Open.
    std::string from = oldName;
    std::string to = newName;
    return Start(HostCardRename, [=, this] { return RunRename(port, slot, from, to); });
}
