#include "core/object/ReferenceAttributes.h"

#include "core/object/CoreObject.h"
#include "core/object/SerializableObject.h"

bool ReferenceAttribute::ResolveText(const String& text, CoreObject*& object, bool anyClass) const
{
    object = nullptr;
    bool found =
        anyClass ? ResolveCoreObjectReference(text, object) : ResolveObjectReference(text, object, mReferencedClass);
    if (!found)
    {
        object = nullptr;
    }
    return found && object != nullptr;
}

void ReferenceAttribute::AppendPathName(CoreObject* object, String& text)
{
    String name;
    GetObjectPathName(object, name);
    text += name;
}

// Bare by design: the records write bare slots and lists by offset (or a handle's one pointer in place), and count for
// them as the handle would.
void ReferenceAttribute::AddReferenceTo(CoreObject* object)
{
    if (object != nullptr)
    {
        object->AddRef();
    }
}

void ReferenceAttribute::ReleaseReferenceTo(CoreObject* object)
{
    if (object != nullptr)
    {
        object->Release();
    }
}

void ReferenceAttribute::ReportWrongClass(SerializableObject* owner, CoreObject* object) const
{
    String reason;
    reason.Format("%s is not a %s", object->GetClassDescriptor()->GetName().GetText(),
                  mReferencedClass->GetName().GetText());
    ReportRefusal(owner, reason.GetText());
}
