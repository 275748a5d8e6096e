#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"

#include <memory>

class CoreObject;
class Texture;
class VertexArray;
class VisibilitySystem;
class HwLayer;
struct RenderView;

// The spot's shadow in the sample scene: a stone pillar standing in the second room beside the spot's foot (the spot
// casts dynamic shadows, as the scene's text sets), and the scene's rooms made receivers of dynamic shadows. The
// lighting manager looks for shadow casters through the current visibility system; the scene keeps its drawables in
// zones and has none, so a Casting lends the manager one that holds the pillar alone, only while the view's lights are
// assigned. The manager then draws the pillar from the spot into a shadow projector, and the room tiles its volume
// meets draw the projector's pass (DrawProjectedTile), darkening the floor beyond the pillar. Main thread only.
class ScenePillar : public DrawableObject
{
public:
    // Where the pillar stands, in metres: a little towards the doorway from the spot's foot.
    static const Box kBox;

    ScenePillar();
    ~ScenePillar() override;

    // Lit where it stands by the view's lighting manager; unlit in a view without one (the shadow's own view).
    void Draw(RenderView* view) override;
    void GetBounds(Box& bounds) override { bounds.Extend(kBox); }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

private:
    std::unique_ptr<VertexArray> mBox;
    DrawableRenderState mState;
};

class SceneShadow
{
public:
    SceneShadow();
    ~SceneShadow();
    SceneShadow(const SceneShadow&) = delete;
    SceneShadow& operator=(const SceneShadow&) = delete;

    // The pillar, and every room among the loaded objects made a receiver of dynamic shadows.
    void Create(const Array<CoreObject*>& loaded);
    void Destroy();

    // While one lives, the pillar is findable as a shadow caster through the current visibility system; the one
    // current before comes back when it goes.
    class Casting
    {
    public:
        explicit Casting(SceneShadow& shadow);
        ~Casting();
        Casting(const Casting&) = delete;
        Casting& operator=(const Casting&) = delete;

    private:
        VisibilitySystem* mSaved;
    };

    // Draws the pillar into the frame begun.
    void Draw(RenderView& view);

    ScenePillar* GetPillar() const { return mPillar.get(); }

private:
    std::unique_ptr<ScenePillar> mPillar;
    // The visibility system that holds the pillar alone, lent while a Casting lives.
    std::unique_ptr<VisibilitySystem> mCasters;
};

// Draws a room tile (a triangle strip, its object lights set) with the layer (sampling the texture, when not null) and
// then the pass of each projector its lighting record names in the view's projector table. False, with nothing drawn,
// when the record names no projector or the view has no table: the tile is then drawn the plain way.
bool DrawProjectedTile(const HwLayer& layer, Texture* texture, VertexArray& strip, const Box& bounds,
                       const LightingRecord& record, const RenderView* view);
