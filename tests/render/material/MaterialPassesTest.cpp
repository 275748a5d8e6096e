/*
 * Checks how a material turns its active layers and a LightingRecord's projector slots into a
 * cached program and a list of texture words. The fixture swaps the texture binding for one that
 * records into two namespace-level lists, so a test can compare what ComposeProgram put in a
 * module list with what a draw prepared and made resident. A test either calls ComposeProgram,
 * NeedsClosingPass or PrepareLayerTextures directly, or runs DrawPrimitive inside a frame and
 * reads the lists, the program cache or a DMA trace afterwards. The renderer comes from
 * HwRenderer::Get() and outlives a single draw, so tests that turn fog on turn it off again.
 */
#include "render/material/MaterialPasses.h"

#include "render/core/LightingRecord.h"
#include "render/core/ModuleRef.h"
#include "render/core/TextureBinding.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/texture/Texture.h"
#include "tests/render/vertex/BatchTestSupport.h"
#include "tests/support/DmaTrace.h"
#include "tests/support/Held.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Positions, normals (projectors that test back faces read them), colours and one coordinate set (textured layers
// read it).
constexpr uint32_t kPositionNormalColour = 0xa0 | kVertexFormatNormal | 1;
// Textured passes read two floats per vertex from this stream, so an array drawn here must have it
// cleared or filled first.
constexpr int kCoordinateStream = 8;

// Stand-ins for hardware textures of projectors: distinct addresses, never read (the binding operations below never
// look inside them).
alignas(16) char gHardwareBytes[4];
// Valid indices are 0 to 3. Byte 3 also serves as the alternate palette's address, so tests keep
// to 0, 1 and 2 for textures.
HwTexture* Hw(int i)
{
    return reinterpret_cast<HwTexture*>(&gHardwareBytes[i]);
}

// What the draws handed to texture residency: each word with the palette flag it was prepared with, and each list
// made resident.
struct PreparedWord
{
    // Null would stand for a texture that was not ready, but the tests here expect such a layer to
    // stop the draw instead.
    HwTexture* mTexture;
    bool mAlternate;
};
// The recording lambdas capture nothing, so their results go to namespace scope. The fixture
// empties both lists on entry and exit; a test that draws repeatedly clears them itself where it
// counts entries.
std::vector<PreparedWord> gPrepared;
std::vector<std::vector<DrawPair>> gResident;

// Texture binding that records instead of uploading; the palette word carries the alternate flag.
TextureBindingOperations RecordingBinding()
{
    // Three operations are replaced: preparing a word, making a list resident and writing the
    // registers. Together they let a draw run its whole path although the texture addresses lead
    // to no real texture.
    TextureBindingOperations operations;
    operations.mPrepareDrawPair = [](DrawPair& out, HwTexture* texture, bool alternate)
    {
        gPrepared.push_back({texture, alternate});
        // A null palette means the normal one was asked for. Otherwise the word gets byte 3's
        // address, which no texture of these tests uses.
        out = DrawPair{texture, alternate ? reinterpret_cast<HwPalette*>(&gHardwareBytes[3]) : nullptr};
    };
    operations.mMakeResident = [](DrawPair* pairs, int count)
    {
        // The words are copied out, because the pointer belongs to the draw and the test looks at
        // them after the draw has returned. One entry per call also lets a test tell one draw from
        // two.
        gResident.emplace_back(pairs, pairs + count);
        return false;
    };
    // Writing registers would need a real texture behind the address, so this does nothing.
    operations.mWriteTextureRegisters = [](const DrawPair&, uint8_t*) {};
    return operations;
}

// A texture resource whose hardware texture is given by the test: null while it is not ready.
class FakeTexture : public Texture
{
public:
    // The field is read anew on each call, so a test can make the texture ready between two draws
    // by setting mHardware.
    HwTexture* GetHwTexture() override { return mHardware; }
    HwTexture* mHardware = nullptr;
};

// The default cull mode 1 matters to the closing pass: with culling in the layers' summary the
// plain Write rule does not apply. Tests about fog therefore pass 0.
Material::Layer MakeLayer(int32_t blendMode, int32_t cullMode = 1)
{
    Material::Layer layer;
    layer.mState.mBlendMode = blendMode;
    layer.mState.mCullMode = cullMode;
    return layer;
}

// The layer is marked textured by hand, since it gets a raw hardware texture and no Texture
// resource that could set the flag.
HwLayer MakeProjector(HwTexture* texture, int32_t blendMode = kBlendAlphaAdd, int32_t source = 11)
{
    HwLayer layer;
    layer.mBlendMode = blendMode;
    layer.mTexture = texture;
    layer.mTextured = 1;
    layer.mTexCoordSource = source;
    return layer;
}

// Walks the whole list and counts repeats, so an expected 1 means present exactly once, not merely
// present.
int CountModules(const ModuleList& list, VuModuleId module)
{
    int count = 0;
    for (const ModuleRef& ref : list)
    {
        count += ref.GetModule() == module ? 1 : 0;
    }
    return count;
}

// Gives each test a two-layer untextured material, a six-vertex quad and a table of four
// projectors. The projector table and the primitive point into the fixture's own members, so a
// test that edits mProjectorLayers changes what the next draw sees without rebuilding anything.
class MaterialPassesTest : public BatchTest
{
protected:
    MaterialPassesTest()
    {
        gPrepared.clear();
        gResident.clear();
        StartRenderer();
        // The call hands back the operations in force until now; the destructor reinstalls them so
        // that later tests do not record into these lists.
        mSavedBinding = SetTextureBindingOperations(RecordingBinding());
        // ALPHABLEND over WRITE, neither textured: the layer words are zero.
        mMaterial->InsertLayer(0, MakeLayer(kBlendWrite));
        mMaterial->InsertLayer(1, MakeLayer(kBlendAlphaBlend));
        // The summary is computed from the layers, so it has to follow the inserts. Composition
        // reads it for culling, and a test that changes layer state afterwards calls this again.
        mMaterial->UpdateLayerSummary();
        mQuad.reset(MakeVertexArray(kPositionNormalColour, NumberedVertices(6)));
        // Stream memory is reached between Lock and Unlock, so all the writes to normals and
        // coordinates stay inside this pair.
        mQuad->Lock(kVertexLockWrite);
        float* normals = reinterpret_cast<float*>(mQuad->GetMappedStream(kVertexStreamNormal));
        // Every normal is (0, -1, 0). The back-face-testing projector reads them, so they need
        // defined values.
        for (int i = 0; i < 6; ++i)
        {
            normals[3 * i] = 0.0f;
            normals[3 * i + 1] = -1.0f;
            normals[3 * i + 2] = 0.0f;
        }
        // Six vertices of two floats each.
        std::memset(mQuad->GetMappedStream(kCoordinateStream), 0, 6 * 2 * sizeof(float));
        mQuad->Unlock(kVertexLockWrite);
        mPrimitive.mVertexArray = mQuad.get();
        // mQuad owns the array. Without this mark the primitive would also destroy it, and the
        // array would be freed twice.
        mPrimitive.mVertexArrayBorrowed = 1;
        mPrimitive.mPrimitiveType = kPrimitiveTriangleList;
        // A first of -1 selects the whole array, here six vertices or two triangles.
        mPrimitive.mFirst = -1;
        mProjectorLayers[0] = MakeProjector(Hw(0));
        // Projector 1 differs from projector 0 in texture, blend mode and coordinate source, which
        // is what lets tests tell the two apart by module and by word.
        mProjectorLayers[1] = MakeProjector(Hw(1), kBlendAdd, kProjectionBackTestSource);
        for (int i = 0; i < 4; ++i)
        {
            mProjectorPointers[i] = &mProjectorLayers[i];
            // A projector that has no texture yet gets Hw(2), so all four table entries name one.
            // Projectors 0 and 1 keep Hw(0) and Hw(1).
            mProjectorLayers[i].mTexture = mProjectorLayers[i].mTexture ? mProjectorLayers[i].mTexture : Hw(2);
        }
        // Slot values 0 to 3 name a projector; 4 is the first value past the table.
        mProjectors.mCount = 4;
        mProjectors.mLayers = mProjectorPointers;
    }
    ~MaterialPassesTest() override
    {
        // Put back before the lists are emptied, so nothing else can be recorded into them.
        SetTextureBindingOperations(mSavedBinding);
        gPrepared.clear();
        gResident.clear();
    }

    // One draw of the primitive inside a frame of its own.
    int Draw(const LightingRecord& lights, const Box& box = Box::Unit)
    {
        // The state is reset after the frame opens and before the draw. A test that needs a clip
        // flag or fog within the frame has to set it after the reset, and so opens its frame by
        // hand instead of calling this.
        HwRenderer* renderer = HwRenderer::Get();
        renderer->BeginFrame();
        renderer->ResetRenderState();
        int used = mMaterial->DrawPrimitive(mPrimitive, box, &mProjectors, &lights);
        EndDrawing();
        // Hands on DrawPrimitive's count of scratchpad space used for the words.
        return used;
    }

    // Fills the slots from index 0 and leaves the rest at the record's defaults. A value of 255
    // ends the list: {3, 255} is one slot naming projector 3, and {255} is none.
    static LightingRecord Slots(std::initializer_list<uint8_t> projectors)
    {
        LightingRecord record;
        int i = 0;
        for (uint8_t slot : projectors)
        {
            record.mProjectorSlots[i++] = slot;
        }
        return record;
    }

    TextureBindingOperations mSavedBinding;
    // The material is built before the constructor body runs, which inserts the layers into it.
    Held<Material> mMaterial{new Material()};
    std::unique_ptr<VertexArray> mQuad;
    MaterialPrimitiveInfo mPrimitive;
    HwLayer mProjectorLayers[4];
    // The table takes pointers to layers, not an array of layers, hence this second array beside
    // mProjectorLayers.
    const HwLayer* mProjectorPointers[4];
    ProjectorTable mProjectors;
};
} // namespace

// The cache is searched by key, so a repeated draw must add no entry, while a change in a state
// that shapes the program must add one and leave the earlier entry where it was.
TEST_F(MaterialPassesTest, TwoDrawsWithOneKeyBuildOneCachedProgram)
{
    LightingRecord lights;
    Draw(lights);
    Draw(lights);
    ASSERT_EQ(mMaterial->GetProgramCache().GetCount(), 1);
    // Kept to prove later that adding a second program neither moves nor rebuilds the first.
    const ComposedProgram* program = mMaterial->GetProgramCache()[0].mProgram;
    // Layer mask 3, triangle list (3 + 2), the array's colours.
    EXPECT_EQ(mMaterial->GetProgramCache()[0].mKey, 0x3u | uint64_t(5 | 0x100) << 16);

    // Only the clip flag changes: partial clipping wants a program of its own.
    HwRenderer* renderer = HwRenderer::Get();
    // The frame is opened by hand because the flag must be set between the reset and the draw.
    renderer->BeginFrame();
    renderer->ResetRenderState();
    renderer->SetClipFlags(1);
    mMaterial->DrawPrimitive(mPrimitive, Box::Unit, &mProjectors, &lights);
    EndDrawing();
    ASSERT_EQ(mMaterial->GetProgramCache().GetCount(), 2);
    EXPECT_EQ(mMaterial->GetProgramCache()[0].mProgram, program);
    // The flag is bit 0x20 of the key's part above the layer mask, so bit 21 of the whole key.
    EXPECT_EQ(mMaterial->GetProgramCache()[1].mKey & (uint64_t(0x20) << 16), uint64_t(0x20) << 16);
    ExpectCleanRun();
}

// Looks at the same slot twice, first in the composed module list and then in the words of a real
// draw.
TEST_F(MaterialPassesTest, OneProjectorSlotOnATriangleListAddsExactlyOneProjectorPass)
{
    const LightingRecord lights = Slots({3, 255});
    ModuleList list;
    // Starts as true so that the false expected below proves ComposeProgram wrote it.
    bool closing = true;
    int passes = mMaterial->ComposeProgram(0x3, list, closing, false, true, false, 6, lights, &mProjectors, 0);
    // The result counts the two layer passes; the projector's pass is not part of it.
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(closing);
    EXPECT_EQ(CountModules(list, VuModuleId::InitProjectors), 1);
    EXPECT_EQ(CountModules(list, VuModuleId::StqProjection), 1);

    // Drawn: one word per layer, then one for the slot, which names the projector's texture.
    int used = Draw(lights);
    // Two layers and one slot give three words. Untextured layers still take their places, as null
    // words, so a slot's word sits at the layer count plus the slot index.
    ASSERT_EQ(gResident.size(), 1u);
    ASSERT_EQ(gResident[0].size(), 3u);
    EXPECT_EQ(gResident[0][0].mTexture, nullptr);
    EXPECT_EQ(gResident[0][1].mTexture, nullptr);
    EXPECT_EQ(gResident[0][2].mTexture, mProjectorLayers[3].mTexture);
    // The bytes of three words are rounded up to 16-byte units and then scaled by the rounding
    // step. With a 16-byte DrawPair that is (48 + 15) / 16 = 3 units.
    EXPECT_EQ(used, int(ScratchpadStack::kRounding * ((3 * sizeof(DrawPair) + 15) / 16)));
    ExpectCleanRun();
}

// The projector passes run from the program's second entry after the layer passes of each batch: a draw of several
// batches kicks one more primitive per batch for its projector, and the list calls each batch's program twice.
TEST_F(MaterialPassesTest, EveryBatchDrawsItsProjectorPassesAfterItsLayers)
{
    // Fifty triangles, enough to need more than one batch, which the assertion on batches below
    // confirms.
    constexpr int kVertices = 150;
    std::unique_ptr<VertexArray> array(MakeVertexArray(kPositionNormalColour, NumberedVertices(kVertices)));
    array->Lock(kVertexLockWrite);
    std::memset(array->GetMappedStream(kCoordinateStream), 0, kVertices * 2 * sizeof(float));
    array->Unlock(kVertexLockWrite);
    // The borrowed flag set by the fixture stays on, so the local unique_ptr remains the sole
    // owner.
    mPrimitive.mVertexArray = array.get();

    struct Counts
    {
        int mPrimitives;
        int mCalls;
    };
    // Runs one draw under a trace and counts in its text. The trace is attached just around the
    // draw, and the text is copied out before detaching.
    auto drawAndCount = [this](const LightingRecord& lights)
    {
        GraphicsPath& path = GraphicsPath::Get();
        DmaTrace trace;
        trace.Attach(path.GetDmac(), path.GetVif1(), path.GetGif());
        (void)Draw(lights);
        const std::string text = trace.GetText().GetText();
        trace.Detach();
        auto count = [&text](const char* needle)
        {
            int found = 0;
            // Resumes one character past the last hit, so every occurrence is counted.
            for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            {
                ++found;
            }
            return found;
        };
        // A write to the PRIM register marks a primitive kicked, and MSCAL is the VIF code that
        // starts a VU program.
        return Counts{count("PRIM (00)"), count("MSCAL")};
    };
    const Counts layersOnly = drawAndCount(Slots({255}));
    const Counts withProjector = drawAndCount(Slots({0, 255}));
    // Two layer passes a batch, and more than one batch.
    ASSERT_EQ(layersOnly.mPrimitives % 2, 0);
    // Two layers kick two primitives per batch, so half the count is the number of batches. With 6
    // primitives there would be 3 batches, and a projector would raise the count to 9 and the
    // calls by 3.
    const int batches = layersOnly.mPrimitives / 2;
    ASSERT_GT(batches, 1);
    EXPECT_EQ(withProjector.mPrimitives, 3 * batches);
    EXPECT_EQ(withProjector.mCalls, layersOnly.mCalls + batches);
    ExpectCleanRun();
}

// The projector pass depends on the primitive type but the word list does not, so the position of
// a slot's word stays the same for lines and triangles.
TEST_F(MaterialPassesTest, ALinePrimitiveGetsNoProjectorPassButKeepsTheSlotsWord)
{
    const LightingRecord lights = Slots({0, 255});
    ModuleList list;
    bool closing = false;
    mMaterial->ComposeProgram(0x3, list, closing, false, true, false,
                              GetMaterialPassKinds(kPrimitiveLineList).mPassKind, lights, &mProjectors, 0);
    EXPECT_EQ(CountModules(list, VuModuleId::InitProjectors), 0);

    // The draw derives its pass kind from this type, as the direct call above did by hand.
    mPrimitive.mPrimitiveType = kPrimitiveLineList;
    Draw(lights);
    ASSERT_EQ(gResident.size(), 1u);
    ASSERT_EQ(gResident[0].size(), 3u);
    EXPECT_EQ(gResident[0][2].mTexture, Hw(0));
    ExpectCleanRun();
}

// The table holds four projectors, so slot value 4 names none. It must be passed over without
// ending the list, because the slot after it is still good.
TEST_F(MaterialPassesTest, ASlotAtTheTableCountIsSkippedWithAZeroWord)
{
    const LightingRecord lights = Slots({4, 1, 255});
    ModuleList list;
    bool closing = false;
    mMaterial->ComposeProgram(0x3, list, closing, false, true, false, 6, lights, &mProjectors, 0);
    // Slot 0 names nothing; slot 1 (projector 1) tests back faces.
    EXPECT_EQ(CountModules(list, VuModuleId::InitProjectors), 0) << "the first composed projector is slot 1";
    EXPECT_EQ(CountModules(list, VuModuleId::StqProjectionBacktestAlpha), 1);
    EXPECT_EQ(CountModules(list, VuModuleId::StqProjection), 0);

    Draw(lights);
    ASSERT_EQ(gResident.size(), 1u);
    // Two layers and two slots. The skipped slot keeps a null word at index 2, so slot 1's word
    // stays at index 3, where its pass looks for it.
    ASSERT_EQ(gResident[0].size(), 4u);
    EXPECT_EQ(gResident[0][2].mTexture, nullptr);
    EXPECT_EQ(gResident[0][3].mTexture, Hw(1));
    ExpectCleanRun();
}

// Four draws give three programs: no projector, projector 0 and projector 1. The last draw finds
// the second one's program again, so the count stays at 3.
TEST_F(MaterialPassesTest, DrawsThatDifferOnlyInTheirProjectorsDoNotShareAProgram)
{
    Draw(LightingRecord());
    Draw(Slots({0, 255}));
    Draw(Slots({1, 255}));
    Draw(Slots({0, 255}));
    EXPECT_EQ(mMaterial->GetProgramCache().GetCount(), 3);
    ExpectCleanRun();
}

TEST_F(MaterialPassesTest, NoActiveLayerDrawsNothing)
{
    struct Case
    {
        const char* name;
        uint32_t enabled;
        int32_t fade;
    };
    // The two cases empty the layer set in different ways: by the enable mask, and by distance
    // with every layer enabled.
    const Case cases[] = {
        {"no enabled layer", 0, 0},
        {"every layer too far for its fade-out distance", 0xffffffffu, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < mMaterial->GetLayerCount(); ++i)
        {
            // Changes the layers' state in place, so the summary is updated again below before the
            // draw.
            mMaterial->GetLayer(i).mState.mDistanceFade = c.fade;
            mMaterial->GetLayer(i).mState.mFadeDistances[3] = 1.0f;
        }
        mMaterial->mEnabledLayers = c.enabled;
        mMaterial->UpdateLayerSummary();
        gResident.clear();
        // Has to exist before the draw in order to see its batches.
        BatchRecorder recorder;
        // The box begins 100 units out on each axis, against a fade-out distance of 1. A valid
        // projector slot is passed too, to show that projectors alone do not keep a draw alive.
        Draw(Slots({0, 255}), Box(Vector3(100, 100, 100), Vector3(101, 101, 101)));
        EXPECT_TRUE(gResident.empty());
        EXPECT_TRUE(recorder.mBatches.empty());
        // The cache is not emptied between cases, so 0 after the second one covers both.
        EXPECT_EQ(mMaterial->GetProgramCache().GetCount(), 0);
    }
}

// Material::Draw goes through the layered draw, whose composition culls by the layers' summary: a single blended layer
// with cull mode 1 or 2 draws one side only.
TEST_F(MaterialPassesTest, ASingleBlendedLayerCullsTheSideItsModeNames)
{
    // Mode 0 composes no culling module, 1 the clockwise one and 2 the counter-clockwise one.
    const struct
    {
        int32_t mCull;
        VuModuleId mModule;
        int mCount;
    } cases[] = {{0, VuModuleId::CullCw, 0}, {1, VuModuleId::CullCw, 1}, {2, VuModuleId::CullCcw, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mCull);
        Held<Material> material(new Material());
        material->InsertLayer(0, MakeLayer(kBlendAlphaBlend, c.mCull));
        material->UpdateLayerSummary();
        ModuleList list;
        bool closing = false;
        const LightingRecord lights;
        // No slots are in use, so the projector table may be null.
        ASSERT_EQ(material->ComposeProgram(0x1, list, closing, false, true, false, 6, lights, nullptr, 0), 1);
        // The sum rules out the opposite module; the next check then ties the one found to the
        // mode.
        EXPECT_EQ(CountModules(list, VuModuleId::CullCw) + CountModules(list, VuModuleId::CullCcw), c.mCount);
        EXPECT_EQ(CountModules(list, c.mModule), c.mCount);
    }
}

// Within the mask the last plain Write layer decides: a yes from layer 0 followed by a refusal
// from layer 1 gives no. LightMapIntensity2X asks for the pass even where mNoFog is set.
TEST_F(MaterialPassesTest, TheClosingPassFollowsTheLastPlainWriteLayer)
{
    struct Case
    {
        const char* name;
        std::vector<Material::Layer> layers;
        std::vector<uint8_t> noFog;
        bool expected;
    };
    // Cull mode 0 on every layer keeps the culling summary false.
    const Case cases[] = {
        {"a plain Write layer", {MakeLayer(kBlendWrite, 0)}, {0}, true},
        {"a plain Write layer that refuses it", {MakeLayer(kBlendWrite, 0)}, {1}, false},
        {"a later refusing Write overrides an earlier yes",
         {MakeLayer(kBlendWrite, 0), MakeLayer(kBlendWrite, 0)},
         {0, 1},
         false},
        {"an alpha blend alone", {MakeLayer(kBlendAlphaBlend, 0)}, {0}, false},
        {"LightMapIntensity2X always asks", {MakeLayer(kBlendLightMapIntensity2x, 0)}, {1}, true},
        {"a culling summary suppresses the Write rule",
         {MakeLayer(kBlendWrite, 1), MakeLayer(kBlendWrite, 2)},
         {0, 0},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Held<Material> material(new Material());
        for (size_t i = 0; i < c.layers.size(); ++i)
        {
            // A copy, so that mNoFog can be set from the parallel list without touching the const
            // table.
            Material::Layer layer = c.layers[i];
            layer.mState.mNoFog = c.noFog[i];
            material->InsertLayer(int(i), layer);
        }
        material->UpdateLayerSummary();
        // Selects all of the case's layers: two layers give (1 << 2) - 1 = 3.
        const uint32_t mask = (1u << c.layers.size()) - 1;
        EXPECT_EQ(material->NeedsClosingPass(mask), c.expected);
        // With no active layer there is nothing for a closing pass to follow.
        EXPECT_FALSE(material->NeedsClosingPass(0));
    }
}

TEST_F(MaterialPassesTest, AFoggedDrawComposesAClosingPassAndReadsOnlyRecordsItHas)
{
    // One plain Write layer with fog on: the closing pass names the record after the layer's pass, past the
    // material's single layer.
    Held<Material> material(new Material());
    // Cull mode 0, because culling in the summary would suppress the closing pass.
    material->InsertLayer(0, MakeLayer(kBlendWrite, 0));
    material->UpdateLayerSummary();
    HwRenderer* renderer = HwRenderer::Get();
    renderer->BeginFrame();
    renderer->ResetRenderState();
    // Set after the reset and before composing, so that both ComposeProgram and the draw run with
    // fog on.
    renderer->SetFog(0x101, 0xff808080u, 1.0f, 100.0f);
    ModuleList list;
    bool closing = false;
    material->ComposeProgram(0x1, list, closing, false, true, false, 6, LightingRecord(), nullptr, 0);
    EXPECT_TRUE(closing);
    EXPECT_FALSE(renderer->IsFogSuppressed()) << "the running mark is cleared again";
    // Neither projectors nor lights are given; the draw accepts null for both.
    material->DrawPrimitive(mPrimitive, Box::Unit, nullptr, nullptr);
    renderer->SetFog(0, 0, 0.0f, 0.0f);
    EndDrawing();
    ASSERT_EQ(material->GetProgramCache().GetCount(), 1);
    // Bit 0x40 of the key's upper part marks the closing pass, so fogged and unfogged draws get
    // separate programs.
    EXPECT_NE(material->GetProgramCache()[0].mKey & (uint64_t(0x40) << 16), 0u);
    // The closing pass's parameters name the record after the layer pass: one the material itself does not have.
    const ComposedProgram& program = *material->GetProgramCache()[0].mProgram;
    uint32_t highest = 0;
    const uint32_t* kinds = program.GetKindWords();
    // Kind words follow the parameter qwords that are not template data, four 32-bit words to a
    // qword. The loop ends early at the end marker and does not run when there are no kind words.
    for (uint32_t i = 0; kinds && i < (uint32_t(program.mParameterQwords) - program.mTemplateCount) * 4; ++i)
    {
        if ((kinds[i] & 0xff) == kParameterKindEnd)
        {
            break;
        }
        // The record number sits in its own bit field above the kind; the shift binds tighter than
        // the mask.
        highest = std::max(highest, kinds[i] >> kParameterRecordShift & kParameterRecordMask);
    }
    EXPECT_EQ(highest, 2u);
    ExpectCleanRun();
}

// For AlphaMul and LightMapIntensity either translucency or fog is enough to ask for the alternate
// palette. Add keeps the normal one even with both.
TEST_F(MaterialPassesTest, ProjectorsTakeTheAlternatePaletteByTheirModeAndFog)
{
    struct Case
    {
        const char* name;
        int32_t blendMode;
        uint8_t alpha;
        bool fog;
        bool alternate;
    };
    const Case cases[] = {
        {"AlphaMul, opaque, no fog", kBlendAlphaMul, 255, false, false},
        {"AlphaMul, translucent", kBlendAlphaMul, 128, false, true},
        {"LightMapIntensity, opaque, fogged", kBlendLightMapIntensity, 255, true, true},
        {"LightMapIntensity, opaque, no fog", kBlendLightMapIntensity, 255, false, false},
        {"Add, translucent", kBlendAdd, 128, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mProjectorLayers[0].mBlendMode = c.blendMode;
        mProjectorLayers[0].mAlphaValue = c.alpha;
        HwRenderer* renderer = HwRenderer::Get();
        // Set before PrepareLayerTextures, which picks the palette from the fog state at that
        // moment.
        renderer->SetFog(c.fog ? 0x101 : 0, 0xff808080u, 1.0f, 100.0f);
        gPrepared.clear();
        // The caller supplies the room: two layers and one slot.
        DrawPair words[3];
        EXPECT_TRUE(mMaterial->PrepareLayerTextures(0x3, words, &mProjectors, Slots({0, 255}), false));
        ASSERT_EQ(gPrepared.size(), 1u) << "untextured layers prepare nothing";
        EXPECT_EQ(gPrepared[0].mTexture, Hw(0));
        EXPECT_EQ(gPrepared[0].mAlternate, c.alternate);
        renderer->SetFog(0, 0, 0.0f, 0.0f);
    }
}

// One texture that is not ready stops the whole draw, not just its own layer, and the stop comes
// before residency.
TEST_F(MaterialPassesTest, ALayerTextureThatIsNotReadySkipsThePrimitive)
{
    Held<FakeTexture> texture(new FakeTexture());
    mMaterial->GetLayer(1).SetTexture(texture.Get());
    // Marks the layer as textured by hand; an untextured layer would yield a null word and draw
    // on.
    mMaterial->GetLayer(1).mState.mTextured = 1;
    {
        BatchRecorder recorder;
        Draw(Slots({0, 255}));
        EXPECT_TRUE(recorder.mBatches.empty());
        EXPECT_TRUE(gResident.empty()) << "nothing is made resident for a skipped draw";
    }
    // Once it is resident, the same draw goes through with the texture's word in the layer's place.
    texture->mHardware = Hw(2);
    // A fresh recorder, since the first one ended with its scope. gResident needs no clearing
    // because the skipped draw added nothing.
    BatchRecorder recorder;
    Draw(Slots({0, 255}));
    EXPECT_FALSE(recorder.mBatches.empty());
    ASSERT_EQ(gResident.size(), 1u);
    ASSERT_EQ(gResident[0].size(), 3u);
    EXPECT_EQ(gResident[0][1].mTexture, Hw(2));
    // The local texture goes away before the fixture's material does, so the layer lets go of it
    // first.
    mMaterial->GetLayer(1).SetTexture(nullptr);
    ExpectCleanRun();
}

// Fog asks for the alternate palette unless the program has its own closing pass or the layer
// refuses one. A distance test or an alpha below 255 asks for it without fog. AlphaBlend keeps the
// normal palette even when translucent and fogged.
TEST_F(MaterialPassesTest, LayersTakeTheAlternatePaletteUnlessOpaqueAndUnfogged)
{
    struct Case
    {
        const char* name;
        int32_t blendMode;
        int32_t fade;
        uint8_t alpha;
        bool fog;
        uint8_t noFog;
        bool programClosing;
        bool alternate;
    };
    const Case cases[] = {
        {"LightMapIntensity, opaque, no fog", kBlendLightMapIntensity, 0, 255, false, 0, false, false},
        {"LightMapIntensity, opaque, fogged", kBlendLightMapIntensity, 0, 255, true, 0, false, true},
        {"fogged, but the program has its closing pass", kBlendLightMapIntensity, 0, 255, true, 0, true, false},
        {"fogged, but the layer refuses the closing pass", kBlendAlphaMul, 0, 255, true, 1, false, false},
        {"AlphaMul with a distance test", kBlendAlphaMul, 2, 255, false, 0, false, true},
        {"AlphaMul, translucent", kBlendAlphaMul, 0, 200, false, 0, false, true},
        {"AlphaBlend, translucent and fogged", kBlendAlphaBlend, 0, 100, true, 0, false, false},
    };
    Held<FakeTexture> texture(new FakeTexture());
    texture->mHardware = Hw(1);
    HwRenderer* renderer = HwRenderer::Get();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HwLayer& state = mMaterial->GetLayer(0).mState;
        mMaterial->GetLayer(0).SetTexture(texture.Get());
        state.mBlendMode = c.blendMode;
        state.mDistanceFade = c.fade;
        state.mAlphaValue = c.alpha;
        state.mNoFog = c.noFog;
        renderer->SetFog(c.fog ? 0x101 : 0, 0xff808080u, 1.0f, 100.0f);
        gPrepared.clear();
        // Two words suffice, since the default lighting record names no projector.
        DrawPair words[2];
        EXPECT_TRUE(mMaterial->PrepareLayerTextures(0x3, words, &mProjectors, LightingRecord(), c.programClosing));
        // Layer 1 stays untextured, so the one entry is layer 0's.
        ASSERT_EQ(gPrepared.size(), 1u);
        EXPECT_EQ(gPrepared[0].mTexture, Hw(1));
        EXPECT_EQ(gPrepared[0].mAlternate, c.alternate);
    }
    // Fog is turned off once, after the loop, because each case sets its own state at the start.
    renderer->SetFog(0, 0, 0.0f, 0.0f);
    mMaterial->GetLayer(0).SetTexture(nullptr);
}
