#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/physics/PhysicsInstance.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "mesh/drawable/DrawableObject.h"

#include <cstdint>

class CollisionResource;
class MsgInit;
class ObjectDatabase;
class StaticMeshResource;
struct StreamingRequest;

// A designer's loose prop: the static mesh it is drawn with, the collision shape its rigid body has, its mass and its
// bounce. A mass that is not a positive number, or a bounce that is not a number or lies outside 0 to 1, is reported
// at initialisation and replaced (the default mass, the default bounce, or the bounce clamped), and a collision shape
// without a usable size (a sphere's radius not a positive number, a box's corners not finite or out of order) is
// reported and dropped, so that nothing the file says reaches the physics world as a value it cannot take. Registered
// as "PhysicsObjectResource" (parent "Resource"); shared level data, main thread only.
class PhysicsObjectResource : public Resource
{
    DROVMARK_DECLARE_CLASS(PhysicsObjectResource)

public:
    static constexpr uint32_t kClassFlags = 256;
    static constexpr float kDefaultMass = 1000.0f;
    static constexpr float kDefaultBounce = 0.1f;

    PhysicsObjectResource();
    // Releases both references.
    ~PhysicsObjectResource() override;

    // A PhysicsObjectInstance holding this resource, with its shape, mass and bounce, added to the database when
    // asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    // The attributes, then the mass and bounce checked.
    void OnInit(MsgInit& message);
    // The mesh's streaming at the placement; nothing without a mesh.
    virtual void SubmitStreaming(StreamingRequest& request, const Matrix4x4& world, const Box& worldBounds);

    Counted<StaticMeshResource> mMesh;
    Counted<CollisionResource> mCollision;
    float mMass = kDefaultMass;
    float mBounce = kDefaultBounce;
};

// A loose prop placed in a level: a rigid body (everything physical is the physics instance's) that takes its shape,
// mass and bounce from its resource and is drawn with the resource's mesh at the body's place. Each move marks its
// world bounds out of date (node flag 0x10000) and tells the visibility system (DrawableRegistry.h), which it joins
// and leaves with the database; the bounds are recomputed from the mesh only when next asked for. Without a resource
// or a mesh it draws and streams nothing and its bounds stay as they were (the empty box at first).
//
// Registered as "PhysicsObjectInstance" (parent "PhysicsInstance", a further base "DrawableObject"). Main thread
// only.
class PhysicsObjectInstance : public PhysicsInstance, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(PhysicsObjectInstance)

public:
    // The node's flag that marks the world bounds out of date.
    static constexpr uint32_t kFlagBoundsOutOfDate = 0x10000;
    // The mode of SetResource that refreshes the object at once.
    static constexpr int kRefreshMode = 2;

    PhysicsObjectInstance();
    // Releases the resource and the name.
    ~PhysicsObjectInstance() override;

    // Replaces the counted resource; mode 2 refreshes the object (SetChanged).
    void SetResource(PhysicsObjectResource* const& resource, int mode);
    PhysicsObjectResource* GetResource() const { return mResource.Get(); }
    // The shape, the mass and the bounce from the resource; nothing without one.
    void TakeResourceValues();

    // The own name when it is set, else the class name.
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The physics instance's, then the world bounds out of date and the visibility system told.
    void SetChanged() override;
    // The mesh through the resource; the collision shape is not asked for.
    void SubmitStreaming(StreamingRequest& request) override;

    using PhysicsInstance::GetBounds;
    // The mesh drawn at the world transform with the cached bounds.
    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    bool IsVisible() const override { return WorldNode::IsVisible(); }
    // The world bounds, recomputed first when a mesh is there and they are out of date.
    void GetBounds(Box& bounds) override;
    // The mesh's render state, or the shared default one; a new one is never taken.
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState&) override { return false; }

    bool AreBoundsOutOfDate() const { return (mFlags & kFlagBoundsOutOfDate) != 0; }
    const Box& GetCachedBounds() const { return mCachedBounds; }

protected:
    // The MsgInit handler: the resource's values, then the collision instance's (attributes and SetChanged).
    void OnInit(MsgInit& message);

    StaticMeshResource* GetMesh() const;

    String mName;
    Counted<PhysicsObjectResource> mResource;
    Box mCachedBounds = Box::Empty;
};
