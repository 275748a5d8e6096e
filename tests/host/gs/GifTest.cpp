#include "tests/host/gs/GsTestSupport.h"

#include "host/gs/GsRecorder.h"

namespace
{
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}
} // namespace

// PACKED data as the renderer's DRAW sends it: ST sets Q for the following RGBAQ, every tag starts with Q = 1.0, and
// bit 15 of the XYZF2 w word (ADC) turns the write into XYZF3.
TEST(Gif, PackedRegistersAndTheirFormats)
{
    Gs gs;
    GifTextDump dump;
    gs.GetGif().SetObserver(&dump);
    GifBuilder b;
    b.Tag(1, false, 0, 4, 0x5412, true, 0x1C);
    b.Words(0x12345678, 0x9ABCDEF0, FloatWord(0.5f), 0);     // ST: Q = 0.5
    b.Words(0x1FF, 0x180, 0x17F, 0x1FE);                     // RGBAQ: low 8 bits of each word
    b.Words(0x8012, 0x9034, 0xABCDEF0, 0x0000A5F0 | 0x8000); // XYZF2 with ADC
    b.Words(0x0, 0x0, 0x0, 0x0);                             // XYZ2 (Z = 0)
    b.Tag(1, true, 0, 1, 0x1);
    b.Words(1, 2, 3, 4); // RGBAQ again: Q back to 1.0 in the new tag
    FeedPath3(gs, b);
    EXPECT_EQ(dump.GetText(), "P3 TAG NLOOP=1 EOP=0 PRE=1 PRIM=0x01C FLG=PACKED NREG=4 REGS=0x5412\n"
                              "P3 PRIM=0x000000000000001C\n"
                              "P3 ST=0x9ABCDEF012345678\n"
                              "P3 RGBAQ=0x3F000000FE7F80FF\n"
                              "P3 XYZF3=0x5FABCDEF90348012\n"
                              "P3 XYZ2=0x0000000000000000\n"
                              "P3 TAG NLOOP=1 EOP=1 PRE=0 PRIM=0x000 FLG=PACKED NREG=1 REGS=0x1\n"
                              "P3 RGBAQ=0x3F80000004030201\n");
    EXPECT_TRUE(gs.GetGif().IsPathIdle(GifPath::Path3));
}

// REGLIST takes 64-bit values; an odd count leaves the last quadword's upper half as padding. A+D and NOP
// descriptors write nothing there.
TEST(Gif, RegListWithAnOddCountSkipsThePadding)
{
    Gs gs;
    GifTextDump dump;
    gs.GetGif().SetObserver(&dump);
    gs.WriteRegister(kGsPrim, kGsPrimSprite);
    GifBuilder b;
    b.Tag(3, false, 1, 1, 0x5);
    b.Raw(Xyz(16, 16, 1), Xyz(32, 32, 2));
    b.Raw(Xyz(48, 48, 3), 0xDEADBEEFDEADBEEFull);
    b.Tag(1, true, 1, 3, 0xFE3);
    b.Raw(Uv(8, 8), 0x1234);
    b.Raw(0x5678, 0);
    FeedPath3(gs, b);
    EXPECT_EQ(dump.GetText(), "P3 TAG NLOOP=3 EOP=0 PRE=0 PRIM=0x000 FLG=REGLIST NREG=1 REGS=0x5\n"
                              "P3 XYZ2=0x0000000100100010\n"
                              "P3 XYZ2=0x0000000200200020\n"
                              "P3 XYZ2=0x0000000300300030\n"
                              "P3 TAG NLOOP=1 EOP=1 PRE=0 PRIM=0x000 FLG=REGLIST NREG=3 REGS=0xFE3\n"
                              "P3 UV=0x0000000000080008\n");
    EXPECT_EQ(gs.GetErrorCount(), 0u);
}

// A packet split into pieces at any quadword goes on where it stopped, on each path independently.
TEST(Gif, PacketsContinueAcrossPieces)
{
    GifBuilder b;
    b.Tag(2, false, 0, 2, 0x41, true, 0x6);
    b.Words(10, 20, 30, 40);
    b.Words(0, 0, 0, 0);
    b.Words(10, 20, 30, 40);
    b.Words(64 << 4, 32 << 4, 0, 0);
    b.Tag(0, true, 0, 1, 0xE);

    Gs whole;
    GsPrimitiveRecorder wholeRecorder;
    whole.SetObserver(&wholeRecorder);
    SetupTarget(whole, 64, 32);
    whole.GetGif().WritePath2(b.mData.data(), b.mData.size());

    Gs pieces;
    GsPrimitiveRecorder piecesRecorder;
    pieces.SetObserver(&piecesRecorder);
    SetupTarget(pieces, 64, 32);
    // An unrelated PATH3 packet arrives between the pieces.
    GifBuilder other;
    other.AdPacket({{kGsFogcol, 0x123456}});
    for (size_t i = 0; i < b.mData.size(); ++i)
    {
        pieces.GetGif().WritePath2(&b.mData[i], 1);
        EXPECT_EQ(pieces.GetGif().IsPathIdle(GifPath::Path2), i >= 4);
        FeedPath3(pieces, other);
    }
    ASSERT_EQ(piecesRecorder.GetPrimitives().size(), 1u);
    EXPECT_EQ(piecesRecorder.ToText(), wholeRecorder.ToText());
    EXPECT_EQ(pieces.GetRegister(kGsFogcol), 0x123456u);
    EXPECT_EQ(ReadPicture(pieces, 0, 1, kGsPsmCt32, 64, 32).mRgba, ReadPicture(whole, 0, 1, kGsPsmCt32, 64, 32).mRgba);
}

TEST(Gif, DataEndingInsideATagIsReportedAndDropped)
{
    Gs gs;
    GifTextDump dump;
    gs.GetGif().SetObserver(&dump);
    GifBuilder b;
    b.Tag(4, true, 0, 1, 0xE);
    b.Ad(kGsFogcol, 1);
    gs.GetGif().WritePath2(b.mData.data(), b.mData.size());
    EXPECT_FALSE(gs.GetGif().IsPathIdle(GifPath::Path2));
    EXPECT_FALSE(gs.GetGif().EndPath(GifPath::Path2));
    EXPECT_TRUE(gs.GetGif().IsPathIdle(GifPath::Path2));
    EXPECT_EQ(gs.GetGif().GetErrorCount(), 1u);
    EXPECT_NE(dump.GetText().find("P2 ERROR the data ended inside a GIF tag with 3 of its loops still to come"),
              std::string::npos);
    // The next piece starts with a new tag.
    GifBuilder c;
    c.AdPacket({{kGsFogcol, 2}});
    gs.GetGif().WritePath2(c.mData.data(), c.mData.size());
    EXPECT_EQ(gs.GetRegister(kGsFogcol), 2u);
    // A tag finished without the end-of-packet bit waits for the next tag: not a fault.
    GifBuilder d;
    d.AdPacket({{kGsFogcol, 3}}, false);
    gs.GetGif().WritePath2(d.mData.data(), d.mData.size());
    EXPECT_TRUE(gs.GetGif().EndPath(GifPath::Path2));
    EXPECT_EQ(gs.GetGif().GetErrorCount(), 1u);
}

// XGKICK reads one packet, wrapping at the end of VU memory, and stops after the tag with EOP and its data.
TEST(Gif, Path1ReadsOnePacketAndWrapsRoundVuMemory)
{
    Gs gs;
    std::vector<Qword> vu(16, Qword{{0, 0, 0, 0}});
    GifBuilder b;
    b.Tag(1, false, 0, 1, 0xE);
    b.Ad(kGsFogcol, 0x10);
    b.Tag(1, true, 0, 1, 0xE);
    b.Ad(kGsFogcol, 0x20);
    b.Tag(1, true, 0, 1, 0xE); // a second packet, not read
    b.Ad(kGsFogcol, 0x30);
    for (size_t i = 0; i < b.mData.size(); ++i)
    {
        vu[(14 + i) % 16] = b.mData[i];
    }
    EXPECT_EQ(gs.GetGif().KickPath1(vu.data(), 16, 14 + 16), 4u);
    EXPECT_EQ(gs.GetRegister(kGsFogcol), 0x20u);
    EXPECT_EQ(gs.GetGif().GetErrorCount(), 0u);
}

TEST(Gif, Path1PacketWithoutAnEndIsStopped)
{
    Gs gs;
    // Tags with NLOOP 0 and no EOP everywhere: the GIF would go round for ever.
    std::vector<Qword> vu(8, Qword{{0, 0, 0, 0}});
    EXPECT_EQ(gs.GetGif().KickPath1(vu.data(), 8, 3), 8u);
    EXPECT_EQ(gs.GetGif().GetErrorCount(), 1u);
    EXPECT_TRUE(gs.GetGif().IsPathIdle(GifPath::Path1));
    // A tag whose count runs past the memory is stopped the same way.
    GifBuilder b;
    b.Tag(0x7FFF, true, 0, 1, 0xF);
    vu[0] = b.mData[0];
    EXPECT_EQ(gs.GetGif().KickPath1(vu.data(), 8, 0), 8u);
    EXPECT_EQ(gs.GetGif().GetErrorCount(), 2u);
    EXPECT_TRUE(gs.GetGif().IsPathIdle(GifPath::Path1));
}

// NREG 0 means sixteen registers.
TEST(Gif, NregZeroMeansSixteen)
{
    Gs gs;
    GifTextDump dump;
    gs.GetGif().SetObserver(&dump);
    GifBuilder b;
    b.Tag(1, true, 0, 0, 0xEFFFFFFFFFFFFFFFull);
    for (int i = 0; i < 15; ++i)
    {
        b.Raw(0, 0);
    }
    b.Ad(kGsFogcol, 7);
    FeedPath3(gs, b);
    EXPECT_EQ(gs.GetRegister(kGsFogcol), 7u);
    EXPECT_TRUE(gs.GetGif().IsPathIdle(GifPath::Path3));
}

// A vertex kicked with ADC takes its place in the strip but draws nothing.
TEST(Gif, AdcVertexDrawsNothing)
{
    Gs gs;
    GsPrimitiveRecorder recorder;
    gs.SetObserver(&recorder);
    SetupTarget(gs, 64, 64);
    GifBuilder b;
    b.Tag(5, true, 0, 2, 0x41, true, 0x4);
    const int xy[5][2] = {{0, 0}, {60, 0}, {0, 60}, {60, 60}, {0, 63}};
    for (int i = 0; i < 5; ++i)
    {
        b.Words(255, 255, 255, 128);
        b.Words(static_cast<uint32_t>(xy[i][0] << 4), static_cast<uint32_t>(xy[i][1] << 4), 0, i == 3 ? 0x8000 : 0);
    }
    FeedPath3(gs, b);
    // Triangles end at vertices 2, 3 (ADC: skipped) and 4.
    ASSERT_EQ(recorder.GetPrimitives().size(), 2u);
    GsPicture picture = ReadPicture(gs, 0, 1, kGsPsmCt32, 64, 64);
    EXPECT_EQ(PixelAt(picture, 50, 40), 0u); // inside only the skipped triangle (60,0)-(0,60)-(60,60)
    EXPECT_EQ(PixelAt(picture, 5, 5), 0x80FFFFFFu);
    EXPECT_EQ(PixelAt(picture, 2, 61), 0x80FFFFFFu);
}
