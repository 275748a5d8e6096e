// make_archive: builds the disc archive from a folder of files.
//
//   make_archive [--part-size BYTES] SOURCE_FOLDER ARCHIVE
//
// Every regular file below SOURCE_FOLDER becomes a member named by its path relative to the folder (lower case, '/'
// separated). ARCHIVE is part 0 ("build/disc/FILES.DAT"); further parts are written beside it ("FILES01.DAT", ...)
// when the members do not fit one part of BYTES (default: as much as 32-bit offsets allow).

#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/archive/ArchiveWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace
{

constexpr const char* kUsage = "make_archive [--part-size BYTES] SOURCE_FOLDER ARCHIVE";

bool ReadHostFile(const std::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    long long partSize = 0;
    OptionReader reader("make_archive", kUsage);
    reader.Integer("--part-size", partSize, 1, std::numeric_limits<long long>::max());
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& positional = reader.Positional();
    std::filesystem::path source = positional[0];
    const std::string& archive = positional[1];

    // Members by their stored name, so that the part files come out the same on every machine and two host files
    // that would share one name are caught.
    std::map<std::string, std::filesystem::path> files;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(source, error);
    if (error)
    {
        std::fprintf(stderr, "make_archive: cannot read %s: %s\n", source.c_str(), error.message().c_str());
        return 1;
    }
    for (; walk != std::filesystem::recursive_directory_iterator(); walk.increment(error))
    {
        if (error)
        {
            break;
        }
        if (!walk->is_regular_file())
        {
            continue;
        }
        // A member is named by where it lies in the folder, not where a link leads; a link that leads out of the
        // folder would put a file from elsewhere on the disc, and is refused.
        if (walk->is_symlink())
        {
            std::error_code resolved;
            const std::filesystem::path target = std::filesystem::canonical(walk->path(), resolved);
            const std::filesystem::path inside = std::filesystem::canonical(source, resolved);
            const std::string lead = target.lexically_relative(inside).generic_string();
            if (resolved || lead.empty() || lead == ".." || lead.rfind("../", 0) == 0)
            {
                std::fprintf(
                    stderr, "make_archive: %s is a link that leads out of the folder (to %s); such links are refused\n",
                    MessageSafeText(walk->path().string()).c_str(), MessageSafeText(target.string()).c_str());
                return 1;
            }
        }
        std::string relative = walk->path().lexically_relative(source).generic_string();
        std::string name = ArchiveWriter::NormaliseName(relative);
        if (name.empty())
        {
            std::fprintf(stderr, "make_archive: cannot store the name %s\n", MessageSafeText(relative).c_str());
            return 1;
        }
        auto [at, added] = files.emplace(name, walk->path());
        if (!added)
        {
            std::fprintf(stderr, "make_archive: %s and %s have the same name in the archive\n", at->second.c_str(),
                         walk->path().c_str());
            return 1;
        }
    }
    if (error)
    {
        std::fprintf(stderr, "make_archive: cannot read %s: %s\n", source.c_str(), error.message().c_str());
        return 1;
    }

    ArchiveWriter writer{uint64_t(partSize)};
    for (const auto& [name, path] : files)
    {
        std::string bytes;
        if (!ReadHostFile(path, bytes))
        {
            std::fprintf(stderr, "make_archive: cannot read %s\n", path.c_str());
            return 1;
        }
        writer.AddFile(name, bytes);
    }
    std::vector<std::string> parts;
    std::string reason;
    if (!writer.Build(parts, reason) || !writer.Write(archive, reason))
    {
        std::fprintf(stderr, "make_archive: %s: %s\n", archive.c_str(), reason.c_str());
        return 1;
    }
    // Part files of an earlier, larger build would only confuse a reader of the folder.
    for (int part = int(parts.size()); part < ArchiveWriter::kMaxParts; ++part)
    {
        std::filesystem::path stale = ArchiveWriter::GetPartPath(archive, part);
        if (!std::filesystem::remove(stale, error))
        {
            break;
        }
    }
    std::printf("make_archive: %s: %zu files in %zu part file(s)\n", archive.c_str(), files.size(), parts.size());
    return 0;
}
