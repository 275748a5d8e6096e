#include "mesh/static/ResourceMemoryBlock.h"
