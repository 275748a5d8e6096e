/*
 * Moves a point-like body along its move goal's steering direction and changes its posture after a
 * delay, both in EndUpdate and both read from the goals of the bound container. The AI sees the
 * body through an object reference that pairs it with one shared answers instance, which holds no
 * state and reads the body it is handed.
 */
#include "tests/ai/AIKinematicBody.h"

#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AITerrainManager.h"

#include <cmath>

namespace
{

AIKinematicBody& BodyOf(CoreObject* object)
{
    // The cast is unchecked: only objects that are kinematic bodies may be paired with these
    // answers, as GetObjectRef does.
    return *static_cast<AIKinematicBody*>(object);
}

} // namespace

AIKinematicBody::AIKinematicBody() = default;

AIObjectRef AIKinematicBody::GetObjectRef() const
{
    return AIObjectRef(&AIKinematicAnswers::Instance(), const_cast<AIKinematicBody*>(this));
}

bool AIKinematicBody::IsAtPosition(const Vector3& point) const
{
    const float dx = point.x - mPosition.x;
    const float dy = point.y - mPosition.y;
    // Compares squares to spare the root, and ignores height. A point exactly at the radius does
    // not count as reached.
    return dx * dx + dy * dy < kStandRadius * kStandRadius;
}

void AIKinematicBody::EndUpdate(const AIFrameTime& frameTime)
{
    // Cleared first, so the velocity is nonzero only after an update that took a stride.
    mVelocity = Vector3();
    if (mContainer == nullptr)
    {
        return;
    }
    const auto* move = mContainer->FindGoal<AIBodyGoalMove>();
    if (move != nullptr && move->IsActive() && move->mPath.GetCount() > 0)
    {
        const Vector3 last = move->mPath.GetLastPoint().mPosition;
        const float dx = move->mMoveVector.x;
        const float dy = move->mMoveVector.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A steering vector of almost no length gives no direction and would spoil the divisions
        // below.
        if (length > 1e-6f && !IsAtPosition(last))
        {
            const float lx = last.x - mPosition.x;
            const float ly = last.y - mPosition.y;
            const float left = std::sqrt(lx * lx + ly * ly);
            // The last stride ends on the point rather than beyond it.
            const float stride = std::fmin(kSpeed * frameTime.mStep, left);
            // With a step of 0.2 s the full stride is 0.4 m; with 0.35 m left it is 0.35 m, and
            // the velocity below becomes 1.75 m/s. Height never changes here.
            const Vector3 step(dx / length * stride, dy / length * stride, 0.0f);
            mPosition = mPosition + step;
            mHeading = AIAngles::HeadingOf(Vector3(dx / length, dy / length, 0.0f));
            mVelocity = step * (1.0f / frameTime.mStep);
        }
    }
    const auto* posture = mContainer->FindGoal<AIBodyGoalPosture>();
    const AIPosture* wanted = posture != nullptr && posture->IsActive() ? &posture->GetPosture() : nullptr;
    // Losing the request, or already having the posture, drops the time waited so far, so a later
    // request waits in full.
    if (wanted == nullptr || wanted->mId == AIPosture::kAny || wanted->mId == mPosture->mId)
    {
        mAskedPosture = nullptr;
        mPostureTimer = 0.0f;
        return;
    }
    // A different posture asked for midway starts the wait again.
    if (wanted != mAskedPosture)
    {
        mAskedPosture = wanted;
        mPostureTimer = 0.0f;
    }
    mPostureTimer += frameTime.mStep;
    // The margin absorbs rounding in the summed steps. The asking update counts too: at 0.2 s a
    // step, the change comes on the third update.
    if (mPostureTimer >= kPostureTime - 1e-4f)
    {
        // Only the pointer is kept, so the posture must outlive its use by this body.
        mPosture = wanted;
        mAskedPosture = nullptr;
        mPostureTimer = 0.0f;
    }
}

AIKinematicAnswers& AIKinematicAnswers::Instance()
{
    static AIKinematicAnswers instance;
    return instance;
}

Vector3 AIKinematicAnswers::GetPosition(CoreObject* object) const
{
    return BodyOf(object).mPosition;
}

uint16_t AIKinematicAnswers::GetWaypoint(CoreObject* object) const
{
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AINearestWaypoint* nearest = terrain != nullptr ? terrain->GetNearestWaypoints() : nullptr;
    // 65535 stands for no waypoint when there is no current terrain or it has no nearest-waypoint
    // lookup.
    return nearest != nullptr ? nearest->FindNearestWaypoint(BodyOf(object).mPosition) : uint16_t(65535);
}

float AIKinematicAnswers::GetHeading(CoreObject* object) const
{
    return BodyOf(object).mHeading;
}

float AIKinematicAnswers::GetRadius(CoreObject* object) const
{
    return BodyOf(object).mRadius;
}

float AIKinematicAnswers::GetHeight(CoreObject* object) const
{
    return BodyOf(object).mHeight;
}

Vector3 AIKinematicAnswers::GetViewPosition(CoreObject* object) const
{
    const AIKinematicBody& body = BodyOf(object);
    // The eyes sit 0.1 below the top: 1.7 above the position for the default height of 1.8.
    return body.mPosition + Vector3(0.0f, 0.0f, body.mHeight - 0.1f);
}
