#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlayerProfile;
class ProfileFile;

// The memory card as the menu scripts use it (the global "gMCInterface"): the card's status, the profiles stored on
// it, and commands that create, list, load, save, copy and delete profiles and save their controller settings. Each
// command runs over many frames: a script starts it, calls UpdateCmd once per frame until it stops answering 1
// (running), then reads GetProfileCmdResult and GetMemCardStatus. One command runs at a time; one started while
// another runs is refused with a report.
//
// Card status: 1 ready, 2 another card was inserted, -1 no usable card, -2 unformatted, -3 less free space than a
// save needs, -4 the answer kept changing, -10 a query is pending. Results: 1 success, -1 failure (also a status that
// does not allow the command), -2 damaged or incomplete, -3 the save changed on the card, -4 a save of that name (or
// of another name with the same id) exists.
//
// The per-profile queries check their index against the last listing and answer the empty text or 0 outside it.
class MemoryCardInterface : public CoreObject
{
    DROVMARK_DECLARE_CLASS(MemoryCardInterface)

public:
    static constexpr int32_t kSpaceNeeded = 130;

    MemoryCardInterface();
    ~MemoryCardInterface() override;

    // Script methods.
    void SetDevice(const String& device) { mDevice = device; }
    void BeginCmd(int32_t first, int32_t second);
    void LoadProfilesCmd();
    void CreateProfileCmd(CoreObject* profile, bool overwrite);
    void CopyProfileCmd(CoreObject* profile);
    void LoadProfileCmd(CoreObject* profile);
    void SaveProfileCmd(CoreObject* profile);
    void DeleteProfileCmd(CoreObject* profile);
    void SaveControlsCmd(CoreObject* profile);
    int32_t UpdateCmd();
    int32_t GetMemCardStatus() const { return mCardStatus; }
    int32_t GetProfileCmdResult() const { return mResult; }
    void SetProfileFilter(int32_t filter) { mProfileFilter = filter; }
    bool HasProfiles() const { return !mProfiles.empty() || !mDamaged.empty(); }
    int32_t GetNumProfiles() const { return int32_t(mProfiles.size()); }
    String GetProfileName(int32_t index) const;
    String GetUniverseName(int32_t index) const;
    String GetPassword(int32_t index) const;
    String GetTVRSDNS(int32_t index) const;
    int32_t GetTVRSPort(int32_t index) const;
    bool UseProfile(int32_t index, CoreObject* profile);

    const String& GetDevice() const { return mDevice; }
    int32_t GetDamagedCount() const { return int32_t(mDamaged.size()); }
    // The file id of a save the last listing found damaged or incomplete; the empty text outside the list.
    String GetDamagedFileId(int32_t index) const;
    bool IsBusy() const { return !mCommands.IsEmpty(); }

private:
    enum Command : int32_t
    {
        kFormat = 1,
        kCheckCard = 2,
        kWaitForCard = 3,
        kListProfiles = 4,
        kCreateNew = 5,
        kCreateOrOverwrite = 6,
        kLoadProfile = 7,
        kSaveProfile = 8,
        kDeleteProfile = 9,
        kSaveControls = 10,
        kCopyProfile = 11,
    };

    // Takes the profile the command works for; false (result -1) when it is not a profile or a command runs.
    bool PrepareProfileCommand(CoreObject* profile, bool withFile);
    bool RefuseWhileRunning();
    void Queue(int32_t first, int32_t second);
    void BeginCommand();
    void StepCommand();
    void BeginCheck();
    void StepCheck();
    void StepDevicePoll();
    void BeginListing();
    void StepListing();
    void StartListingJob();
    void BeginCreate();
    void StepCreate();
    void BeginProfileJob();
    void StepProfileJob();
    void BeginSaveControls();
    void StepSaveControls();
    void BeginCopy();
    void Finish(int32_t result, int32_t state);
    // Starts a card query; false when the device is missing or refused it.
    bool StartQuery();
    // Polls the query: true with the status once answered.
    bool PollQuery(int32_t& status);
    const ProfileFile* ProfileAt(int32_t index) const;

    String mDevice;
    int32_t mCardStatus = -1;
    int32_t mCommandState = 0;
    int32_t mSubStep = 0;
    Array<int32_t> mCommands;
    int32_t mSecondSample = -1;
    int32_t mChangesLeft = 0;
    int32_t mStableCount = 0;
    int32_t mProfileFilter = 0;
    int32_t mResult = 1;
    // Held while its command runs, so that a script dropping it meanwhile leaves nothing dangling.
    Counted<PlayerProfile> mCommandProfile;
    // The stored profile the command works on: the new save a create command prepared (owned), or the profile's own.
    std::unique_ptr<ProfileFile> mNewFile;
    ProfileFile* mCommandFile = nullptr;
    std::vector<std::unique_ptr<ProfileFile>> mProfiles;
    std::vector<std::unique_ptr<ProfileFile>> mDamaged;
    size_t mListingIndex = 0;
};
