#pragma once

#include "base/containers/Array.h"

class CoreObject;

// Every object reachable from a root through the objects' references (CoreObject::CollectReferences), each listed
// once: the root first, then the others in breadth-first order of discovery (the entries one object adds may be
// reordered among themselves). The list is emptied first, its buffer freed; a null root leaves it empty.
void CollectObjectGraph(CoreObject* root, Array<CoreObject*>& objects);
