#include "render/core/Vu1ModuleBatch.h"

#include "render/core/Vu1ModuleRoutines.h"
#include "tests/render/core/Vu1ModuleHarness.h"
#include "tests/support/HostReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
using vu1test::Vu1ModuleHarness;

// The same batch in two harnesses: memory, registers and parameter pointer. The batch lies in the lower half, where
// no read of it wraps round to quadword 0: the base word is data to a routine that reads it, and only its use as the
// base is compared.
void LayOutBatch(std::mt19937& random, Vu1ModuleHarness& a, Vu1ModuleHarness& b)
{
    constexpr uint32_t tops = 0;
    for (Vu1ModuleHarness* h : {&a, &b})
    {
        h->SetTops(tops);
    }
    for (uint32_t q = 0; q < kVu1MemoryQwords; ++q)
    {
        Qword value;
        for (uint32_t& word : value.w)
        {
            // Small integers (addresses, counts, colours), small floats, and any bit pattern.
            uint32_t pick = random();
            word = (pick & 3) == 0   ? (pick >> 2) % 1024
                   : (pick & 3) == 1 ? VuFloatToWord(float(int32_t(pick >> 8) % 8192) / 256.0f)
                                     : pick;
        }
        a.Vu().Data(q) = value;
        b.Vu().Data(q) = value;
    }
    auto below = [&](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
    uint32_t n = below(kVu1MaxBatchVertices + 1);
    auto component = [&] { return kVu1Components + below(kVu1ComponentQwords - kVu1MaxBatchVertices); };
    // H0.w: the vertex-alpha stream's address (ALPHA_VTX_ALPHA), or a skinned batch's bone count.
    Qword h0 = {{n, 3 * n, 3 * ((n + 3) & ~3u), component()}};
    Qword h1 = {{component(), component(), component(), component()}};
    // A clip range over some of the vertices, so that the clipping modules send something.
    uint32_t first = below(20);
    Qword q10 = {{below(0x4000), 3 * first, 3 * (first + below(40)), h1.w[0] + first + 3}};
    uint32_t parameters = tops + kVu1Parameters + below(kVu1ParameterQwords);
    VuVector vf[32];
    for (VuVector& v : vf)
    {
        v = {float(below(512)), float(below(512)), float(below(512)), 1.0f};
    }
    for (Vu1ModuleHarness* h : {&a, &b})
    {
        h->At(kVu1Header0) = h0;
        h->At(kVu1Header1) = h1;
        h->At(kVu1Constants + kVuQClipWord) = q10;
        h->Vu().SetVi(kVuRegParameters, parameters);
        for (uint32_t r = 0; r < 32; ++r)
        {
            h->Vu().SetVf(r, vf[r]);
        }
    }
}

void ExpectSameKicks(const Vu1ModuleHarness& a, const Vu1ModuleHarness& b)
{
    ASSERT_EQ(a.Kicked().size(), b.Kicked().size());
    for (size_t i = 0; i < a.Kicked().size(); ++i)
    {
        const vu1test::GifLine& x = a.Kicked()[i];
        const vu1test::GifLine& y = b.Kicked()[i];
        ASSERT_TRUE(x.mKind == y.mKind && x.mValue == y.mValue && x.mAddress == y.mAddress && x.mEop == y.mEop &&
                    x.mPrim == y.mPrim)
            << "GIF line " << i;
    }
}

// Only the modules write the output base word, always 0 or 512; one with other bits set (a corrupt display list, a
// batch header that lies over it) must not move a routine's output buffer into the batch data. Every routine acts
// exactly as on the word without them.
TEST(Vu1ModuleBatch, EveryRoutineIgnoresTheStrayBitsOfTheOutputBaseWord)
{
    RegisterVu1ModuleRoutines();
    // Random packets make the GIF and GS complain; that is not what is tested here.
    HostReportCapture reports;
    const uint32_t strayBits[] = {0x00000007, 0x000001F0, 0x00000400, 0xFFFFFDFF};
    std::mt19937 random(5150);
    Vu1ModuleHarness dirty;
    Vu1ModuleHarness clean;
    for (uint32_t call = kVuModuleHostCallBase; call <= kVuHostCallInitProjectorsSecondEntry; ++call)
    {
        Vu1HostCall routine = Vu1::GetHostCall(call);
        if (routine == nullptr)
        {
            continue;
        }
        for (uint32_t round = 0; round < 2 * std::size(strayBits); ++round)
        {
            uint32_t base = (round & 1) != 0 ? kVu1OutputBuffer1 : kVu1OutputBuffer0;
            uint32_t stray = strayBits[round / 2];
            SCOPED_TRACE(testing::Message() << "host call " << call << " base " << base << " stray bits " << stray);
            LayOutBatch(random, dirty, clean);
            dirty.SetOutputBase(base | stray);
            clean.SetOutputBase(base);

            routine(dirty.Vu());
            routine(clean.Vu());

            // A routine that leaves the word alone leaves the stray bits; one that flips it writes 0 or 512.
            if (dirty.OutputBase() == (base | stray))
            {
                dirty.SetOutputBase(base);
            }
            for (uint32_t q = 0; q < kVu1MemoryQwords; ++q)
            {
                ASSERT_EQ(0, std::memcmp(&dirty.Vu().Data(q), &clean.Vu().Data(q), sizeof(Qword))) << "quadword " << q;
            }
            for (uint32_t r = 0; r < 16; ++r)
            {
                ASSERT_EQ(dirty.Vu().GetVi(r), clean.Vu().GetVi(r)) << "vi" << r;
            }
            ExpectSameKicks(dirty, clean);
        }
    }
}
} // namespace
