#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"

#include <cstdint>

class CoreObject;
class SoundResource;

// Moving a shape through the current collision world against the level: sweep it, stop it just short of what it
// hits, and slide the rest of the motion along the touched surfaces, up to a number of attempts. The movers call
// these once per update on the main thread. Every query uses the filter kSlideCollisionGroup. Without a current
// collision world nothing moves (the motion becomes zero). A contact exactly at the shape's centre has no surface
// direction; the slide stops there rather than divide by zero. Bad settings (a radius that is not a positive finite
// number, a slope that is not finite, a motion that is not finite) are reported under "Entity" and the shape stays.
//
// The small helpers beside them: the rotation between two directions, the smooth 1-D noise whose shared table this
// unit holds from its first use to the program's end, and the game's effects volume given to a sound.

// The group bits of every query made here.
inline constexpr uint64_t kSlideCollisionGroup = 0x4000000;

// What the actor mover fills for SlideEllipsoid.
struct EllipsoidMoveParams
{
    Vector3 mPosition;
    Vector3 mRadii; // along x, y, z
    int32_t mAttempts = 0;
    float mMaxSlope = 45.0f; // degrees: ground no steeper than this stops the slide
    bool mCollectTouched = false;
    float mPushFactor = 0.0f;
};

// The most a push may give a touched physics object.
inline constexpr float kMaxSlidePush = 100.0f;

// Moves the sphere by motion; on return motion holds the displacement made and surface the surface code of the last
// hit (untouched without one). With 0 attempts one sweep places it at the contact; otherwise it stops 0.01 short of
// each contact and slides on. True when nothing was hit.
bool SlideSphere(const Sphere& sphere, Vector3& motion, uint32_t& surface, int attempts);

// Moves the ellipsoid the params describe by motion, stopping 0.001 short of contacts, sliding along surfaces steeper
// than the maximum slope and stopping on those that are not; on return motion holds the displacement made. With the
// collect flag, every hit's object is appended to hitObjects (when given), and with the push flag every touched
// physics object receives an impulse of min(100, push factor x push time x 4) along the asked motion at its contact.
// A motion shorter than 1e-4 becomes zero.
void SlideEllipsoid(const EllipsoidMoveParams& params, Vector3& motion, uint32_t& surface,
                    Array<CoreObject*>* hitObjects, bool push, float pushTime);

// The bounds a free-flying mover sweeps: a box about its centre, with the radius of the sphere around it.
struct SweptBounds
{
    Vector3 mCentre;
    float mRadius = 0.0f;
    Vector3 mHalfExtents;
};

// Moves the bounds by motion through the collision world, sliding along what they touch for up to kind attempts; on
// return motion holds the movement made and surface the surface code of the last hit. The world has no box sweep: the
// box's inscribed ellipsoid is swept (an axis without extent takes the bounding radius), stopping 0.001 short of
// contacts, on no slope and touching no physics object. Bounds without a size are reported and stay.
void SweepBounds(const SweptBounds& bounds, Vector3& motion, uint32_t& surface, int kind);

// The unit axis and the angle in radians of the rotation that turns direction a into direction b. Equal directions
// give 0 and opposite ones pi, both about an axis perpendicular to a.
float AngleAxisBetween(const Vector3& a, const Vector3& b, Vector3& axis);

// The shared 1-D gradient noise at x: 0 at every integer, within (-1, 1) between.
float SmoothNoise1(float x);

// Gives the sound's loaded hardware sound the game system's "Effects volume" as its volume; a sound that is not
// loaded, or no game system, leaves it alone.
void ApplyEffectsVolume(SoundResource* sound);
