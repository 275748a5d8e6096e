// The animation data that comes from files, in one target: the first byte chooses the half. Even: the expression
// language, whose texts come from object files (event and switch conditions): whatever the text, compilation stays
// within the text and the parser's stack, gives the same program and first error every time, emits only the codes
// and operands the language has, refuses assignments, and evaluation stays within its stack and reports an offset
// for every true result. Odd: the skeletal key-track records.

#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationStateContext.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "anim/statemachine/Expression.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/KeyTrackFuzz.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The sender of the questions.
class FuzzStateManager : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FuzzStateManager)
};

DROVMARK_DEFINE_CLASS(FuzzStateManager, CoreObject) {}

namespace
{
constexpr size_t kLargestInput = 0x1000;

// An owner that answers every question by the parity of the name's length.
class ParityOwner : public AnimationStateInterface
{
public:
    void DoExpression(MsgDoExpression& message) override
    {
        message.mAnswer = (message.mQuestionName.GetLength() & 1) != 0;
    }
    void StartAnimation(MsgStartAnimation&) override {}
    void StopAnimation(MsgStopAnimation&) override {}
    void StartSound(MsgStartSound&) override {}
    void EnterAnimState(MsgEnterAnimState&) override {}
    void LeaveAnimState(MsgLeaveAnimState&) override {}
    void AbortAnimState(MsgAbortAnimState&) override {}
    void GetAnimationInstance(MsgGetAnimationInstance&) override {}
    void HandleEvent(MsgEvent&) override {}
};

// A machine with three variables and two questions; with no manager only "duration" binds.
class FuzzContext : public AnimationStateContext
{
public:
    explicit FuzzContext(CoreObject* manager) : mManager(manager)
    {
        for (const char* name : {"aim", "speed", "x"})
        {
            mVariableNames.Add(String(name));
        }
        for (const char* name : {"armed", "Two Words"})
        {
            mExpressionNames.Add(String(name));
        }
    }

    AnimationStateInterface* GetStateInterface() const override { return &mOwner; }
    CoreObject* GetStateManager() const override { return mManager; }
    const Array<String>& GetVariableNames() const override { return mManager != nullptr ? mVariableNames : mNone; }
    const Array<String>& GetExpressionNames() const override { return mManager != nullptr ? mExpressionNames : mNone; }
    float GetVariable(int index) const override { return index >= 0 && index < 3 ? 0.25f * float(index + 1) : 0.0f; }

private:
    CoreObject* mManager;
    mutable ParityOwner mOwner;
    Array<String> mVariableNames;
    Array<String> mExpressionNames;
    Array<String> mNone;
};

bool ValidInstruction(uint32_t instruction, bool compiled)
{
    int32_t operand = Expression::GetOperand(instruction);
    switch (Expression::GetCode(instruction))
    {
        case kExpressionNumber:
            return operand >= -Expression::kLargestOperand && operand <= Expression::kLargestOperand;
        case kExpressionAssign:
            // Only a failed compilation leaves an assignment.
            return !compiled && operand == 0;
        case kExpressionKeyword:
            return operand >= kKeywordEach && operand < kKeywordCount;
        case kExpressionVariable:
            return operand >= 0 && operand <= 3;
        case kExpressionExpressionName:
            return operand >= 0 && operand <= 1;
        case kExpressionInvalid:
        case kExpressionEnd:
        case kExpressionOpen:
        case kExpressionClose:
        case kExpressionZero:
            return false;
        default:
            return Expression::GetCode(instruction) < kExpressionCodeCount && operand == 0;
    }
}

// The step's times from the input's first bytes: tenths of a second, some of them negative.
float TimeFrom(uint8_t byte)
{
    return (static_cast<float>(byte) - 32.0f) * 0.1f;
}

int FuzzExpression(const uint8_t* data, size_t size)
{
    constexpr size_t kTimes = 3;
    if (size < kTimes)
    {
        return 0;
    }
    float previous = TimeFrom(data[0]);
    float current = TimeFrom(data[1]);
    float loopLength = static_cast<float>(data[2]) * 0.05f;
    String text(reinterpret_cast<const char*>(data + kTimes), static_cast<int>(size - kTimes));
    FuzzStateManager manager;
    FuzzContext managed(&manager);
    FuzzContext unmanaged(nullptr);

    Expression first;
    first.SetSource(text);
    String firstError;
    bool compiled = first.Compile(&managed, &firstError);
    bool hasError = firstError.GetLength() != 0;
    // A compilation with an error fails and counts as compiled; one without fails only for a text without a token,
    // which stays uncompiled and without a program.
    bool consistent = compiled
                          ? !hasError && first.GetState() == Expression::kCompiled
                          : (hasError ? first.GetState() == Expression::kCompiled
                                      : first.GetState() == Expression::kSourceSet && first.GetProgram().IsEmpty());
    if (!consistent)
    {
        std::abort();
    }
    Expression second;
    second.SetSource(text);
    String secondError;
    if (second.Compile(&managed, &secondError) != compiled || !(secondError == firstError) ||
        !(second.GetProgram() == first.GetProgram()))
    {
        std::abort();
    }
    for (uint32_t instruction : first.GetProgram())
    {
        if (!ValidInstruction(instruction, compiled))
        {
            std::abort();
        }
    }
    for (const AnimationStateContext* context :
         {static_cast<const AnimationStateContext*>(&managed), static_cast<const AnimationStateContext*>(&unmanaged),
          static_cast<const AnimationStateContext*>(nullptr)})
    {
        float offset = 0.0f;
        float result = first.Evaluate(context, offset, previous, current, loopLength, Expression::kFramesPerSecond);
        if (std::isnan(offset) || (result != 0.0f && offset == Expression::kNoOffset))
        {
            std::abort();
        }
    }
    // Compiled lazily against a machine without a manager, the same text binds fewer names and still runs safely.
    Expression lazy;
    lazy.SetSource(text);
    float offset = 0.0f;
    lazy.Evaluate(&unmanaged, offset, previous, current, loopLength, Expression::kFramesPerSecond);
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kLargestInput)
    {
        return 0;
    }
    const uint8_t* rest = data + 1;
    size_t restSize = size - 1;
    switch (data[0] & 1)
    {
        case 0:
            return RunCheckingHeapLeaks([&] { return FuzzExpression(rest, restSize); });
        default:
            return RunCheckingHeapLeaks([&] { return FuzzKeyTracks(rest, restSize); });
    }
}
