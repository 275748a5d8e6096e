/*
 * Defines the type record and destructor of the embedded tree link.
 */
#include "core/world/KdTreeObject.h"

DROVMARK_DEFINE_TYPE_RECORD(KdTreeObject, false) {}

KdTreeObject::~KdTreeObject() = default;
