#pragma once

#include "base/math/Box.h"
#include "core/object/CoreObject.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"

#include <memory>
#include <vector>

class VertexArray;

// A room of the sample scene, the static mesh of its zone: the floor, ceiling and four walls of its box ("Room.Box"),
// each cut into tiles about a metre across, with the tiles inside its doorway ("Room.Doorway", a box; empty for none)
// left out, and so are the tiles inside its opening ("Room.Opening", a box: a hole in the ceiling the sky shows
// through; empty for none). Each tile is lit on its own by the view's lighting manager when it is drawn, so the light
// falls off across a surface. The tiles are made when the box or the doorway is set. Main thread only.
class SceneRoom : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(SceneRoom)

public:
    // Tiles along each metre of a surface.
    static constexpr float kTilesPerMetre = 1.0f;

    SceneRoom();
    ~SceneRoom() override;

    void SetBox(const Box& box, int reason);
    void SetDoorway(const Box& doorway, int reason);
    void SetOpening(const Box& opening, int reason);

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
    };

    void MakeTiles();
    void AddFace(const Vector3& corner, const Vector3& along, const Vector3& up, const Vector3& normal,
                 const uint8_t tint[4]);

    Box mBox = Box::Empty;
    Box mDoorway = Box::Empty;
    Box mOpening = Box::Empty;
    std::vector<Tile> mTiles;
    DrawableRenderState mState;
};
