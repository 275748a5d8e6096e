/*
 * Reads a packed AABB tree from disc, wraps it in a collision instance and adds that to the
 * caller's world.
 */
#include "bench/support/SampleRoomCollision.h"

#include "base/containers/PathString.h"
#include "base/files/File.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"

#include <cstdio>

Counted<CollisionInstance> LoadSampleRoomCollision(CollisionWorld& world, const char* program)
{
    File file;
    if (!file.Open(PathString("appdir:collision/room.aabb"), FileModeRead))
    {
        std::fprintf(stderr, "%s: no collision/room.aabb on the disc\n", program);
        return Counted<CollisionInstance>();
    }
    Counted<CollisionResourceAABBTree> tree(new CollisionResourceAABBTree());
    if (!tree->GetTree().Read(file))
    {
        std::fprintf(stderr, "%s: collision/room.aabb does not read\n", program);
        return Counted<CollisionInstance>();
    }
    // Reached only once the tree has been read whole, so a failed load leaves the world untouched.
    // The instance gets its resource and transform before it joins the world.
    Counted<CollisionInstance> room(new CollisionInstance());
    room->SetResource(tree.Get(), kAttributeReasonDefault);
    room->SetLocalTransform(Matrix4x4::Identity);
    room->SetChanged();
    world.Add(room.Get());
    return room;
}
