#pragma once

#include "base/math/Box.h"
#include "base/math/Matrix.h"

#include <cstdint>

class CollisionResource;
class CollisionTransformObject;
class Entity;
class GameSoundPlayerService;
class MeshResource;
class ParticleSystemInstance;
class ParticleSystemResource;
class SoundResource;
struct EntityHitQuery;

// What the scenery objects that can be hit (destructible and breakable objects) share: which hits damage them, how
// their meshes give a draw distance and a size, how their collision part answers an entity ray or sphere test, and
// where their particles start. Free functions over the objects' own fields; main thread only.

// The damage-kind word: which ammunition types can damage the object. Each type selects one bit (DamageKindBit);
// only the four bits with designer attributes can be set, so fire (32) and artillery (4) hits never get through
// unless forced.
namespace DamageKindFlags
{
constexpr uint32_t kBullet = 0x1;
constexpr uint32_t kProjectile = 0x2;
constexpr uint32_t kArtillery = 0x4;
constexpr uint32_t kKnife = 0x8;
constexpr uint32_t kObject = 0x10;
constexpr uint32_t kFire = 0x20;
// The word a new object gets from its four attributes' defaults.
constexpr uint32_t kDefault = kBullet | kProjectile | kKnife | kObject;
} // namespace DamageKindFlags

// The damage-kind bit of an ammunition type code; codes outside the table count as bullets.
uint32_t DamageKindBit(int32_t ammoType);

// The collision-group bit of shapes that block projectiles: the objects' ray tests ask only for it.
constexpr uint32_t kBlocksProjectilesGroup = 0x08000000u;
// Scenery objects that can be hit are OBJECT and FRIEND.
constexpr uint32_t kSceneryEntityFlags = 0x10000800u;
// The length of the segment a ray query is tested along.
constexpr float kSceneryRayLength = 10000.0f;
// The owner sounds of scenery are heard a quarter further than their range.
constexpr float kScenerySoundDistanceFactor = 1.25f;
constexpr int kScenerySoundGroup = 6;

// The mesh's maximum visible distance scaled by the renderer's zoom, or as it stands when unlimited (-1 or the
// largest float); 0 without a mesh.
float SceneryDrawDistance(MeshResource* mesh);
// The entity's height (the extent along z) and radius (half the x-y diagonal) from its local bounds.
void SetScenerySize(const Box& bounds, float& height, float& radius);
// The game system's sound player; null without a game system.
GameSoundPlayerService* ScenerySoundPlayer();
// Registers the object's own sound with the sound player (group 6, distance factor 1.25); nothing without either.
void RegisterScenerySound(Entity& owner, SoundResource* sound);
// Forgets every sound the player keeps for the object.
void StopScenerySounds(Entity& owner);

// Tests the query against the collision part's current shape, through its line or sphere query under the
// projectile-blocking group: a segment query along the query's direction for 10000, a sphere at the start. On a hit
// the query holds the world point and normal, the distance from the start and zone 0; false for no hit and for every
// other kind.
bool IntersectSceneryShape(CollisionTransformObject& part, EntityHitQuery& query);

// A new particle instance of the resource in the current world database, disabling itself when done, active, placed
// at the orientation taken in the object's frame; null when it could not be made.
ParticleSystemInstance* StartSceneryParticles(ParticleSystemResource* resource, const Matrix4x4& objectTransform,
                                              const Matrix4x4& orientation);
