#include "render/core/Vu1ClipModules.h"

#include "host/gs/Vu1.h"
#include "render/core/Vu1Clipper.h"
#include "render/core/Vu1Memory.h"
#include "render/core/Vu1ModuleBatch.h"
#include "render/core/Vu1ModuleMath.h"
#include "render/core/VuModuleId.h"

namespace
{
// What the projector marks leave alone: a vertex with ADC whose triangle is neither view-clipped nor projector-culled
// (a cut, a view-culled or a facing-culled triangle).
constexpr uint32_t kProjectorKeepMask = kVuMarkAdc | kVuMarkViewClip | kVuMarkProjectorCulled;
// Bits 0-3: the projector-culled mark and three bits that stay 0.
constexpr uint32_t kMarkLowBits = 0x000F;

// The flag history of a walk: the flags of the two vertices before the current one.
struct FlagHistory
{
    uint32_t mOlder;
    uint32_t mOld;

    void Push(uint32_t flags)
    {
        mOlder = mOld;
        mOld = flags;
    }
};

// ADC on triangles wholly outside one frustum plane and on those that reach beyond far.
void CullMarkTristrip(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    if ((batch.ClipWord() & kVuClipWordCrossesFrustum) == 0)
    {
        return;
    }
    VuVector clip[4];
    batch.LoadRows(kVu1Constants + kVuQClipMatrix, clip);
    // The vertices before the first count as outside every plane for the AND; the far test sees only real ones
    // (vertices 0 and 1 are cuts anyway).
    FlagHistory outside{kVuClipAllPlanes, kVuClipAllPlanes};
    FlagHistory reached{0, 0};
    for (uint32_t j = 0, end = batch.SingleStepEnd(); j < end; ++j)
    {
        uint32_t flags = VuClipFlags(VuTransform(batch.Position(j), clip));
        bool whollyOutside = (outside.mOlder & outside.mOld & flags) != 0;
        bool beyondFar = ((reached.mOlder | reached.mOld | flags) & kVuClipFar) != 0;
        if (whollyOutside || beyondFar)
        {
            batch.Marks(j) |= kVuMarkAdc;
        }
        outside.Push(flags);
        reached.Push(flags);
    }
}

// ADC on segments wholly outside one frustum plane, far included.
void CullMarkLine(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    if ((batch.ClipWord() & kVuClipWordCrossesFrustum) == 0)
    {
        return;
    }
    VuVector clip[4];
    batch.LoadRows(kVu1Constants + kVuQClipMatrix, clip);
    uint32_t previous = 0;
    for (uint32_t j = 0, end = batch.SingleStepEnd(); j < end; ++j)
    {
        uint32_t flags = VuClipFlags(VuTransform(batch.Position(j), clip));
        if ((previous & flags) != 0)
        {
            batch.Marks(j) |= kVuMarkAdc;
        }
        previous = flags;
    }
}

// View-clip marks on drawn primitives (the last `span` + 1 vertices) that leave the guard band or cross near.
void ClipMarkView(Vu1& vu, uint32_t span)
{
    Vu1ModuleBatch batch(vu);
    if ((batch.ClipWord() & kVuClipWordPlanes) == 0)
    {
        return;
    }
    // A vertex inside the guard-band matrix's clip volume has GS coordinates inside the 4096-pixel range.
    VuVector guard[4];
    batch.LoadRows(kVu1Constants + kVuQClipMatrix, guard);
    VuVector displayScale = batch.Constant(kVuQViewportSize);
    for (VuVector& row : guard)
    {
        row.x *= displayScale.x;
        row.y *= displayScale.y;
    }
    FlagHistory history{0, 0};
    for (uint32_t j = 0, end = batch.SingleStepEnd(); j < end; ++j)
    {
        uint32_t flags = VuClipFlags(VuTransform(batch.Position(j), guard)) & kVuClipMendable;
        uint32_t any = flags | history.mOld | (span == 2 ? history.mOlder : 0);
        uint32_t& word = batch.Marks(j);
        if (any != 0 && (word & kVuMarkAdc) == 0)
        {
            word |= kVuMarkAdc | kVuMarkViewClip;
            batch.WidenClipRange(j);
        }
        history.Push(flags);
    }
}

void ClipMarkTristrip(Vu1& vu)
{
    ClipMarkView(vu, 2);
}

void ClipMarkLine(Vu1& vu)
{
    ClipMarkView(vu, 1);
}

// Facing cull in object space; the strip's winding alternates with the vertex index, so the parity decides which sign
// of d faces away.
void CullFacing(Vu1& vu, bool clockwise)
{
    Vu1ModuleBatch batch(vu);
    VuVector camera = batch.Constant(kVuQCamera);
    for (uint32_t j = 2, end = batch.SingleStepEnd(); j < end; ++j)
    {
        VuVector a = batch.Position(j - 2);
        VuVector b = batch.Position(j - 1);
        VuVector e = batch.Position(j);
        VuVector ea = VuSub3(e, a);
        VuVector eb = VuSub3(e, b);
        VuVector normal{ea.y * eb.z - ea.z * eb.y, ea.z * eb.x - ea.x * eb.z, ea.x * eb.y - ea.y * eb.x, 0.0f};
        float d = VuDot3(VuSub3(camera, e), normal);
        bool even = (j & 1) == 0;
        bool culled = clockwise ? (even ? d < 0.0f : d >= 0.0f) : (even ? d >= 0.0f : d < 0.0f);
        uint32_t& word = batch.Marks(j);
        if (culled && !VuIsPlainCut(word))
        {
            word |= kVuMarkAdc | kVuMarkFacingCull;
        }
    }
}

void CullCw(Vu1& vu)
{
    CullFacing(vu, true);
}

void CullCcw(Vu1& vu)
{
    CullFacing(vu, false);
}

void CullFlip(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    for (uint32_t j = 0, end = batch.SingleStepEnd(); j < end; ++j)
    {
        uint32_t& word = batch.Marks(j);
        if (VuIsPlainCut(word))
        {
            continue;
        }
        word ^= kVuMarkFacingCull;
        word &= ~(kVuMarkAdc | kMarkLowBits);
        if ((word & (kVuMarkFacingCull | kVuMarkViewClip | kVuMarkProjectorClip)) != 0)
        {
            word |= kVuMarkAdc;
        }
    }
}

void CullClear(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    for (uint32_t j = 0, end = batch.SingleStepEnd(); j < end; ++j)
    {
        uint32_t& word = batch.Marks(j);
        if (VuIsPlainCut(word))
        {
            continue;
        }
        word &= ~(kVuMarkFacingCull | kVuMarkAdc | kMarkLowBits);
        if ((word & (kVuMarkViewClip | kVuMarkProjectorClip)) != 0)
        {
            word |= kVuMarkAdc;
        }
    }
}

// q10 from the projector save area, with the extra clip-word bits.
void RestoreClipWord(const Vu1ModuleBatch& batch, uint32_t extraBits)
{
    Qword& q10 = batch.ConstantQword(kVuQClipWord);
    q10 = batch.At(kVu1ProjectorSave);
    q10.w[kVuClipWordField] |= extraBits;
}

void CullMarkProjector(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    uint32_t parameter = vu.GetVi(kVuRegParameters);
    Qword taken = batch.TakeParameter();
    VuVector mapping = VuQwordVector(taken);
    uint32_t request = taken.w[3];
    RestoreClipWord(batch, request);
    if ((request & kVuClipWordRequest) == 0)
    {
        return;
    }
    // M = R x T: texture space [0, 1] of the pass's projection R to the clip volume [-1, 1]. R is the four parameter
    // quadwords before this one (STQ_PROJECTION's).
    VuVector projector[4];
    for (uint32_t row = 0; row < 4; ++row)
    {
        VuVector r = vu.GetVector(parameter - 4 + row);
        projector[row] = {r.x * mapping.z + r.w * mapping.x, r.y * mapping.z + r.w * mapping.y, r.z * mapping.z - r.w,
                          r.w};
        vu.SetVector(batch.Tops() + kVu1ProjectorMatrix + row, projector[row]);
    }
    FlagHistory history{0, 0};
    for (uint32_t j = 0, end = batch.SingleStepEnd(); j < end; ++j)
    {
        uint32_t flags = VuClipFlags(VuTransform(batch.Position(j), projector)) & kVuClipMendable;
        uint32_t& word = batch.Marks(j);
        if ((word & kProjectorKeepMask) != kVuMarkAdc && (history.mOlder & history.mOld & flags) != 0)
        {
            word |= kVuMarkAdc | kVuMarkProjectorCulled;
        }
        history.Push(flags);
    }
}

void CullMarkProjectorClear(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    RestoreClipWord(batch, 0);
    for (uint32_t j = 0, end = batch.SingleStepEnd(); j < end; ++j)
    {
        uint32_t& word = batch.Marks(j);
        if ((word & kProjectorKeepMask) == kVuMarkAdc)
        {
            continue;
        }
        // A vertex that keeps the view-clip mark keeps ADC; the others lose it. Fog stays.
        word = (word & kVuMarkViewClip) != 0 ? (word & kVuMarkFogMask) | kVuMarkAdc | kVuMarkViewClip
                                             : word & kVuMarkFogMask;
    }
}

void ClipMarkProjector(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    if ((batch.ClipWord() & kVuClipWordRequest) == 0)
    {
        return;
    }
    VuVector projector[4];
    batch.LoadRows(kVu1ProjectorMatrix, projector);
    FlagHistory history{0, 0};
    for (uint32_t j = 0, end = batch.SingleStepEnd(); j < end; ++j)
    {
        uint32_t flags = VuClipFlags(VuTransform(batch.Position(j), projector)) & kVuClipMendable;
        uint32_t& word = batch.Marks(j);
        bool notDrawn = (word & (kVuMarkAdc | kVuMarkViewClip)) == kVuMarkAdc;
        if ((flags | history.mOld | history.mOlder) != 0 && !notDrawn)
        {
            word |= kVuMarkAdc | kVuMarkProjectorClip;
            batch.WidenClipRange(j);
        }
        history.Push(flags);
    }
}
} // namespace

void RegisterVu1ClipModuleRoutines()
{
    static const Vu1ModuleRoutine kRoutines[] = {
        {VuModuleId::CullMarkTristrip, CullMarkTristrip},
        {VuModuleId::CullMarkLine, CullMarkLine},
        {VuModuleId::CullMarkProjector, CullMarkProjector},
        {VuModuleId::CullMarkProjectorClear, CullMarkProjectorClear},
        {VuModuleId::ClipMarkTristrip, ClipMarkTristrip},
        {VuModuleId::ClipMarkLine, ClipMarkLine},
        {VuModuleId::ClipMarkProjector, ClipMarkProjector},
        {VuModuleId::ClipTristrip, VuClipTristrip},
        {VuModuleId::ClipLine, VuClipLine},
        {VuModuleId::CullCw, CullCw},
        {VuModuleId::CullCcw, CullCcw},
        {VuModuleId::CullFlip, CullFlip},
        {VuModuleId::CullClear, CullClear},
    };
    RegisterVu1Routines(kRoutines);
}
