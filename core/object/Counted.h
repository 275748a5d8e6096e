#pragma once

// The counted handle lives in base/containers/Counted.h, beneath the file devices that are its lowest holders; this
// name stays for code written against it before the move, and goes once nothing includes it.
#include "base/containers/Counted.h"
