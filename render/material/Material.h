#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "core/streaming/Resource.h"
#include "render/core/HwLayer.h"
#include "render/core/ProgramReferenceList.h"

#include <cstdint>

struct Box;
class HwTexture;
class MaterialPrimitiveInfo;
class MsgInit;
class ObjectDatabase;
class Texture;
struct DrawPair;
struct LightingRecord;
struct ModuleRef;
struct ProjectorTable;

// A material: the ordered draw passes ("Layers", one Material::Layer each, first drawn first) that meshes name for
// their surfaces, two colours for lit passes, and a summary of its layers (first fading layer, first lit layer,
// lit-layer flag) that the layered draw reads. The summary is derived: InsertLayer, OnInit and GetDefaultMaterial
// recompute it, so layers set through the attribute count from the next MsgInit. A material holds at most
// kMaxLayers layers: the layered draw keys its programs on a 16-bit layer mask, so more are dropped on load with one
// report. Main thread only.
//
// A Material::Layer is one pass: its HwLayer state, the texture resource it names (a counted reference; the name may
// be "location?name") and whether its coordinate transform is animated. It is read from object files as a packed
// record (ReadBinary), bound to its hardware texture once a renderer exists (ResolveTexture) and applied to the
// renderer before its pass (Apply).
class Material : public Resource
{
    DROVMARK_DECLARE_CLASS(Material)

public:
    class Layer : public CoreStruct
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(Layer)

    public:
        // Bytes one layer takes in the material's memory figure; what the record stands for on the console.
        static constexpr uint32_t kStoredSize = 144;
        // The width of the record in an object file's list, as the list attribute passes it.
        static constexpr uint32_t kFileWidth = 144;
        // Flag bits of the stored record.
        static constexpr uint8_t kFlagTransform = 0x20;
        static constexpr uint8_t kFlagAnimatedTransform = 0x40;

        Layer();
        Layer(const Layer& other);
        Layer& operator=(const Layer& other);
        ~Layer() override;

        // The state of a new layer: no texture, no name, the plain HwLayer, nothing animated.
        void Reset();
        bool operator==(const Layer& other) const;

        // Object reference to the texture, a flags byte, the packed HwLayer record, then the texture matrix
        // (coordinate source 11) and the coordinate transform (flag 0x20) when they are stored.
        void ReadBinary(CoreStreamReader& reader) override;
        void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
        void CollectReferences(Array<CoreObject*>& list) override;

        // Holds the texture (null lets go and empties the name); with a renderer the pass samples its hardware
        // texture at once.
        void SetTexture(Texture* texture);
        // Finds or loads the named texture when the layer has none yet, and binds its hardware texture.
        void ResolveTexture(ObjectDatabase* database);
        // The pass's state to the renderer: the current hardware texture of the texture, cull modes swapped while a
        // mirrored view is drawn.
        void Apply() const;
        // Distance-faded layers draw only where the bounds (object space) lie inside their fade range.
        bool IsVisibleAt(const Box& bounds) const;
        // The vertex-format bits the pass needs.
        uint32_t GetRenderFlags() const;
        uint32_t GetMemorySize(bool withTexture) const;

        Texture* GetTexture() const { return mTexture; }
        const String& GetTextureName() const { return mTextureName; }
        void SetTextureName(const String& name) { mTextureName = name; }

        // Set by the mirror effect while it draws its mirrored view: cull modes 1 and 2 exchange.
        static void SetMirroredView(bool mirrored);
        static bool IsMirroredView();

        uint8_t mSpareFlag = 0;
        HwLayer mState;
        // The coordinate transform is applied even while it is the identity.
        uint8_t mAnimatedTransform = 0;

    private:
        String mTextureName;
        // A bare pointer that holds a counted reference: the object reader stores it by address, so it is pointed
        // elsewhere through ResetCounted.
        Texture* mTexture = nullptr;
    };

    // The layered draw of the lighting side: its result is the scratchpad bytes it reserved. Installed by the code
    // that owns the per-material program cache and the projector passes; without it a material draws each layer of
    // the mask as one pass of its own (Material::DrawLayerPasses).
    using LayeredDraw = int (*)(Material& material, const MaterialPrimitiveInfo& primitive, const Box& bounds,
                                const void* projectors, const LightingRecord* lights);

    static constexpr int kMaxLayers = 16;
    // No layer: the summary bytes' value.
    static constexpr uint8_t kNoLayer = 255;
    static constexpr uint32_t kBaseMemorySize = 60;

    Material();
    ~Material() override;

    uint32_t GetMemorySize() override;

    // The material "Default material" of the database, created (with the checkerboard "Default texture") on first
    // use; the database holds both.
    static Material* GetDefaultMaterial(ObjectDatabase* database);
    static LayeredDraw SetLayeredDraw(LayeredDraw draw);

    // Inserts a copy before the layer at index (index = count appends); false, with a report, at the layer limit or
    // with an index out of range.
    bool InsertLayer(int index, const Layer& layer);
    void UpdateLayerSummary();
    // The enabled layers (below the layer count) that are visible at the bounds.
    uint32_t GetLayerMask(const Box& bounds) const;
    // The vertex-format bits all layers together need: the coordinate-set and alpha-stream counts as maxima, the
    // other bits joined.
    uint32_t GetRenderFlags() const;
    // The same over a list of layer flags; 0 for none.
    static uint32_t CombineRenderFlags(const uint32_t* flags, int count);
    // Whether the layers of the mask cull faces: both cull modes are needed when one of them is opaque, either one
    // otherwise.
    bool HasCullingLayers(uint32_t mask) const;
    void ResolveLayerTextures(ObjectDatabase* database);
    // Draws the primitive with the material through the layered draw; its result.
    int Draw(const MaterialPrimitiveInfo& primitive, const Box& bounds, const void* projectors,
             const LightingRecord* lights);
    // The plain form of the layered draw: each layer of the mask applied and drawn as a pass of its own, clipped as
    // the bounds need and nothing drawn when they lie outside the view. 0.
    int DrawLayerPasses(const MaterialPrimitiveInfo& primitive, const Box& bounds);
    // In 3D, the world-space bounds against the view: false when they lie wholly outside it, else true with the clip
    // word set to the planes they cross. In screen mode nothing is tested and the clip word is left alone.
    static bool ClipToBounds(const Box& bounds);

    // The projected material passes (MaterialPasses.h). DrawPrimitive draws the primitive with the active layers,
    // a pass per projector slot of the record and the closing pass, as one cached program; the scratchpad bytes its
    // texture word list took. SetupPasses does all but sending the primitive: non-zero when it is to be drawn.
    int DrawPrimitive(const MaterialPrimitiveInfo& primitive, const Box& objectBox, const ProjectorTable* projectors,
                      const LightingRecord* lights);
    int SetupPasses(int32_t primitiveType, uint32_t vertexFormat, const Box& objectBox,
                    const ProjectorTable* projectors, const LightingRecord& lights, bool vertexColour, DrawPair* words,
                    int projectorSlots);
    bool NeedsClosingPass(uint32_t mask) const;
    // The module list of the mask's passes; the number of layer passes. A non-zero instancedPart composes the part a
    // program's third entry runs (the geometry already in vector-unit memory, drawn again with new constants).
    int ComposeProgram(uint32_t mask, Array<ModuleRef>& list, bool& closingPass, bool lights, bool vertexColour,
                       bool needsClipping, int passKind, const LightingRecord& record, const ProjectorTable* projectors,
                       int instancedPart);
    // One texture word per layer, then one per projector slot; false when an active layer's texture is not ready.
    bool PrepareLayerTextures(uint32_t mask, DrawPair* words, const ProjectorTable* projectors,
                              const LightingRecord& record, bool programClosing) const;

    void OnInit(MsgInit& message);

    int GetLayerCount() const { return mLayers.GetCount(); }
    const Layer& GetLayer(int index) const { return mLayers[index]; }
    Layer& GetLayer(int index) { return mLayers[index]; }
    const Array<Layer>& GetLayers() const { return mLayers; }
    ProgramReferenceList& GetProgramCache() { return mProgramCache; }

    uint32_t mEnabledLayers = 0xFFFFFFFFu;
    Colour mAmbientColour = Colour(0xFF000000u);
    Colour mDiffuseColour = Colour(0xFFFFFFFFu);
    uint8_t mFirstFadingLayer = kNoLayer;
    uint8_t mFirstLitLayer = kNoLayer;
    uint8_t mLitLayers = 0;
    uint8_t mMaterialType = 0;

private:
    // The layers a mask can name (a material read but not yet initialised may hold more than the limit).
    int MaskedLayerCount() const { return mLayers.GetCount() < kMaxLayers ? mLayers.GetCount() : kMaxLayers; }
    // The setter of "Layers".
    void SetLayers(const Array<Layer>& layers, int reason);
    // Keeps the first kMaxLayers layers, with one report when there were more.
    void CapLayers();

    ProgramReferenceList mProgramCache;
    Array<Layer> mLayers;
};

// The per-level manager of materials; the object database hands it every Material.
class MaterialManager : public ResourceManager
{
    DROVMARK_DECLARE_CLASS(MaterialManager)

public:
    MaterialManager();
};
