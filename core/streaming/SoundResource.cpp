/*
 * Defines the abstract class SoundResource under Resource, with no attributes.
 */
#include "core/streaming/SoundResource.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(SoundResource, Resource) {}
