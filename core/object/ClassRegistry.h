#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "base/containers/String.h"

class ClassDescriptor;
class CoreObject;
class ObjectDatabase;

// What happens to an object that the class registry has just created: the messages it is sent first and whether it
// enters an object database. The callbacks are small values made on the caller's stack.
class ObjectCreationCallback
{
public:
    // The messages name this database as their target; null means the current one.
    explicit ObjectCreationCallback(ObjectDatabase* database) : mDatabase(database) {}
    virtual ~ObjectCreationCallback() = default;

    virtual void OnCreated(CoreObject* object) = 0;

    ObjectDatabase* mDatabase;
};

// MsgCreate.
class SendCreateCallback : public ObjectCreationCallback
{
public:
    using ObjectCreationCallback::ObjectCreationCallback;
    void OnCreated(CoreObject* object) override;
};

// MsgCreate, then MsgInit.
class SendCreateInitCallback : public ObjectCreationCallback
{
public:
    using ObjectCreationCallback::ObjectCreationCallback;
    void OnCreated(CoreObject* object) override;
};

// MsgCreate, then the object enters the database.
class AddToDatabaseCallback : public ObjectCreationCallback
{
public:
    using ObjectCreationCallback::ObjectCreationCallback;
    void OnCreated(CoreObject* object) override;
};

// MsgCreate, then MsgInit, then the object enters the database.
class AddToDatabaseInitCallback : public ObjectCreationCallback
{
public:
    using ObjectCreationCallback::ObjectCreationCallback;
    void OnCreated(CoreObject* object) override;
};

// The one place where the program finds a class by its name and makes an object of it. Every module hands it the
// list of its classes at start-up: ordinary classes are filed under their names, manager classes (ObjectManager and
// its derived classes) are kept apart, in order, and every object database made here gets one manager of each. The
// registry is made on first use and lives until Destroy (at exit, after the current object database).
class ClassRegistry
{
public:
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    static ClassRegistry& GetInstance();
    // Frees the registry's tables; the descriptors are static and stay. The next use makes an empty registry.
    static void Destroy();

    // Registers the class and files it under its name; false (the first class of that name stays) when the name is
    // taken, reported when it is taken by another class.
    static bool RegisterClass(ClassDescriptor* descriptor);
    // Appends a manager class; false when it is listed already, and reported when another manager class of its name
    // is.
    static bool RegisterManagerClass(ClassDescriptor* descriptor);
    // A module's classes, in a list ended by null: each is registered, then filed as a manager class or by name.
    static void RegisterClasses(ClassDescriptor* const* classes);

    static ClassDescriptor* FindClass(const String& name);
    // A new object of the class (registered first when needed), handed to the callback; null when the class cannot
    // be created. The object holds whatever references the callback left on it: a reference is added by hand around
    // the callback and taken off again without the destruction check, so that a reference the callback takes and
    // drops cannot destroy the object.
    static CoreObject* CreateObject(ClassDescriptor* descriptor, ObjectCreationCallback& callback);
    // The same for a class registered by name; null, with a report, for an unknown name.
    static CoreObject* CreateObjectByName(const String& name, ObjectCreationCallback& callback);
    // Every class filed by name that is the base or derives from it, in table order. False, and the output left as
    // it was, when there is none.
    static bool GetClassesDerivedFrom(const ClassDescriptor* base, Array<ClassDescriptor*>& classes);
    // A new object database with one manager of every manager class, in registration order.
    static ObjectDatabase* CreateObjectDatabase();

    const Array<ClassDescriptor*>& GetManagerClasses() const { return mManagerClasses; }
    int GetClassCount() const { return mClasses.GetCount(); }
    int GetTableCapacity() const { return mClasses.GetCapacity(); }

private:
    ClassRegistry();
    ~ClassRegistry();

    HashMap<String, ClassDescriptor*, HashKeyCached> mClasses;
    Array<ClassDescriptor*> mManagerClasses;
};
