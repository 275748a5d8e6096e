/*
 * Files class descriptors by name in one shared registry, keeps manager classes in a separate
 * list, and creates objects from descriptors. RegisterClasses sorts a table of descriptors into
 * those two places, and the lookups by name then read the first. Creation runs the descriptor's
 * create function, checks that the result is a CoreObject, then hands it to a callback that sends
 * the starting messages and may add it to a database. CreateObjectDatabase walks the manager list
 * instead.
 */
#include "core/object/ClassRegistry.h"

#include "base/system/ConsoleSystem.h"
#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectManager.h"
#include "host/system/HostReport.h"

namespace
{
// Constant-initialised to null, so a static constructor in another source file can already call
// GetInstance.
constinit ClassRegistry* gRegistry = nullptr;

void ReportProblem(const char* format, const char* argument)
{
    String text;
    text.Format(format, argument);
    // The finished text goes in as an argument, so a percent sign in a class name is not read as a
    // format.
    ReportUnder("ClassRegistry", "%s", text.GetText());
}

// Registers only ObjectManager; the caller must already have registered the descriptor, since
// registration sets its parent.
bool IsManagerClass(const ClassDescriptor* descriptor)
{
    ObjectManager::StaticClassDescriptor.EnsureRegistered();
    return descriptor->IsKindOf(&ObjectManager::StaticClassDescriptor);
}

// The new object as a CoreObject; anything else is not something the callbacks can send messages to or put into a
// database, and is destroyed.
CoreObject* TakeCoreObject(RuntimeTypeInfoObject* created, const ClassDescriptor* descriptor)
{
    CoreObject* object = RttiCast<CoreObject>(created);
    if (object == nullptr)
    {
        ReportProblem("'%s' is not a CoreObject class; nothing is created", descriptor->GetName().GetText());
        delete created;
    }
    return object;
}

void SendNewMessage(CoreObject* object, MsgBase& message)
{
    object->SendMessage(message);
}
} // namespace

// Callbacks.

void SendCreateCallback::OnCreated(CoreObject* object)
{
    MsgCreate create(nullptr, mDatabase);
    SendNewMessage(object, create);
}

void SendCreateInitCallback::OnCreated(CoreObject* object)
{
    MsgCreate create(nullptr, mDatabase);
    SendNewMessage(object, create);
    MsgInit init(nullptr, mDatabase);
    SendNewMessage(object, init);
}

void AddToDatabaseCallback::OnCreated(CoreObject* object)
{
    MsgCreate create(nullptr, mDatabase);
    SendNewMessage(object, create);
    // Read back from the message after its handlers have run, so what they leave there decides;
    // null leaves the object out of any database.
    if (ObjectDatabase* database = create.mTargetDatabase)
    {
        database->AddObject(object);
    }
}

// MsgInit handlers run before this callback adds the object, and the target comes from the create
// message alone.
void AddToDatabaseInitCallback::OnCreated(CoreObject* object)
{
    MsgCreate create(nullptr, mDatabase);
    SendNewMessage(object, create);
    MsgInit init(nullptr, mDatabase);
    SendNewMessage(object, init);
    if (ObjectDatabase* database = create.mTargetDatabase)
    {
        database->AddObject(object);
    }
}

// Registry.

ClassRegistry::ClassRegistry() : mClasses(2, 80) {}

ClassRegistry::~ClassRegistry() = default;

ClassRegistry& ClassRegistry::GetInstance()
{
    if (gRegistry == nullptr)
    {
        gRegistry = new ClassRegistry();
    }
    return *gRegistry;
}

// The descriptors outlive the registry, being static members of their classes. A later GetInstance
// starts an empty one, in which classes must be registered again to be found.
void ClassRegistry::Destroy()
{
    ClassRegistry* registry = gRegistry;
    gRegistry = nullptr;
    delete registry;
}

bool ClassRegistry::RegisterClass(ClassDescriptor* descriptor)
{
    // Registration sets the name, which is the key used below.
    descriptor->EnsureRegistered();
    bool inserted = false;
    ClassDescriptor* filed = *GetInstance().mClasses.FindOrInsert(descriptor->GetName(), descriptor, &inserted);
    if (inserted)
    {
        return true;
    }
    // The same class again is a library registered twice, which is harmless; another class of the same name would
    // make objects of the wrong class from every file that names it.
    if (filed != descriptor)
    {
        ReportProblem("Two classes are named '%s'; the second is not registered", descriptor->GetName().GetText());
    }
    return false;
}

// Tests identity before name, so repeating a class is silent while a namesake is reported. Both
// give false.
bool ClassRegistry::RegisterManagerClass(ClassDescriptor* descriptor)
{
    descriptor->EnsureRegistered();
    Array<ClassDescriptor*>& managers = GetInstance().mManagerClasses;
    for (ClassDescriptor* listed : managers)
    {
        if (listed == descriptor)
        {
            return false;
        }
        if (listed->GetName() == descriptor->GetName())
        {
            ReportProblem("Two manager classes are named '%s'; the second is not registered",
                          descriptor->GetName().GetText());
            return false;
        }
    }
    managers.Add(descriptor);
    return true;
}

// The table ends with a null entry. A duplicate does not stop the entries after it.
void ClassRegistry::RegisterClasses(ClassDescriptor* const* classes)
{
    for (ClassDescriptor* const* entry = classes; *entry != nullptr; ++entry)
    {
        ClassDescriptor* descriptor = *entry;
        descriptor->EnsureRegistered();
        if (IsManagerClass(descriptor))
        {
            RegisterManagerClass(descriptor);
        }
        else
        {
            RegisterClass(descriptor);
        }
    }
}

ClassDescriptor* ClassRegistry::FindClass(const String& name)
{
    ClassDescriptor** found = GetInstance().mClasses.Find(name);
    return found != nullptr ? *found : nullptr;
}

CoreObject* ClassRegistry::CreateObject(ClassDescriptor* descriptor, ObjectCreationCallback& callback)
{
    descriptor->EnsureRegistered();
    RuntimeTypeInfoObject* created = descriptor->Create();
    if (created == nullptr)
    {
        return nullptr;
    }
    CoreObject* object = TakeCoreObject(created, descriptor);
    if (object == nullptr)
    {
        return nullptr;
    }
    // A reference taken and dropped inside the callback must not destroy the object. Counted bare, and dropped below
    // without a release: the object leaves with none, as every new object does, which no handle could give back.
    object->AddRef();
    callback.OnCreated(object);
    // Takes back only the reference added above: if a handler keeps one, the count goes from 2 to
    // 1 and the object stays held.
    --object->mReferenceWord;
    return object;
}

CoreObject* ClassRegistry::CreateObjectByName(const String& name, ObjectCreationCallback& callback)
{
    ClassDescriptor* descriptor = FindClass(name);
    if (descriptor == nullptr)
    {
        ReportProblem("Unknown class '%s'; no object is created", name.GetText());
        return nullptr;
    }
    // Classes in the table were registered when filed, so the create function is already set. An
    // abstract class gives null here without a report, unlike an unknown name.
    ClassDescriptor::CreateFunction create = descriptor->GetCreateFunction();
    RuntimeTypeInfoObject* created = create != nullptr ? create() : nullptr;
    if (created == nullptr)
    {
        return nullptr;
    }
    CoreObject* object = TakeCoreObject(created, descriptor);
    if (object == nullptr)
    {
        return nullptr;
    }
    // As in CreateObject: the callback's messages may take and drop a reference, and the object leaves with none.
    object->AddRef();
    callback.OnCreated(object);
    --object->mReferenceWord;
    return object;
}

// On success the previous contents of the output array are replaced; when nothing matches it is
// left untouched.
bool ClassRegistry::GetClassesDerivedFrom(const ClassDescriptor* base, Array<ClassDescriptor*>& classes)
{
    Array<ClassDescriptor*> found;
    for (const auto& entry : GetInstance().mClasses)
    {
        ClassDescriptor* descriptor = entry.GetValue();
        if (descriptor->IsKindOf(base))
        {
            found.Add(descriptor);
        }
    }
    if (found.IsEmpty())
    {
        return false;
    }
    classes.Clear(true);
    classes.Reserve(found.GetCount());
    classes.Append(found);
    return true;
}

// The caller owns the database. Managers are requested in registration order, and a manager class
// registered during the loop is not visited.
ObjectDatabase* ClassRegistry::CreateObjectDatabase()
{
    ObjectDatabase* database = new ObjectDatabase();
    // A copy: creating a manager may register classes.
    Array<ClassDescriptor*> managerClasses(GetInstance().mManagerClasses);
    for (ClassDescriptor* managerClass : managerClasses)
    {
        database->GetManagerOfClass(managerClass);
    }
    return database;
}
