#pragma once

// Registers the navigation classes, in their order: the terrain manager, the grid, the nearest-waypoint index, the
// links, the visibility, the scratch buffers, the tactical values (their parent first) and the areas.
void RegisterNavigationClasses();
