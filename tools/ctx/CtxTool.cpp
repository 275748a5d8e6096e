// ctx: converts a PNG image into a ".ctx" texture file.
//   ctx [--format rgba32|rgba16|i8|i4] [--levels N] input.png output.ctx
// N 0 writes every level down to 8 pixels (at most 4); the default is 1.
#include "host/commandline/MessageSafeText.h"
#include "tools/ctx/CtxWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: ctx [--format rgba32|rgba16|i8|i4] [--levels N] input.png output.ctx\n");
    return 2;
}

bool ParseFormat(const char* name, uint32_t& format)
{
    struct Name
    {
        const char* mName;
        uint32_t mFormat;
    };
    const Name names[] = {
        {"rgba32", ctx::kRgba8888}, {"rgba16", ctx::kRgba5551}, {"i8", ctx::kIndex8}, {"i4", ctx::kIndex4}};
    for (const Name& entry : names)
    {
        if (std::strcmp(name, entry.mName) == 0)
        {
            format = entry.mFormat;
            return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    ctx::Options options;
    int at = 1;
    for (; at + 1 < argc && argv[at][0] == '-' && argv[at][1] == '-'; at += 2)
    {
        if (std::strcmp(argv[at], "--format") == 0)
        {
            if (!ParseFormat(argv[at + 1], options.mFormat))
            {
                return Usage();
            }
        }
        else if (std::strcmp(argv[at], "--levels") == 0)
        {
            char* end = nullptr;
            long levels = std::strtol(argv[at + 1], &end, 10);
            if (*end != '\0' || levels < 0 || levels > 12)
            {
                return Usage();
            }
            options.mLevels = uint32_t(levels);
        }
        else
        {
            return Usage();
        }
    }
    if (argc - at != 2)
    {
        return Usage();
    }
    ctx::Image image;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ctx::ReadPng(argv[at], image, error) || !ctx::EncodeCtx(image, options, bytes, error) ||
        !ctx::WriteFile(argv[at + 1], bytes, error))
    {
        std::fprintf(stderr, "ctx: %s: %s\n", MessageSafeText(argv[at]).c_str(), MessageSafeText(error).c_str());
        return 1;
    }
    return 0;
}
