#pragma once

#include "base/containers/String.h"
#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"

// Engine classes with script methods of every signature letter, for the tests of the script binding. Each records the
// values its methods received.
class ScriptProbe : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ScriptProbe)

public:
    ScriptProbe() = default;
    explicit ScriptProbe(const char* name) : mName(name) {}
    ~ScriptProbe() override;

    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    void OnInit(MsgInit& message);

    // The script methods.
    float Scale(float value, int factor);
    bool Flip(bool value);
    String Echo(const String& text);
    ScriptProbe* Pick(ScriptProbe* object);
    CoreObject* Any(CoreObject* object);
    void* Pass(void* pointer);
    void Nothing();
    int Quiet();
    int Sum(int a, int b, int c);
    String OverInt(int value);
    String OverText(const String& value);
    ScriptProbe* Null();
    float Mix(float a, int b, float c, bool d, const String& e, CoreObject* f, float g);

    String mName;
    int mCalls = 0;
    int mInits = 0;
    float mLastFloat = -1;
    int mLastInt = -1;
    bool mLastBool = false;
    String mLastText;
    CoreObject* mLastObject = nullptr;
    void* mLastPointer = nullptr;

    // Objects of the class destroyed so far.
    static int sDestroyed;
};

// Another class with a method of the same name.
class ScriptOther : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ScriptOther)

public:
    String Echo(const String& text) { return text; }
};
