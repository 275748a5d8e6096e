/*
 * Defines the class data of LoggingStaticMesh as a StaticMeshResource, adding nothing.
 */
#include "tests/mesh/static/LoggingStaticMesh.h"

DROVMARK_DEFINE_CLASS(LoggingStaticMesh, StaticMeshResource) {}
