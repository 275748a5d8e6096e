// make_sample_textures: draws the sample disc's source images as PNG files into a folder.
//   make_sample_textures folder
// brick.png (64 x 64, many colours), floor.png (32 x 32, a two-tone checker), panel.png (128 x 64, a 200-step
// gradient with a frame), sky.png (64 x 64, a smooth gradient) and cloth.png (32 x 32, the figure's striped blue
// cloth with a light seam). The drawings are arithmetic, so every build
// makes the same bytes.
#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/ctx/CtxWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | (a & 0xFF) << 24;
}

} // namespace

int main(int argc, char** argv)
{
    OptionReader reader("make_sample_textures", "make_sample_textures folder");
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    std::string folder = arguments[0].c_str();
    struct Named
    {
        const char* mName;
        ctx::Image mImage;
    };
    const Named images[] = {
        {"brick.png", ctx::DrawImage(64, 64,
                                     [](uint32_t x, uint32_t y)
                                     {
                                         uint32_t row = y / 8;
                                         uint32_t shifted = x + (row & 1) * 8;
                                         bool mortar = y % 8 == 7 || shifted % 16 == 15;
                                         uint32_t grain = (x * 7 + y * 13) % 24;
                                         return mortar ? Rgba(170, 165, 150) : Rgba(140 + grain, 60 + grain / 2, 40);
                                     })},
        {"floor.png", ctx::DrawImage(32, 32,
                                     [](uint32_t x, uint32_t y)
                                     { return ((x / 8 + y / 8) & 1) ? Rgba(60, 60, 70) : Rgba(200, 200, 190); })},
        {"panel.png", ctx::DrawImage(128, 64,
                                     [](uint32_t x, uint32_t y)
                                     {
                                         bool frame = x < 2 || y < 2 || x > 125 || y > 61;
                                         uint32_t step = (x * 200) / 128;
                                         return frame ? Rgba(20, 20, 20) : Rgba(step, 40 + step / 4, 255 - step);
                                     })},
        {"sky.png", ctx::DrawImage(64, 64, [](uint32_t, uint32_t y) { return Rgba(90 + y, 140 + y, 230); })},
        {"cloth.png", ctx::DrawImage(32, 32,
                                     [](uint32_t x, uint32_t y)
                                     {
                                         bool seam = x == 0 || x == 16;
                                         bool stripe = (y / 4) % 2 == 0;
                                         return seam     ? Rgba(230, 220, 170)
                                                : stripe ? Rgba(40, 60, 170)
                                                         : Rgba(80, 110, 220);
                                     })},
    };
    for (const Named& named : images)
    {
        std::string error;
        if (!ctx::WritePng(folder + "/" + named.mName, named.mImage, error))
        {
            std::fprintf(stderr, "make_sample_textures: %s\n", MessageSafeText(error).c_str());
            return 1;
        }
    }
    return 0;
}
