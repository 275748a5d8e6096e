/*
 * Holds the type record and destructor of the matrix-drawn resource interface.
 */
#include "mesh/drawable/DrawableObjectResource.h"

DROVMARK_DEFINE_TYPE_RECORD(DrawableObjectResource, true) {}

DrawableObjectResource::~DrawableObjectResource() = default;
