#include "tests/host/gs/GsTestSupport.h"

#include "tests/support/HostReportCapture.h"

#include <limits>

namespace
{
uint32_t Next(uint32_t& seed)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}
} // namespace

// Random data on every path and random register values (addresses of every kind, NaN and huge Q, any storage mode,
// transfers of any size at any address) are reported where they are faults and never crash, hang or write outside
// local memory. The scissor is kept small so that random primitives stay cheap.
TEST(GsRobustness, RandomDataOnEveryPath)
{
    // Thousands of reports of faults: kept, not printed.
    HostReportCapture reports;
    Gs gs;
    gs.SetThreadCount(3);
    uint32_t seed = 0x9E3779B9u;
    std::vector<Qword> vu(1024);
    for (int round = 0; round < 400; ++round)
    {
        gs.WriteRegister(kGsScissor_1, Scissor(0, 31, 0, 31));
        GifBuilder b;
        uint32_t tags = 1 + Next(seed) % 4;
        for (uint32_t t = 0; t < tags; ++t)
        {
            uint32_t nloop = Next(seed) % 12;
            uint32_t flg = Next(seed) % 4;
            uint32_t nreg = Next(seed) % 16;
            uint64_t regs = static_cast<uint64_t>(Next(seed)) << 32 | Next(seed);
            b.Tag(nloop, Next(seed) % 3 == 0, flg, nreg, regs, Next(seed) % 2 == 0, Next(seed) & 0x7FF);
            uint32_t qwords = nloop * (nreg == 0 ? 16 : nreg);
            for (uint32_t i = 0; i < qwords && i < 200; ++i)
            {
                uint32_t w2 = Next(seed);
                // No A+D write reaches the scissor.
                if ((w2 & 0xFF) == kGsScissor_1)
                {
                    w2 ^= 1;
                }
                b.Words(Next(seed), Next(seed), w2, Next(seed));
            }
        }
        switch (round % 3)
        {
            case 0:
                gs.GetGif().WritePath2(b.mData.data(), b.mData.size());
                gs.GetGif().EndPath(GifPath::Path2);
                break;
            case 1:
                gs.GetGif().WritePath3(b.mData.data(), b.mData.size());
                gs.GetGif().EndPath(GifPath::Path3);
                break;
            default:
                for (size_t i = 0; i < vu.size(); ++i)
                {
                    vu[i] = b.mData[i % b.mData.size()];
                }
                gs.GetGif().KickPath1(vu.data(), static_cast<uint32_t>(vu.size()), Next(seed));
                break;
        }
        // Direct register writes of any value.
        for (int i = 0; i < 8; ++i)
        {
            uint32_t address = Next(seed) % 0x70;
            if (address != kGsScissor_1)
            {
                gs.WriteRegister(address, static_cast<uint64_t>(Next(seed)) << 32 | Next(seed));
            }
        }
        gs.WriteRegister(kGsRgbaq, Rgbaq(1, 2, 3, 4, std::numeric_limits<float>::quiet_NaN()));
        gs.WriteRegister(kGsPrim, kGsPrimTriangle | 0x10);
        for (int i = 0; i < 3; ++i)
        {
            gs.WriteRegister(kGsSt, St(1e38f, -1e38f));
            gs.WriteRegister(kGsXyz2, static_cast<uint64_t>(Next(seed)) << 32 | Next(seed));
        }
    }
    std::vector<uint8_t> picture(32 * 32 * 4);
    EXPECT_TRUE(gs.ReadImage(0, 1, kGsPsmCt32, 0, 0, 32, 32, picture.data()));
    EXPECT_GT(gs.GetErrorCount() + gs.GetGif().GetErrorCount(), 0u);
}
