#include "mesh/static/StaticMeshPackets.h"

#include "host/system/GuestMemory.h"
#include "render/core/DisplayListBuilder.h"

namespace
{

constexpr uint32_t kQwordBytes = 16;
// Vector-unit addresses (buffer-relative) of the uploads.
constexpr uint32_t kParameterAddress = 0x1B8;
constexpr uint32_t kConstantAddress = 0x1E4;
constexpr uint32_t kAmbientCubeAddress = 0x1EF;
constexpr uint32_t kQuantisationAddress = 0x0B5;
constexpr uint32_t kQuantisationQwords = 2;
constexpr uint32_t kAmbientCubeQwords = 6;
// The instanced draw sends the constant block up to the first ambient colour, or only its transform part.
constexpr uint32_t kInstanceConstantQwords = 12;
constexpr uint32_t kInstanceTransformFirst = 4;
constexpr uint32_t kInstanceTransformQwords = 8;
// Both halves of vector-unit memory get the constants once.
constexpr int kUploadsPerDraw = 2;
constexpr uint32_t kUnpackFlags = kVifUnpackUnsigned | kVifUnpackAddTops;

uint32_t Unpack(uint32_t qwords, uint32_t address)
{
    return VifUnpackV4_32(qwords, kUnpackFlags | address);
}

const uint8_t* Qwords(const void* base, uint32_t first)
{
    return static_cast<const uint8_t*>(base) + first * kQwordBytes;
}

// A CALL of a stored chain; the next tag's first word reaches the chain's last code.
void AppendCall(DisplayListBuilder& builder, uint32_t address, uint32_t code0, uint32_t code1)
{
    builder.OpenTag(kListTagCall, ListTagWord(kListTagCall) | uint64_t(address) << 32);
    builder.AppendWord(code0);
    builder.AppendWord(code1);
}

// An empty CNT whose two VIF words are the clip flags for the chain just called and the program start.
void AppendStart(DisplayListBuilder& builder, uint32_t clipWord, uint32_t start)
{
    builder.CloseTag();
    builder.OpenTag(kListTagCnt);
    builder.AppendWord(clipWord);
    builder.AppendWord(start);
    builder.CloseTag();
}

// The parameters in a CNT of their own; returns where they lie in the list.
const uint8_t* AppendParameters(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw)
{
    builder.CloseTag();
    builder.OpenTag(kListTagCnt);
    builder.AppendWord(kVifStcycl44);
    builder.AppendWord(Unpack(draw.mParameterQwords, kParameterAddress));
    const uint8_t* parameters = builder.mWrite;
    builder.AppendQwords(draw.mParameters, draw.mParameterQwords);
    return parameters;
}

// The constants (remembered where they lie) and the quantisation, inline in the open CNT.
const uint8_t* AppendConstants(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw)
{
    builder.AppendDataCode(Unpack(draw.mConstantQwords, kConstantAddress));
    const uint8_t* constants = builder.mWrite;
    builder.AppendQwords(draw.mConstants, draw.mConstantQwords);
    builder.AppendDataCode(Unpack(kQuantisationQwords, kQuantisationAddress));
    builder.AppendQwords(draw.mQuantisation, kQuantisationQwords);
    return constants;
}

void AppendAmbientCube(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw)
{
    builder.AppendDataCode(Unpack(kAmbientCubeQwords, kAmbientCubeAddress));
    builder.AppendQwords(draw.mAmbientCube, kAmbientCubeQwords);
}

// The packet's clip flags arrive as the first VIF word of the next tag.
void AppendClipFlagsUnpack(DisplayListBuilder& builder)
{
    builder.AppendDataCode(ConsoleStaticMesh::kClipFlagsUnpack);
}

// Where the uploads of a batch's first packet lie in the list; the constants are null when they were not sent.
struct FirstPacketUploads
{
    const uint8_t* mParameters = nullptr;
    const uint8_t* mConstants = nullptr;
};

// The batch's parameters, then the constants and the quantisation while a half of vector-unit memory lacks them (or
// the ambient cube on its own when the mesh uploads light colours per material), then the call of the first packet.
FirstPacketUploads AppendFirstPacket(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw,
                                     const VisiblePacket& first, int& uploads)
{
    FirstPacketUploads out;
    out.mParameters = AppendParameters(builder, draw);
    if (uploads < kUploadsPerDraw)
    {
        out.mConstants = AppendConstants(builder, draw);
        ++uploads;
    }
    else if (draw.mMaterialLightColors)
    {
        AppendAmbientCube(builder, draw);
    }
    AppendCall(builder, draw.mPacketAddresses[first.mPacketIndex], kVifNop, kVifNop);
    return out;
}

} // namespace

int SelectVisiblePackets(const StaticMeshBatch& batch, bool clipping, QuantisedBoxTest test, void* context,
                         VisiblePacket* visible, uint32_t& clipUnion)
{
    const int n = batch.mPacketCount;
    bool testEach = clipping;
    if (clipping && n >= kWholeBatchTestPackets)
    {
        const int32_t whole = test(batch.mBox, context);
        if (whole < 0)
        {
            return 0;
        }
        testEach = whole != 0;
    }
    int count = 0;
    for (int j = 0; j < n; ++j)
    {
        int32_t flags = 0;
        if (testEach)
        {
            flags = test(batch.mPacketBounds[j], context);
            if (flags < 0)
            {
                continue;
            }
        }
        visible[count].mClipFlags = static_cast<uint16_t>(flags);
        visible[count].mPacketIndex = static_cast<uint16_t>(j);
        clipUnion |= static_cast<uint32_t>(flags);
        ++count;
    }
    return count;
}

void AppendStaticMeshBatch(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw,
                           const VisiblePacket* visible, int count, int& uploads)
{
    if (count <= 0)
    {
        return;
    }
    const uint32_t savedKind = builder.mTagKind;
    const FirstPacketUploads first = AppendFirstPacket(builder, draw, visible[0], uploads);
    const uint8_t* parameters = first.mParameters;
    const uint8_t* constants = first.mConstants;
    if (count == 1)
    {
        AppendStart(builder, visible[0].mClipFlags, draw.mProgramStart);
    }
    else
    {
        // The second packet goes to the other half of vector-unit memory, which needs its own parameters and
        // constants.
        builder.CloseTag();
        builder.OpenTag(kListTagCnt);
        builder.AppendWord(visible[0].mClipFlags);
        builder.AppendWord(draw.mProgramStart);
        builder.CloseTag();
        builder.AppendReference(DmaAddr(parameters), draw.mParameterQwords, kVifNop,
                                Unpack(draw.mParameterQwords, kParameterAddress));
        if (uploads < kUploadsPerDraw && constants != nullptr)
        {
            builder.AppendReference(DmaAddr(constants), draw.mConstantQwords, kVifNop,
                                    Unpack(draw.mConstantQwords, kConstantAddress));
            builder.OpenTag(kListTagCnt);
            builder.AppendWord(kVifNop);
            builder.AppendWord(Unpack(kQuantisationQwords, kQuantisationAddress));
            builder.AppendQwords(draw.mQuantisation, kQuantisationQwords);
            builder.CloseTag();
            ++uploads;
        }
        else if (draw.mMaterialLightColors)
        {
            builder.OpenTag(kListTagCnt);
            builder.AppendWord(kVifNop);
            builder.AppendWord(Unpack(kAmbientCubeQwords, kAmbientCubeAddress));
            builder.AppendQwords(draw.mAmbientCube, kAmbientCubeQwords);
            builder.CloseTag();
        }
        AppendCall(builder, draw.mPacketAddresses[visible[1].mPacketIndex], kVifNop, kVifNop);
        for (int k = 2; k < count; ++k)
        {
            AppendCall(builder, draw.mPacketAddresses[visible[k].mPacketIndex], visible[k - 1].mClipFlags,
                       draw.mProgramStart);
        }
        AppendStart(builder, visible[count - 1].mClipFlags, draw.mProgramStart);
    }
    builder.mOpenTag = nullptr;
    builder.mTagKind = savedKind;
    // One buffer switch per program start.
    if (count % 2 != 0)
    {
        builder.mVu1Buffer ^= kVu1BufferFlip;
    }
}

void AppendStaticMeshProjectorBatch(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw,
                                    const StaticMeshProjectorPass& projectorPass, const VisiblePacket* visible,
                                    int count, int& uploads)
{
    if (count <= 0)
    {
        return;
    }
    const uint32_t savedKind = builder.mTagKind;
    // The layer passes of the first packet.
    const uint8_t* constants = AppendFirstPacket(builder, draw, visible[0], uploads).mConstants;
    AppendStart(builder, visible[0].mClipFlags, draw.mProgramStart);

    // The projector pass's half gets its parameters, the constants once per draw and the first packet's clip flags.
    builder.OpenTag(kListTagCnt);
    builder.AppendWord(kVifStcycl44);
    builder.AppendWord(Unpack(projectorPass.mParameterQwords, kParameterAddress));
    builder.AppendQwords(projectorPass.mParameters, projectorPass.mParameterQwords);
    if (uploads < kUploadsPerDraw)
    {
        if (constants != nullptr)
        {
            builder.CloseTag();
            builder.AppendReference(DmaAddr(constants), draw.mConstantQwords, kVifNop,
                                    Unpack(draw.mConstantQwords, kConstantAddress));
            // A later batch without a projector pass draws every other packet in this half: it needs the
            // quantisation here too.
            builder.OpenTag(kListTagCnt);
            builder.AppendDataCode(Unpack(kQuantisationQwords, kQuantisationAddress));
            builder.AppendQwords(draw.mQuantisation, kQuantisationQwords);
        }
        else
        {
            AppendConstants(builder, draw);
        }
        ++uploads;
    }
    else if (draw.mMaterialLightColors)
    {
        AppendAmbientCube(builder, draw);
    }
    builder.EnsureCnt();
    AppendClipFlagsUnpack(builder);
    AppendStart(builder, visible[0].mClipFlags, projectorPass.mProgramStart);

    // Each further packet: its call (whose tag finishes the previous packet's projector pass), its layer passes, and
    // its clip flags unpacked again for its projector pass.
    for (int k = 1; k < count; ++k)
    {
        const bool afterSetUp = k == 1;
        AppendCall(builder, draw.mPacketAddresses[visible[k].mPacketIndex],
                   afterSetUp ? kVifNop : visible[k - 1].mClipFlags,
                   afterSetUp ? kVifNop : projectorPass.mProgramStart);
        builder.CloseTag();
        builder.OpenTag(kListTagCnt);
        builder.AppendWord(visible[k].mClipFlags);
        builder.AppendWord(draw.mProgramStart);
        AppendClipFlagsUnpack(builder);
    }
    if (count > 1)
    {
        builder.AppendWord(visible[count - 1].mClipFlags);
        builder.AppendWord(projectorPass.mProgramStart);
    }
    builder.CloseTag();
    builder.mOpenTag = nullptr;
    builder.mTagKind = savedKind;
}

void AppendStaticMeshInstances(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw, uint32_t restartStart,
                               int instanceCount,
                               void (*instanceAt)(int index, StaticMeshInstanceUploads& out, void* context),
                               void* context, int& uploads)
{
    const uint8_t* parameters = AppendParameters(builder, draw);
    for (int i = 0; i < instanceCount; ++i)
    {
        StaticMeshInstanceUploads instance;
        instanceAt(i, instance, context);
        builder.EnsureCnt();
        if (uploads < kUploadsPerDraw)
        {
            builder.AppendDataCode(Unpack(kInstanceConstantQwords, kConstantAddress));
            builder.AppendQwords(instance.mConstants, kInstanceConstantQwords);
            builder.AppendDataCode(Unpack(kQuantisationQwords, kQuantisationAddress));
            builder.AppendQwords(draw.mQuantisation, kQuantisationQwords);
            ++uploads;
        }
        else
        {
            builder.AppendDataCode(Unpack(kInstanceTransformQwords, kConstantAddress + kInstanceTransformFirst));
            builder.AppendQwords(Qwords(instance.mConstants, kInstanceTransformFirst), kInstanceTransformQwords);
        }
        if (i < kUploadsPerDraw)
        {
            if (i == 1)
            {
                builder.AppendReference(DmaAddr(parameters), draw.mParameterQwords, kVifStcycl44,
                                        Unpack(draw.mParameterQwords, kParameterAddress));
            }
            AppendCall(builder, draw.mPacketAddresses[0], kVifNop, kVifNop);
            AppendStart(builder, instance.mClipWord, draw.mProgramStart);
        }
        else
        {
            // The packet is still in this half of vector-unit memory: only the constants changed.
            AppendStart(builder, kVifNop, restartStart);
        }
        builder.mVu1Buffer ^= kVu1BufferFlip;
    }
    builder.CloseTag();
}
