/*
 * Checks how material layers turn their render state into vertex requests, culling decisions,
 * visibility and texture bindings, and how a material combines the layers it holds. Tests of plain
 * state build layers by hand and run a table of cases through them, while those that need a
 * renderer, a database or object files use MaterialObjectTest from the support header. The
 * hardware textures are mere addresses handed out by FakeTexture, so a binding is checked by
 * comparing pointers. The loading tests lay out bytes with LayerRecord and AddMaterialRecord, then
 * call Load, which fills mLoaded in file order.
 */
#include "render/material/Material.h"

#include "base/math/Box.h"
#include "tests/render/material/MaterialTestSupport.h"
#include "tests/support/ReportList.h"

#include <bit>

// Completes the class that DROVMARK_DECLARE_CLASS declares in the support header. The fixture
// registers its descriptor, and object files here hold records named "FakeTexture".
DROVMARK_DEFINE_CLASS(FakeTexture, Texture) {}

namespace
{
using namespace CoreFileType;

// Addresses that stand for hardware textures; the layers only compare and hand them on.
alignas(16) char gHwA[16];
// A second array gives an address that differs from the first, so swapping one texture for another
// shows in a comparison.
alignas(16) char gHwB[16];
HwTexture* HwA()
{
    return reinterpret_cast<HwTexture*>(gHwA);
}
HwTexture* HwB()
{
    return reinterpret_cast<HwTexture*>(gHwB);
}

// A layer whose state asks for nothing: unlit, no vertex alpha, untextured.
Material::Layer BareLayer()
{
    // The remaining fields, mTexCoordSource and mBlendMode among them, keep their constructor
    // values. The "nothing" case below checks that these ask for nothing either.
    Material::Layer layer;
    layer.mState.mLightingMode = 0;
    layer.mState.mVertexAlphaSource = 0;
    return layer;
}

TEST(MaterialLayer, RenderFlagsOfEachRequest)
{
    struct Case
    {
        const char* mName;
        // Lambdas without captures convert to this plain function pointer, so each case can edit
        // the state of a fresh layer.
        void (*mSet)(HwLayer&);
        uint32_t mFlags;
    };
    // The low four bits count coordinate sets up to the one used: set 0 gives 1, set 7 gives 8.
    // Bits 13 to 15 count alpha streams the same way: mVertexAlphaSource 4 gives 1 (0x2000), 7
    // gives 4 (0x8000). 0x80 comes with texturing, 0x40 with normals, 0x20 with vertex colours.
    // Values past the known ranges ask for nothing: source 17 loses even the 0x80 of a textured
    // layer.
    const Case cases[] = {
        {"nothing", [](HwLayer&) {}, 0},
        {"textured, set 0", [](HwLayer& s) { s.mTextured = 1; }, 0x81},
        {"textured, set 7", [](HwLayer& s) { s.mTextured = 1, s.mTexCoordSource = 7; }, 0x88},
        {"environment map", [](HwLayer& s) { s.mTextured = 1, s.mTexCoordSource = 8; }, 0xC0},
        {"texture matrix", [](HwLayer& s) { s.mTextured = 1, s.mTexCoordSource = 11; }, 0x80},
        {"angular", [](HwLayer& s) { s.mTextured = 1, s.mTexCoordSource = 12; }, 0xC0},
        {"source 16", [](HwLayer& s) { s.mTextured = 1, s.mTexCoordSource = 16; }, 0x10C0},
        {"source 17", [](HwLayer& s) { s.mTextured = 1, s.mTexCoordSource = 17; }, 0},
        {"untextured source 3", [](HwLayer& s) { s.mTexCoordSource = 3; }, 0},
        {"bump dot3", [](HwLayer& s) { s.mBlendMode = kBlendLayerBumpDot3; }, 0x1040},
        {"prelit", [](HwLayer& s) { s.mLightingMode = 1; }, 0x20},
        {"cubic", [](HwLayer& s) { s.mLightingMode = 2; }, 0x40},
        {"cubic diffuse", [](HwLayer& s) { s.mLightingMode = 4; }, 0x60},
        {"single colour", [](HwLayer& s) { s.mLightingMode = 5; }, 0},
        {"normal request", [](HwLayer& s) { s.mNormalRequest = 1; }, 0x40},
        {"vertex colour alpha", [](HwLayer& s) { s.mVertexAlphaSource = 1; }, 0x20},
        {"angular alpha", [](HwLayer& s) { s.mVertexAlphaSource = 3; }, 0x40},
        {"alpha stream 0", [](HwLayer& s) { s.mVertexAlphaSource = 4; }, 0x2000},
        {"alpha stream 3", [](HwLayer& s) { s.mVertexAlphaSource = 7; }, 0x8000},
        {"alpha source 8", [](HwLayer& s) { s.mVertexAlphaSource = 8; }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Material::Layer layer = BareLayer();
        c.mSet(layer.mState);
        EXPECT_EQ(layer.GetRenderFlags(), c.mFlags);
    }
}

// The coordinate-set count and the alpha-stream count are maxima, the other bits a union.
TEST(Material, RenderFlagsCombineCountsAsMaximaAndBitsAsUnion)
{
    struct Case
    {
        std::vector<uint32_t> mFlags;
        uint32_t mCombined;
    };
    // A plain OR would spoil the counts. In {0x81, 0x4062} the set counts 1 and 2 must give 2, not
    // 3. In {0x8000, 0x2020} the stream counts 4 and 1 must give 4, so the result is 0x8020 and
    // not 0xA020.
    const Case cases[] = {
        {{}, 0},
        {{0x81, 0x4062}, 0x40E2},
        {{0x83, 0x81}, 0x83},
        {{0x8000, 0x2020}, 0x8020},
        {{0x1040, 0x20, 0x88}, 0x10E8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.mFlags));
        // The empty case passes a count of 0 with a data() pointer that may be null, so the
        // pointer must not be read then.
        EXPECT_EQ(Material::CombineRenderFlags(c.mFlags.data(), int(c.mFlags.size())), c.mCombined);
    }

    // Over a material's layers: set 0 textured and prelit with alpha stream 1, set 2 with normals.
    Material material;
    Material::Layer a = BareLayer();
    a.mState.mTextured = 1;
    a.mState.mLightingMode = 1;
    a.mState.mVertexAlphaSource = 5;
    Material::Layer b = BareLayer();
    b.mState.mTextured = 1;
    b.mState.mTexCoordSource = 2;
    b.mState.mLightingMode = 2;
    EXPECT_TRUE(material.InsertLayer(0, a));
    EXPECT_TRUE(material.InsertLayer(1, b));
    // Layer a asks for 0x40A1 (one set, textured, vertex colours, two alpha streams) and layer b
    // for 0xC3 (three sets, textured, normals). The larger set count is 3, and the other bits join
    // to 0x40E0.
    EXPECT_EQ(material.GetRenderFlags(), 0x40E3u);
}

// With an opaque layer among the masked ones, the answer is true only if those layers use both
// cull modes. Without an opaque layer, a single culling layer is enough.
TEST(Material, CullingLayersNeedBothModesWhenOneLayerIsOpaque)
{
    struct LayerSpec
    {
        // 0 culls nothing; 1 and 2 are the two opposite windings.
        int32_t mCull;
        int32_t mBlend;
        uint8_t mAlphaValue;
        int32_t mAlphaCompare;
        int32_t mFade;
    };
    const LayerSpec opaqueCw = {1, kBlendWrite, 255, kCompareAlways, 0};
    const LayerSpec addCw = {1, kBlendAdd, 255, kCompareAlways, 0};
    const LayerSpec opaqueCcw = {2, kBlendWrite, 255, kCompareAlways, 0};
    // This layer and the next two each differ from opaqueCcw in one field. An alpha value below
    // 255, an alpha test that can fail or a distance fade is each enough for a layer to stop
    // counting as opaque.
    const LayerSpec translucentCcw = {2, kBlendWrite, 128, kCompareAlways, 0};
    const LayerSpec testedCcw = {2, kBlendWrite, 255, kCompareGreater, 0};
    const LayerSpec fadingCcw = {2, kBlendWrite, 255, kCompareAlways, 1};
    const LayerSpec noCull = {0, kBlendAdd, 255, kCompareAlways, 0};
    struct Case
    {
        const char* mName;
        std::vector<LayerSpec> mLayers;
        // Bit i selects layer i. The same pair of layers gives true under mask 3 and false under
        // mask 1, where only the first one counts.
        uint32_t mMask;
        bool mCulling;
    };
    const Case cases[] = {
        {"one opaque CW layer", {opaqueCw}, 1, false},
        {"the same layer adding", {addCw}, 1, true},
        {"opaque CW and opaque CCW", {opaqueCw, opaqueCcw}, 3, true},
        {"opaque CW and additive CCW masked out", {opaqueCw, opaqueCcw}, 1, false},
        {"translucent CCW alone", {translucentCcw}, 1, true},
        {"alpha-tested CCW alone", {testedCcw}, 1, true},
        {"fading CCW alone", {fadingCcw}, 1, true},
        {"no culling", {noCull}, 1, false},
        {"zero mask", {addCw}, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Material material;
        for (const LayerSpec& spec : c.mLayers)
        {
            Material::Layer layer;
            layer.mState.mCullMode = spec.mCull;
            layer.mState.mBlendMode = spec.mBlend;
            layer.mState.mAlphaValue = spec.mAlphaValue;
            layer.mState.mAlphaCompare = spec.mAlphaCompare;
            layer.mState.mDistanceFade = spec.mFade;
            // Inserting at the current count appends, so the order in mLayers is the order of the
            // mask bits.
            EXPECT_TRUE(material.InsertLayer(material.GetLayerCount(), layer));
        }
        EXPECT_EQ(material.HasCullingLayers(c.mMask), c.mCulling);
    }
}

// 255 means that no layer qualifies. The two searches are independent: in the third case no layer
// is lit, yet layer 2 is found as the first fading one.
TEST(Material, LayerSummaryFindsTheFirstLitAndFadingLayers)
{
    struct Case
    {
        std::vector<int32_t> mLighting;
        std::vector<int32_t> mFade;
        uint8_t mFirstLit;
        uint8_t mLitFlag;
        uint8_t mFirstFading;
    };
    // Lighting modes 0, 1 and 6 do not count as lit. Mode 2 does, but leaves mLitLayers at 0,
    // while 3 and 5 set it to 1. So {1, 2, 4} gives first lit layer 1 with the flag still 0. A
    // fade mode other than 0 makes a layer a fading one.
    const Case cases[] = {
        {{1, 3, 2}, {0, 0, 0}, 1, 1, 255},
        {{1, 2, 4}, {0, 2, 1}, 1, 0, 1},
        {{0, 6, 1}, {0, 0, 3}, 255, 0, 2},
        {{5}, {0}, 0, 1, 255},
        {{}, {}, 255, 0, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.mLighting));
        Material material;
        for (size_t i = 0; i < c.mLighting.size(); ++i)
        {
            Material::Layer layer;
            layer.mState.mLightingMode = c.mLighting[i];
            layer.mState.mDistanceFade = c.mFade[i];
            EXPECT_TRUE(material.InsertLayer(int(i), layer));
        }
        // The summary fields are read only after this call, which works them out from the layers
        // inserted above.
        material.UpdateLayerSummary();
        EXPECT_EQ(material.mFirstLitLayer, c.mFirstLit);
        EXPECT_EQ(material.mLitLayers, c.mLitFlag);
        EXPECT_EQ(material.mFirstFadingLayer, c.mFirstFading);
    }
}

TEST(Material, InsertLayerPlacesCopiesAndStopsAtTheLimit)
{
    SystemReportCapture reports;
    Material material;
    // Inserting at 0 moves the earlier layers up by one, so the layer made with i = 0 ends at
    // index 15 and the one with i = 15 at index 0.
    for (int i = 0; i < Material::kMaxLayers; ++i)
    {
        Material::Layer layer;
        layer.mState.mBlendMode = i;
        // Each new layer goes first.
        ASSERT_TRUE(material.InsertLayer(0, layer));
    }
    EXPECT_EQ(material.GetLayer(0).mState.mBlendMode, Material::kMaxLayers - 1);
    EXPECT_EQ(material.GetLayer(Material::kMaxLayers - 1).mState.mBlendMode, 0);
    // 60 bytes for the material itself and 144 for each of its 16 layers.
    EXPECT_EQ(material.GetMemorySize(), 60u + 144u * 16u);
    // Checked before the refused calls, so the two reports counted at the end can come only from
    // those.
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
    // The index is valid here, but the material is full. A refused insertion returns false, leaves
    // the layer count as it was and makes one report.
    EXPECT_FALSE(material.InsertLayer(0, Material::Layer()));
    EXPECT_FALSE(material.InsertLayer(-1, Material::Layer()));
    EXPECT_EQ(material.GetLayerCount(), Material::kMaxLayers);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 2u);
}

// With distance fade 1 and a fade-in start of 10 (scale 1), bounds whose nearest point is 9 units away are hidden.
TEST_F(MaterialObjectTest, FadingLayersAreVisibleOnlyInsideTheirRange)
{
    HwRenderer* renderer = HwRenderer::Get();
    // IsVisibleAt takes only a box, so the camera, the distance scale and the matrices have to be
    // set on the renderer first. With identity matrices and scale 1, box coordinates are distances
    // from the camera.
    renderer->SetCamera(kCamera3D);
    renderer->SetDistanceScale(1.0f);
    renderer->SetViewMatrix(Matrix4x4::Identity);
    renderer->SetWorldMatrixScaled(Matrix4x4::Identity);
    struct Case
    {
        int32_t mFade;
        float mNear;
        bool mVisible;
    };
    // A unit box from near to near + 1 along x; the camera at the origin. Fade-in starts at 10, fade-out ends at 20.
    const Case cases[] = {
        {0, 0.0f, true},  {1, 9.0f, false}, {1, 10.0f, true},  {2, 19.0f, true}, {2, 19.5f, false},
        {3, 9.0f, false}, {3, 12.0f, true}, {3, 19.5f, false}, {4, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fade " << c.mFade << " at " << c.mNear);
        Material::Layer layer;
        layer.mState.mDistanceFade = c.mFade;
        layer.mState.mFadeDistances[0] = 10.0f;
        layer.mState.mFadeDistances[3] = 20.0f;
        Box box(Vector3(c.mNear, 0, 0), Vector3(c.mNear + 1.0f, 0, 0));
        EXPECT_EQ(layer.IsVisibleAt(box), c.mVisible);
    }
    // The object's placement counts: the same box 5 units further away through the world matrix.
    Matrix4x4 world = Matrix4x4::Identity;
    // Element 12 is the translation along x.
    world.mElements[12] = 5.0f;
    renderer->SetWorldMatrixScaled(world);
    Material::Layer layer;
    layer.mState.mDistanceFade = 1;
    layer.mState.mFadeDistances[0] = 10.0f;
    // The box lies at 11 to 12 in the world, past the fade-in start of 10. Measured without the
    // world matrix it would start at 6 and be hidden.
    EXPECT_TRUE(layer.IsVisibleAt(Box(Vector3(6, 0, 0), Vector3(7, 0, 0))));

    // The material's mask keeps the enabled layers that are visible.
    Material material;
    Material::Layer always;
    ASSERT_TRUE(material.InsertLayer(0, always));
    ASSERT_TRUE(material.InsertLayer(1, layer));
    ASSERT_TRUE(material.InsertLayer(2, always));
    // Clears bit 2, so the third layer stays out of both masks although its state does not hide
    // it.
    material.mEnabledLayers = ~4u;
    // The world matrix still adds 5: this box starts at 5, which hides the fading layer and leaves
    // bit 0. The next box starts at 11, so bits 0 and 1 are set.
    EXPECT_EQ(material.GetLayerMask(Box(Vector3(0, 0, 0), Vector3(1, 0, 0))), 1u);
    EXPECT_EQ(material.GetLayerMask(Box(Vector3(6, 0, 0), Vector3(7, 0, 0))), 3u);
}

// The reference counts follow who holds the texture: 1 before any layer does, 2 with the layer and
// 3 with its copy. Copying a layer therefore takes a reference, and clearing or replacing the
// texture gives it back.
TEST_F(MaterialObjectTest, LayersHoldTheirTextureAndBindItsHardwareTexture)
{
    FakeTexture* stone = AddTexture("stone", "tex/walls", HwA());
    {
        Material::Layer layer;
        layer.SetTexture(stone);
        EXPECT_EQ(stone->GetReferenceCount(), 2);
        EXPECT_EQ(layer.GetTextureName(), "stone");
        EXPECT_EQ(layer.mState.mTexture, HwA());
        EXPECT_EQ(layer.mState.mTextured, 1);
        Material::Layer copy(layer);
        EXPECT_EQ(stone->GetReferenceCount(), 3);
        EXPECT_TRUE(copy == layer);
        copy.SetTexture(nullptr);
        EXPECT_EQ(copy.GetTextureName(), "");
        EXPECT_EQ(copy.mState.mTextured, 0);
        EXPECT_FALSE(copy == layer);
        Array<CoreObject*> references;
        // Both layers add to the same array. The copy holds no texture by now and adds no null
        // entry, so one reference is expected.
        layer.CollectReferences(references);
        copy.CollectReferences(references);
        ASSERT_EQ(references.GetCount(), 1);
        EXPECT_EQ(references[0], stone);
        // Reference replacement swaps the texture the layer holds.
        FakeTexture* brick = AddTexture("brick", "tex/walls", HwB());
        // Replacing the reference must also rebind the hardware pointer in the state; otherwise
        // the layer would go on drawing with the old texture.
        layer.ReplaceReferences(stone, brick);
        EXPECT_EQ(layer.GetTexture(), brick);
        EXPECT_EQ(layer.mState.mTexture, HwB());
        EXPECT_EQ(layer.GetMemorySize(false), 144u);
        EXPECT_EQ(layer.GetMemorySize(true), 144u + brick->GetMemorySize());
    }
    EXPECT_EQ(stone->GetReferenceCount(), 1);
}

// "location?name" names a texture of that location; a name without '?' serves as both.
TEST_F(MaterialObjectTest, ResolveTextureSplitsLocationAndName)
{
    FakeTexture* stone = AddTexture("stone", "tex/walls", HwA());
    FakeTexture* grass = AddTexture("grass", "grass", HwB());
    struct Case
    {
        const char* mName;
        Texture* mTexture;
        HwTexture* mHw;
    };
    // Both parts have to match: "tex/floors?stone" finds nothing although a texture named stone
    // exists at another location.
    const Case cases[] = {
        {"tex/walls?stone", stone, HwA()},
        {"grass", grass, HwB()},
        {"tex/floors?stone", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Material::Layer layer;
        layer.SetTextureName(String(c.mName));
        layer.ResolveTexture(mDatabase);
        EXPECT_EQ(layer.GetTexture(), c.mTexture);
        EXPECT_EQ(layer.mState.mTexture, c.mHw);
        EXPECT_EQ(layer.mState.mTextured, c.mHw != nullptr ? 1 : 0);
    }
    // A texture already held gets its hardware texture once that is loaded.
    stone->mFakeHw = nullptr;
    Material::Layer layer;
    layer.SetTexture(stone);
    EXPECT_EQ(layer.mState.mTexture, nullptr);
    stone->mFakeHw = HwA();
    // SetTexture stored the null pointer it got at the time, and a later change in the texture
    // does not reach the layer's state. Resolving again fetches it, even though the texture itself
    // is already held.
    layer.ResolveTexture(mDatabase);
    EXPECT_EQ(layer.mState.mTexture, HwA());
}

// The first call creates the material and its texture in the given database; the second finds them
// there, so the database holds one of each.
TEST_F(MaterialObjectTest, DefaultMaterialIsCreatedOncePerDatabase)
{
    Material* material = Material::GetDefaultMaterial(mDatabase);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Material::GetDefaultMaterial(mDatabase), material);
    Array<CoreObject*> materials;
    Array<CoreObject*> textures;
    mDatabase->FindAllObjectsOfClass(&Material::StaticClassDescriptor, materials);
    mDatabase->FindAllObjectsOfClass(&Texture::StaticClassDescriptor, textures);
    ASSERT_EQ(materials.GetCount(), 1);
    ASSERT_EQ(textures.GetCount(), 1);
    EXPECT_EQ(material->GetName(), "Default material");
    EXPECT_TRUE(material->IsFlagged());
    Texture* texture = static_cast<Texture*>(textures[0]);
    EXPECT_EQ(texture->GetName(), "Default texture");
    EXPECT_TRUE(texture->IsFlagged());
    EXPECT_EQ(ObjectReferenceTracker::Lookup(texture), "Default texture location");
    ASSERT_EQ(material->GetLayerCount(), 1);
    EXPECT_EQ(material->GetLayer(0).GetTexture(), texture);
    // The layer is in its reset state apart from the texture.
    HwLayer state = material->GetLayer(0).mState;
    // These two fields are what binding a texture changes in the state, so they are cleared before
    // the comparison with a new HwLayer.
    state.mTexture = nullptr;
    state.mTextured = 0;
    EXPECT_EQ(state, HwLayer());

    // Another database gets its own.
    ObjectDatabase* other = new ObjectDatabase();
    Material* second = Material::GetDefaultMaterial(other);
    EXPECT_NE(second, material);
    other->RemoveAllObjects();
    delete other;
}

// The layer record: the texture reference, flags, the spare word, the packed state, then the stored matrix and
// transform.
CoreFileData LayerRecord(const CoreFileReference& texture, uint8_t flags, uint8_t blend, uint8_t source,
                         const std::vector<float>& extra)
{
    CoreFileData data;
    data.Reference(texture).U8(flags).Align(4).U32(0xDEADBEEF);
    // blend, cull, depth write, alpha write, depth compare, alpha compare, alpha reference, clamp u, clamp v, filter,
    // textured, fixed alpha, lighting, vertex alpha source, alpha value, distance fade.
    for (uint8_t b : {blend, uint8_t(1), uint8_t(1), uint8_t(1), uint8_t(3), uint8_t(7), uint8_t(0), uint8_t(0),
                      uint8_t(0), uint8_t(4), uint8_t(0), uint8_t(0), uint8_t(1), uint8_t(1), uint8_t(255), uint8_t(0)})
    {
        data.U8(b);
    }
    for (float f : {0.0f, 0.5f, 0.5f, 1.0f})
    {
        data.F32(f);
    }
    // The source byte follows a byte and a float with no padding between them; alignment returns
    // only after the last two bytes.
    data.U8(0).F32(0.0f).U8(source);
    for (float f : {1.0f, 0.0f, 0.0f})
    {
        data.F32(f);
    }
    data.U8(0).U8(0).Align(4);
    for (float f : extra)
    {
        data.F32(f);
    }
    return data;
}

// The record belongs to the writer, so the reference is good only while the writer lives. Callers
// chain AddObject and Set onto it.
CoreFileWriter::Record& AddMaterialRecord(CoreFileWriter& writer)
{
    return writer.AddRecord("Material")
        .AddEntry("General.Layers", kRecordArray, SizeWord(1, Material::Layer::kFileWidth))
        .AddEntry("General.Diffuse Color", Code("RGBA"), SizeWord(1, 4));
}

TEST_F(MaterialObjectTest, LayersComeFromTheObjectFile)
{
    CoreFileWriter writer;
    writer.AddRecord("FakeTexture").AddObject(1);
    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i)
    {
        // Each element holds its own index, so a matrix read from the wrong offset shows: element
        // 13 must be 13.
        matrix[size_t(i)] = float(i);
    }
    std::vector<float> transform = {2, 0, 0, 2, 0.5f, 0.25f};
    std::vector<float> matrixAndTransform = matrix;
    matrixAndTransform.insert(matrixAndTransform.end(), transform.begin(), transform.end());
    // The object numbers link the records: Local(1) names the texture added above. The first layer
    // is 22 floats longer than the other two, so the records differ in length.
    AddMaterialRecord(writer).AddObject(2).Set(
        "General.Layers", CoreFileValue::Structs({
                              // Source 11 carries its matrix; flag 0x20 a transform after it.
                              LayerRecord(CoreFileReference::Local(1), 0x20, kBlendWrite, 11, matrixAndTransform),
                              // Flag 0x40 without 0x20: an identity transform that is still applied.
                              LayerRecord(CoreFileReference::None(), 0x40, kBlendAlphaBlend, 0, {}),
                              LayerRecord(CoreFileReference::None(), 0x00, kBlendAdd, 1, {}),
                          }));
    ASSERT_TRUE(Load(writer));
    ASSERT_EQ(mLoaded.GetCount(), 2);
    Material* material = RttiCast<Material>(mLoaded[1]);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->GetLayerCount(), 3);

    const Material::Layer& first = material->GetLayer(0);
    EXPECT_EQ(first.GetTexture(), mLoaded[0]);
    ASSERT_NE(first.mState.GetTextureMatrix(), nullptr);
    EXPECT_EQ(first.mState.GetTextureMatrix()->mMatrix.mElements[13], 13.0f);
    ASSERT_NE(first.mState.GetCoordinateTransform(), nullptr);
    EXPECT_EQ(first.mState.GetCoordinateTransform()->mValues[5], 0.25f);
    // Flag 0x20 alone stores a transform but does not mark it as animated; flag 0x40 does that in
    // the second layer.
    EXPECT_EQ(first.mAnimatedTransform, 0);

    const Material::Layer& second = material->GetLayer(1);
    EXPECT_EQ(second.mState.mBlendMode, kBlendAlphaBlend);
    EXPECT_EQ(second.mState.GetTextureMatrix(), nullptr);
    ASSERT_NE(second.mState.GetCoordinateTransform(), nullptr);
    EXPECT_EQ(second.mState.GetCoordinateTransform()->mValues[0], 1.0f);
    EXPECT_EQ(second.mState.GetCoordinateTransform()->mValues[4], 0.0f);
    EXPECT_EQ(second.mAnimatedTransform, 1);

    const Material::Layer& third = material->GetLayer(2);
    EXPECT_EQ(third.mState.mBlendMode, kBlendAdd);
    EXPECT_EQ(third.mState.mTexCoordSource, 1);
    EXPECT_EQ(third.GetTexture(), nullptr);
    EXPECT_EQ(third.mState.GetCoordinateTransform(), nullptr);
}

// More layers than a program key can name: the first 16 stay, with one report.
TEST_F(MaterialObjectTest, MaterialsKeepAtMostSixteenLayers)
{
    CoreFileWriter writer;
    std::vector<CoreFileData> layers;
    for (int i = 0; i < 20; ++i)
    {
        // The blend mode runs through 0 to 3, so the layer at index 15 carries 15 % 4 = 3.
        layers.push_back(LayerRecord(CoreFileReference::None(), 0, uint8_t(i % 4), 0, {}));
    }
    AddMaterialRecord(writer).AddObject(1).Set("General.Layers", CoreFileValue::Structs(layers));
    ASSERT_TRUE(Load(writer));
    ASSERT_EQ(mLoaded.GetCount(), 1);
    Material* material = RttiCast<Material>(mLoaded[0]);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetLayerCount(), Material::kMaxLayers);
    EXPECT_EQ(material->GetLayer(15).mState.mBlendMode, 3);
    int layerReports = 0;
    for (const std::string& report : SystemReportCapture::Reports())
    {
        // Counts only reports that give the number of layers in the file. One is expected for the
        // whole material, not one for each of the four dropped layers.
        layerReports += report.find("20 layers") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(layerReports, 1);
    SystemReportCapture::Clear();
}
} // namespace
