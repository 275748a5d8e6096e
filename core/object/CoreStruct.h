#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"
#include "base/containers/String.h"

class CoreObject;
class CoreStreamReader;

// The base of the plain structures that objects hold as attribute values and that object files store inside an
// object's attribute data. It has no class descriptor and is never created by name; a derived structure reads its own
// fields from object files, may convert itself to and from one line of text, and one that holds object references
// rewires and reports them, which is all the structure-valued attribute types ask of it.
class CoreStruct
{
    DROVMARK_DECLARE_TYPE_RECORD(CoreStruct)

public:
    CoreStruct() = default;
    // A copy copies nothing of the base.
    CoreStruct(const CoreStruct&) {}
    CoreStruct& operator=(const CoreStruct&) { return *this; }
    virtual ~CoreStruct();

    // Reads the structure's fields with the reader's operations.
    virtual void ReadBinary(CoreStreamReader& reader) = 0;
    // The structure from one line of text, and as one; a structure without a text form answers false to both (and
    // leaves itself and the text as they were).
    virtual bool FromText(const String& text);
    virtual bool ToText(String& text) const;
    // Structures that hold object references point every one that refers to the old object at the new one.
    virtual void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject);
    // ... and append every object they refer to.
    virtual void CollectReferences(Array<CoreObject*>& list);
};
