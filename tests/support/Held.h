#pragma once

// One reference a test holds on a counted object (an engine object, an animation instance: anything with AddRef and
// Release), given back when the holder goes. Moving hands the reference over.
template <typename T>
class Held
{
public:
    explicit Held(T* object = nullptr) : mObject(object)
    {
        if (mObject != nullptr)
        {
            mObject->AddRef();
        }
    }
    ~Held()
    {
        if (mObject != nullptr)
        {
            mObject->Release();
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& other) noexcept : mObject(other.mObject) { other.mObject = nullptr; }

    T* operator->() const { return mObject; }
    T* Get() const { return mObject; }

private:
    T* mObject;
};
