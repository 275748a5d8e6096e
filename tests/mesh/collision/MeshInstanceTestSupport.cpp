/*
 * Defines RecordingMesh's class descriptor beneath MeshResource, with an empty body.
 */
#include "tests/mesh/collision/MeshInstanceTestSupport.h"

DROVMARK_DEFINE_CLASS(RecordingMesh, MeshResource) {}
