/*
 * Answers which entities stand in an oriented box taken from the node's world transform. Recompute
 * derives the shape, SetChanged refreshes it, and an invalid enclosing box marks a shape not yet
 * worked out. Searches go from coarse to fine: QueryCandidates asks the entity manager with the
 * enclosing box, then Overlaps tests each candidate against the oriented one.
 */
#include "weapons/triggers/BoxArea.h"

#include "base/math/Matrix.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"

DROVMARK_DEFINE_CLASS(BoxArea, Area) {}

BoxArea::~BoxArea() = default;

void BoxArea::SetChanged()
{
    // The base handles the change first, so that Recompute reads the world transform after it.
    Area::SetChanged();
    Recompute();
}

void BoxArea::Recompute()
{
    const Matrix4x4 world = GetWorldTransform();
    for (int i = 0; i < 3; ++i)
    {
        // A transform axis of length 4 gives a row of length 2: half extent 2 and a unit axis.
        const Vector3 row = world.GetRow3(i) * 0.5f;
        const float length = row.Length();
        mOrientedBox.mHalfExtents[i] = length;
        // A zero axis has no direction to give: its row stays, and its half size of 0 keeps everything out.
        mOrientedBox.mAxes[i] = length > 0.0f ? row * (1.0f / length) : row;
    }
    mOrientedBox.mCentre = world.GetTranslation();
    BoundingBox::FromOrientedBox(mEnclosingBox, mOrientedBox);
}

void BoxArea::GetBoundingSphere(Sphere& sphere)
{
    if (!mEnclosingBox.IsValid())
    {
        Recompute();
    }
    sphere = Sphere((mEnclosingBox.mMin + mEnclosingBox.mMax) * 0.5f,
                    (mEnclosingBox.mMax - mEnclosingBox.mMin).Length() * 0.5f);
}

void BoxArea::QueryCandidates(Array<Entity*>& out, int32_t mask)
{
    if (!mEnclosingBox.IsValid())
    {
        Recompute();
    }
    out.Clear(true);
    GameSystemService* game = GameSystemService::Get();
    if (EntityManager* entities = game != nullptr ? game->GetEntityManager() : nullptr)
    {
        entities->QueryBox(mEnclosingBox, out, uint32_t(mask), true);
    }
}

// Relies on QueryCandidates having run first, since it does not work out the shape itself; an
// entity without valid bounds is never inside.
bool BoxArea::Overlaps(Entity* entity) const
{
    const Box* bounds = entity->GetLocalBounds();
    if (bounds == nullptr || !bounds->IsValid())
    {
        return false;
    }
    OrientedBox local;
    local.mCentre = (bounds->mMin + bounds->mMax) * 0.5f;
    local.mHalfExtents = (bounds->mMax - bounds->mMin) * 0.5f;
    Matrix4x3 transform;
    transform.FromMatrix4x4(entity->GetWorldTransform());
    OrientedBox world;
    OrientedBox::Transform(world, local, transform);
    return OrientedBox::Overlaps(world, mOrientedBox);
}

Entity* BoxArea::FindFirstEntity(int32_t mask)
{
    Array<Entity*> candidates;
    QueryCandidates(candidates, mask);
    for (Entity* entity : candidates)
    {
        if (Overlaps(entity))
        {
            return entity;
        }
    }
    return nullptr;
}

void BoxArea::FindEntities(Array<Entity*>& out, int32_t mask)
{
    QueryCandidates(out, mask);
    for (int i = out.GetCount() - 1; i >= 0; --i)
    {
        if (!Overlaps(out[i]))
        {
            // Walking backwards, the last entry has already passed its test, so it can fill the
            // gap without another look.
            out[i] = out.GetLast();
            out.RemoveAt(out.GetCount() - 1);
        }
    }
}
