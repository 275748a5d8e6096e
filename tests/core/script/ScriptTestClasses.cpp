/*
 * Defines two test classes whose methods scripts can call. Each registration ties a script name to
 * a C++ method, a string of argument letters and a string of result letters. The methods record
 * what they receive or return a value that reveals it, so a test can tell how the arguments were
 * converted.
 */
#include "tests/core/script/ScriptTestClasses.h"

int ScriptProbe::sDestroyed = 0;

DROVMARK_DEFINE_CLASS(ScriptProbe, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_SCRIPT_METHOD(Scale, "fi", "f");
    DROVMARK_SCRIPT_METHOD(Flip, "b", "b");
    DROVMARK_SCRIPT_METHOD(Echo, "s", "s");
    DROVMARK_SCRIPT_METHOD(Pick, "o{ScriptProbe}", "o");
    DROVMARK_SCRIPT_METHOD(Any, "o{WorldNode}", "o");
    DROVMARK_SCRIPT_METHOD(Pass, "p", "p");
    DROVMARK_SCRIPT_METHOD(Nothing, "", "");
    DROVMARK_SCRIPT_METHOD(Quiet, "", "");
    DROVMARK_SCRIPT_METHOD(Sum, "iii", "i");
    DROVMARK_NAMED_SCRIPT_METHOD("Over", OverInt, "i", "s");
    // Registered after OverInt under the same name, so scripts reach this one; swapping the two
    // lines would change what the tests see.
    DROVMARK_NAMED_SCRIPT_METHOD("Over", OverText, "s", "s");
    DROVMARK_SCRIPT_METHOD(Null, "", "o");
    DROVMARK_SCRIPT_METHOD(Mix, "fifbsof", "f");
    // Written out by hand: the registration macro would refuse a signature longer than any method can take.
    descriptor.AddScriptMethod(&InvokeScriptMethod<ScriptProbe, &ScriptProbe::Nothing>, "TooMany", "iiiiiiiiiiii", "");
}

DROVMARK_DEFINE_CLASS(ScriptOther, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(Echo, "s", "s");
}

ScriptProbe::~ScriptProbe()
{
    ++sDestroyed;
}

void ScriptProbe::OnInit(MsgInit& message)
{
    ++mInits;
    ApplyAttributes(message);
}

float ScriptProbe::Scale(float value, int factor)
{
    mLastFloat = value;
    mLastInt = factor;
    return value * float(factor);
}

bool ScriptProbe::Flip(bool value)
{
    mLastBool = value;
    return !value;
}

String ScriptProbe::Echo(const String& text)
{
    mLastText = text;
    // The added mark keeps an empty text visible: "" comes back as "!".
    return text + "!";
}

ScriptProbe* ScriptProbe::Pick(ScriptProbe* object)
{
    mLastObject = object;
    return object;
}

CoreObject* ScriptProbe::Any(CoreObject* object)
{
    mLastObject = object;
    return object;
}

void* ScriptProbe::Pass(void* pointer)
{
    mLastPointer = pointer;
    return pointer;
}

void ScriptProbe::Nothing()
{
    ++mCalls;
}

int ScriptProbe::Quiet()
{
    ++mCalls;
    return 5;
}

int ScriptProbe::Sum(int a, int b, int c)
{
    return a + b + c;
}

String ScriptProbe::OverInt(int value)
{
    String text;
    text.Format("int:%d", value);
    return text;
}

String ScriptProbe::OverText(const String& value)
{
    return "text:" + value;
}

ScriptProbe* ScriptProbe::Null()
{
    return nullptr;
}

float ScriptProbe::Mix(float a, int b, float c, bool d, const String& e, CoreObject* f, float g)
{
    // Each argument adds its own share, so a lost or shifted one changes the sum: 0.25 + 2 + 0.5 +
    // 1000 + 3 * 10000 + 0.5 + 0.125 is 31003.375 for the text "abc" and the probe itself.
    return a + float(b) + c + (d ? 1000.0f : 0.0f) + float(e.GetLength()) * 10000.0f + (f == this ? 0.5f : 0.0f) + g;
}
