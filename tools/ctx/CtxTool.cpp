// ctx: converts a PNG image into a ".ctx" texture file.
//   ctx [--format rgba32|rgba16|i8|i4] [--levels N] input.png output.ctx
// N 0 writes every level down to 8 pixels (at most 4); the default is 1.
#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/ctx/CtxWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    ctx::Options options;
    // In the order of the usage's names.
    constexpr uint32_t kFormats[] = {ctx::kRgba8888, ctx::kRgba5551, ctx::kIndex8, ctx::kIndex4};
    int format = 0;
    OptionReader reader("ctx", "ctx [--format rgba32|rgba16|i8|i4] [--levels N] input.png output.ctx");
    reader.Choice("--format", format, {"rgba32", "rgba16", "i8", "i4"}).Integer("--levels", options.mLevels, 0u, 12u);
    if (!reader.Read(argc, argv, 2, 2))
    {
        return reader.ExitStatus();
    }
    options.mFormat = kFormats[format];
    const std::string& input = reader.Positional()[0];
    const std::string& output = reader.Positional()[1];
    ctx::Image image;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ctx::ReadPng(input, image, error) || !ctx::EncodeCtx(image, options, bytes, error) ||
        !ctx::WriteFile(output, bytes, error))
    {
        std::fprintf(stderr, "ctx: %s: %s\n", MessageSafeText(input).c_str(), MessageSafeText(error).c_str());
        return 1;
    }
    return 0;
}
