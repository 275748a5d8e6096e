#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"

#include <cstdint>

class AnimationStateContext;

// The codes of the expression language: one numbering serves the tokens and the instructions of the postfix
// program. An instruction word holds its code in bits 0-7 and a signed 24-bit operand in bits 8-31.
enum ExpressionCode : uint8_t
{
    kExpressionInvalid = 0, // a character no token starts with
    kExpressionEnd = 1,     // end of the text
    kExpressionNumber = 2,  // push the literal operand
    kExpressionOpen = 3,
    kExpressionClose = 4,
    kExpressionComma = 5,  // nothing: both operands stay on the stack
    kExpressionAssign = 6, // pop v, pop one more, push v (only in programs whose compilation failed)
    kExpressionZero = 7,   // pop one, push 0 (never emitted)
    kExpressionMultiply = 8,
    kExpressionDivide = 9,
    kExpressionRemainder = 10,
    kExpressionAdd = 11,
    kExpressionSubtract = 12,
    kExpressionNegate = 13,         // unary minus, emitted only
    kExpressionKeyword = 14,        // operand: the time keyword
    kExpressionVariable = 15,       // operand: 0 "duration", i the manager's variable i - 1
    kExpressionExpressionName = 16, // operand: index in the manager's `Expression Names`
    kExpressionGreater = 17,
    kExpressionLess = 18,
    kExpressionGreaterEqual = 19,
    kExpressionLessEqual = 20,
    kExpressionEqual = 21,
    kExpressionNotEqual = 22,
    kExpressionAnd = 23,
    kExpressionOr = 24,
    kExpressionNot = 25,
    kExpressionCodeCount = 26,
};

// The time keywords, the operand of kExpressionKeyword.
enum ExpressionKeyword : int32_t
{
    kKeywordEach = 1,
    kKeywordAfter = 2,
    kKeywordBefore = 3,
    kKeywordAt = 4,
    kKeywordBetween = 5,
    kKeywordEachOfs = 6,
    kKeywordFinished = 7,
    kKeywordCount = 8,
};

// A condition of the animation data ("at 12", "each 6 && speed > 0.5", "finished"): for one step of an animation
// from a previous to a current time it says whether something happens in the step and, when it does, how far into
// the step. The text is compiled once, on first use, into a postfix program bound to the name lists of the state
// machine it was compiled against, then run on a stack of 128 floats for every step. Numbers in the text are frames
// at the caller's unit scale (24 per second).
//
// Events and switches share an expression by reference count (SharedExpression); the count starts at 0 and the
// release that brings it back to 0 destroys it. Compilation and evaluation never report anything: a faulty text
// evaluates to 0 on the call that compiles it and runs what was emitted afterwards, and Compile hands its first error
// text to a caller who asks. Main thread only.
class Expression
{
public:
    enum State : int32_t
    {
        kEmpty = 0,     // no source
        kSourceSet = 1, // source set, not compiled
        kCompiled = 2,  // compiled (also when the compilation recorded an error)
    };

    // Literals are fixed point in the operand: value x 6144, read back through the step below (1/6144).
    static constexpr float kLiteralScale = 6144.0f;
    static constexpr float kLiteralStep = 0.00016276042f;
    static constexpr int32_t kLargestOperand = 0x7fffff;
    // The event offset while nothing recorded one: the largest finite float.
    static constexpr float kNoOffset = 3.4028235e38f;
    static constexpr int kStackSize = 128;
    // Time units per second of the numbers in every caller's texts.
    static constexpr float kFramesPerSecond = 24.0f;

    Expression() = default;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    ~Expression() = default;

    void AddRef() { ++mReferenceCount; }
    // Drops one reference; the last one destroys the expression.
    void Release();
    int32_t GetReferenceCount() const { return mReferenceCount; }

    // Takes the text (shared), empties the program; the state becomes "source set", also for an empty text.
    bool SetSource(const String& text);
    // Back to empty: no program, no text.
    void Clear();
    bool GetSource(String& text) const;
    const String& GetSourceText() const { return mSource; }
    State GetState() const { return mState; }
    const Array<uint32_t>& GetProgram() const { return mProgram; }
    // Equal states and equal texts (case-sensitive).
    bool operator==(const Expression& other) const;
    // The source text's capacity divided among the strings that share it.
    uint32_t GetMemoryShare() const;

    // Empties the program and compiles the text against the context's name lists (null: no name binds). False when
    // an error was recorded (the first one's text goes to firstError when given), and for a text with no token at all,
    // which leaves the state as it was.
    bool Compile(const AnimationStateContext* context, String* firstError = nullptr);
    // Runs the program for the step from previousTime to currentTime of an animation of loopLength seconds, compiling
    // it first against the context when it is not yet compiled. Non-zero means true; offset receives the seconds after
    // previousTime at which it became true (kNoOffset when nothing recorded one and the result is 0).
    float Evaluate(const AnimationStateContext* context, float& offset, float previousTime, float currentTime,
                   float loopLength, float unitScale);

    // Instruction words.
    static uint32_t MakeInstruction(ExpressionCode code, int32_t operand)
    {
        return static_cast<uint32_t>(operand) << 8 | code;
    }
    static ExpressionCode GetCode(uint32_t instruction) { return static_cast<ExpressionCode>(instruction & 0xffu); }
    static int32_t GetOperand(uint32_t instruction) { return static_cast<int32_t>(instruction) >> 8; }
    // A number's operand: value x 6144 rounded half away from zero, held to the operand's range.
    static int32_t EncodeLiteral(float value);
    static float DecodeLiteral(int32_t operand) { return static_cast<float>(operand) * kLiteralStep; }

private:
    friend class ExpressionCompiler;

    int32_t mReferenceCount = 0;
    State mState = kEmpty;
    Array<uint32_t> mProgram;
    String mSource;
};

// A counted hold on an expression, or on none: copies share it, and the last holder to go destroys it.
class SharedExpression
{
public:
    SharedExpression() = default;
    explicit SharedExpression(Expression* expression) : mExpression(expression) {}

    // Holds the new expression (taking a reference first, so that resetting to the held one is harmless) and gives
    // the old one back.
    void Reset(Expression* expression) { mExpression.Reset(expression); }
    // A new expression compiled lazily from the text; none for an empty text.
    void SetSource(const String& text);

    Expression* Get() const { return mExpression.Get(); }
    Expression* operator->() const { return mExpression.Get(); }
    explicit operator bool() const { return static_cast<bool>(mExpression); }
    // Both none, or both held and equal expressions.
    bool operator==(const SharedExpression& other) const;

private:
    Counted<Expression> mExpression;
};
