#include "main/StartupTable.h"

#include "collision/physics/PhysicsLibrary.h"
#include "entity/EntityLibrary.h"
#include "lighting/LightingLibrary.h"
#include "mesh/collision/MeshCollisionLibrary.h"
#include "mesh/linked/LinkedMeshLibrary.h"
#include "online/OnlineLibrary.h"
#include "sound/SoundLibrary.h"
#include "ui/UILibrary.h"

void RunStartupTable()
{
    // The rigid bodies first, as ever: the registry's table then keeps the layout it always had.
    RegisterCollisionPhysics();
    RegisterMeshLinked();
    RegisterMeshCollision();
    RegisterLighting();
    RegisterSound();
    RegisterEntity();
    RegisterOnline();
}
