/*
 * Checks how a composed microprogram's parameter quadwords are filled from its module list, layer
 * records, textures and the renderer's matrices and fog. Tests describe modules as Reference
 * values, Build turns these into a program through MicroprogramCache, and Write runs
 * WriteParameters on it and hands back just the quadwords that were counted. The fixture starts
 * the renderer and installs a texture operation that leaves recognisable markers, restoring the
 * previous operations at the end. Renderer state has to be set before Write, because the
 * parameters are worked out during that call.
 */
#include "tests/render/vertex/BatchTestSupport.h"

#include "render/core/RendererScratchpad.h"
#include "render/core/TextureBinding.h"

#include <bit>
#include <cmath>
#include <vector>

namespace
{
// One module of the program under test. The tests fill it by position, so the order of the fields
// matters: kind, argument, templates and, where it differs from the default, the module.
struct Reference
{
    uint8_t mKind;
    uint8_t mArgument;
    std::vector<ParameterQword> mTemplates;
    VuModuleId mModule = VuModuleId::AlphaModulate;
};

// Keeps the floats as their bit patterns, since a parameter quadword holds plain 32-bit words.
// AsFloats is the inverse.
ParameterQword Floats(float x, float y, float z, float w)
{
    return {{std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(z),
             std::bit_cast<uint32_t>(w)}};
}

std::vector<float> AsFloats(const std::vector<ParameterQword>& qwords)
{
    std::vector<float> floats;
    for (const ParameterQword& q : qwords)
    {
        for (uint32_t w : q.mWords)
        {
            floats.push_back(std::bit_cast<float>(w));
        }
    }
    return floats;
}

std::vector<uint32_t> AsWords(const std::vector<ParameterQword>& qwords)
{
    std::vector<uint32_t> words;
    for (const ParameterQword& q : qwords)
    {
        words.insert(words.end(), q.mWords, q.mWords + 4);
    }
    return words;
}

void ExpectFloats(const std::vector<float>& got, const std::vector<float>& expected)
{
    // A size mismatch ends this helper before the loop can index past the shorter vector, but the
    // calling test carries on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_NEAR(got[i], expected[i], 1e-5f) << "word " << i;
    }
}

// Texture registers as the texture code would write them: a marker in TEX0 and the CLUT byte.
void WriteMarkedRegisters(const DrawPair& pair, uint8_t* block)
{
    // The low byte of the texture pointer tells which entry of the texture list was used: 0x21
    // gives the marker 0x7E000021.
    uint32_t marker = 0x7E000000 | uint32_t(reinterpret_cast<uintptr_t>(pair.mTexture) & 0xFF);
    // Byte 16 starts the second quadword, so the marker shows up as word 4 of the block, while
    // byte 3 is the top byte of word 0 on a little-endian machine.
    std::memcpy(block + 16, &marker, 4);
    block[3] = 4;
}

class ProgramParametersTest : public BatchTest
{
protected:
    ProgramParametersTest()
    {
        StartRenderer();
        mRenderer->SetCamera(kCamera3D);
        // Just the register writer is supplied; the other two operations stay null. The returned
        // set is kept so that the destructor can put it back for the tests that follow.
        mPrevious = SetTextureBindingOperations({nullptr, nullptr, WriteMarkedRegisters});
    }
    ~ProgramParametersTest() override { SetTextureBindingOperations(mPrevious); }

    ComposedProgram* Build(const std::vector<Reference>& references)
    {
        ModuleList list;
        for (const Reference& r : references)
        {
            ModuleRef reference = ModuleRef::Make(r.mModule, r.mArgument);
            reference.mParameterKind = r.mKind;
            for (const ParameterQword& q : r.mTemplates)
            {
                // Appends the templates in order and counts them in the reference, which is how
                // the kind set above finds its source values.
                reference.mParameters[reference.mParameterCount++] = q;
            }
            list.Add(reference);
        }
        // The options value is raised before each call, so two programs built in one test are
        // never requested with identical arguments.
        return MicroprogramCache::FindOrBuild(list, 0, 4, ++mOptions);
    }

    // The parameters of a program of these references, for the layers given (stride: one layer to the next).
    std::vector<ParameterQword> Write(const std::vector<Reference>& references, const std::vector<HwLayer>& layers,
                                      float fade = 1.0f, uint32_t capacity = kBatchParameterQwords)
    {
        ComposedProgram* program = Build(references);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_NE(program, nullptr);
        // The buffer is eight quadwords longer than the batch's parameter area and prefilled with
        // 0xDEAD, so the quadword at the count can still be read and checked when the area is
        // completely full.
        std::vector<ParameterQword> output(kBatchParameterQwords + 8, ParameterQword{{0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD}});
        // Starts above the capacity of 42, so a writer that leaves the count untouched fails the
        // check below.
        uint32_t count = 99;
        // Made-up pointers, told apart by their low byte. The marker operation reads the address
        // and doesn't follow it.
        DrawPair textures[2] = {{reinterpret_cast<HwTexture*>(0x10), nullptr},
                                {reinterpret_cast<HwTexture*>(0x21), nullptr}};
        mWritten = ComposedProgram::WriteParameters(*program, output.data(), capacity, layers.data(),
                                                    uint32_t(sizeof(HwLayer)), textures, 2, count, fade);
        // Nothing is written past the count.
        EXPECT_LE(count, capacity);
        EXPECT_EQ(output[count].mWords[0], 0xDEADu);
        output.resize(count);
        return output;
    }

    // Member initialisers run before the constructor body, so this pointer is already set when the
    // body calls SetCamera.
    HwRenderer* mRenderer = HwRenderer::Get();
    TextureBindingOperations mPrevious;
    uint64_t mOptions = 0;
    // Result of the latest Write, kept here because Write itself returns the quadwords.
    bool mWritten = false;
};
} // namespace

TEST_F(ProgramParametersTest, CopiesTheTemplatesInOrderAcrossJoinedCopies)
{
    // The module of kind None between the two copies contributes nothing, so three quadwords come
    // out back to back.
    std::vector<ParameterQword> out = Write({{kParameterKindCopy, 0, {Floats(1, 2, 3, 4)}},
                                             {kParameterKindNone, 0, {}},
                                             {kParameterKindCopy, 0, {Floats(5, 6, 7, 8), Floats(9, 10, 11, 12)}}},
                                            {HwLayer()});
    EXPECT_TRUE(mWritten);
    ExpectFloats(AsFloats(out), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
}

TEST_F(ProgramParametersTest, LayerKindsReadTheRecordTheirArgumentNames)
{
    HwLayer plain;
    HwLayer faded;
    faded.mDistanceFade = 1;
    const float distances[4] = {10, 20, 30, 40};
    std::memcpy(faded.mFadeDistances, distances, sizeof(distances));
    // The expected quadwords split these six numbers as 2, 3, 0, 0 and then 4, 5, 6, 7.
    const float transform[6] = {2, 3, 4, 5, 6, 7};
    faded.ShareCoordinateTransform(HwLayer::CreateCoordinateTransform(transform));
    Matrix4x4 texture = Matrix4x4::Identity;
    texture(3, 0) = 0.5f;
    faded.ShareTextureMatrix(HwLayer::CreateTextureMatrix(texture));
    // The copies carry the same distances, transform and matrix, so the fade mode is what
    // separates the three records. They are passed as records 1, 2 and 3, with the plain one as 0,
    // and a case's argument picks among them.
    HwLayer fadedOut = faded;
    fadedOut.mDistanceFade = 2;
    HwLayer both = faded;
    both.mDistanceFade = 3;
    Matrix4x4 world = Matrix4x4::Identity;
    // The scale of 2 makes the order of multiplication visible. World times texture leaves the
    // texture's 0.5 as it is in the last row, while the other order would double it to 1.
    world(0, 0) = 2.0f;
    world(3, 1) = 4.0f;
    mRenderer->SetWorldMatrixScaled(world);

    struct Case
    {
        const char* mName;
        Reference mReference;
        std::vector<float> mExpected;
    };
    // The fade of 0.5 passed to Write halves the distances 10 and 40 to 5 and 20, so the slope is
    // 1 / 15.
    const float r = 1.0f / (40 * 0.5f - 10 * 0.5f);
    // Double fade with a = 5, b = 10, c = 15, d = 20.
    const float x = -1.0f / 5.0f;
    const float y = 1.0f / 5.0f;
    // Distance at which the rising line from 5 and the falling line to 20 cross: (1 + 4) / 0.4 =
    // 12.5. Both lines reach 1.5 there, which is the fourth expected value.
    const float z = (5 * y - 20 * x) / (y - x);
    const Case cases[] = {
        {"no transform", {kParameterKindTextureTransform, 0, {}}, {1, 0, 0, 0, 0, 1, 0, 0}},
        {"transform", {kParameterKindTextureTransform, 1, {}}, {2, 3, 0, 0, 4, 5, 6, 7}},
        {"projection", {kParameterKindProjection, 1, {}}, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 4, 0, 1}},
        {"fade in", {kParameterKindFadeRange, 1, {}}, {0, r, 20, 1}},
        {"fade out", {kParameterKindFadeRange, 2, {}}, {-r, 0, 5, 1}},
        {"double fade", {kParameterKindDoubleFadeRange, 3, {}}, {x, y, z, y * z - 5 * y}},
        {"direction", {kParameterKindDirection, 0, {Floats(1, 1, 0, 9)}}, {2, 1, 0, 0}},
    };
    // In the direction case the world matrix scales x from 1 to 2, its translation is left out,
    // and the template's fourth value 9 gives way to 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ExpectFloats(AsFloats(Write({c.mReference}, {plain, faded, fadedOut, both}, 0.5f)), c.mExpected);
    }
}

TEST_F(ProgramParametersTest, ViewKindsComeFromWorldView)
{
    // The view swaps the x and z axes, with a length of 2 on one of them, so a mixed-up row,
    // column or sign changes the result. The entry 2 appears as -2 * 0.25 = -0.5 and the entry 1
    // as 0.25, while the translation 3, -1 is not scaled.
    Matrix4x4 view = Matrix4x4::Identity;
    view(0, 0) = 0.0f;
    view(0, 2) = 2.0f;
    view(2, 0) = 1.0f;
    view(2, 2) = 0.0f;
    view(3, 0) = 3.0f;
    view(3, 1) = -1.0f;
    mRenderer->SetViewMatrix(view);
    mRenderer->SetWorldMatrixScaled(Matrix4x4::Identity);
    // L = 2, s = 0.25.
    ExpectFloats(AsFloats(Write({{kParameterKindReflection, 0, {}}}, {HwLayer()})), {0, -0.5f, 0.25f, 0, 0, 0, 3, -1});
    // The angular kind: orientation of world and world-view, and the camera's angle around the vertical axis.
    std::vector<float> angular = AsFloats(Write({{kParameterKindAngular, 0, {}}}, {HwLayer()}));
    ASSERT_EQ(angular.size(), 8u);
    const VuConstantBlock& block = GetVuConstantBlock();
    // The expected angle is taken from the camera quadword in the constant block, so the test
    // doesn't depend on where the camera stands. The factor 0.15915494 is 1 / (2 pi), which with
    // the added 0.5 maps -pi..pi onto 0..1.
    float angle = std::atan2(block.GetFloat(kVuQCamera, 1), block.GetFloat(kVuQCamera, 0));
    ExpectFloats(angular, {0, -0.0f, 0.25f, -0.5f, 0, 0, angle * 0.15915494f + 0.5f, 0.5f});
}

TEST_F(ProgramParametersTest, RenderStateDrawsIntoTheCurrentTargetWithTheLayersTexture)
{
    mRenderer->SetFog(257, 0xFF112233, 1.0f, 2.0f);
    RenderStateBlock& block = GetRenderStateBlock();
    // The colour 0x00FFFFFF in word 1 is the placeholder that the fog colour replaces. Words 2 and
    // 10 receive the frame and depth buffer registers, and word 3 keeps its template value 2.
    ParameterQword templates[3] = {{{0x80A8, 0x00FFFFFF, 1, 2}}, {{0, 0x1C, 0x1E0, 3}}, {{0, 0, 0, 1}}};
    HwLayer untextured;
    HwLayer textured;
    textured.mTextured = 1;
    Reference state = {kParameterKindRenderState, 1, {templates[0], templates[1], templates[2]}};
    std::vector<uint32_t> words = AsWords(Write({state}, {untextured, textured}));
    ASSERT_EQ(words.size(), 12u);
    EXPECT_EQ(words[1], mRenderer->GetFogColour());
    EXPECT_EQ(words[2], uint32_t(block.mFrame));
    EXPECT_EQ(words[10], block.mZbufLow);
    EXPECT_EQ(words[3], 2u);
    // The texture registers of the texture list's entry at the record index.
    EXPECT_EQ(words[4], 0x7E000021u);
    EXPECT_EQ(words[0] >> 24, 4u);

    // An untextured record, or a fog colour written before (a fog pass), leaves the registers alone.
    state.mArgument = 0;
    words = AsWords(Write({state}, {untextured, textured}));
    EXPECT_EQ(words[4], 0u);
    // Back to the textured record, so that the fog colour module in front is the one thing that
    // can hold the registers back.
    state.mArgument = 1;
    words = AsWords(Write({{kParameterKindFogColour, 0, {}}, state}, {untextured, textured}));
    ASSERT_EQ(words.size(), 16u);
    uint32_t fog = mRenderer->GetFogColour();
    // The fog colour is spread over a quadword of its own, one channel per word from the lowest
    // byte up. The render state therefore starts at word 4, and its texture register is at 4 + 4.
    EXPECT_EQ(words[0], fog & 0xFF);
    EXPECT_EQ(words[1], fog >> 8 & 0xFF);
    EXPECT_EQ(words[2], fog >> 16 & 0xFF);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(words[4 + 4], 0u);
    // A fog colour that is not the placeholder is the blend mode's own and stays.
    templates[0].mWords[1] = 0xFF808080;
    words = AsWords(Write({{kParameterKindRenderState, 0, {templates[0], templates[1], templates[2]}}}, {untextured}));
    EXPECT_EQ(words[1], 0xFF808080u);
}

// A projector pass of a drawn array: the back-test reads the projector's position (alpha kept) before the
// projection, and the marks quadword maps texture space onto the clip volume with a clip request only for a layer
// that clips to its frustum. Every kind writes its share, so the modules after it read their own parameters.
TEST_F(ProgramParametersTest, ProjectorPassesWriteTheBackTestAndMarksQuadwords)
{
    HwLayer clipped;
    Matrix4x4 texture = Matrix4x4::Identity;
    texture(3, 0) = 0.5f;
    clipped.ShareTextureMatrix(HwLayer::CreateTextureMatrix(texture));
    ConvexVolume volume;
    clipped.ShareClipVolume(ConvexVolume::CreateShared(volume));
    // Shares the texture matrix with the clipped record and then drops the volume, so the two
    // differ in clipping alone.
    HwLayer open = clipped;
    open.ShareClipVolume(nullptr);
    mRenderer->SetWorldMatrixScaled(Matrix4x4::Identity);

    std::vector<ParameterQword> out = Write({{kParameterKindBacktestAlpha, 0, {Floats(1, 2, 3, 0.25f)}},
                                             {kParameterKindProjectorMarks, 0, {}},
                                             {kParameterKindProjection, 1, {}},
                                             {kParameterKindProjectorMarks, 1, {}},
                                             {kParameterKindCopy, 0, {Floats(9, 9, 9, 9)}}},
                                            {clipped, open});
    ASSERT_TRUE(mWritten);
    // The first marks module has no projection before it and brings the matrix along: 1 back-test,
    // 4 + 1 for those marks, 4 for the projection, 1 for the second marks and 1 for the copy make
    // 12.
    ASSERT_EQ(out.size(), 12u);
    const std::vector<float> floats = AsFloats(out);
    ExpectFloats({floats.begin(), floats.begin() + 20},
                 {1, 2, 3, 0.25f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1});
    const uint32_t request = 0x3F00;
    // Compared as bits, because the fourth word of this quadword is an integer and not a float.
    EXPECT_EQ(out[5].mWords[0], std::bit_cast<uint32_t>(-1.0f));
    EXPECT_EQ(out[5].mWords[1], std::bit_cast<uint32_t>(-1.0f));
    EXPECT_EQ(out[5].mWords[2], std::bit_cast<uint32_t>(2.0f));
    EXPECT_EQ(out[5].mWords[3], request);
    EXPECT_EQ(out[10].mWords[2], std::bit_cast<uint32_t>(2.0f));
    EXPECT_EQ(out[10].mWords[3], 0u);
    // The copy comes last on purpose: if a kind before it wrote too much or too little, the nines
    // would land elsewhere.
    ExpectFloats(AsFloats({out[11]}), {9, 9, 9, 9});
}

// The parameter area of a batch holds 42 quadwords: kinds that would write past it fail the whole write.
TEST_F(ProgramParametersTest, ParametersBeyondTheCapacityFailTheWrite)
{
    // A projection takes four quadwords, so 11 of them need 44 and exceed the area of 42, while
    // the 10 tried afterwards need 40 and fit.
    std::vector<Reference> projections(11, Reference{kParameterKindProjection, 0, {}});
    std::vector<ParameterQword> out = Write(projections, {HwLayer()});
    EXPECT_FALSE(mWritten);
    EXPECT_TRUE(SystemReportCapture::Contains("parameter area"));
    projections.resize(10);
    SystemReportCapture::Clear();
    out = Write(projections, {HwLayer()});
    EXPECT_TRUE(mWritten);
    EXPECT_EQ(out.size(), 40u);
    // A smaller area, as a caller may give.
    out = Write(projections, {HwLayer()}, 1.0f, 6);
    EXPECT_FALSE(mWritten);
}

// Static meshes write the part after INIT_PROJECTORS: per projector, its record's projection, its own quadword and,
// for the back-test, the direction with the template's alpha kept.
TEST_F(ProgramParametersTest, StaticMeshParametersWalkTheProjectors)
{
    Matrix4x4 first = Matrix4x4::Identity;
    first(3, 0) = 1.0f;
    Matrix4x4 second = Matrix4x4::Identity;
    second(3, 1) = 2.0f;
    HwLayer projectors[2];
    projectors[0].ShareTextureMatrix(HwLayer::CreateTextureMatrix(first));
    projectors[1].ShareTextureMatrix(HwLayer::CreateTextureMatrix(second));
    const HwLayer* records[2] = {&projectors[0], &projectors[1]};
    const ParameterQword marks[2] = {Floats(7, 7, 7, 7), Floats(8, 8, 8, 8)};
    // The copy stands before InitProjectors, so its -1 values must not turn up in the output. The
    // second marks module begins projector 1 and brings that projector's matrix with it.
    ComposedProgram* program = Build({{kParameterKindCopy, 0, {Floats(-1, -1, -1, -1)}},
                                      {0, 0, {}, VuModuleId::InitProjectors},
                                      {kParameterKindProjection, 0, {}},
                                      {kParameterKindProjectorMarks, 0, {}},
                                      {kParameterKindBacktestAlpha, 0, {Floats(0, 0, 1, 0.25f)}},
                                      {kParameterKindProjectorMarks, 0, {}}});
    ASSERT_NE(program, nullptr);
    std::vector<ParameterQword> output(kBatchParameterQwords);
    uint32_t count = 0;
    ASSERT_TRUE(ComposedProgram::WriteStaticMeshParameters(*program, output.data(), kBatchParameterQwords, records,
                                                           marks, 2, nullptr, 0, count));
    output.resize(count);
    // Eleven quadwords in all: 4 + 1 + 1 for projector 0 and 4 + 1 for projector 1. The
    // translation tells the matrices apart, 1 in x for the first and 2 in y for the second.
    ExpectFloats(AsFloats(output), {1, 0, 0, 0,     0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, // projector 0
                                    7, 7, 7, 7,                                         // its quadword
                                    0, 0, 1, 0.25f,                                     // the back-test direction
                                    1, 0, 0, 0,     0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1, // projector 1
                                    8, 8, 8, 8});
    // A program that reads more projectors than the caller gives is not drawn.
    SystemReportCapture::Clear();
    // The program has two marks modules and so walks two projectors, but the caller now offers one
    // record.
    EXPECT_FALSE(ComposedProgram::WriteStaticMeshParameters(*program, output.data(), kBatchParameterQwords, records,
                                                            marks, 1, nullptr, 0, count));
    EXPECT_TRUE(SystemReportCapture::Contains("projector"));
}
