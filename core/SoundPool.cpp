#include "core/SoundPool.h"
