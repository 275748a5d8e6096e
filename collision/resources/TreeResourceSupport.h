#pragma once

#include "core/world/CollisionInterface.h"

// What the resources that wrap a tree share. They keep the interface's answer to object queries (no answer): a tree
// cannot be placed into another shape's question.

// The line test of a resource that wraps a tree, with the caller's blocker cache. When the cache's last blocker was
// this resource (its collidable word set, and this resource in its resource or member word) the tree tests with the
// cache itself, so it can try its last blocking polygon first. Otherwise the tree tests with a fresh zeroed record,
// and only a block replaces the caller's five words with it; a line that is not blocked leaves the cache as it was.
template <typename LineTest>
bool TestLineWithBlockerRecord(const CollisionInterface* resource, CollisionBlockerCache& cache, LineTest&& test)
{
    const uintptr_t self = reinterpret_cast<uintptr_t>(resource);
    if (cache.mWords[CollisionBlockerCache::kCollidable] != 0 &&
        (cache.mWords[CollisionBlockerCache::kResource] == self ||
         cache.mWords[CollisionBlockerCache::kMember] == self))
    {
        return test(cache);
    }
    CollisionBlockerCache fresh;
    if (!test(fresh))
    {
        return false;
    }
    cache = fresh;
    return true;
}
