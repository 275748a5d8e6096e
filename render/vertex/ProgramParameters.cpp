// The parameter quadwords of a draw: a composed program's parameter description
// (templates and kind words) turned into the quadwords its modules read from
// the parameter area, from the layer records, the renderer's matrices, fog and
// render state, and the draw's textures.

#include "base/system/Report.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RenderState.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/TextureBinding.h"
#include "render/core/Vu1ClipModules.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kTinyLengthSquared = 1e-12f;
// A fog word of exactly this value in the templates stands for the renderer's current fog colour
// and is replaced in RenderState; another value is kept as composed.
constexpr uint32_t kFogColourPlaceholder = 0x00FFFFFF;
constexpr int32_t kFadeIn = 1;
// Render-state parameter words that the draw fills: FRAME_1 low, the fog
// colour, ZBUF_1 low.
constexpr uint32_t kRenderStateFogWord = 1;
// These word numbers run on through the three render-state quadwords, four words to a quadword:
// word 10 is the third word of the last one.
constexpr uint32_t kRenderStateFrameWord = 2;
constexpr uint32_t kRenderStateTestWord = 7;
constexpr uint32_t kRenderStateZbufWord = 10;
constexpr uint32_t kRenderStateZbufHighWord = 11;
constexpr uint32_t kRenderStateQwords = 3;
constexpr uint32_t kCameraQword = 8;

// Quadwords hold raw 32-bit words; this reinterprets the bits of one as a float and converts
// nothing.
float Word(const ParameterQword& q, int field)
{
    return std::bit_cast<float>(q.mWords[field]);
}

// The stride is in bytes, so the layer records may lie further apart than the size of a HwLayer,
// for instance inside larger structures. The index is not checked here.
const HwLayer& Record(const HwLayer* base, uint32_t stride, uint32_t index)
{
    return *reinterpret_cast<const HwLayer*>(reinterpret_cast<const uint8_t*>(base) + size_t(index) * stride);
}

// Rows 0-2 scaled to unit length in x, y, z, the translation's x, y, z cleared.
Matrix4x4 Orientation(const Matrix4x4& m)
{
    Matrix4x4 r = m;
    for (int row = 0; row < 3; ++row)
    {
        float length = std::sqrt(r(row, 0) * r(row, 0) + r(row, 1) * r(row, 1) + r(row, 2) * r(row, 2));
        // A row of length zero gets scale 0 and stays zero instead of dividing by zero. A row (0,
        // 3, 4) has length 5 and becomes (0, 0.6, 0.8); the fourth column is left as it was.
        float scale = length > 0.0f ? 1.0f / length : 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            r(row, c) *= scale;
        }
    }
    r(3, 0) = 0.0f;
    r(3, 1) = 0.0f;
    r(3, 2) = 0.0f;
    return r;
}

// Walks a kind-word list, writing the quadwords of each kind into the output
// while they fit.
class ParameterWriter
{
public:
    // The renderer pointer is dereferenced here, so the renderer must exist before parameters are
    // written. The output must have room for capacity quadwords; nothing is allocated.
    ParameterWriter(const ComposedProgram& program, ParameterQword* output, uint32_t capacity)
        : mProgram(program), mOutput(output), mCapacity(capacity), mRenderer(*HwRenderer::Get())
    {
    }

    // Room for n more quadwords; false, reported, when there is none (the draw is
    // then refused).
    bool Reserve(uint32_t n)
    {
        // This is a check and does not advance the count: one call has to cover the Put calls that
        // follow it. With 40 quadwords written and a capacity of 42, a request for 2 passes and
        // one for 4 fails. The failure flag is never cleared, and the loops over the kind words
        // stop on it.
        if (mCount + n > mCapacity)
        {
            ReportUnder("Renderer",
                        "A program's parameters take more than the %u quadwords of "
                        "the parameter area; it is not drawn",
                        mCapacity);
            mFailed = true;
            return false;
        }
        return true;
    }
    // No bounds check of its own, so callers must have had a successful Reserve for it.
    void Put(const ParameterQword& q) { mOutput[mCount++] = q; }

    // The next n templates; null (reported) when the description holds fewer.
    const ParameterQword* TakeTemplates(uint32_t n)
    {
        // The cursor moves only on success, and the returned pointer refers to the program's own
        // block, which must not be written through or changed: the same program can serve many
        // draws.
        if (mTemplate + n > mProgram.mTemplateCount)
        {
            ReportUnder("Renderer", "A program's parameter description lacks templates; it is not drawn");
            mFailed = true;
            return nullptr;
        }
        const ParameterQword* templates = mProgram.mParameterBlock + mTemplate;
        mTemplate += n;
        return templates;
    }
    // Lets a writer begin at the second part of a description, past the templates that belong to
    // the first.
    void StartTemplatesAt(uint32_t position) { mTemplate = position; }

    void Copy(uint32_t n)
    {
        // Either failure, too few templates or too little room, writes nothing and marks the
        // writer as failed.
        const ParameterQword* templates = TakeTemplates(n);
        if (templates && Reserve(n))
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                Put(templates[i]);
            }
        }
    }

    // Takes columns 0 of world-view and 2 of world from the unit-length rows, so scaling in either
    // matrix has no effect on the result. The rows go out in the order 0, 2, 1, which leaves two
    // words of the second quadword for the angle and a constant.
    void Angular()
    {
        if (!Reserve(2))
        {
            return;
        }
        Matrix4x4 w = Orientation(mRenderer.GetWorld());
        Matrix4x4 wv = Orientation(mRenderer.GetWorldView());
        const uint32_t* camera = GetVuConstantBlock().mWords[kCameraQword];
        float x = std::bit_cast<float>(camera[0]);
        float y = std::bit_cast<float>(camera[1]);
        float z = std::bit_cast<float>(camera[2]);
        float lengthSquared = x * x + y * y + z * z;
        if (lengthSquared >= kTinyLengthSquared)
        {
            float scale = 1.0f / std::sqrt(lengthSquared);
            x *= scale;
            y *= scale;
        }
        float angle = std::atan2(y, x);
        Put(ParameterQword::FromFloats(wv(0, 0) * 0.25f, w(0, 2) * -0.5f, wv(2, 0) * 0.25f, w(2, 2) * -0.5f));
        // atan2 gives -pi to pi; dividing by a full turn and adding 0.5 maps that onto 0 to 1. A
        // vector along +x has angle 0 and gives 0.5, one along +y has a quarter turn and gives
        // 0.75.
        Put(ParameterQword::FromFloats(wv(1, 0) * 0.25f, w(1, 2) * -0.5f, angle * kInverseTwoPi + 0.5f, 0.5f));
    }

    void Reflection()
    {
        if (!Reserve(2))
        {
            return;
        }
        const Matrix4x4& r = mRenderer.GetWorldView();
        float length = std::sqrt(r(0, 2) * r(0, 2) + r(1, 2) * r(1, 2) + r(2, 2) * r(2, 2));
        // Dividing by the length of column 2 cancels a uniform scale in world-view: with scale 2
        // the length is 2, s is 0.25 and an entry of 2 comes out as 0.5. The translation's x and y
        // in the second quadword are passed on unscaled.
        float s = 0.5f / length;
        Put(ParameterQword::FromFloats(r(0, 0) * s, -r(0, 2) * s, r(2, 0) * s, -r(2, 2) * s));
        Put(ParameterQword::FromFloats(r(1, 0) * s, -r(1, 2) * s, r(3, 0), r(3, 1)));
    }

    void TextureTransform(const HwLayer& record)
    {
        if (!Reserve(2))
        {
            return;
        }
        // Both branches write two quadwords, so the parameters after them keep their positions
        // whether or not the layer has a transform. The first four values are the 2x2 part, the
        // last two go into the third and fourth words of the second quadword. The fallback equals
        // the values 1, 0, 0, 1, 0, 0.
        const SharedCoordinateTransform* transform = record.GetCoordinateTransform();
        if (!transform)
        {
            Put(ParameterQword::FromFloats(1, 0, 0, 0));
            Put(ParameterQword::FromFloats(0, 1, 0, 0));
            return;
        }
        const float* t = transform->mValues;
        Put(ParameterQword::FromFloats(t[0], t[1], 0, 0));
        Put(ParameterQword::FromFloats(t[2], t[3], t[4], t[5]));
    }

    void Projection(const HwLayer& record)
    {
        if (!Reserve(4))
        {
            return;
        }
        const SharedTextureMatrix* matrix = record.GetTextureMatrix();
        // World is combined with the layer's texture matrix here, so the program needs one matrix
        // for both steps. Without a texture matrix the four rows are those of world alone.
        Matrix4x4 product = Matrix4x4::Multiply(mRenderer.GetWorld(), matrix ? matrix->mMatrix : Matrix4x4::Identity);
        for (int row = 0; row < 4; ++row)
        {
            Put(ParameterQword::FromFloats(product(row, 0), product(row, 1), product(row, 2), product(row, 3)));
        }
    }

    // A projector pass's marks quadword: the mapping of its texture space [0, 1] onto the clip volume [-1, 1] and, in
    // the fourth word, the clip request: every plane of the projector when its layer clips to the frustum, none (and
    // so no marks) otherwise.
    void ProjectorMarks(const HwLayer& record)
    {
        if (!Reserve(1))
        {
            return;
        }
        // Third word times coordinate plus first or second word gives the mapping: 0 becomes -1,
        // 0.5 becomes 0 and 1 becomes 1.
        ParameterQword q = ParameterQword::FromFloats(-1.0f, -1.0f, 2.0f, 0.0f);
        // The request is a bit pattern, so it is stored as a raw word over the 0.0f above and not
        // converted to float.
        q.mWords[3] = record.GetClipVolume() != nullptr ? kVuClipWordRequest : 0;
        Put(q);
    }

    // The template direction turned by world, with the template's w when kept (else 0).
    void Direction(bool keepW)
    {
        const ParameterQword* templates = TakeTemplates(1);
        if (!templates || !Reserve(1))
        {
            return;
        }
        // Each result is the dot product of the template with a row of world. Translation sits in
        // row 3, so this applies the transpose of the 3x3 part, which for a pure rotation is its
        // inverse. With row 0 = (0, 1, 0) and row 1 = (-1, 0, 0), the direction (0, 1, 0) becomes
        // (1, 0, 0).
        const Matrix4x4& m = mRenderer.GetWorld();
        float x = Word(*templates, 0);
        float y = Word(*templates, 1);
        float z = Word(*templates, 2);
        ParameterQword q =
            ParameterQword::FromFloats(x * m(0, 0) + y * m(0, 1) + z * m(0, 2), x * m(1, 0) + y * m(1, 1) + z * m(1, 2),
                                       x * m(2, 0) + y * m(2, 1) + z * m(2, 2), 0.0f);
        if (keepW)
        {
            q.mWords[3] = templates->mWords[3];
        }
        Put(q);
    }

    // Uses the outer two of the four fade distances, scaled by fade, and writes the same form as
    // DoubleFadeRange: slope beyond a distance, slope before it, the distance, the value there.
    // For 10 and 30 with fade 1, r is 0.05: fading in gives (0, 0.05, 30, 1), which is 0 at 10 and
    // 1 from 30 on; otherwise (-0.05, 0, 10, 1) is 1 up to 10 and 0 at 30.
    void FadeRange(const HwLayer& record, float fade)
    {
        if (!Reserve(1))
        {
            return;
        }
        float nearDistance = record.mFadeDistances[0] * fade;
        float farDistance = record.mFadeDistances[3] * fade;
        float r = 1.0f / (farDistance - nearDistance);
        Put(record.mDistanceFade == kFadeIn ? ParameterQword::FromFloats(0, r, farDistance, 1)
                                            : ParameterQword::FromFloats(-r, 0, nearDistance, 1));
    }

    void DoubleFadeRange(const HwLayer& record, float fade)
    {
        if (!Reserve(1))
        {
            return;
        }
        float a = record.mFadeDistances[0] * fade;
        float b = record.mFadeDistances[1] * fade;
        float c = record.mFadeDistances[2] * fade;
        float d = record.mFadeDistances[3] * fade;
        // Two ramps: y rises from 0 at a to 1 at b, x falls from 1 at c to 0 at d. z is the
        // distance where the two lines cross and the last word is their value there. For 10, 20,
        // 40, 60: x = -0.05, y = 0.1, z = 4 / 0.15 = 26.67 and the value is 2.667 - 1 = 1.667,
        // above 1 because of the gap between b and c.
        float x = -1.0f / (d - c);
        float y = 1.0f / (b - a);
        float z = (a * y - d * x) / (y - x);
        Put(ParameterQword::FromFloats(x, y, z, y * z - a * y));
    }

    void FogColour()
    {
        if (!Reserve(1))
        {
            return;
        }
        uint32_t colour = mRenderer.GetFogColour();
        // One colour byte per word as an integer, lowest byte first: 0x00336699 gives 0x99, 0x66,
        // 0x33, 0.
        Put({{colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, 0}});
        // Affects RenderState calls made later on this writer, so the order of the kind words
        // matters. A new writer starts with the flag off.
        mFogColourWritten = true;
    }

    // Three render-state quadwords for the current target; the texture registers
    // unless a fog colour was written earlier (a fog pass draws untextured).
    void RenderState(const DrawPair* texture)
    {
        const ParameterQword* templates = TakeTemplates(kRenderStateQwords);
        if (!templates || !Reserve(kRenderStateQwords))
        {
            return;
        }
        uint32_t words[4 * kRenderStateQwords];
        // The words are patched in a copy, since the templates belong to the composed program and
        // are used again by other draws with other targets, fog and textures.
        std::memcpy(words, templates, sizeof(words));
        const RenderStateBlock& block = GetRenderStateBlock();
        words[kRenderStateFrameWord] = uint32_t(block.mFrame);
        words[kRenderStateZbufWord] = block.mZbufLow;
        if (mRenderer.IsDepthMasked())
        {
            // A program composed (and cached) for the frame keeps its depth state in the templates; an off-screen
            // target must not test or write the frame's depth whatever they say.
            words[kRenderStateTestWord] = (words[kRenderStateTestWord] & ~kGsTestZtstMask) | kGsDepthAlways
                                                                                                 << kGsTestZtstShift;
            // The bit is added to the current ZBUF high word, so its other bits survive.
            words[kRenderStateZbufHighWord] |= kRenderStateZbufNoWrite;
        }
        if (words[kRenderStateFogWord] == kFogColourPlaceholder)
        {
            words[kRenderStateFogWord] = mRenderer.GetFogColour();
        }
        if (!mFogColourWritten && texture)
        {
            GetTextureBindingOperations().mWriteTextureRegisters(*texture, reinterpret_cast<uint8_t*>(words));
        }
        ParameterQword qwords[kRenderStateQwords];
        std::memcpy(qwords, words, sizeof(qwords));
        for (const ParameterQword& q : qwords)
        {
            Put(q);
        }
    }

    bool Failed() const { return mFailed; }
    uint32_t GetCount() const { return mCount; }

private:
    const ComposedProgram& mProgram;
    ParameterQword* mOutput;
    uint32_t mCapacity;
    HwRenderer& mRenderer;
    uint32_t mCount = 0;
    uint32_t mTemplate = 0;
    bool mFogColourWritten = false;
    bool mFailed = false;
};

struct KindWord
{
    uint32_t mKind;
    uint32_t mRecord;
    uint32_t mTemplates;
};

// Splits a kind word into the kind in its low bits, the index of the layer record (or texture) it
// refers to and, in all bits above those, the number of templates it carries.
KindWord Decode(uint32_t word)
{
    return {word & kParameterKindMask, word >> kParameterRecordShift & kParameterRecordMask,
            word >> kParameterTemplateShift};
}

// The kind words from the given position to the end of the block, as many as it
// holds.
uint32_t KindWordsAvailable(const ComposedProgram& program, uint32_t from)
{
    // The templates come first in the block and the kind words fill the remaining quadwords, four
    // to each. With 10 quadwords of which 7 are templates there are 12 kind words: 7 remain from
    // position 5, and none from 12 on, where the comparison also keeps the unsigned subtraction
    // from wrapping.
    uint32_t words = (uint32_t(program.mParameterQwords) - program.mTemplateCount) * 4;
    return from < words ? words - from : 0;
}
} // namespace

namespace
{
// One part of the description: the kinds from kindStart up to the part's end, the templates from templateStart.
bool WritePart(const ComposedProgram& program, uint32_t templateStart, uint32_t kindStart, ParameterQword* output,
               uint32_t capacity, const HwLayer* layerBase, uint32_t layerStride, const DrawPair* textures,
               uint32_t textureCount, uint32_t& count, float fadeFactor)
{
    // A program without kind words needs no parameters: it succeeds with a count of zero.
    count = 0;
    const uint32_t* kinds = program.GetKindWords();
    if (!kinds)
    {
        return true;
    }
    ParameterWriter writer(program, output, capacity);
    writer.StartTemplatesAt(templateStart);
    uint32_t available = KindWordsAvailable(program, kindStart);
    // The end word normally stops the walk; the bound keeps it inside the block when there is
    // none, and a failed writer ends it at once.
    for (uint32_t i = 0; i < available && !writer.Failed(); ++i)
    {
        KindWord word = Decode(kinds[kindStart + i]);
        if (word.mKind == kParameterKindEnd)
        {
            break;
        }
        const HwLayer& record = Record(layerBase, layerStride, word.mRecord);
        // Kinds computed from the record or the renderer read no templates; any
        // they carry are passed over.
        bool computed = word.mKind != kParameterKindCopy && word.mKind != kParameterKindDirection &&
                        word.mKind != kParameterKindBacktestAlpha && word.mKind != kParameterKindRenderState;
        switch (word.mKind)
        {
            case kParameterKindCopy:
                writer.Copy(word.mTemplates);
                break;
            case kParameterKindAngular:
                writer.Angular();
                break;
            case kParameterKindReflection:
                writer.Reflection();
                break;
            case kParameterKindTextureTransform:
                writer.TextureTransform(record);
                break;
            case kParameterKindProjection:
                writer.Projection(record);
                break;
            case kParameterKindBacktestAlpha:
                // The projector's position (its template, turned by world) with the alpha kept, then the projection.
                writer.Direction(true);
                writer.Projection(record);
                break;
            case kParameterKindProjectorMarks:
                writer.ProjectorMarks(record);
                break;
            case kParameterKindDirection:
                writer.Direction(false);
                break;
            case kParameterKindFadeRange:
                writer.FadeRange(record, fadeFactor);
                break;
            case kParameterKindDoubleFadeRange:
                writer.DoubleFadeRange(record, fadeFactor);
                break;
            case kParameterKindFogColour:
                writer.FogColour();
                break;
            case kParameterKindRenderState:
                // An untextured layer, or a record number beyond the textures given, passes null,
                // and the texture words of the templates then stay as composed.
                writer.RenderState(record.mTextured && word.mRecord < textureCount ? &textures[word.mRecord] : nullptr);
                break;
            default:
                break;
        }
        // Keeps the template cursor in step with the kind words: a texture transform carrying 2
        // templates writes its own two quadwords and then skips those 2, so the next copy starts
        // at the right one. The excluded kinds have already taken their templates themselves. An
        // unknown kind writes nothing and is skipped likewise.
        if (computed)
        {
            (void)writer.TakeTemplates(word.mTemplates);
        }
    }
    // On failure this is the number written before the stop, so callers must go by the return
    // value.
    count = writer.GetCount();
    return !writer.Failed();
}
} // namespace

bool ComposedProgram::WriteParameters(const ComposedProgram& program, ParameterQword* output, uint32_t capacity,
                                      const HwLayer* layerBase, uint32_t layerStride, const DrawPair* textures,
                                      uint32_t textureCount, uint32_t& count, float fadeFactor)
{
    // The first part starts at template 0 and kind word 0 and runs up to its end word.
    return WritePart(program, 0, 0, output, capacity, layerBase, layerStride, textures, textureCount, count,
                     fadeFactor);
}

bool ComposedProgram::WriteProjectorParameters(const ComposedProgram& program, ParameterQword* output,
                                               uint32_t capacity, const HwLayer* layerBase, uint32_t layerStride,
                                               const DrawPair* textures, uint32_t textureCount, uint32_t& count,
                                               float fadeFactor)
{
    // No second entry means no projector part: success with nothing written.
    if (program.mSecondEntry == 0)
    {
        count = 0;
        return true;
    }
    // A separate walk with a fresh writer: it fills output from its beginning, so the caller
    // passes a different place or has finished with the first part's quadwords.
    return WritePart(program, program.mSecondPartTemplate, program.mSecondPartKind, output, capacity, layerBase,
                     layerStride, textures, textureCount, count, fadeFactor);
}

// Walks the second part as WriteProjectorParameters does, but takes the projectors from a list in
// order instead of by record number, and their marks quadwords ready made. projectorQwords must
// hold one entry per projector.
bool ComposedProgram::WriteStaticMeshParameters(const ComposedProgram& program, ParameterQword* output,
                                                uint32_t capacity, const HwLayer* const* projectors,
                                                const ParameterQword* projectorQwords, uint32_t projectorCount,
                                                const DrawPair* textures, uint32_t textureCount, uint32_t& count)
{
    count = 0;
    const uint32_t* kinds = program.GetKindWords();
    if (!kinds)
    {
        return true;
    }
    ParameterWriter writer(program, output, capacity);
    writer.StartTemplatesAt(program.mSecondPartTemplate);
    // Moves on only at a marks word, so the projection and the marks that follow it use the same
    // projector. For projection, marks, backtest alpha, marks the numbers used are 0, 0, 1, 1.
    uint32_t projector = 0;
    auto projectorRecord = [&]() -> const HwLayer*
    {
        if (projector < projectorCount)
        {
            return projectors[projector];
        }
        ReportUnder("Renderer", "A program reads projector %u of %u; it is not drawn", projector, projectorCount);
        return nullptr;
    };
    uint32_t available = KindWordsAvailable(program, program.mSecondPartKind);
    for (uint32_t i = 0; i < available && !writer.Failed(); ++i)
    {
        KindWord word = Decode(kinds[program.mSecondPartKind + i]);
        if (word.mKind == kParameterKindEnd)
        {
            break;
        }
        switch (word.mKind)
        {
            case kParameterKindCopy:
                writer.Copy(word.mTemplates);
                break;
            case kParameterKindProjection:
            case kParameterKindBacktestAlpha:
            {
                // Fetched before anything of this kind is written. The early return leaves count
                // at 0.
                const HwLayer* record = projectorRecord();
                if (!record)
                {
                    return false;
                }
                if (word.mKind == kParameterKindBacktestAlpha)
                {
                    writer.Direction(true);
                }
                writer.Projection(*record);
                break;
            }
            case kParameterKindProjectorMarks:
                if (!projectorRecord())
                {
                    return false;
                }
                if (writer.Reserve(1))
                {
                    writer.Put(projectorQwords[projector]);
                }
                ++projector;
                break;
            case kParameterKindFogColour:
                writer.FogColour();
                break;
            case kParameterKindRenderState:
                // The record number serves here only to pick the texture; no layer is consulted.
                writer.RenderState(word.mRecord < textureCount ? &textures[word.mRecord] : nullptr);
                break;
            default:
                (void)writer.TakeTemplates(word.mTemplates);
                break;
        }
    }
    count = writer.GetCount();
    return !writer.Failed();
}
