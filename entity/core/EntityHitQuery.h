#pragma once

#include "base/math/Vector.h"

#include <cstdint>

class CollisionInterface;

// A hit query against one entity (the damage code asks an entity whether a shot or a blast sphere meets it) and the
// hit it finds, in world space. Kind 1 is a sphere (centre mStart, radius mRadius), kind 2 a segment from mStart to
// mEnd; other kinds are answered by nothing here.
struct EntityHitQuery
{
    static constexpr int32_t kSphere = 1;
    static constexpr int32_t kSegment = 2;

    int32_t mKind = kSegment;
    Vector3 mStart;
    Vector3 mEnd;
    float mRadius = 0.0f;

    // Filled by a hit.
    bool mHit = false;
    Vector3 mPoint;
    Vector3 mNormal;
    // The hit part's zone (its integer, for Entity::GetDamageMultiplier) and index; -1 for a mesh hit.
    int32_t mZone = -1;
    int32_t mPart = -1;
    // The hit's surface (material type), -1 when it names none; the collision object that answered, and within a
    // skinned one the bone (-1 none). The object lives as long as the entity that answered.
    int32_t mSurface = -1;
    CollisionInterface* mCollisionObject = nullptr;
    int32_t mBone = -1;
    // From the query's start point to the hit point.
    float mDistance = 0.0f;
};
