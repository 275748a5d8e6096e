#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/CoreObject.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"

#include <memory>
#include <vector>

class Material;
class VertexArray;
class HwLayer;

// A room of the sample scene, the static mesh of its zone: the floor, ceiling and four walls of its box ("Room.Box"),
// each cut into tiles about a metre across, with the tiles inside its doorway ("Room.Doorway", a box; empty for none)
// left out, and so are the tiles inside its opening ("Room.Opening", a box: a hole in the ceiling the sky shows
// through; empty for none). Each tile is lit on its own by the view's lighting manager when it is drawn, so the light
// falls off across a surface. The floor, the walls and the ceiling each draw with the first layer of their material
// ("Room.Floor", "Room.Walls", "Room.Ceiling"; counted references): its texture shown once on every tile, tinted by
// the surface's colour and the tile's light whatever lighting the layer asks for. A surface without a material (or
// whose material has no layer) is drawn in its tint alone. The tiles are made when the box, the doorway or the
// opening is set. Main thread only.
class SceneRoom : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(SceneRoom)

public:
    // Tiles along each metre of a surface.
    static constexpr float kTilesPerMetre = 1.0f;
    enum Surface
    {
        Floor = 0,
        Walls = 1,
        Ceiling = 2,
        SurfaceCount = 3,
    };

    SceneRoom();
    ~SceneRoom() override;

    void SetBox(const Box& box, int reason);
    void SetDoorway(const Box& doorway, int reason);
    void SetOpening(const Box& opening, int reason);
    void SetMaterial(int surface, Material* material);
    Material* GetMaterial(int surface) const { return mMaterials[surface].Get(); }
    // The designer's accessors, one per surface.
    Material* GetFloor() const { return mMaterials[Floor].Get(); }
    void SetFloor(Material* const& material, int) { SetMaterial(Floor, material); }
    Material* GetWalls() const { return mMaterials[Walls].Get(); }
    void SetWalls(Material* const& material, int) { SetMaterial(Walls, material); }
    Material* GetCeiling() const { return mMaterials[Ceiling].Get(); }
    void SetCeiling(Material* const& material, int) { SetMaterial(Ceiling, material); }
    // The pass a surface's tiles are drawn with: lit per tile, textured by its material's first layer when it has one.
    HwLayer GetSurfaceLayer(int surface) const;

    void Draw(RenderView* view) override;
    void GetBounds(Box& bounds) override { bounds.Extend(mBox); }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

    int GetTileCount() const { return int(mTiles.size()); }

private:
    struct Tile
    {
        std::unique_ptr<VertexArray> mVertices;
        Box mBounds;
        int mSurface = Floor;
    };

    void MakeTiles();
    void AddFace(int surface, const Vector3& corner, const Vector3& along, const Vector3& up, const Vector3& normal,
                 const uint8_t tint[4]);

    Box mBox = Box::Empty;
    Box mDoorway = Box::Empty;
    Box mOpening = Box::Empty;
    Counted<Material> mMaterials[SurfaceCount];
    std::vector<Tile> mTiles;
    DrawableRenderState mState;
};
