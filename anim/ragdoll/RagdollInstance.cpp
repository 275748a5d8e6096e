/*
 * Keeps one ragdoll's particles and states and hands the stepping itself to its resource. SetUp
 * has to succeed first, as it stores the resource Step calls and fills the particles IsAtRest
 * reads.
 */
#include "anim/ragdoll/RagdollInstance.h"

#include "anim/ragdoll/RagdollFrame.h"
#include "anim/ragdoll/RagdollResource.h"
#include "base/system/Report.h"

namespace
{
constexpr const char* kReportCategory = "Ragdoll";
} // namespace

bool RagdollInstance::SetUp(RagdollResource* resource, const Matrix4x4& placement)
{
    if (resource == nullptr || !resource->IsBuilt())
    {
        ReportUnder(kReportCategory, "A ragdoll cannot be set up without a built ragdoll resource");
        return false;
    }
    if (!IsFinite(placement))
    {
        ReportUnder(kReportCategory, "A ragdoll cannot be placed by a matrix with a non-finite entry");
        return false;
    }
    // Nothing is written until both checks have passed, so a refused call leaves an earlier set-up
    // intact.
    mResource = resource;
    mTransform = Matrix4x4::Identity;
    const Array<Vector3>& rest = resource->GetRestPositions();
    mParticles.Clear(true);
    mParticles.SetCount(rest.GetCount());
    for (int i = 0; i < rest.GetCount(); ++i)
    {
        RagdollParticle& particle = mParticles[i];
        particle = RagdollParticle();
        particle.mCurrent = placement.TransformPoint(rest[i]);
        // The placement goes into the particle positions while mTransform stays the identity.
        // Equal current and previous positions start the particle with no displacement.
        particle.mPrevious = particle.mCurrent;
    }
    mStates = resource->GetTemplateStates();
    return true;
}

bool RagdollInstance::Step(const CollisionFilter& filter, Matrix4x4& root, Array<Matrix4x4>& bones)
{
    if (mResource == nullptr)
    {
        ReportUnder(kReportCategory, "A ragdoll without a resource cannot be stepped");
        return false;
    }
    return mResource->Step(*this, filter, root, bones);
}

bool RagdollInstance::IsAtRest() const
{
    // One particle with mResting at zero is enough for false; with no particles the answer is
    // true.
    for (const RagdollParticle& particle : mParticles)
    {
        if (particle.mResting == 0)
        {
            return false;
        }
    }
    return true;
}
