/*
 * Hands the descriptors of the navigation classes to the class registry in a single call, from one
 * constant table that fixes their order.
 */
#include "ai/squads/navigation/AINavigationClasses.h"

#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBufferManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointTacticalValues.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "core/object/ClassRegistry.h"

namespace
{

// The list ends with a null entry and is passed on without a count, so a new class goes above that
// entry, and a derived class below its parent.
ClassDescriptor* const kNavigationClasses[] = {
    &AITerrainManager::StaticClassDescriptor,
    &AIWaypointGrid::StaticClassDescriptor,
    &AINearestWaypoint::StaticClassDescriptor,
    &AIWaypointNeighbors::StaticClassDescriptor,
    &AIWaypointVisibility::StaticClassDescriptor,
    &AIWaypointBufferManager::StaticClassDescriptor,
    &AIWaypointTacticalValues::StaticClassDescriptor,
    &AIWaypointTacticalValuesGeneral::StaticClassDescriptor,
    &AIArea::StaticClassDescriptor,
    &AIAreaGraph::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterNavigationClasses()
{
    ClassRegistry::RegisterClasses(kNavigationClasses);
}
