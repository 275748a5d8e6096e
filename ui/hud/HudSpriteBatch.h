#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"
#include "base/math/Vector.h"
#include "ui/screen/MenuScreen.h"

#include <memory>

class Texture;
class VertexArray;

// A y anchor of the HUD: y' = y * scale + offset (the menus' screen transform of a base line).
using HudAnchor = MenuScreenTransform;

// A rectangle {x0, y0, x1, y1}, in HUD pixels or in texture coordinates.
struct HudRect
{
    float mX0 = 0.0f;
    float mY0 = 0.0f;
    float mX1 = 0.0f;
    float mY1 = 0.0f;
};

struct HudVertex
{
    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.5f;
    float mU = 0.0f;
    float mV = 0.0f;
    Colour mColour;
};

// A piece that is not an axis-aligned rectangle: four corners (offsets from the point it is drawn at) in the order a
// quad's vertices take, with a colour each. The drawer sets every field.
struct HudQuad
{
    Vector2 mCorners[4];
    Colour mColours[4];
};

// The quads of one HUD texture for one frame: each quad is four vertices in the order (x0, y0), (x0, y1), (x1, y0),
// (x1, y1), drawn as the triangles 1-2-3 and 2-3-4. The capacity (in vertices) is fixed when the texture is bound: a
// layout that overflows it loses the quads beyond, which is said once for the HUD that owns the batch. Texture
// coordinates address texel centres of the bound texture. An ended batch is drawn through the renderer while it runs
// (screen camera, alpha blended over the bound texture, one quad-strip draw of a vertex array made once at the
// capacity); an installed sink sees the same vertices. Main thread only.
class HudSpriteBatch
{
public:
    HudSpriteBatch();
    ~HudSpriteBatch();
    HudSpriteBatch(const HudSpriteBatch&) = delete;
    HudSpriteBatch& operator=(const HudSpriteBatch&) = delete;

    // Where an ended batch goes: the HUD's drawing (and the tests' transcripts) take the frame's vertices here.
    using Sink = void (*)(const HudSpriteBatch& batch);

    // Binds the texture (may be null: texture coordinates then address a 1 x 1 texture) with a capacity in vertices;
    // the batch is emptied. The texture is not owned.
    void SetTexture(Texture* texture, int capacity);
    // Rebinds the texture and keeps the capacity.
    void SetTexture(Texture* texture);
    Texture* GetTexture() const { return mTexture; }
    int GetCapacity() const { return mCapacity; }
    // Points the batch at its HUD's "overflow said" flag (null: every overflow is said).
    void SetOverflowFlag(bool* said) { mOverflowSaid = said; }
    const char* mName = "";

    void Begin();
    // Appends one quad: x as given, y through the anchor, z 0.5, one colour for all four corners.
    void AddQuad(const HudRect& texels, const HudRect& screen, const HudAnchor& anchor, const Colour& colour);
    // Appends the quad's corners at (x + px, (y + py) anchored), texture coordinates at the texel (tx0 + px, ty0 + py).
    void AddFreeQuad(const HudQuad& quad, int x, int y, const HudAnchor& anchor, float tx0, float ty0);
    // Appends one quad in screen pixels (no anchor) with a texture coordinate per corner, in the corners' order.
    void AddTexturedQuad(const HudRect& screen, const Vector2 (&uv)[4], const Colour& colour);
    // Draws the frame's quads, and hands them to the sink, when any were added.
    void End();
    // Every ended batch's vertices move by this many pixels as they are drawn (the view's aim offset); 0 by default.
    static void SetDrawOffset(float dx, float dy);

    // Texture coordinates of the texel rectangle at (x, y) of w x h, sampled at texel centres.
    HudRect TexelRect(int x, int y, int w, int h) const;
    // The same from {x0, y0, x1, y1}, truncated to whole texels.
    HudRect TexelRectF(const HudRect& rect) const;
    Vector2 TexelPoint(int x, int y) const;

    const Array<HudVertex>& GetVertices() const { return mVertices; }

    // The sink installed (none by default), and the one before.
    static Sink SetSink(Sink sink);

private:
    bool Room();
    void DrawThroughRenderer();

    Texture* mTexture = nullptr;
    float mTextureWidth = 1.0f;
    float mTextureHeight = 1.0f;
    int mCapacity = 0;
    Array<HudVertex> mVertices;
    bool* mOverflowSaid = nullptr;
    std::unique_ptr<VertexArray> mArray;
};
