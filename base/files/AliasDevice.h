/*
 * Declares a file device that owns no files and keeps just three things: a name, a target path and
 * the device that this path lies on. Path operations go through MapPath, handle operations go
 * straight to the target, and the two mount notices keep the target current. The target may itself
 * be an alias, so calls can run down a chain, which CanMount keeps from closing into a circle.
 */
#pragma once

#include "base/containers/Counted.h"
#include "base/containers/PathString.h"
#include "base/files/FileDevice.h"

// A device name that stands for a path on another device ("appdir:" for "cdrom0:", "music:" for
// "appdir:Sound/Music/"). Every operation goes to the target with the path mapped; the alias follows its target's
// device through later mounts and unmounts.
class AliasDevice : public FileDevice
{
public:
    // Binds to the device of targetPath when it is mounted already; otherwise the alias stays unbound until it is.
    AliasDevice(const PathString& targetPath, const PathString& name, bool primary);
    // Lets go of the target through SetTarget.
    ~AliasDevice() override;

    FileResult Open(const PathString& path, int mode, FileHandle& handle) override;
    FileResult Close(FileHandle handle) override;
    FileResult Read(FileHandle handle, void* buffer, uint32_t count) override;
    FileResult Write(FileHandle handle, const void* buffer, uint32_t count) override;
    FileResult Flush(FileHandle handle) override;
    FileResult OpenNonBlocking(const PathString& path, int mode, FileHandle& handle) override;
    FileResult CloseNonBlocking(FileHandle handle) override;
    FileResult ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                               FileRequest request) override;
    FileResult WriteNonBlocking(FileHandle handle, const void* buffer, uint32_t count, uint32_t flags,
                                FileRequest request) override;
    FileResult CreateOverlappedRequest(FileHandle handle, FileRequest& request) override;
    FileResult FreeOverlappedRequest(FileHandle handle, FileRequest request) override;
    FileResult GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request) override;
    FileResult Seek(FileHandle handle, uint64_t position, uint64_t& newPosition) override;
    FileResult GetPos(FileHandle handle, uint64_t& position) override;
    FileResult GetLength(FileHandle handle, uint64_t& length) override;
    FileResult SetEndOfFile(FileHandle handle) override;

    bool ResolvePath(const PathString& path, PathString& native) override;
    // Succeeds only for paths that lie under the target path, given either in the target's own
    // terms or in a form the target can translate.
    bool MakeDevicePath(const PathString& native, PathString& path) override;
    // Sets owner to null when the path is not under this alias's name or no target is bound.
    bool FindOwner(const PathString& path, PathString& ownerPath, FileDevice*& owner) override;
    // False when device is already somewhere in the chain of targets.
    bool CanMount(FileDevice* device) override;

    int GetMediaType() override;
    int GetNativeHandle(FileHandle handle) override;
    int GetNativeOffset(FileHandle handle) override;
    bool IsAvailable() override;
    int GetCapabilities() override;
    int GetSectorSize() override;

    bool FileExists(const PathString& path) override;
    bool DeleteFile(const PathString& path) override;
    bool RenameFile(const PathString& oldPath, const PathString& newPath) override;
    bool CopyFile(const PathString& source, const PathString& destination) override;
    int GetFileSize(const PathString& path) override;
    int64_t GetCreationTime(const PathString& path) override;
    bool SetCreationTime(const PathString& path, int64_t time) override;
    int64_t GetModificationTime(const PathString& path) override;
    bool SetModificationTime(const PathString& path, int64_t time) override;
    int GetAttributes(const PathString& path) override;
    bool SetAttributes(const PathString& path, int attributes) override;
    // Also makes missing parent folders of the target path, so the first write through an alias
    // can create the place it stands for.
    [[nodiscard]] bool CreateDirectory(const PathString& path) override;
    bool RemoveDirectory(const PathString& path) override;
    bool DirectoryExists(const PathString& path) override;
    // Pass null for a kind that is not wanted. Results are added to the arrays with the alias's
    // name in front.
    void ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories) override;

    void OnDeviceMounted(const String& name, FileDevice* device) override;
    // With failedMount the target is dropped; otherwise the alias tries to move to the device
    // below it.
    void OnDeviceUnmounted(const String& name, FileDevice* device, bool failedMount) override;

    // Null while the alias is unbound.
    FileDevice* GetTarget() const { return mTarget.Get(); }
    // Can differ from the path given at construction, since an unmount may rewrite it.
    const PathString& GetTargetPath() const { return mTargetPath; }
    const PathString& GetName() const { return mName; }

private:
    // The path on the target for a path of this alias.
    PathString MapPath(const PathString& path) const;
    bool NamesItself() const;
    // True when the device part of path is this alias's name, compared without case.
    bool IsOwnPath(const PathString& path) const;
    void SetTarget(FileDevice* device);

    // Null while unbound; the operations test it before they forward.
    Counted<FileDevice> mTarget;
    // Has to be spelled for mTarget whenever that is set, because MapPath puts it in front of each
    // path.
    PathString mTargetPath;
    // Includes the colon, as in "music:", since it is compared with whole device parts and joined
    // directly to the rest of a path.
    PathString mName;
};
