/*
 * Routines that start a VU1 batch, reuse vertices from the other output buffer, or send packets to
 * the GS. RunInit has to come before the projecting routines, because it builds the screen matrix
 * they use and resets the clip range and fog-state words. A projecting routine then writes
 * position and marks to XYZF and q to STQ w, and RunDraw completes the GIF tag, kicks the buffer
 * and flips the output base. Routines pass data on through VU1 registers and data memory, so some
 * rewrite positions, normals or headers in place for those that follow.
 */
#include "render/core/Vu1StartModules.h"

#include "render/core/GsRegisters.h"
#include "render/core/VuModuleId.h"

#include <algorithm>
#include <iterator>

namespace
{
// INIT_PROJECTORS keeps the clip word with its clip range, and the fog-state word, in registers across its stop for
// the second entry; no module between the two touches these.
constexpr uint32_t kVuRegSavedClipWord = 26;
constexpr uint32_t kVuRegSavedFogState = 27;

// The word of q8 that holds the fog-state word, and the clip range words of q10.
constexpr int kFogStateField = 3;
constexpr int kClipRangeFirstField = 1;
constexpr int kClipRangeLastField = 2;
constexpr int kClipRangeAddressField = 3;

// The render-state packet: a GIF tag of ten A+D writes, at TOPS + 919, the other half's clip buffer area.
constexpr uint32_t kRenderStatePacketOffset = 919;
// Must equal the number of register rows after the tag in RunRenderState: the GIF reads as many as
// the tag announces, so a row added there alone would not be read.
constexpr uint32_t kRenderStateRegisters = 10;
constexpr uint64_t kRenderStateTag = GifTag(kRenderStateRegisters, 1, true);
constexpr uint32_t kRenderStateQwords = 3;

// A skinned batch's bone table: seven quadwords a bone in the component area; vertex records of two quadwords.
constexpr uint32_t kBoneQwords = 7;
// Limits the bone count taken from the batch header, so that reads of the table stay inside the
// component area.
constexpr uint32_t kMaxBones = kVu1ComponentQwords / kBoneQwords;
constexpr uint32_t kSkinRecordQwords = 2;
constexpr uint32_t kMaxSkinRecords = kVu1ComponentQwords / kSkinRecordQwords;
// Bit 15 of a slot word: when it is set, the vertex is written with kVuMarkAdc. The other bits are
// a quadword offset from the output base, so 0x8006 means offset 6 with the mark.
constexpr uint32_t kSkinSlotNoCut = 0x8000;
// The last slot whose vertex lies inside the output buffer.
constexpr uint32_t kLastSkinSlot = kVu1OutputVertexQwords * (kVu1MaxBatchVertices - 1);

// INIT_STATIC and TRANS_STATIC turn the NORMAL w integer (0 or 128) into the cut by adding these and keeping the
// float's bit pattern: its low 16 bits are 0x8000 exactly when the sum lies in [128, 256).
constexpr float kStaticCutBias = 1.5f;
// NORMAL w 128 gives 128.5, pattern 0x43008000, and w 0 gives 0.5, pattern 0x3F000000. With the
// 1.5 of INIT_STATIC the sums are 129.5 (0x43018000) and 1.5 (0x3FC00000), so both biases yield
// the same low 16 bits.
constexpr float kTransStaticCutBias = 0.5f;
// Maps stored integers 0 to 248 onto -1 to 1 once 1 is subtracted: 0 gives -1, 124 gives 0 and 248
// gives 1.
constexpr float kStaticNormalScale = 1.0f / 124.0f;

// vi03 = TOPS (XTOP of this start) and vi02 = the parameter area: INIT, INIT_DIRECT and the later entries.
void SetEntryRegisters(Vu1& vu)
{
    uint32_t tops = vu.GetTop();
    vu.SetVi(kVuRegTops, tops);
    vu.SetVi(kVuRegParameters, tops + kVu1Parameters);
}

// x, y and z carry four fraction bits, so 100.5 is held as 1608. q is the reciprocal of the
// transformed w, by which perspective texture coordinates are multiplied.
struct Projected
{
    int32_t x;
    int32_t y;
    int32_t z;
    float q;
};

// Expects a matrix that already contains the viewport, as RunInit builds it or VuStaticDequantiser
// derives it; no offset is added after the division.
Projected Project(const VuVector matrix[4], float x, float y, float z)
{
    VuVector s = VuTransformPoint(x, y, z, matrix);
    float q = VuDivide(1.0f, s.w);
    return {VuFtoi4(s.x * q), VuFtoi4(s.y * q), VuFtoi4(s.z * q), q};
}

void WriteXyzf(Qword& xyzf, const Projected& p, uint32_t marks)
{
    xyzf = {{VuIntWord(p.x), VuIntWord(p.y), VuIntWord(p.z), marks}};
}

void RunInit(Vu1& vu)
{
    SetEntryRegisters(vu);
    Vu1ModuleBatch batch(vu);
    VuVector viewport = batch.Constant(kVuQViewport);
    VuVector size = batch.Constant(kVuQViewportSize);
    for (uint32_t row = 0; row < 4; ++row)
    {
        VuVector c = batch.Constant(kVuQClipMatrix + row);
        // The offset is multiplied by w here so that the later division by w restores it. Clip x 2
        // and w 4 with scale 100 and offset 2048 give (200 + 8192) / 4 = 2098, the same as 2 / 4 *
        // 100 + 2048.
        vu.SetVf(kVuRegScreenMatrix + row, {c.x * size.z + viewport.x * c.w, c.y * size.w + viewport.y * c.w,
                                            c.z * viewport.w + viewport.z * c.w, c.w});
    }
    Qword& clip = batch.ConstantQword(kVuQClipWord);
    // Words 1 to 3 start as an empty range. Word 0 is left alone, since it carries the clip word
    // the main processor set for the draw.
    clip.w[kClipRangeFirstField] = kVuNoClippedVertex;
    clip.w[kClipRangeLastField] = 0;
    clip.w[kClipRangeAddressField] = kVuNoClippedVertex;
    batch.ConstantQword(kVuQCamera).w[kFogStateField] = 0;
}

// INIT_MULTI3PLUS: the stop is the module's code; there is nothing to compute.
void RunInitMulti3Plus(Vu1&) {}

enum class LegacyKind
{
    LineStrip,
    LineList,
    TriangleStrip,
    TriangleList,
    QuadList,
};

// A marked vertex enters the GS vertex queue without drawing. In a quad list, vertices 0 and 1 of
// each four are marked, so vertex 2 draws triangle 0-1-2 and vertex 3 draws 1-2-3; the four
// corners must therefore come in strip order, not around the edge.
uint32_t LegacyMarks(LegacyKind kind, uint32_t vertex)
{
    bool cut = false;
    switch (kind)
    {
        case LegacyKind::LineStrip:
            cut = vertex == 0;
            break;
        case LegacyKind::LineList:
            cut = vertex % 2 == 0;
            break;
        case LegacyKind::TriangleStrip:
            cut = vertex < 2;
            break;
        case LegacyKind::TriangleList:
            cut = vertex % 3 < 2;
            break;
        case LegacyKind::QuadList:
            cut = vertex % 4 < 2;
            break;
    }
    return cut ? kVuMarkAdc : 0;
}

void ProjectLegacyVertex(const Vu1ModuleBatch& batch, uint32_t vertex, LegacyKind kind)
{
    VuVector p = batch.Position(vertex);
    Projected s = Project(batch.ScreenMatrix(), p.x, p.y, p.z);
    WriteXyzf(batch.Output(vertex, kVu1OutputXyzf), s, LegacyMarks(kind, vertex));
    // Lines are drawn untextured: their STQ w is left as it was.
    if (kind != LegacyKind::LineStrip && kind != LegacyKind::LineList)
    {
        batch.Output(vertex, kVu1OutputStq).w[3] = VuFloatToWord(s.q);
    }
}

// The kind is a template argument because the entries of kRoutines take just the Vu1.
template <LegacyKind kKind>
void RunInitLegacy(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    uint32_t end = kKind == LegacyKind::QuadList ? batch.FourStepEnd() : batch.SingleStepEnd();
    for (uint32_t i = 0; i < end; ++i)
    {
        ProjectLegacyVertex(batch, i, kKind);
    }
}

// Good for one run per unpacked batch: the integers are replaced by floats in place, and a second
// run would convert float bit patterns as if they were integers. Repeated passes use
// RunTransStatic.
void RunInitStatic(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    VuStaticDequantiser dequantiser(batch);
    uint32_t end = batch.SingleStepEnd();
    for (uint32_t i = 0; i < end; ++i)
    {
        dequantiser.Vertex(batch, i);
    }
}

void RunTransStatic(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    uint32_t end = batch.SingleStepEnd();
    for (uint32_t i = 0; i < end; ++i)
    {
        VuVector p = batch.Position(i);
        Projected s = Project(batch.ScreenMatrix(), p.x, p.y, p.z);
        float cut = VuWordItof(batch.NormalQword(i).w[3]) + kTransStaticCutBias;
        WriteXyzf(batch.Output(i, kVu1OutputXyzf), s, VuFloatToWord(cut));
        batch.Output(i, kVu1OutputStq).w[3] = VuFloatToWord(s.q);
    }
}

VuVector Scaled(const VuVector& row, float scale)
{
    return {row.x * scale, row.y * scale, row.z * scale, row.w * scale};
}

// Two walks are needed because vertices arrive grouped by bone, while later modules read them in
// output order. The first scatters each vertex to its slots, parking the model-space position in
// STQ and the normal in RGBA. The second gathers them into component arrays, writing over the bone
// table, so it must wait until the last bone is done.
void RunInitSkinned(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    const VuVector* screen = batch.ScreenMatrix();
    uint32_t bones = std::min(batch.Header0(3), kMaxBones);
    uint32_t record = batch.Header1(0);
    // One budget for all bones: each count is cut to what is left, and the walk ends at 0, so the
    // counts together cannot exceed kMaxSkinRecords.
    uint32_t recordsLeft = kMaxSkinRecords;
    for (uint32_t b = 0; b < bones && recordsLeft > 0; ++b)
    {
        VuVector bone[kBoneQwords];
        for (uint32_t k = 0; k < kBoneQwords; ++k)
        {
            bone[k] = VuQwordVector(batch.At(kVu1Components + kBoneQwords * b + k));
        }
        // The count is an integer in the w word of bone quadword 4, beside the first normal row.
        // Records of successive bones follow each other without a gap, so record runs on and is
        // not reset per bone.
        uint32_t count = std::min(batch.At(kVu1Components + kBoneQwords * b + 4).w[3], recordsLeft);
        recordsLeft -= count;
        for (uint32_t v = 0; v < count; ++v, record += kSkinRecordQwords)
        {
            const Qword position = batch.At(record);
            const Qword normal = batch.At(record + 1);
            VuVector q = VuQwordItof(position);
            VuVector n = VuQwordItof(normal);
            // Quadwords 0 to 2 are the position rows and 3 is the translation; 4 to 6 are a
            // separate set for normals, which take no translation.
            VuVector m = {bone[3].x + q.x * bone[0].x + q.y * bone[1].x + q.z * bone[2].x,
                          bone[3].y + q.x * bone[0].y + q.y * bone[1].y + q.z * bone[2].y,
                          bone[3].z + q.x * bone[0].z + q.y * bone[1].z + q.z * bone[2].z, 0.0f};
            VuVector nm = {n.x * bone[4].x + n.y * bone[5].x + n.z * bone[6].x,
                           n.x * bone[4].y + n.y * bone[5].y + n.z * bone[6].y,
                           n.x * bone[4].z + n.y * bone[5].z + n.z * bone[6].z, 0.0f};
            Projected s = Project(screen, m.x, m.y, m.z);
            // One record can fill two places in the output, which saves transforming a repeated
            // strip vertex again. Each slot carries its own mark.
            for (uint32_t slot : {position.w[3], normal.w[3]})
            {
                uint32_t offset = slot & ~kSkinSlotNoCut;
                // A slot outside the output buffer would write over the batch data or the other half.
                if (offset > kLastSkinSlot)
                {
                    continue;
                }
                uint32_t at = batch.Base() + offset;
                Qword& stq = vu.Data(at + kVu1OutputStq);
                VuSetQwordXyz(stq, m.x, m.y, m.z);
                stq.w[3] = VuFloatToWord(s.q);
                VuSetQwordXyz(vu.Data(at + kVu1OutputRgba), nm.x, nm.y, nm.z);
                WriteXyzf(vu.Data(at + kVu1OutputXyzf), s, (slot & kSkinSlotNoCut) != 0 ? kVuMarkAdc : 0);
            }
        }
    }

    // From here on the batch looks like an array batch in model space, in output order.
    uint32_t end = batch.SingleStepEnd();
    uint32_t normals = batch.Header1(1);
    for (uint32_t i = 0; i < end; ++i)
    {
        const Qword& stq = batch.Output(i, kVu1OutputStq);
        const Qword& rgba = batch.Output(i, kVu1OutputRgba);
        Qword& position = batch.At(kVu1Components + i);
        Qword& normal = batch.At(normals + i);
        std::copy(stq.w, stq.w + 3, position.w);
        std::copy(rgba.w, rgba.w + 3, normal.w);
    }
    // Until here this word addressed the skin records; later modules must find the gathered
    // positions through it.
    batch.At(kVu1Header1).w[0] = kVu1Components;
}

// Gives the other half the positions, normals and headers at the same offsets, so the addresses in
// the copied header hold there too. Only x, y and z of the components are written; the w words
// there stay.
void RunInitProjectors(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    uint32_t end = batch.SingleStepEnd();
    for (int field : {0, 1})
    {
        uint32_t address = batch.Header1(field);
        // Address 0 names an absent component: copying from there would carry the first quadwords of this half (an
        // output buffer) over the other output buffer, which the projector passes copy their positions from.
        if (address == 0)
        {
            continue;
        }
        for (uint32_t i = 0; i < end; ++i)
        {
            const Qword& from = batch.At(address + i);
            Qword& to = batch.At(address + i + kVu1HalfQwords);
            std::copy(from.w, from.w + 3, to.w);
        }
    }
    batch.At(kVu1Header0 + kVu1HalfQwords) = batch.At(kVu1Header0);
    batch.At(kVu1Header1 + kVu1HalfQwords) = batch.At(kVu1Header1);

    const Qword& clip = batch.ConstantQword(kVuQClipWord);
    vu.SetVf(kVuRegSavedClipWord, VuQwordVector(clip));
    float fog = VuWordToFloat(batch.ConstantQword(kVuQCamera).w[kFogStateField]);
    vu.SetVf(kVuRegSavedFogState, {fog, 0.0f, 0.0f, 0.0f});
}

// A program start of its own, so TOPS is read again. It relies on the two registers
// RunInitProjectors filled. The clip word goes to the projector save slot, not back to q10, while
// the fog-state word returns to q8.
void RunInitProjectorsSecondEntry(Vu1& vu)
{
    SetEntryRegisters(vu);
    Vu1ModuleBatch batch(vu);
    VuVector clip = vu.GetVf(kVuRegSavedClipWord);
    vu.SetVector(batch.Tops() + kVu1ProjectorSave, clip);
    batch.ConstantQword(kVuQCamera).w[kFogStateField] = VuFloatToWord(vu.GetVf(kVuRegSavedFogState).x);
}

template <void (*kCopy)(const Vu1ModuleBatch&, uint32_t)>
void RunCopyFourStep(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Four, kCopy);
}

void CopyAlphaVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    batch.Output(vertex, kVu1OutputRgba).w[3] = batch.OtherOutput(vertex, kVu1OutputRgba).w[3];
}

void CopyRgbaVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    batch.Output(vertex, kVu1OutputRgba) = batch.OtherOutput(vertex, kVu1OutputRgba);
}

// The w word of XYZF holds the marks as well as the fog, so the marks are replaced too. Marks set
// for this pass before this copy are lost.
void CopyFoggingVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    batch.Output(vertex, kVu1OutputXyzf).w[3] = batch.OtherOutput(vertex, kVu1OutputXyzf).w[3];
}

void RunCopyCulling(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    uint32_t end = batch.SingleStepEnd();
    for (uint32_t i = 0; i < end; ++i)
    {
        uint32_t& marks = batch.Output(i, kVu1OutputXyzf).w[3];
        uint32_t from = batch.OtherOutput(i, kVu1OutputXyzf).w[3];
        // Bits outside kVuMarkCullBits, already written for this pass, survive.
        marks = (marks & ~kVuMarkCullBits) | (from & kVuMarkCullBits);
    }
}

void RunRenderState(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    // Word 0 packs four values by byte: ALPHA's selectors, its fixed value, CLAMP and TEXCLUT. For
    // 0x05018044 the low bytes of the shifted words are 0x44, 0x80, 0x01 and 0x05. Word 11 also
    // serves twice: 0x101 sets ZBUF's mask bit and, shifted by 4, gives TEX1 the value 0x10.
    uint32_t w[4 * kRenderStateQwords];
    for (uint32_t k = 0; k < kRenderStateQwords; ++k)
    {
        Qword parameter = batch.TakeParameter();
        std::copy(parameter.w, parameter.w + 4, w + 4 * k);
    }
    // The upper data word of a register whose fields in use are all in the lower word is written as 0.
    const Qword packet[] = {
        {{uint32_t(kRenderStateTag), uint32_t(kRenderStateTag >> 32), uint32_t(kGifRegAd), 0}},
        {{w[0], w[0] >> 8, kGsRegAlpha, 0}},
        {{w[0] >> 16, 0, kGsRegClamp, 0}},
        {{w[0] >> 24, 0, kGsRegTexclut, 0}},
        {{w[1], 0, kGsRegFogcol, 0}},
        {{w[2], w[3], kGsRegFrame, 0}},
        {{w[4], w[5], kGsRegTex0, 0}},
        {{w[6], w[11] >> 4, kGsRegTex1, 0}},
        {{w[7], 0, kGsRegTest, 0}},
        {{w[8], w[9], kGsRegMiptbp1, 0}},
        {{w[10], w[11], kGsRegZbuf, 0}},
    };
    uint32_t at = batch.Tops() + kRenderStatePacketOffset;
    for (uint32_t k = 0; k < std::size(packet); ++k)
    {
        vu.Data(at + k) = packet[k];
    }
    vu.Xgkick(at);
}

void RunDraw(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    Qword parameter = batch.TakeParameter();
    uint32_t base = batch.Base();
    // The first tag word is the loop count with the end-of-packet bit, so 12 vertices give 0x800C.
    // The other three words come from the parameter as they are.
    vu.Data(base) = {{batch.VertexCount() | uint32_t(kGifTagEop), parameter.w[1], parameter.w[2], parameter.w[3]}};
    vu.Xgkick(base);
    // Flips the output base for the next pass: 0 becomes kVu1HalfQwords, and kVu1HalfQwords
    // becomes 0. The mask relies on that size being a power of two.
    vu.Data(kVu1OutputBaseWordAddress).w[3] = (base + kVu1HalfQwords) & kVu1HalfQwords;
}

// Entries are keyed by module id. The second entry of INIT_PROJECTORS has no id and is registered
// apart.
const Vu1ModuleRoutine kRoutines[] = {
    {VuModuleId::Init, RunInit},
    {VuModuleId::InitSkinned, RunInitSkinned},
    {VuModuleId::InitStatic, RunInitStatic},
    {VuModuleId::InitLegacyLineStrip, RunInitLegacy<LegacyKind::LineStrip>},
    {VuModuleId::InitLegacyLineList, RunInitLegacy<LegacyKind::LineList>},
    {VuModuleId::InitLegacyTriangleStrip, RunInitLegacy<LegacyKind::TriangleStrip>},
    {VuModuleId::InitLegacyTriangleList, RunInitLegacy<LegacyKind::TriangleList>},
    {VuModuleId::InitLegacyQuadList, RunInitLegacy<LegacyKind::QuadList>},
    {VuModuleId::InitProjectors, RunInitProjectors},
    {VuModuleId::InitMulti3Plus, RunInitMulti3Plus},
    {VuModuleId::TransStatic, RunTransStatic},
    {VuModuleId::CopyXyzw, RunCopyFourStep<VuCopyXyzwVertex>},
    {VuModuleId::CopyStq, RunCopyFourStep<VuCopyStqVertex>},
    {VuModuleId::CopyAlpha, RunCopyFourStep<CopyAlphaVertex>},
    {VuModuleId::CopyRgb, RunCopyFourStep<VuCopyRgbVertex>},
    {VuModuleId::CopyRgba, RunCopyFourStep<CopyRgbaVertex>},
    {VuModuleId::CopyCulling, RunCopyCulling},
    {VuModuleId::CopyFogging, RunCopyFourStep<CopyFoggingVertex>},
    {VuModuleId::RenderState, RunRenderState},
    {VuModuleId::Draw, RunDraw},
};
} // namespace

void VuProjectTriangleStripVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    ProjectLegacyVertex(batch, vertex, LegacyKind::TriangleStrip);
}

// Folding scale and origin into the matrix lets Vertex project the raw integers directly. With
// scale 0.5 and origin 10, an x of 4 lands where the plain matrix would put 12. The screen matrix
// must be ready before construction.
VuStaticDequantiser::VuStaticDequantiser(const Vu1ModuleBatch& batch)
    : mOrigin(VuQwordVector(batch.At(kVu1Components))), mScale(VuQwordVector(batch.At(kVu1Components + 1)))
{
    const VuVector* screen = batch.ScreenMatrix();
    mMatrix[0] = Scaled(screen[0], mScale.x);
    mMatrix[1] = Scaled(screen[1], mScale.y);
    mMatrix[2] = Scaled(screen[2], mScale.z);
    mMatrix[3] = VuTransformPoint(mOrigin.x, mOrigin.y, mOrigin.z, screen);
}

// Both quadwords are converted into locals before being overwritten. NORMAL w has to stay an
// integer, because RunTransStatic converts it again.
void VuStaticDequantiser::Vertex(const Vu1ModuleBatch& batch, uint32_t vertex) const
{
    Qword& position = batch.PositionQword(vertex);
    Qword& normal = batch.NormalQword(vertex);
    VuVector i = VuQwordItof(position);
    VuVector n = VuQwordItof(normal);
    float cut = n.w + kStaticCutBias;

    Projected s = Project(mMatrix, i.x, i.y, i.z);
    // Later modules and later runs over this half (TRANS_STATIC) read floats.
    VuSetQwordXyz(position, mOrigin.x + i.x * mScale.x, mOrigin.y + i.y * mScale.y, mOrigin.z + i.z * mScale.z);
    VuSetQwordXyz(normal, n.x * kStaticNormalScale - 1.0f, n.y * kStaticNormalScale - 1.0f,
                  n.z * kStaticNormalScale - 1.0f);
    WriteXyzf(batch.Output(vertex, kVu1OutputXyzf), s, VuFloatToWord(cut));
    batch.Output(vertex, kVu1OutputStq).w[3] = VuFloatToWord(s.q);
}

void VuCopyXyzwVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    batch.Output(vertex, kVu1OutputXyzf) = batch.OtherOutput(vertex, kVu1OutputXyzf);
    batch.Output(vertex, kVu1OutputStq).w[3] = batch.OtherOutput(vertex, kVu1OutputStq).w[3];
}

// Leaves w alone: q belongs to the projected position and comes with VuCopyXyzwVertex.
void VuCopyStqVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    const Qword& from = batch.OtherOutput(vertex, kVu1OutputStq);
    Qword& to = batch.Output(vertex, kVu1OutputStq);
    std::copy(from.w, from.w + 3, to.w);
}

void VuCopyRgbVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    const Qword& from = batch.OtherOutput(vertex, kVu1OutputRgba);
    Qword& to = batch.Output(vertex, kVu1OutputRgba);
    std::copy(from.w, from.w + 3, to.w);
}

void RegisterVu1StartModuleRoutines()
{
    RegisterVu1Routines(kRoutines);
    Vu1::RegisterHostCall(kVuHostCallInitProjectorsSecondEntry, RunInitProjectorsSecondEntry);
}
