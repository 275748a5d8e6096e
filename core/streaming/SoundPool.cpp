#include "core/streaming/SoundPool.h"
