#pragma once

#include "base/containers/Counted.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "base/files/FileDevice.h"
#include "base/files/Stream.h"

#include <cstdint>

// A stream on a file of a mounted device, with blocking, non-blocking and overlapped requests. Every failure is
// kept as an error text and sets the stream's sticky error flag; while the flag is set every operation fails at
// once, so a caller that wants to retry uses a new File.
class File : public Stream
{
public:
    File();
    File(const PathString& path, int mode);
    ~File() override;

    // Mode flags: 1 read, 2 write, 4 create (create implies write).
    [[nodiscard]] bool Open(const PathString& path, int mode);
    // As Open; the file counts as open at once and the device completes the open later.
    [[nodiscard]] bool OpenNonBlocking(const PathString& path, int mode);
    // Closing always gives the handle and the device back, even after a failure; it then answers false.
    bool Close();
    bool CloseNonBlocking();

    bool Read(void* buffer, uint32_t count) override;
    bool Write(const void* buffer, uint32_t count) override;
    bool Flush() override;

    // Overlapped requests: create one, start transfers into the caller's buffer with it, poll or wait until done,
    // free it once nothing is in flight. A null request is the handle's own default request.
    [[nodiscard]] bool ReadNonBlocking(void* buffer, uint32_t count, uint32_t flags, FileRequest request);
    [[nodiscard]] bool WriteNonBlocking(const void* buffer, uint32_t count, uint32_t flags, FileRequest request);
    [[nodiscard]] bool CreateOverlappedRequest(FileRequest& request);
    bool FreeOverlappedRequest(FileRequest request);
    // True while the transfer runs (done false) and when it completed (done true).
    bool GetOverlappedResult(bool wait, bool& done, uint32_t& transferred, FileRequest request);

    // The platform file under this one, for handing it to the I/O processor; true when there is one.
    bool GetNativeFile(int& nativeHandle, int& nativeOffset, int& mediaType);

    uint64_t GetPos() override;
    uint64_t GetLength() override;
    // The device clamps at the end of the file.
    uint64_t Seek(uint64_t position) override;
    bool Skip(int64_t count) override;
    bool IsEOF() override;

    bool IsOpen() const { return mHandle != kNoFileHandle; }
    const String& GetLastError() const { return mLastError; }
    // Forgets the last failure (the error flag and text), for callers that keep one File across many requests and
    // judge each request by itself.
    void ClearError()
    {
        mError = 0;
        mLastError.Clear();
    }
    const PathString& GetName() const { return mName; }
    int GetMode() const { return mMode; }
    FileDevice* GetDevice() const { return mDevice.Get(); }
    FileHandle GetHandle() const { return mHandle; }

protected:
    // Turns a device result into the file's state: codes 1 to 8 set the error text and flag. True for 0.
    bool Check(FileResult result);
    void Fail(const char* text);
    // Gives the device back and forgets the file; the error flag and text stay.
    void Reset();

private:
    [[nodiscard]] bool OpenWith(const PathString& path, int mode, bool nonBlocking);
    bool CloseWith(bool nonBlocking);
    bool Usable() const { return mDevice && !mError; }

    Counted<FileDevice> mDevice;
    FileHandle mHandle = kNoFileHandle;
    PathString mName;
    int mMode = 0;
    String mLastError;
};
