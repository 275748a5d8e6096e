/*
 * Checks the records through which scripts call member functions. A class registers a method with
 * letters for its arguments and result: b for bool, f for float, i for integers and enums, s for
 * text, o for objects, with an optional class in braces, and p for plain pointers. The static
 * assertions hold such letters against the member functions' types while compiling. The tests then
 * find a record by name, run it on an object with ScriptValues, and look at the object or the
 * result.
 */
#include "core/object/ScriptMethodRecord.h"

#include "core/object/CoreObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Neither value is 0, so a mood that was really passed cannot be mistaken for an argument left at
// zero.
enum class Mood
{
    Calm = 1,
    Angry = 7
};

// Not a CoreObject, so it can travel as a plain pointer but not as an object.
struct Blob
{
    int mValue;
};

// An interface part with a script method of its own.
class Talker
{
    DROVMARK_DECLARE_TYPE_RECORD(Talker)

public:
    virtual ~Talker() = default;
    String Say(const char* text) { return String("said ") + text; }
    int mWords = 0;
};

DROVMARK_DEFINE_TYPE_RECORD(Talker, true) {}

// Talker is the second base, so its part lies at another address than the whole object. Passing a
// Talker in or out has to adjust the pointer, which a plain reinterpretation would miss.
class Scripted : public CoreObject, public Talker
{
    DROVMARK_DECLARE_CLASS(Scripted)

public:
    // Mixes the kinds of arguments and sets the two floats apart, so one taken from the wrong
    // place shows in the sum or in a field.
    void Configure(bool flag, float a, int count, const String& name, Scripted* other, void* data, float b)
    {
        mFlag = flag;
        mSum = a + b;
        mCount = count;
        mName = name;
        mOther = other;
        mData = data;
    }
    virtual int GetKind() const { return 1; }
    Scripted* GetOther() { return mOther; }
    // Gives the same object as GetOther, but as a pointer to its interface part.
    Talker* GetTalker() { return mOther; }
    bool IsReady() const { return mFlag; }
    Mood GetMood() const { return mMood; }
    void SetMood(Mood mood) { mMood = mood; }
    // Text by reference here and by character pointer in GetLabel: both go under the letter s.
    const String& GetTitle() const { return mName; }
    const char* GetLabel() const { return "label"; }
    Blob* GetData() { return static_cast<Blob*>(mData); }
    // Registered without a result: its value is dropped.
    bool Touch(unsigned int amount)
    {
        mCount += static_cast<int>(amount);
        return true;
    }
    void TakeTalker(Talker* talker) { mTalker = talker; }

    bool mFlag = false;
    float mSum = 0.0f;
    int mCount = 0;
    String mName;
    Scripted* mOther = nullptr;
    void* mData = nullptr;
    Mood mMood = Mood::Calm;
    Talker* mTalker = nullptr;
};

// Registers no methods of its own. Its descriptor also lists those of Scripted, which is how
// GetKind is found for it.
class ScriptedChild : public Scripted
{
    DROVMARK_DECLARE_CLASS(ScriptedChild)

public:
    int GetKind() const override { return 2; }
};

// Neither a Scripted nor a Talker: the object that does not fit the class in braces.
class Bystander : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Bystander)
};

DROVMARK_DEFINE_CLASS(Scripted, CoreObject)
{
    DROVMARK_BASE(Talker);
    DROVMARK_SCRIPT_METHOD(Configure, "bfiso{Scripted}pf", "");
    DROVMARK_SCRIPT_METHOD(GetKind, "", "i");
    DROVMARK_SCRIPT_METHOD(GetOther, "", "o{Scripted}");
    // Without a class in braces the letter stands for an object of any class.
    DROVMARK_SCRIPT_METHOD(GetTalker, "", "o");
    DROVMARK_SCRIPT_METHOD(IsReady, "", "b");
    DROVMARK_SCRIPT_METHOD(GetMood, "", "i");
    DROVMARK_SCRIPT_METHOD(SetMood, "i", "");
    DROVMARK_SCRIPT_METHOD(GetTitle, "", "s");
    DROVMARK_SCRIPT_METHOD(GetLabel, "", "s");
    DROVMARK_SCRIPT_METHOD(GetData, "", "p");
    DROVMARK_SCRIPT_METHOD(Touch, "i", "");
    DROVMARK_SCRIPT_METHOD(TakeTalker, "o{Talker}", "");
    // Say is a member of Talker, registered here with Scripted, so the call has to move from the
    // whole object to its Talker part.
    DROVMARK_SCRIPT_METHOD(Say, "s", "s");
}

DROVMARK_DEFINE_CLASS(ScriptedChild, Scripted) {}

DROVMARK_DEFINE_CLASS(Bystander, CoreObject) {}

// Arguments and result of a call by name. The arguments stay in place between runs, so a second
// Run passes them again unless they are changed, and a fresh Call starts with empty ones.
struct Call
{
    ScriptValue mArguments[kMaxScriptMethodArguments];
    ScriptValue mResult;

    // Searches the methods of the object's actual class, so a ScriptedChild passed as CoreObject
    // uses its own descriptor.
    void Run(CoreObject* object, const char* name)
    {
        const CoreClassDescriptor* descriptor = object->GetClassDescriptor();
        for (const ScriptMethodRecord& record : descriptor->GetScriptMethods())
        {
            if (std::strcmp(record.mName, name) == 0)
            {
                record.mMethod(object, mArguments, mResult);
                return;
            }
        }
        // Reached when no record has the name. The test is marked as failed but goes on, with
        // mResult unchanged.
        ADD_FAILURE() << "no method " << name;
    }
};

// Signatures against member function types.
using ConfigureType = decltype(&Scripted::Configure);
static_assert(ScriptArgumentsFit<ConfigureType>("bfiso{Scripted}pf"));
static_assert(ScriptArgumentsFit<ConfigureType>("bfisopf"));
static_assert(!ScriptArgumentsFit<ConfigureType>("bfisopi")); // float taken as int
// The brace is never closed, so the class name has no end.
static_assert(!ScriptArgumentsFit<ConfigureType>("bfiso{Scripted"));
static_assert(!ScriptArgumentsFit<ConfigureType>("bfiso{Scripted}p")); // too few letters
static_assert(!ScriptArgumentsFit<ConfigureType>("bfiso{Scripted}pfx"));
static_assert(ScriptResultFits<decltype(&Scripted::GetOther)>("o{Scripted}"));
// An object result must be declared as an object and does not pass as a plain pointer.
static_assert(!ScriptResultFits<decltype(&Scripted::GetOther)>("p"));
// Empty result letters are allowed for a method that returns something. The other way round fails:
// Configure returns nothing, so "b" is refused for it.
static_assert(ScriptResultFits<decltype(&Scripted::Touch)>(""));
static_assert(ScriptResultFits<decltype(&Scripted::Touch)>("b"));
static_assert(!ScriptResultFits<decltype(&Scripted::Configure)>("b"));
static_assert(ScriptResultFits<decltype(&Scripted::GetTitle)>("s"));
static_assert(ScriptResultFits<decltype(&Scripted::GetMood)>("i"));

struct Limits
{
    void EightInts(int, int, int, int, int, int, int, int) {}
    void FiveFloats(float, float, float, float, float) {}
    void WritesBack(String&) {}
    void TakesDouble(double) {}
};
// Configure's seven arguments pass above, but eight do not, though the letters match.
static_assert(!ScriptArgumentsFit<decltype(&Limits::EightInts)>("iiiiiiii"));
// Floats have a lower limit of their own: five are refused although seven mixed arguments are not.
static_assert(!ScriptArgumentsFit<decltype(&Limits::FiveFloats)>("fffff"));
// A reference that is not const lets the method write to its argument, so s does not fit it as it
// fits a const String&.
static_assert(!ScriptArgumentsFit<decltype(&Limits::WritesBack)>("s"));
static_assert(!ScriptArgumentsFit<decltype(&Limits::TakesDouble)>("f"));
} // namespace

TEST(ScriptMethodRecord, ArgumentsArriveByTheirLetters)
{
    Scripted object;
    Scripted other;
    Bystander bystander;
    Blob blob{42};

    Call call;
    call.mArguments[0].mBool = true;
    // 1.25 and 2.0 have exact binary forms, so their sum can be compared with 3.25 without a
    // tolerance.
    call.mArguments[1].mFloat = 1.25f;
    call.mArguments[2].mInt = -3;
    call.mArguments[3].mText = "name";
    call.mArguments[4].mObject = &other;
    call.mArguments[5].mPointer = &blob;
    call.mArguments[6].mFloat = 2.0f;
    call.Run(&object, "Configure");
    EXPECT_TRUE(object.mFlag);
    EXPECT_EQ(object.mSum, 3.25f);
    EXPECT_EQ(object.mCount, -3);
    EXPECT_EQ(object.mName, "name");
    EXPECT_EQ(object.mOther, &other);
    EXPECT_EQ(object.mData, &blob);

    // An object of another class arrives as null.
    call.mArguments[4].mObject = &bystander;
    // The other arguments are still set from the first run. mOther pointed to other until now, so
    // the null below was written by this call.
    call.Run(&object, "Configure");
    EXPECT_EQ(object.mOther, nullptr);

    // Arguments the script left out are zero, empty and null.
    Call empty;
    // The object still holds the values of the earlier runs, so the zeros and nulls below show
    // that they were overwritten.
    empty.Run(&object, "Configure");
    EXPECT_FALSE(object.mFlag);
    EXPECT_EQ(object.mName, "");
    EXPECT_EQ(object.mData, nullptr);

    // An interface argument is the object's part of that class.
    Call talker;
    talker.mArguments[0].mObject = &other;
    talker.Run(&object, "TakeTalker");
    // The cast gives the address of the Talker part, which is what the method must have received.
    EXPECT_EQ(object.mTalker, static_cast<Talker*>(&other));

    Call mood;
    mood.mArguments[0].mInt = 7;
    mood.Run(&object, "SetMood");
    EXPECT_EQ(object.mMood, Mood::Angry);

    Call touch;
    touch.mArguments[0].mInt = 5;
    touch.Run(&object, "Touch");
    // The run without arguments had set mCount to 0, so adding 5 gives 5. The true that Touch
    // returns goes nowhere.
    EXPECT_EQ(object.mCount, 5);
}

TEST(ScriptMethodRecord, ResultsAndVirtualMethods)
{
    ScriptedChild child;
    Scripted object;
    Blob blob{1};
    // Points to a ScriptedChild, so the object results below also pass through a base class
    // pointer.
    object.mOther = &child;
    object.mFlag = true;
    object.mName = "kept";
    object.mData = &blob;

    Call call;
    call.Run(&object, "GetKind");
    EXPECT_EQ(call.mResult.mInt, 1);
    call.Run(&child, "GetKind"); // the inherited record reaches the override
    EXPECT_EQ(call.mResult.mInt, 2);
    call.Run(&object, "GetOther");
    EXPECT_EQ(call.mResult.mObject, static_cast<CoreObject*>(&child));
    call.Run(&object, "GetTalker"); // from an interface pointer back to the whole object
    EXPECT_EQ(call.mResult.mObject, static_cast<CoreObject*>(&child));
    // The child's mOther was never set. mResult still held the child from the call before, so a
    // null result has to be written and not just left out.
    call.Run(&child, "GetOther");
    EXPECT_EQ(call.mResult.mObject, nullptr);
    call.Run(&object, "IsReady");
    EXPECT_TRUE(call.mResult.mBool);
    call.Run(&object, "GetMood");
    // Nothing has set the mood, so this is the initial Calm, whose value is 1.
    EXPECT_EQ(call.mResult.mInt, 1);
    call.Run(&object, "GetTitle");
    EXPECT_EQ(call.mResult.mText, "kept");
    call.Run(&object, "GetLabel");
    EXPECT_EQ(call.mResult.mText, "label");
    call.Run(&object, "GetData");
    EXPECT_EQ(call.mResult.mPointer, &blob);

    // A method of the interface part runs on that part.
    Call say;
    say.mArguments[0].mText = "hello";
    say.Run(&object, "Say");
    EXPECT_EQ(say.mResult.mText, "said hello");
}
