// The animation data that comes from files, in one target: the first byte chooses the part. Zero (mod 4): the
// expression language, whose texts come from object files (event and switch conditions): whatever the text, compilation
// stays within the text and the parser's stack, gives the same program and first error every time, emits only the codes
// and operands the language has, refuses assignments, and evaluation stays within its stack and reports an offset
// for every true result. Odd: the skeletal key-track records. Two (mod 4): a state machine built from the bytes
// (states, switches of every kind, targets, times, priorities, delays and blends, cycles of immediate transitions
// included) and driven over frames of any length: no update changes the root state more than the sub-step cap
// allows, times stay finite and nothing leaks.

#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateContext.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "anim/statemachine/Expression.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/KeyTrackFuzz.h"
#include "host/system/HostReport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

// The sender of the questions.
class FuzzStateManager : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FuzzStateManager)
};

DROVMARK_DEFINE_CLASS(FuzzStateManager, CoreObject) {}

// An animation of a set length, looping or not, whose instances are the base instance.
class FuzzAnimation : public AnimationResource
{
    DROVMARK_DECLARE_CLASS(FuzzAnimation)

public:
    float GetLength() const override { return mLength; }
    AnimationInstance* CreateInstance(const AnimationStateContext*) override { return nullptr; }

    float mLength = 1.0f;
};

DROVMARK_DEFINE_CLASS(FuzzAnimation, AnimationResource) {}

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
// Counts what an update tells the owner; answers questions by parity.
class CountingOwner : public ParityOwner
{
public:
    void StartAnimation(MsgStartAnimation& message) override { mRootStarts += message.mStart.mConcurrent ? 0 : 1; }

    int mRootStarts = 0;
};

// The bytes read in turn, zero once used up.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Next() { return mPosition < mSize ? mData[mPosition++] : 0; }
    float Time() { return (static_cast<float>(Next()) - 32.0f) * 0.05f; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};

int FuzzStateMachine(const uint8_t* data, size_t size)
{
    constexpr int kMaxStates = 6;
    constexpr int kMaxSwitches = 6;
    constexpr int kFrames = 8;
    const char* const kConditions[] = {"", "1", "at 6", "each 12", "finished", "speed", "aim > 0.5"};
    ByteReader bytes(data, size);
    CountingOwner owner;
    {
        AnimationStateManager* manager = new AnimationStateManager();
        manager->AddRef();
        Array<String> variables;
        variables.Add(String("speed"));
        variables.Add(String("aim"));
        manager->SetVariableNames(variables);
        int stateCount = 1 + bytes.Next() % kMaxStates;
        Array<AnimationState*> states;
        Array<FuzzAnimation*> animations;
        for (int i = 0; i < stateCount; ++i)
        {
            uint8_t kind = bytes.Next();
            AnimationState* state = new AnimationState();
            // Some states play nothing, which stops the update loop while the root is in them.
            if ((kind & 7) != 0)
            {
                FuzzAnimation* animation = new FuzzAnimation();
                animation->AddRef();
                animation->mLength = static_cast<float>(bytes.Next()) * 0.02f;
                animation->SetLoopMode((kind >> 3) & 3);
                state->SetAnimation(animation);
                animations.Add(animation);
            }
            state->SetMessages(String("enter"), String((kind & 0x20) != 0 ? "leave" : ""), String("abort"));
            manager->AddState(state);
            states.Add(state);
        }
        for (AnimationState* state : states)
        {
            Array<StateSwitch> switches;
            int count = bytes.Next() % (kMaxSwitches + 1);
            for (int j = 0; j < count; ++j)
            {
                StateSwitch entry;
                uint8_t target = bytes.Next();
                entry.SetTarget(target < 0xf0 ? states[target % stateCount] : nullptr);
                uint8_t flags = bytes.Next();
                entry.mKind = (flags & 1) != 0 ? StateSwitch::kKindStart : StateSwitch::kKindTransition;
                entry.mAtEnd = (flags & 2) != 0;
                entry.mReplaceEqual = (flags & 4) != 0;
                entry.mBlend.mAtBlendStart = (flags & 8) != 0;
                entry.mQuestionName = (flags & 0x10) != 0 ? "armed" : "";
                entry.mTime = (flags & 0x20) != 0 ? 0.0f : bytes.Time();
                entry.mPriority = static_cast<int8_t>(bytes.Next()) % 4;
                entry.mDelayFraction = static_cast<float>(bytes.Next() % 5) * 0.25f;
                entry.mBlend.mBlendTime = bytes.Time();
                entry.mBlend.mStartOffset = bytes.Time();
                entry.mCondition.SetSource(kConditions[bytes.Next() % std::size(kConditions)]);
                switches.Add(entry);
            }
            state->SetSwitches(switches);
        }
        AnimationStateMachine* machine = manager->CreateInstance(&owner);
        for (int frame = 0; frame < kFrames; ++frame)
        {
            machine->SetVariable(bytes.Next() % 3, bytes.Time());
            owner.mRootStarts = 0;
            manager->Update(machine, bytes.Time());
            // The default state's start, then one start per root transition at most.
            if (owner.mRootStarts > AnimationStateManager::kMaxSubSteps + 1 || !std::isfinite(machine->GetTime()))
            {
                std::abort();
            }
        }
        delete machine;
        // The switches' references between states would keep them alive.
        for (AnimationState* state : states)
        {
            state->SetSwitches(Array<StateSwitch>());
        }
        manager->Release();
        for (FuzzAnimation* animation : animations)
        {
            animation->Release();
        }
    }
    return 0;
}
} // namespace

namespace
{
void Quiet(const char*) {}
} // namespace

// A machine that keeps switching reports it every frame: at full speed that is most of the run's time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HostSetReportHook(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kLargestInput)
    {
        return 0;
    }
    const uint8_t* rest = data + 1;
    size_t restSize = size - 1;
    switch (data[0] & 3)
    {
        case 0:
            return RunCheckingHeapLeaks([&] { return FuzzExpression(rest, restSize); });
        case 2:
            return RunCheckingHeapLeaks([&] { return FuzzStateMachine(rest, restSize); });
        default:
            return RunCheckingHeapLeaks([&] { return FuzzKeyTracks(rest, restSize); });
    }
}
