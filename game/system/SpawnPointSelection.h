#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

#include <cstdint>

class SpawnPoint;

// The choice of a spawn point for a faction among the level's spawn points (in database order). The candidates are
// the points serving either faction asked for, both when neither is; without a candidate the choice is the level's
// first spawn point, and null in a level without any.

// A candidate drawn from the global generator: (state >> 8) mod the number of candidates, the generator then
// stepped once.
SpawnPoint* ChooseRandomSpawnPoint(const Array<SpawnPoint*>& points, bool ucf, bool draskari);

// The candidates in turn from the shared index `next` (wrapping to 0 past the last candidate), at most five of them:
// the first whose world position lies at least 5.0 from every player position, else the fifth tried.
SpawnPoint* ChooseNextFreeSpawnPoint(const Array<SpawnPoint*>& points, bool ucf, bool draskari, int32_t& next,
                                     const Array<Vector3>& players);
