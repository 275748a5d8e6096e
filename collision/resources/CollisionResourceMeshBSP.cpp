/*
 * Forwards the segment test, with the caller's blocker cache record, to the BSP tree, and leaves a
 * streaming request untouched.
 */
#include "collision/resources/CollisionResourceMeshBSP.h"

DROVMARK_DEFINE_CLASS(CollisionResourceMeshBSP, CollisionResource) {}

CollisionResourceMeshBSP::~CollisionResourceMeshBSP() = default;

void CollisionResourceMeshBSP::SubmitStreaming(StreamingRequest&, const Matrix4x4&) {}

bool CollisionResourceMeshBSP::TestTreeSegment(CollisionBlockerCache& record, const Segment& segment)
{
    return mTree->TestSegment(record, segment);
}
