#pragma once

class AIObjectInterface;
class CoreObject;

// How the AI sees an object of the world: the object and the interface through which the AI reads it (a humanoid's
// health, position and faction, ...). The empty reference has neither and is not valid; a reference is valid when
// its interface says so.
struct AIObjectRef
{
    AIObjectInterface* mInterface = nullptr;
    CoreObject* mObject = nullptr;

    AIObjectRef() = default;
    AIObjectRef(AIObjectInterface* interface, CoreObject* object) : mInterface(interface), mObject(object) {}

    void Set(AIObjectInterface* interface, CoreObject* object)
    {
        mInterface = interface;
        mObject = object;
    }
    bool IsValid() const;

    // The same reference: the same interface and the same object.
    friend bool operator==(const AIObjectRef& a, const AIObjectRef& b)
    {
        return a.mInterface == b.mInterface && a.mObject == b.mObject;
    }
};

// The AI's view of one kind of object; the AI folder and the entity classes implement it (usually one static
// instance per kind). Its first operation answers whether a reference through it names a usable object.
class AIObjectInterface
{
public:
    virtual ~AIObjectInterface() = default;

    virtual bool IsValid(CoreObject* object) const = 0;
};

inline bool AIObjectRef::IsValid() const
{
    return mInterface != nullptr && mInterface->IsValid(mObject);
}
