#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/world/CollisionTransformObject.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"

#include <cstdint>

class CollisionResource;
class MsgInit;
class ObjectDatabase;
struct StreamingRequest;

// A solid thing placed in the level: a world node that carries a collision resource (the shape, in its own space) and
// answers the collision world's queries through its transform-object part. It keeps its world box up to date through
// SetChanged, files itself with the current collision world while it is in an object database, and answers with the
// empty box while it is disabled, so that no query finds it although it stays in the world's list.
//
// It holds one reference on its resource. Main thread only.
class CollisionInstance : public WorldNode, public CollisionTransformObject
{
    DROVMARK_DECLARE_CLASS(CollisionInstance)

public:
    CollisionInstance();
    ~CollisionInstance() override;

    // Enters and leaves the current collision world, when there is one.
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // Marks the subtree changed, recomputes the world box and refiles the instance in the current world.
    void SetChanged() override;
    // The MsgInit handler: the attributes, then SetChanged.
    void OnInit(MsgInit& message);

    // The world box while enabled; otherwise the empty box.
    Box GetBounds() const override;
    // Both the world node's and the transform object's.
    Matrix4x4 GetWorldTransform() override;
    // The cached inverse, computed again when the node has changed since; both the world node's and the transform
    // object's.
    Matrix4x4 GetInverseWorldTransform() override;
    CollisionResource* GetCollisionResource() override { return mResource.Get(); }
    // Hands the request and the world transform on to the resource.
    virtual void SubmitStreaming(StreamingRequest& request);

    // The "Enabled" and "CollisionResource" accessors; a live change (reason 2) refreshes the instance at once.
    bool GetEnabled() const { return mEnabled != 0; }
    void SetEnabled(const bool& enabled, int reason);
    CollisionResource* GetResource() const { return mResource.Get(); }
    void SetResource(CollisionResource* const& resource, int reason);

    const Box& GetWorldBox() const { return mWorldBox; }

private:
    uint8_t mEnabled = 1;
    Counted<CollisionResource> mResource;
    Matrix4x4 mInverseWorld = Matrix4x4::Identity;
    Box mWorldBox;
};
