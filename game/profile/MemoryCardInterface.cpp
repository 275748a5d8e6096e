/*
 * Runs memory-card commands for the scripts, one at a time and without waiting, driven by repeated
 * calls of UpdateCmd. A start method queues one or two commands; BeginCommand starts the front one
 * and StepCommand carries it on. The card check leaves its answer in mCardStatus, which the
 * command queued behind it reads to decide whether to go ahead. Work on profile files goes through
 * MemoryCardJob, while queries and formatting go to the device directly.
 */
#include "game/profile/MemoryCardInterface.h"

#include "base/containers/RttiNode.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryCardDevice.h"
#include "base/system/Report.h"
#include "game/profile/MemoryCardJob.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileRecord.h"
#include "game/profile/ProfileFile.h"

#include <cstring>

namespace
{
constexpr char kReportCategory[] = "MemoryCardInterface";
// Marks that the first answer of a check is still awaited; it lies outside the answers a check
// gives, which run from -4 to 2.
constexpr int32_t kPending = -10;
// Equal answers still needed, and changes of answer allowed, before the card check settles.
constexpr int32_t kCheckCount = 6;

enum CommandState : int32_t
{
    kRunning = 1,
    kFinished = 0,
    kFailed = -1,
};

// Looks the device up by name at each use, so one that disappears between two steps is noticed;
// null also when the name belongs to another kind of device.
MemoryCardDevice* CardDevice(const String& name)
{
    return dynamic_cast<MemoryCardDevice*>(FileSystem::FindDevice(name));
}
} // namespace

DROVMARK_DEFINE_CLASS(MemoryCardInterface, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(SetDevice, "s", "");
    DROVMARK_SCRIPT_METHOD(BeginCmd, "ii", "");
    DROVMARK_SCRIPT_METHOD(LoadProfilesCmd, "", "");
    DROVMARK_SCRIPT_METHOD(CreateProfileCmd, "o{PlayerProfile}b", "");
    DROVMARK_SCRIPT_METHOD(CopyProfileCmd, "o{PlayerProfile}", "");
    DROVMARK_SCRIPT_METHOD(LoadProfileCmd, "o{PlayerProfile}", "");
    DROVMARK_SCRIPT_METHOD(SaveProfileCmd, "o{PlayerProfile}", "");
    DROVMARK_SCRIPT_METHOD(DeleteProfileCmd, "o{PlayerProfile}", "");
    DROVMARK_SCRIPT_METHOD(SaveControlsCmd, "o{PlayerProfile}", "");
    DROVMARK_SCRIPT_METHOD(UpdateCmd, "", "i");
    DROVMARK_SCRIPT_METHOD(GetMemCardStatus, "", "i");
    DROVMARK_SCRIPT_METHOD(GetProfileCmdResult, "", "i");
    DROVMARK_SCRIPT_METHOD(SetProfileFilter, "i", "");
    DROVMARK_SCRIPT_METHOD(HasProfiles, "", "b");
    DROVMARK_SCRIPT_METHOD(GetNumProfiles, "", "i");
    DROVMARK_SCRIPT_METHOD(GetProfileName, "i", "s");
    DROVMARK_SCRIPT_METHOD(GetUniverseName, "i", "s");
    DROVMARK_SCRIPT_METHOD(GetPassword, "i", "s");
    DROVMARK_SCRIPT_METHOD(GetTVRSDNS, "i", "s");
    DROVMARK_SCRIPT_METHOD(GetTVRSPort, "i", "i");
    DROVMARK_SCRIPT_METHOD(UseProfile, "io{PlayerProfile}", "b");
}

MemoryCardInterface::MemoryCardInterface() : mDevice("MC00:") {}

MemoryCardInterface::~MemoryCardInterface()
{
    if (!mCommands.IsEmpty())
    {
        // The job works on files this object owns.
        MemoryCardJob::Abort();
    }
    // BeginSaveControls may have given the profile's file another record, so the profile is
    // reattached even when the command is cut short.
    if (mCommandProfile)
    {
        mCommandProfile->ReattachRecord();
    }
}

// A non-empty queue is what marks a command as running; it stays so until UpdateCmd has seen the
// end of the last command.
bool MemoryCardInterface::RefuseWhileRunning()
{
    if (mCommands.IsEmpty())
    {
        return false;
    }
    ReportUnder(kReportCategory, "A memory-card command was started while another runs; it is ignored");
    return true;
}

// Needs an empty queue, since BeginCommand starts whatever is at the front. A second command of 0
// means there is none.
void MemoryCardInterface::Queue(int32_t first, int32_t second)
{
    mCommands.Add(first);
    if (second != 0)
    {
        mCommands.Add(second);
    }
    BeginCommand();
}

void MemoryCardInterface::BeginCmd(int32_t first, int32_t second)
{
    if (RefuseWhileRunning())
    {
        return;
    }
    Queue(first, second);
}

void MemoryCardInterface::LoadProfilesCmd()
{
    if (RefuseWhileRunning())
    {
        return;
    }
    mResult = -1;
    Queue(kCheckCard, kListProfiles);
}

// Binds the profile for one command. The running check comes first, so a refused call leaves the
// bindings of the command under way untouched. The counted reference keeps the profile alive until
// UpdateCmd drops it; the file pointer is only borrowed. Without an initialised profile nothing is
// queued and mResult stays at -1.
bool MemoryCardInterface::PrepareProfileCommand(CoreObject* object, bool withFile)
{
    if (RefuseWhileRunning())
    {
        return false;
    }
    mResult = -1;
    PlayerProfile* profile = RttiCast<PlayerProfile>(object);
    if (!profile || !profile->GetRecord())
    {
        ReportUnder(kReportCategory, "A memory-card command was given no initialised profile");
        return false;
    }
    mCommandProfile.Reset(profile);
    mNewFile.reset();
    mCommandFile = withFile ? profile->GetFile() : nullptr;
    return true;
}

// Builds a new file with a record of its own: name, password, universe name, server and port are
// carried over, and the rest is as Create leaves it. The profile is attached to the new file only
// once the save has succeeded, in StepCreate.
void MemoryCardInterface::CreateProfileCmd(CoreObject* object, bool overwrite)
{
    if (!PrepareProfileCommand(object, false))
    {
        return;
    }
    const PlayerProfileRecord& source = *mCommandProfile->GetRecord();
    auto record = std::make_unique<PlayerProfileRecord>();
    record->Create(mCommandProfile->GetName(), 1);
    record->SetPassword(source.GetPassword());
    record->SetUniverseName(source.GetUniverseName());
    record->SetServer(source.GetServer());
    record->SetInt(ProfileRecordLayout::kServerPort, source.GetInt(ProfileRecordLayout::kServerPort));
    mNewFile = std::make_unique<ProfileFile>();
    mNewFile->SetDevice(mDevice);
    mNewFile->AdoptRecord(std::move(record));
    mNewFile->UpdateFileId();
    mCommandFile = mNewFile.get();
    Queue(kCheckCard, overwrite ? kCreateOrOverwrite : kCreateNew);
}

void MemoryCardInterface::CopyProfileCmd(CoreObject* profile)
{
    if (PrepareProfileCommand(profile, true))
    {
        Queue(kCheckCard, kCopyProfile);
    }
}

void MemoryCardInterface::LoadProfileCmd(CoreObject* profile)
{
    if (PrepareProfileCommand(profile, true))
    {
        Queue(kCheckCard, kLoadProfile);
    }
}

void MemoryCardInterface::SaveProfileCmd(CoreObject* profile)
{
    if (PrepareProfileCommand(profile, true))
    {
        Queue(kCheckCard, kSaveProfile);
    }
}

void MemoryCardInterface::DeleteProfileCmd(CoreObject* profile)
{
    if (PrepareProfileCommand(profile, true))
    {
        Queue(kCheckCard, kDeleteProfile);
    }
}

void MemoryCardInterface::SaveControlsCmd(CoreObject* profile)
{
    if (PrepareProfileCommand(profile, true))
    {
        Queue(kCheckCard, kSaveControls);
    }
}

// Returns 1 while there is work, 0 when done or idle, -1 after a failure. After LoadProfilesCmd
// the call that ends the check starts the listing and still returns 1; a later call ends the
// listing and returns 0. A 0 does not mean success, because a command can finish with a negative
// mResult.
int32_t MemoryCardInterface::UpdateCmd()
{
    if (mCommands.IsEmpty())
    {
        return 0;
    }
    // A command can be over as soon as it begins, for example a listing of an empty card; it is
    // then not stepped but only closed.
    if (mCommandState == kRunning)
    {
        StepCommand();
    }
    if (mCommandState == kRunning)
    {
        return 1;
    }
    if (mCommandState == kFinished)
    {
        mCommands.RemoveAt(0);
        if (!mCommands.IsEmpty())
        {
            BeginCommand();
            return 1;
        }
    }
    else
    {
        mCommands.Clear(false);
    }
    // The command is over: nothing of it stays bound.
    if (mCommandProfile)
    {
        mCommandProfile->ReattachRecord();
    }
    mCommandProfile.Reset(nullptr);
    mNewFile.reset();
    mCommandFile = nullptr;
    return mCommandState == kFinished ? 0 : -1;
}

// Sets two separate answers: kFinished with result -1 still ends the command normally for
// UpdateCmd, while kFailed also cancels what is queued behind.
void MemoryCardInterface::Finish(int32_t result, int32_t state)
{
    mResult = result;
    mCommandState = state;
}

void MemoryCardInterface::BeginCommand()
{
    // Failure is the starting point: an unknown command number or a format that cannot start
    // simply returns, and the next UpdateCmd answers -1.
    mCommandState = kFailed;
    mSubStep = 0;
    switch (mCommands[0])
    {
        case kFormat:
        {
            MemoryCardDevice* device = CardDevice(mDevice);
            if (device && device->Format() == FileResult::Ok)
            {
                mCommandState = kRunning;
            }
            return;
        }
        case kCheckCard:
            return BeginCheck();
        case kWaitForCard:
            mCommandState = kRunning;
            return;
        case kListProfiles:
            return BeginListing();
        case kCreateNew:
        case kCreateOrOverwrite:
            return BeginCreate();
        case kLoadProfile:
        case kSaveProfile:
        case kDeleteProfile:
            return BeginProfileJob();
        case kSaveControls:
            return BeginSaveControls();
        case kCopyProfile:
            return BeginCopy();
        default:
            return;
    }
}

// Reached only for commands that BeginCommand left running, so the default case stands for load,
// save, delete and copy, not for unknown numbers.
void MemoryCardInterface::StepCommand()
{
    switch (mCommands[0])
    {
        case kFormat:
        case kWaitForCard:
            return StepDevicePoll();
        case kCheckCard:
            return StepCheck();
        case kListProfiles:
            return StepListing();
        case kCreateNew:
        case kCreateOrOverwrite:
            return StepCreate();
        case kSaveControls:
            return StepSaveControls();
        default:
            return StepProfileJob();
    }
}

void MemoryCardInterface::StepDevicePoll()
{
    MemoryCardDevice* device = CardDevice(mDevice);
    if (!device)
    {
        mCommandState = kFailed;
        return;
    }
    uint32_t transferred = 0;
    FileResult polled = device->GetOverlappedResult(kNoFileHandle, false, transferred, nullptr);
    if (polled != FileResult::Busy)
    {
        mCommandState = polled == FileResult::Ok ? kFinished : kFailed;
    }
}

bool MemoryCardInterface::StartQuery()
{
    MemoryCardDevice* device = CardDevice(mDevice);
    return device && device->RequestCardInfo() == FileResult::Ok;
}

// Returns false while the query is under way and leaves status alone. Otherwise card state 1 gives
// 1, or -3 with less than kSpaceNeeded free; states 2 and 3 give 2 and -2; anything else, a failed
// query included, gives -1.
bool MemoryCardInterface::PollQuery(int32_t& status)
{
    MemoryCardDevice* device = CardDevice(mDevice);
    if (!device)
    {
        status = -1;
        return true;
    }
    uint32_t transferred = 0;
    FileResult polled = device->GetOverlappedResult(kNoFileHandle, false, transferred, nullptr);
    if (polled == FileResult::Busy)
    {
        return false;
    }
    int freeSpace = 0;
    bool formatted = false;
    int state = polled == FileResult::Ok ? device->GetCardState(freeSpace, formatted) : 0;
    switch (state)
    {
        case 1:
            status = freeSpace < kSpaceNeeded ? -3 : 1;
            break;
        case 2:
            status = 2;
            break;
        case 3:
            status = -2;
            break;
        default:
            status = -1;
            break;
    }
    return true;
}

void MemoryCardInterface::BeginCheck()
{
    mCardStatus = kPending;
    mSecondSample = -1;
    mChangesLeft = kCheckCount;
    mStableCount = kCheckCount;
    if (!StartQuery())
    {
        // No device to ask: the answer is known at once.
        mCardStatus = -1;
    }
    mCommandState = kRunning;
}

// The first sample becomes mCardStatus; six further equal ones count mStableCount from 6 to 0 and
// end the check, seven answers in all. A differing sample replaces the answer and starts the six
// again, but the sixth change ends the check with -4. The check ends as finished in each case, so
// the next command has to judge mCardStatus.
void MemoryCardInterface::StepCheck()
{
    if (mCardStatus == kPending)
    {
        if (PollQuery(mCardStatus) && !StartQuery())
        {
            mCommandState = kFinished;
        }
        return;
    }
    if (!CardDevice(mDevice))
    {
        mCardStatus = -1;
        mCommandState = kFinished;
        return;
    }
    if (!PollQuery(mSecondSample))
    {
        return;
    }
    if (mSecondSample != mCardStatus)
    {
        mCardStatus = mSecondSample;
        mStableCount = 0;
        if (mChangesLeft-- == 1)
        {
            mCardStatus = -4;
        }
        else
        {
            mStableCount = kCheckCount;
        }
    }
    else if (--mStableCount == 0)
    {
        mChangesLeft = 0;
    }
    if (mStableCount == 0 && mChangesLeft == 0)
    {
        mCommandState = kFinished;
    }
    else if (!StartQuery())
    {
        mCardStatus = -1;
        mCommandState = kFinished;
    }
}

void MemoryCardInterface::BeginListing()
{
    // A card short of space (-3) can still be listed. A refusal leaves the previous lists in
    // place, since they are cleared only afterwards.
    if (mCardStatus != 1 && mCardStatus != -3)
    {
        return Finish(-1, kFailed);
    }
    mProfiles.clear();
    mDamaged.clear();
    EnumerateProfiles(mDevice, mProfiles);
    mListingIndex = 0;
    if (mProfiles.empty())
    {
        return Finish(1, kFinished);
    }
    StartListingJob();
    mCommandState = kRunning;
}

void MemoryCardInterface::StartListingJob()
{
    MemoryCardJob::Start(mProfiles[mListingIndex].get(), MemoryCardJob::kVerify, MemoryCardJob::kLoad);
}

// Handles one file per job. A file that loaded and whose kind matches the filter is kept, and the
// index advances. Otherwise it is erased and the index stays: dropping entry 1 of three makes the
// former entry 2 the new entry 1. kFailed ends the whole listing, while other bad results only
// send the file to mDamaged.
void MemoryCardInterface::StepListing()
{
    int32_t result = 0;
    if (MemoryCardJob::Update(mProfiles[mListingIndex].get(), result))
    {
        return;
    }
    if (result == MemoryCardJob::kFailed)
    {
        return Finish(-1, kFailed);
    }
    if (result == MemoryCardJob::kOk &&
        mProfiles[mListingIndex]->GetRecord()->GetInt(ProfileRecordLayout::kKind) == mProfileFilter)
    {
        ++mListingIndex;
    }
    else
    {
        if (result != MemoryCardJob::kOk)
        {
            mDamaged.push_back(std::move(mProfiles[mListingIndex]));
        }
        mProfiles.erase(mProfiles.begin() + ptrdiff_t(mListingIndex));
    }
    if (mListingIndex >= mProfiles.size())
    {
        return Finish(1, kFinished);
    }
    StartListingJob();
}

void MemoryCardInterface::BeginCreate()
{
    // A new save needs status 1; -3 is not enough here. The refusal counts as finished, so
    // UpdateCmd returns 0 and mResult carries the -1.
    if (mCardStatus != 1)
    {
        mNewFile.reset();
        mCommandFile = nullptr;
        return Finish(-1, kFinished);
    }
    if (!mCommandFile)
    {
        return Finish(1, kFinished);
    }
    MemoryCardJob::Start(mCommandFile, mCommands[0] == kCreateNew ? MemoryCardJob::kCreate : MemoryCardJob::kSave, 0);
    mCommandState = kRunning;
}

void MemoryCardInterface::StepCreate()
{
    int32_t result = 0;
    if (MemoryCardJob::Update(mCommandFile, result))
    {
        return;
    }
    // The file is attached before mNewFile is reset, because mCommandFile points at the file
    // mNewFile owns.
    if (result == MemoryCardJob::kOk && mCommandProfile)
    {
        (void)mCommandProfile->AttachFile(mCommandFile, true); // the new save has its record
    }
    mNewFile.reset();
    mCommandFile = nullptr;
    Finish(result, kFinished);
}

void MemoryCardInterface::BeginProfileJob()
{
    int32_t command = mCommands[0];
    // Without a usable card all three end with result -1, but a load as finished and a save or
    // delete as failed, so UpdateCmd returns 0 for the first and -1 for the others.
    if (mCardStatus != 1 && mCardStatus != -3)
    {
        return Finish(-1, command == kLoadProfile ? kFinished : kFailed);
    }
    if (!mCommandFile)
    {
        return Finish(1, kFinished);
    }
    int32_t second = command == kLoadProfile   ? MemoryCardJob::kLoad
                     : command == kSaveProfile ? MemoryCardJob::kRewrite
                                               : MemoryCardJob::kDelete;
    MemoryCardJob::Start(mCommandFile, MemoryCardJob::kCheck, second);
    mCommandState = kRunning;
}

// Also carries on the copy. The job's result is passed on unchanged, and the command counts as
// finished whatever it is.
void MemoryCardInterface::StepProfileJob()
{
    int32_t result = 0;
    if (!MemoryCardJob::Update(mCommandFile, result))
    {
        Finish(result, kFinished);
    }
}

void MemoryCardInterface::BeginSaveControls()
{
    if (mCardStatus != 1 && mCardStatus != -3)
    {
        return Finish(-1, kFailed);
    }
    if (!mCommandFile)
    {
        return Finish(1, kFinished);
    }
    // The stored profile is loaded into a record of its own; only its controller part changes.
    mCommandFile->AdoptRecord(std::make_unique<PlayerProfileRecord>());
    MemoryCardJob::Start(mCommandFile, MemoryCardJob::kCheck, MemoryCardJob::kLoad);
    mCommandState = kRunning;
}

// Sees the end of two jobs. After the load (mSubStep 0) it copies the controller bytes from the
// profile's record over the loaded one and starts the rewrite; after the rewrite (mSubStep 1) it
// reattaches the profile's record. A failed load goes straight to that last part.
void MemoryCardInterface::StepSaveControls()
{
    int32_t result = 0;
    if (MemoryCardJob::Update(mCommandFile, result))
    {
        return;
    }
    if (mSubStep == 0 && result == MemoryCardJob::kOk)
    {
        std::memcpy(mCommandFile->GetRecord()->GetBytes() + ProfileRecordLayout::kControllerPart,
                    mCommandProfile->GetRecord()->GetBytes() + ProfileRecordLayout::kControllerPart,
                    ProfileRecordLayout::kControllerPartLength);
        // Everything else stays as the card has it, the save time too.
        mCommandFile->GetRecord()->SetInt64(ProfileRecordLayout::kSaveTime, mCommandFile->GetStoredSaveTime());
        MemoryCardJob::Start(mCommandFile, MemoryCardJob::kRewrite, 0);
        mSubStep = 1;
        return;
    }
    mCommandProfile->ReattachRecord();
    Finish(result, kFinished);
}

void MemoryCardInterface::BeginCopy()
{
    if (mCardStatus != 1)
    {
        return Finish(-1, kFinished);
    }
    if (!mCommandFile)
    {
        return Finish(1, kFinished);
    }
    MemoryCardJob::Start(mCommandFile, MemoryCardJob::kCreate, 0);
    mCommandState = kRunning;
}

// The pointer holds only until the next listing clears mProfiles, so it must not be stored.
const ProfileFile* MemoryCardInterface::ProfileAt(int32_t index) const
{
    if (index < 0 || index >= GetNumProfiles())
    {
        return nullptr;
    }
    return mProfiles[size_t(index)].get();
}

String MemoryCardInterface::GetDamagedFileId(int32_t index) const
{
    return index >= 0 && index < GetDamagedCount() ? mDamaged[size_t(index)]->GetFileId() : String();
}

// This and the getters below answer an empty text or 0 for an index outside the list, so scripts
// need not check it first.
String MemoryCardInterface::GetProfileName(int32_t index) const
{
    const ProfileFile* profile = ProfileAt(index);
    return profile ? profile->GetName() : String();
}

String MemoryCardInterface::GetUniverseName(int32_t index) const
{
    const ProfileFile* profile = ProfileAt(index);
    return profile ? profile->GetUniverseName() : String();
}

String MemoryCardInterface::GetPassword(int32_t index) const
{
    const ProfileFile* profile = ProfileAt(index);
    return profile ? profile->GetPassword() : String();
}

String MemoryCardInterface::GetTVRSDNS(int32_t index) const
{
    const ProfileFile* profile = ProfileAt(index);
    return profile ? profile->GetServer() : String();
}

int32_t MemoryCardInterface::GetTVRSPort(int32_t index) const
{
    const ProfileFile* profile = ProfileAt(index);
    return profile && profile->GetRecord() ? profile->GetRecord()->GetInt(ProfileRecordLayout::kServerPort) : 0;
}

// Works on the list that LoadProfilesCmd filled; false also when the object is no PlayerProfile or
// the index is out of range.
bool MemoryCardInterface::UseProfile(int32_t index, CoreObject* object)
{
    PlayerProfile* profile = RttiCast<PlayerProfile>(object);
    const ProfileFile* file = ProfileAt(index);
    return profile && file && profile->AttachFile(file, false);
}
