#include "anim/statemachine/Expression.h"

#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationStateContext.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "anim/statemachine/ExpressionCompiler.h"

#include <algorithm>
#include <cmath>

namespace
{
// One run of a program: the stack, the step being tested and the offset recorded so far. The console carved the
// stack from its scratchpad; here it is a local array, which allocates nothing either.
class ExpressionEvaluation
{
public:
    ExpressionEvaluation(const AnimationStateContext* context, float previousTime, float currentTime, float loopLength,
                         float unitScale)
        : mContext(context), mPreviousTime(previousTime), mCurrentTime(currentTime), mLoopLength(loopLength),
          mUnitScale(unitScale)
    {
    }

    void Run(const Array<uint32_t>& program);
    // The bottom entry, or 0 for an empty stack.
    float GetResult() const { return mDepth > 0 ? mStack[0] : 0.0f; }
    float GetOffset() const { return mOffset; }

private:
    // A value that does not fit is dropped; a pop of an empty stack gives 0 and leaves it empty. No program can
    // reach outside the stack, not even one left by a failed compilation.
    void Push(float value)
    {
        if (mDepth < Expression::kStackSize)
        {
            mStack[mDepth++] = value;
        }
    }
    float Pop() { return mDepth > 0 ? mStack[--mDepth] : 0.0f; }
    // An argument of a time keyword, in seconds.
    float PopSeconds() { return Pop() / mUnitScale; }
    void PushTruth(bool value) { Push(value ? 1.0f : 0.0f); }
    // A keyword's answer: a true one keeps the earliest offset, a false one records nothing.
    void Answer(bool holds, float offset)
    {
        if (holds)
        {
            mOffset = std::min(mOffset, offset);
        }
        PushTruth(holds);
    }

    void RunKeyword(int32_t keyword);
    void Each();
    void After();
    void Before();
    void At();
    void Between();
    void EachOfs();
    void Finished();
    void PushVariable(int32_t index);
    void AskOwner(int32_t index);

    const AnimationStateContext* mContext;
    float mPreviousTime;
    float mCurrentTime;
    float mLoopLength;
    float mUnitScale;
    float mOffset = Expression::kNoOffset;
    int mDepth = 0;
    float mStack[Expression::kStackSize];
};

void ExpressionEvaluation::Run(const Array<uint32_t>& program)
{
    for (uint32_t instruction : program)
    {
        int32_t operand = Expression::GetOperand(instruction);
        ExpressionCode code = Expression::GetCode(instruction);
        switch (code)
        {
            case kExpressionNumber:
                Push(Expression::DecodeLiteral(operand));
                break;
            case kExpressionComma:
                break;
            case kExpressionAssign:
            {
                float value = Pop();
                Pop();
                Push(value);
                break;
            }
            case kExpressionZero:
                Pop();
                Push(0.0f);
                break;
            case kExpressionNegate:
                Push(-Pop());
                break;
            case kExpressionNot:
                PushTruth(Pop() == 0.0f);
                break;
            case kExpressionKeyword:
                RunKeyword(operand);
                break;
            case kExpressionVariable:
                PushVariable(operand);
                break;
            case kExpressionExpressionName:
                AskOwner(operand);
                break;
            case kExpressionMultiply:
            case kExpressionDivide:
            case kExpressionRemainder:
            case kExpressionAdd:
            case kExpressionSubtract:
            case kExpressionGreater:
            case kExpressionLess:
            case kExpressionGreaterEqual:
            case kExpressionLessEqual:
            case kExpressionEqual:
            case kExpressionNotEqual:
            case kExpressionAnd:
            case kExpressionOr:
            {
                float b = Pop();
                float a = Pop();
                float result = 0.0f;
                switch (code)
                {
                    case kExpressionMultiply:
                        result = a * b;
                        break;
                    case kExpressionDivide:
                        result = a / b;
                        break;
                    case kExpressionRemainder:
                        result = std::fmod(a, b);
                        break;
                    case kExpressionAdd:
                        result = a + b;
                        break;
                    case kExpressionSubtract:
                        result = a - b;
                        break;
                    case kExpressionGreater:
                        result = a > b ? 1.0f : 0.0f;
                        break;
                    case kExpressionLess:
                        result = a < b ? 1.0f : 0.0f;
                        break;
                    case kExpressionGreaterEqual:
                        result = a >= b ? 1.0f : 0.0f;
                        break;
                    case kExpressionLessEqual:
                        result = a <= b ? 1.0f : 0.0f;
                        break;
                    case kExpressionEqual:
                        result = a == b ? 1.0f : 0.0f;
                        break;
                    case kExpressionNotEqual:
                        result = a != b ? 1.0f : 0.0f;
                        break;
                    default:
                        // A false "&&" or "||" forgets the offsets of its operands.
                        result = (code == kExpressionAnd ? (a != 0.0f && b != 0.0f) : (a != 0.0f || b != 0.0f)) ? 1.0f
                                                                                                                : 0.0f;
                        if (result == 0.0f)
                        {
                            mOffset = Expression::kNoOffset;
                        }
                        break;
                }
                Push(result);
                break;
            }
            default:
                // No compilation emits another code; the console's diagnostic for one was discarded, and so it is here.
                break;
        }
    }
}

void ExpressionEvaluation::RunKeyword(int32_t keyword)
{
    switch (keyword)
    {
        case kKeywordEach:
            Each();
            break;
        case kKeywordAfter:
            After();
            break;
        case kKeywordBefore:
            Before();
            break;
        case kKeywordAt:
            At();
            break;
        case kKeywordBetween:
            Between();
            break;
        case kKeywordEachOfs:
            EachOfs();
            break;
        case kKeywordFinished:
            Finished();
            break;
        default:
            Push(0.0f);
            break;
    }
}

// A whole multiple of the period lies in [t0, t1) (or the time ran back across one).
void ExpressionEvaluation::Each()
{
    float period = Pop();
    float p = period / mUnitScale;
    float first = std::ceil(mPreviousTime / p);
    Answer(period > 0.0f && first != std::ceil(mCurrentTime / p), p * first - mPreviousTime);
}

void ExpressionEvaluation::After()
{
    float x = PopSeconds();
    Answer(mCurrentTime > x, mPreviousTime < x ? x - mPreviousTime : 0.0f);
}

// A true "before" puts the offset at the step's start, whatever was recorded.
void ExpressionEvaluation::Before()
{
    float x = PopSeconds();
    bool holds = x >= mPreviousTime;
    if (holds)
    {
        mOffset = 0.0f;
    }
    PushTruth(holds);
}

void ExpressionEvaluation::At()
{
    float x = PopSeconds();
    Answer(mPreviousTime <= x && x < mCurrentTime, x - mPreviousTime);
}

// The step's times wrapped into the loop, unrolled when the step wrapped, against the interval [a, b]. Without a
// positive loop length there is nothing to wrap into: the step is taken as it is.
void ExpressionEvaluation::Between()
{
    float b = PopSeconds();
    float a = PopSeconds();
    float u = mPreviousTime;
    float v = mCurrentTime;
    if (mLoopLength > 0.0f)
    {
        u = std::fmod(mPreviousTime, mLoopLength);
        v = std::fmod(mCurrentTime, mLoopLength);
        if (v < u)
        {
            v += mLoopLength;
        }
    }
    Answer(a <= v && b >= u, u < a ? a - u : 0.0f);
}

// "each" counted from a shift, and only once the current time is past the shift.
void ExpressionEvaluation::EachOfs()
{
    float shift = PopSeconds();
    float period = Pop();
    float p = period / mUnitScale;
    float first = std::ceil((mPreviousTime - shift) / p);
    Answer(period > 0.0f && mCurrentTime > shift && first != std::ceil((mCurrentTime - shift) / p),
           p * first + shift - mPreviousTime);
}

// The loop length is in seconds already: it is not scaled.
void ExpressionEvaluation::Finished()
{
    Answer(mCurrentTime > mLoopLength, mPreviousTime < mLoopLength ? mLoopLength - mPreviousTime : 0.0f);
}

void ExpressionEvaluation::PushVariable(int32_t index)
{
    if (mContext == nullptr || index < 0)
    {
        Push(0.0f);
    }
    else if (index == 0)
    {
        // "duration": the animation's length in text units.
        Push(mLoopLength * mUnitScale);
    }
    else
    {
        Push(mContext->GetVariable(index - 1));
    }
}

void ExpressionEvaluation::AskOwner(int32_t index)
{
    AnimationStateInterface* owner = mContext != nullptr ? mContext->GetStateInterface() : nullptr;
    // The names may have changed since the compilation bound the index.
    if (owner == nullptr || index < 0 || index >= mContext->GetExpressionNames().GetCount())
    {
        Push(0.0f);
        return;
    }
    MsgDoExpression question(mContext->GetStateManager(), nullptr);
    question.mSwitchIndex = -1;
    question.mQuestionName = mContext->GetExpressionNames()[index];
    question.mNameIndex = index;
    question.mAnswer = false;
    owner->DoExpression(question);
    PushTruth(question.mAnswer);
}
} // namespace

// Expression.

void Expression::Release()
{
    DROVMARK_ASSERT(mReferenceCount > 0);
    if (--mReferenceCount <= 0)
    {
        delete this;
    }
}

bool Expression::SetSource(const String& text)
{
    mSource = text;
    mProgram.Clear(false);
    mState = kSourceSet;
    return true;
}

void Expression::Clear()
{
    mState = kEmpty;
    mProgram.Clear(false);
    mSource.Clear();
}

bool Expression::GetSource(String& text) const
{
    text = mSource;
    return true;
}

bool Expression::operator==(const Expression& other) const
{
    return mState == other.mState && mSource == other.mSource;
}

uint32_t Expression::GetMemoryShare() const
{
    int holders = mSource.GetShareCount();
    return static_cast<uint32_t>(mSource.GetCapacity() / (holders > 0 ? holders : 1));
}

bool Expression::Compile(const AnimationStateContext* context, String* firstError)
{
    ExpressionCompiler compiler(*this, context);
    bool compiled = compiler.Run();
    if (firstError != nullptr)
    {
        *firstError = compiler.GetError();
    }
    return compiled;
}

float Expression::Evaluate(const AnimationStateContext* context, float& offset, float previousTime, float currentTime,
                           float loopLength, float unitScale)
{
    offset = 0.0f;
    if (mState == kEmpty || (mState == kSourceSet && !Compile(context)))
    {
        return 0.0f;
    }
    ExpressionEvaluation evaluation(context, previousTime, currentTime, loopLength, unitScale);
    evaluation.Run(mProgram);
    float result = evaluation.GetResult();
    offset = result != 0.0f && evaluation.GetOffset() == kNoOffset ? 0.0f : evaluation.GetOffset();
    return result;
}

int32_t Expression::EncodeLiteral(float value)
{
    float scaled = value * kLiteralScale;
    // Halves away from zero; beyond the operand's range (or not a number) the literal is held to its edge.
    scaled = scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f;
    if (!(scaled > -static_cast<float>(kLargestOperand)))
    {
        return std::isnan(scaled) ? 0 : -kLargestOperand;
    }
    if (!(scaled < static_cast<float>(kLargestOperand)))
    {
        return kLargestOperand;
    }
    return static_cast<int32_t>(scaled);
}

// SharedExpression.

void SharedExpression::SetSource(const String& text)
{
    if (text.GetLength() == 0)
    {
        Reset(nullptr);
        return;
    }
    Expression* expression = new Expression();
    expression->SetSource(text);
    Reset(expression);
}

bool SharedExpression::operator==(const SharedExpression& other) const
{
    if (mExpression == nullptr || other.mExpression == nullptr)
    {
        return mExpression == other.mExpression;
    }
    return *mExpression == *other.mExpression;
}
