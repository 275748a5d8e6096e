#pragma once

#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/world/KdTreeObject.h"
#include "core/world/WorldNode.h"

#include <cstdint>

class LightingManager;
class MsgCreate;

// The six axis directions of an ambient cube, in the order every ambient-cube computation uses: -X, +X, -Y, +Y, -Z,
// +Z.
inline constexpr int kAmbientCubeSides = 6;
extern const Vector3 AmbientCubeAxes[kAmbientCubeSides];

// Six float colours (red, green, blue, alpha, each 0..1 when in range) gathered for the ambient cube's sides.
struct AmbientCube
{
    Vector4 mColours[kAmbientCubeSides];

    AmbientCube() { Clear(); }
    void Clear();
};

// The base of every lighting object (lights, dynamic lights, projectors): a world node that can sit in its lighting
// manager's light tree, keyed by a world box cached from its local box. Every change of place, extent or visibility
// goes through the manager so that the tree stays in step. Main thread only.
class LightingObject : public WorldNode, public KdTreeObject
{
    DROVMARK_DECLARE_CLASS(LightingObject)

public:
    // Set while the cached world box no longer matches the local box and the world matrix.
    static constexpr uint32_t kFlagWorldBoxStale = 0x10000;
    static constexpr uint32_t kClassFlags = 0x1001;

    LightingObject();
    ~LightingObject() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    void SetVisible(bool visible) override;
    void SetChanged() override;
    // The extent in the object's own frame; the light tree keys the object by it, carried into world space.
    virtual Box GetLocalBox() = 0;
    // Marks the world box stale and lets the manager refile the object.
    virtual void BoundsChanged();

    // The cached world box, rebuilt when stale.
    const Box& GetWorldBox();
    Vector3 GetWorldPosition() { return GetWorldTransform().GetTranslation(); }

    // Binds the object to its database's lighting manager.
    void OnCreate(MsgCreate& message);

    LightingManager* GetManager() const { return mManager; }
    void SetManager(LightingManager* manager) { mManager = manager; }
    bool IsTreeMember() const { return mTreeMember != 0; }
    bool IsInTree() const { return mNode != nullptr; }

protected:
    String mOwnName;
    LightingManager* mManager = nullptr;
    Box mWorldBox = Box::Empty;
    uint8_t mTreeMember = 0;
};
