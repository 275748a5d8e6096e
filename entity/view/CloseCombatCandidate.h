#pragma once

class Entity;

// An entity a close-combat blow may hit, with the key it is treated by (its distance: nearest first).
struct CloseCombatCandidate
{
    Entity* mEntity = nullptr;
    float mKey = 0.0f;
};

// Sorts the candidates of [first, end) by ascending key, in place: a quicksort whose pivot a generator of its own
// picks (started afresh by every sort, so that the same candidates always come out the same way). Equal keys end up
// in no defined order.
void SortCloseCombatCandidates(CloseCombatCandidate* first, CloseCombatCandidate* end);
