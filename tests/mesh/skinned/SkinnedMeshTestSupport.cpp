/*
 * Defines the class descriptor of RecordingSkinnedMesh, based on SkinnedMeshResource.
 */
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"

DROVMARK_DEFINE_CLASS(RecordingSkinnedMesh, SkinnedMeshResource) {}
