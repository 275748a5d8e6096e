/*
 * Collects named byte strings and lays them out as one archive over one or more part files. Adding
 * only normalises and records, so a bad name shows up later, when Build fails. Build works in two
 * passes: it first fixes the directory size and gives every member a part and an offset, then
 * fills the bytes from those tables. Write runs Build and puts the result on disk, so nothing is
 * written unless the whole layout succeeded.
 */
#include "tools/archive/ArchiveWriter.h"

#include <algorithm>
#include <fstream>
#include <numeric>

namespace
{

// Stores the low byte first, so 2048 (0x800) becomes 00 08 00 00. The string must already reach at
// + 4 bytes.
void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xff);
    }
}

uint64_t AlignUp(uint64_t value)
{
    // Rounds up to the next multiple and leaves exact multiples alone: 1 gives 2048, 2048 stays
    // 2048, 0 stays 0.
    return (value + ArchiveWriter::kAlignment - 1) / ArchiveWriter::kAlignment * ArchiveWriter::kAlignment;
}

// The largest value a u32 field holds. Sums are kept in 64 bits so that passing it can be detected
// instead of wrapping.
constexpr uint64_t kLargestOffset = 0xffffffffu;

} // namespace

void ArchiveWriter::AddFile(const std::string& name, const std::string& bytes)
{
    AddFileToPart(name, bytes, -1);
}

void ArchiveWriter::AddFileToPart(const std::string& name, const std::string& bytes, int part)
{
    std::string stored = NormaliseName(name);
    if (stored.empty() || part < -1 || part >= kMaxParts)
    {
        // The name is kept as the caller gave it, for the error message; the part is added only
        // when the part was the reason.
        mBadNames.push_back(name + (stored.empty() ? "" : " (part " + std::to_string(part) + ")"));
        return;
    }
    mMembers.push_back(Member{stored, bytes, part});
}

std::string ArchiveWriter::NormaliseName(const std::string& name)
{
    std::string stored;
    stored.reserve(name.size());
    for (char c : name)
    {
        // Names end at a 0 byte in the directory, so one inside a name would cut it short.
        if (c == 0)
        {
            return std::string();
        }
        // Only the ASCII letters A to Z change ('A' 65 becomes 'a' 97); other bytes pass through,
        // whatever the locale.
        stored += c == '\\' ? '/' : c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    // Every element must be a real name: no empty ones (leading, trailing or doubled '/'), no "." or "..".
    size_t start = 0;
    while (true)
    {
        // For "a//b" the second pass finds an empty element and rejects the name; an empty name
        // fails on the first pass.
        size_t end = stored.find('/', start);
        std::string element = stored.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (element.empty() || element == "." || element == "..")
        {
            return std::string();
        }
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    return stored;
}

std::string ArchiveWriter::GetPartPath(const std::string& archivePath, int part)
{
    if (part == 0)
    {
        return archivePath;
    }
    size_t separator = archivePath.find_last_of("/\\:");
    size_t dot = archivePath.rfind('.');
    // A dot counts only after the last separator: in "disc.v1/FILES" it belongs to the folder, so
    // the file has no extension.
    bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    std::string base = hasExtension ? archivePath.substr(0, dot) : archivePath;
    std::string extension = hasExtension ? archivePath.substr(dot + 1) : std::string();
    std::string number = std::to_string(part);
    return base + (part < 10 ? "0" : "") + number + "." + extension;
}

bool ArchiveWriter::Build(std::vector<std::string>& parts, std::string& error) const
{
    // Parts are filled only after the last check, so a failed build leaves the list empty.
    parts.clear();
    if (!mBadNames.empty())
    {
        error = "cannot store the name \"" + mBadNames.front() + "\"";
        return false;
    }

    // The directory, in name order; copies keep the order they were added in.
    std::vector<size_t> order(mMembers.size());
    // Indices are sorted rather than members, because placement below still needs the order of
    // adding.
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return mMembers[a].mName < mMembers[b].mName; });
    // Counts entries and names but not the header: one member "a.txt" takes 16 + 6 = 22 bytes.
    uint64_t directorySize = uint64_t(mMembers.size()) * kEntrySize;
    for (const Member& member : mMembers)
    {
        directorySize += member.mName.size() + 1;
    }
    if (directorySize > kLargestOffset - kHeaderSize)
    {
        error = "the directory is too large";
        return false;
    }

    // Placement, in the order added.
    std::vector<uint64_t> ends(1, kHeaderSize + directorySize);
    std::vector<int> memberCounts(1, 0);
    std::vector<int> partOf(mMembers.size());
    std::vector<uint64_t> offsetOf(mMembers.size());
    // Moves only forward, so a small later member does not go back to fill an earlier part.
    int automaticPart = 0;
    auto grow = [&](int part)
    {
        if (size_t(part) >= ends.size())
        {
            // Parts skipped over by an explicit part number are created too, with no members.
            ends.resize(size_t(part) + 1, 0);
            memberCounts.resize(size_t(part) + 1, 0);
        }
    };
    for (size_t i = 0; i < mMembers.size(); ++i)
    {
        const Member& member = mMembers[i];
        uint64_t size = member.mBytes.size();
        if (size > kLargestOffset)
        {
            error = "\"" + member.mName + "\" is 4 GiB or more";
            return false;
        }
        int part = member.mPart;
        uint64_t offset = 0;
        if (part >= 0)
        {
            // The part size limit is not applied to an explicitly chosen part, only the 32-bit
            // offset check below.
            grow(part);
            offset = AlignUp(ends[size_t(part)]);
        }
        else
        {
            while (true)
            {
                grow(automaticPart);
                offset = AlignUp(ends[size_t(automaticPart)]);
                // With a limit of 10000 and a part ending at 3000, a member of 9000 bytes would
                // run from 4096 to 13096, so it moves on. The member count lets one larger than
                // the limit settle in an empty part instead of running through all of them.
                bool full = offset > kLargestOffset || (mPartSizeLimit != 0 && offset + size > mPartSizeLimit &&
                                                        memberCounts[size_t(automaticPart)] > 0);
                if (!full)
                {
                    break;
                }
                if (++automaticPart >= kMaxParts)
                {
                    error = "the members need more than 255 parts";
                    return false;
                }
            }
            part = automaticPart;
        }
        // Only an explicit part can fail here, since the automatic loop ends with an offset in
        // range.
        if (offset > kLargestOffset)
        {
            error = "\"" + member.mName + "\" does not fit its part below 4 GiB";
            return false;
        }
        partOf[i] = part;
        offsetOf[i] = offset;
        ends[size_t(part)] = offset + size;
        ++memberCounts[size_t(part)];
    }

    // The part files: header and directory in part 0, then every member at its offset.
    parts.assign(ends.size(), std::string());
    std::string& first = parts[0];
    first.assign(size_t(kHeaderSize + directorySize), '\0');
    PutU32(first, 0, uint32_t(directorySize));
    PutU32(first, 4, uint32_t(mMembers.size()));
    first[8] = char(uint8_t(parts.size()));
    // Name offsets count from the directory's start, so the header size is added when the name is
    // written. With two members the first name has offset 32 and sits at byte 56.
    size_t nameOffset = mMembers.size() * kEntrySize;
    for (size_t n = 0; n < order.size(); ++n)
    {
        size_t i = order[n];
        size_t entry = kHeaderSize + n * kEntrySize;
        PutU32(first, entry, uint32_t(mMembers[i].mBytes.size()));
        PutU32(first, entry + 4, uint32_t(offsetOf[i]));
        PutU32(first, entry + 8, uint32_t(nameOffset));
        first[entry + 12] = char(uint8_t(partOf[i]));
        // Replaces as many bytes as it inserts, so the directory keeps its size and the 0 after
        // the name remains from the fill.
        first.replace(kHeaderSize + nameOffset, mMembers[i].mName.size(), mMembers[i].mName);
        nameOffset += mMembers[i].mName.size() + 1;
    }
    for (size_t i = 0; i < mMembers.size(); ++i)
    {
        std::string& part = parts[size_t(partOf[i])];
        // Offsets within a part rise in the order of adding, so appending in that order needs only
        // zero padding up to each offset.
        if (part.size() < offsetOf[i])
        {
            part.resize(size_t(offsetOf[i]), '\0');
        }
        part += mMembers[i].mBytes;
    }
    return true;
}

bool ArchiveWriter::Write(const std::string& archivePath, std::string& error) const
{
    std::vector<std::string> parts;
    if (!Build(parts, error))
    {
        return false;
    }
    for (size_t part = 0; part < parts.size(); ++part)
    {
        std::string path = GetPartPath(archivePath, int(part));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(parts[part].data(), std::streamsize(parts[part].size()));
        // Closing flushes the buffer, so the test after it catches late write errors as well as a
        // failed open.
        out.close();
        if (!out)
        {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
