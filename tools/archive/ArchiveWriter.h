#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds the disc archive "FILES.DAT" and its part files, as the archive device reads them:
//
//   part 0, offset 0:   u32 directory size, u32 entry count, u8 part count, 15 bytes of 0
//   part 0, offset 24:  the directory: entry-count entries of 16 bytes {u32 size, u32 offset in its part file,
//                       u32 name offset from the directory's start, u8 part index, 3 bytes of 0}, then the names,
//                       each ending in a 0 byte
//   then the members, each starting at a multiple of 2048 in its part file (part 0's first after the directory)
//
// All numbers are little-endian. Names are lower case with '/' between directories and the entries are sorted by name
// in byte order; copies of one name (added more than once) stay adjacent, in the order they were added. Part i of
// "dir/FILES.DAT" is "dir/FILES0i.DAT" for i from 1 to 9 and "dir/FILESi.DAT" from 10 on.
class ArchiveWriter
{
public:
    static constexpr uint32_t kHeaderSize = 24;
    static constexpr uint32_t kEntrySize = 16;
    static constexpr uint32_t kAlignment = 2048;
    static constexpr int kMaxParts = 255;

    // Members are placed in the order they were added. With a part size limit a member that would end past the limit
    // starts the next part (unless its part is still empty); without one, a part is cut only where a member's offset
    // would not fit 32 bits.
    explicit ArchiveWriter(uint64_t partSizeLimit = 0) : mPartSizeLimit(partSizeLimit) {}

    // Adds a member under a name given as a relative path ('\\' or '/' between directories, any case). The same name
    // added again is another copy of that file.
    void AddFile(const std::string& name, const std::string& bytes);
    // As AddFile, in a given part (0 to kMaxParts - 1) instead of the automatic placement; parts left empty are still
    // written (as empty files) so that the count in the header holds.
    void AddFileToPart(const std::string& name, const std::string& bytes, int part);

    // The bytes of each part file, part 0 first. False, with a reason, when the archive cannot be written: a bad name
    // (empty, absolute, with "." or ".." elements or a 0 byte), a member of 4 GiB or more, too many parts, a
    // directory too large for its 32-bit fields.
    bool Build(std::vector<std::string>& parts, std::string& error) const;
    // Builds and writes every part file beside the archive's host path.
    bool Write(const std::string& archivePath, std::string& error) const;

    // "dir/FILES.DAT", 3 -> "dir/FILES03.DAT"; part 0 is the archive itself.
    static std::string GetPartPath(const std::string& archivePath, int part);
    // A name as the archive stores it: lower case, '/' separated; empty when the name cannot be stored.
    static std::string NormaliseName(const std::string& name);

private:
    struct Member
    {
        std::string mName;
        std::string mBytes;
        int mPart = -1; // -1: placed automatically
    };

    uint64_t mPartSizeLimit;
    std::vector<Member> mMembers;
    std::vector<std::string> mBadNames;
};
