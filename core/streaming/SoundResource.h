#pragma once

#include "core/streaming/Resource.h"

// The resource class of sounds. Streaming knows it only by its class descriptor: sounds get a memory provider of
// their own (a SoundPool), and a menu frees sound memory by naming this class. The sound system derives its sound
// classes from it.
class SoundResource : public Resource
{
    DROVMARK_DECLARE_CLASS(SoundResource)
};
