#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

// The counted handle: holds one reference on an object with AddRef and Release (a file device, a CoreObject, a
// resource, an entity), or none. A copy takes a reference of its own, destruction gives its reference back, and a move
// hands the reference over, so an early return or a replaced member can never forget one.
//
// Made from a bare pointer it takes a new reference (objects come out of construction with none; their first holder
// takes the first). AdoptCounted takes over a reference the caller already holds and so adds none; Detach gives the
// reference up to a caller that keeps counting by hand.
//
// Bare AddRef and Release stay only where the counting is itself the protocol (this handle, the loader's reference
// fix-ups and reference attributes, the lists of core/object/CountedLists.h): those places say so beside the call.
// Main thread only, as the objects' counts are.
//
// The four bare calls below are the handle's own: every other holder counts through it.
template <typename T>
class Counted
{
public:
    Counted() = default;
    Counted(std::nullptr_t) {}
    explicit Counted(T* object) : mObject(object) { AddReference(); }
    Counted(const Counted& other) : mObject(other.mObject) { AddReference(); }
    Counted(Counted&& other) noexcept : mObject(other.mObject) { other.mObject = nullptr; }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Counted(const Counted<U>& other) : mObject(other.Get())
    {
        AddReference();
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Counted(Counted<U>&& other) noexcept : mObject(other.Detach())
    {
    }
    ~Counted() { ReleaseReference(); }

    // The new object gains its reference before the old one loses its own: the old object may be the last holder of
    // the new one, and assigning what the handle holds already changes nothing.
    Counted& operator=(const Counted& other)
    {
        Reset(other.mObject);
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept
    {
        if (this != &other)
        {
            T* old = mObject;
            mObject = other.mObject;
            other.mObject = nullptr;
            if (old != nullptr)
            {
                old->Release();
            }
        }
        return *this;
    }
    Counted& operator=(std::nullptr_t)
    {
        Reset(nullptr);
        return *this;
    }

    // Points the handle at another object (or at none), with the order of operator=. True when it changed.
    bool Reset(T* object = nullptr)
    {
        if (object == mObject)
        {
            return false;
        }
        T* old = mObject;
        mObject = object;
        AddReference();
        if (old != nullptr)
        {
            old->Release();
        }
        return true;
    }

    // Gives the reference up without releasing it: the caller now holds it by hand.
    [[nodiscard]] T* Detach()
    {
        T* object = mObject;
        mObject = nullptr;
        return object;
    }

    T* Get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }

    friend bool operator==(const Counted& a, const Counted& b) { return a.mObject == b.mObject; }
    friend bool operator==(const Counted& a, const T* b) { return a.mObject == b; }
    friend bool operator==(const Counted& a, std::nullptr_t) { return a.mObject == nullptr; }

    template <typename U>
    friend Counted<U> AdoptCounted(U* object);

private:
    struct AdoptTag
    {
    };
    Counted(T* object, AdoptTag) : mObject(object) {}

    void AddReference()
    {
        if (mObject != nullptr)
        {
            mObject->AddRef();
        }
    }
    void ReleaseReference()
    {
        if (mObject != nullptr)
        {
            // Cleared first: the release may destroy an object whose destructor reaches this handle again.
            T* object = mObject;
            mObject = nullptr;
            object->Release();
        }
    }

    T* mObject = nullptr;
};

// Takes over a reference the caller holds already (from Detach, or from a call that hands one out).
template <typename T>
Counted<T> AdoptCounted(T* object)
{
    return Counted<T>(object, typename Counted<T>::AdoptTag{});
}

// Makes a handle that takes a new reference, with the type deduced.
template <typename T>
Counted<T> MakeCounted(T* object)
{
    return Counted<T>(object);
}

// Points a bare slot that holds a reference (one the object loader writes by address, so it cannot be a handle) at
// another object, in the handle's order: the new object gains its reference before the old one loses its own.
template <typename T>
void ResetCounted(T*& slot, std::type_identity_t<T>* object)
{
    Counted<T> old = AdoptCounted(slot);
    slot = Counted<T>(object).Detach();
}
