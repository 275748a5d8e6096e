/*
 * Checks the animation expression language from text to result: compilation into 32-bit
 * instruction words, evaluation over a time step, error texts, size limits and shared ownership.
 * One fake machine in the fixture supplies the variables and questions, and the helpers compile a
 * text against it to return its first error or its program. Evaluate compiles a text that was set
 * but not yet compiled, so several tests never call Compile, and names are bound to the machine's
 * lists at that moment. Random arithmetic is finally compared with a separate evaluator that works
 * on values directly instead of on a program.
 */
#include "anim/statemachine/Expression.h"

#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/AnimationFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr float kNoOffset = Expression::kNoOffset;
// Frame numbers in the texts become seconds at this rate. The expected values below rest on 24
// frames per second: frame 12 lies at 0.5 s.
constexpr float kFps = Expression::kFramesPerSecond;

// A machine with the variables a = 1, b = 2, c = 3, speed = 0.75 and x = 0, and the questions "crouching" (answered
// yes) and "armed" (answered no).
class ExpressionTest : public ::testing::Test
{
protected:
    ExpressionTest()
    {
        mContext.mInterface = &mOwner;
        mContext.mManager = mManager.Get();
        mContext.SetVariableNames({"a", "b", "c", "speed", "x"});
        // Parallel to the names above, so both lists must change together. A compiled variable
        // index is one higher than the position here, because index 0 is "duration": "speed" sits
        // at position 3 and compiles to variable 4.
        mContext.mVariables = {1.0f, 2.0f, 3.0f, 0.75f, 0.0f};
        // Questions are numbered from 0 in their own list, with no slot kept for "duration":
        // "armed" compiles to question 1. The name with a space is there for the quoted form.
        mContext.SetExpressionNames({"crouching", "armed", "Two Words"});
        mOwner.mAnswers = {{"crouching", true}, {"armed", false}, {"Two Words", true}};
        // The owner's log writes objects by these names; this one gives the "from manager" in the
        // expected lines.
        mOwner.mNames[mManager.Get()] = "manager";
    }

    // The first error of compiling the text against the machine; empty when there is none.
    std::string FirstError(const char* text, const AnimationStateContext* context)
    {
        Expression expression;
        expression.SetSource(text);
        String error;
        bool compiled = expression.Compile(context, &error);
        // Success and an error text must exclude each other. An empty text fails without any error
        // text, so it would trip this check and has to be tested without this helper.
        EXPECT_EQ(compiled, error.GetLength() == 0) << text;
        return error.GetText();
    }
    std::string FirstError(const char* text) { return FirstError(text, &mContext); }

    // The words are copied out because the expression that owns them dies with the call. A vector
    // also lets a test compare a whole program in one expectation.
    std::vector<uint32_t> Program(const char* text)
    {
        Expression expression;
        expression.SetSource(text);
        EXPECT_TRUE(expression.Compile(&mContext)) << text;
        return std::vector<uint32_t>(expression.GetProgram().begin(), expression.GetProgram().end());
    }

    static uint32_t Word(ExpressionCode code, int32_t operand = 0)
    {
        return Expression::MakeInstruction(code, operand);
    }
    // The number's operand is its value in steps of 1/6144, above a code in the low byte:
    // Literal(1) has operand 6144 (0x1800) and code 2, which makes the word 0x180002.
    static uint32_t Literal(float value) { return Word(kExpressionNumber, Expression::EncodeLiteral(value)); }

    // The context keeps pointers to the owner and the manager. Members are destroyed in reverse
    // order, so declaring it last makes it go first, while both still exist.
    RecordingOwner mOwner;
    Held<FakeStateManager> mManager{new FakeStateManager()};
    FakeStateContext mContext;
};

// One evaluation over the step from previous to current, with times and loop length in seconds.
// The offset counts seconds from the start of the step to the moment the expression became true:
// for "at 12" from 0.4 to 0.6 that moment is 0.5, so the offset is 0.1.
struct EvaluationCase
{
    const char* text;
    float previous;
    float current;
    float loopLength;
    float result;
    float offset;
};

// Each text gives the result and the offset (kNoOffset exactly, others to a float's rounding) against the machine.
void ExpectEvaluations(const AnimationStateContext& context, std::initializer_list<EvaluationCase> cases)
{
    for (const EvaluationCase& c : cases)
    {
        // Many rows share one text and differ only in their times, so the trace names both.
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.previous << " to " << c.current);
        Expression expression;
        expression.SetSource(c.text);
        String error;
        EXPECT_TRUE(expression.Compile(&context, &error)) << error.GetText();
        // Starts at a value that no true row expects, so an offset of 0 has to come from Evaluate
        // itself.
        float offset = -1.0f;
        EXPECT_FLOAT_EQ(expression.Evaluate(&context, offset, c.previous, c.current, c.loopLength, kFps), c.result);
        // kNoOffset is a marker and not a measured time, so it must match exactly. Real offsets
        // are differences of floats, such as 0.5 - 0.4, and need the tolerance.
        if (c.offset == kNoOffset)
        {
            EXPECT_EQ(offset, kNoOffset);
        }
        else
        {
            EXPECT_NEAR(offset, c.offset, 1e-6f);
        }
    }
}
} // namespace

TEST_F(ExpressionTest, TimeKeywordsAnswerForTheStepAndSayWhereInItTheyBecameTrue)
{
    ExpectEvaluations(mContext,
                      {
                          // "at" is inclusive at the previous time and exclusive at the current one.
                          {"at 12", 0.4f, 0.6f, 1.0f, 1.0f, 0.1f},
                          {"at(12)", 0.4f, 0.6f, 1.0f, 1.0f, 0.1f},
                          {"at 12", 0.5f, 0.6f, 1.0f, 1.0f, 0.0f},
                          {"at 12", 0.3f, 0.5f, 1.0f, 0.0f, kNoOffset},
                          {"AT 12", 0.4f, 0.6f, 1.0f, 1.0f, 0.1f},
                          {"each 12", 0.4f, 0.6f, 1.0f, 1.0f, 0.1f},
                          {"each 12", 0.5f, 0.6f, 1.0f, 1.0f, 0.0f},
                          {"each 12", 0.55f, 0.9f, 1.0f, 0.0f, kNoOffset},
                          {"each 0", 0.4f, 0.6f, 1.0f, 0.0f, kNoOffset},
                          // Backwards across a multiple.
                          {"each 12", 0.6f, 0.4f, 1.0f, 1.0f, 0.4f},
                          {"finished", 1.9f, 2.0f, 2.0f, 0.0f, kNoOffset},
                          {"finished", 1.9f, 2.01f, 2.0f, 1.0f, 0.1f},
                          {"Finished", 2.5f, 2.6f, 2.0f, 1.0f, 0.0f},
                          {"between(12, 18)", 0.4f, 0.6f, 1.0f, 1.0f, 0.1f},
                          {"between(12, 18)", 1.4f, 1.6f, 1.0f, 1.0f, 0.1f},
                          {"between(12, 18)", 0.55f, 0.6f, 1.0f, 1.0f, 0.0f},
                          {"between(0, 6)", 0.9f, 1.1f, 1.0f, 0.0f, kNoOffset},
                          // Without a loop length the step is taken unwrapped.
                          {"between(12, 18)", 0.4f, 0.6f, 0.0f, 1.0f, 0.1f},
                          {"between(12, 18)", 1.4f, 1.6f, 0.0f, 0.0f, kNoOffset},
                          {"after 6", 0.2f, 0.3f, 1.0f, 1.0f, 0.05f},
                          {"after 6", 0.3f, 0.4f, 1.0f, 1.0f, 0.0f},
                          {"after 6", 0.1f, 0.25f, 1.0f, 0.0f, kNoOffset},
                          {"before 12", 0.5f, 0.6f, 1.0f, 1.0f, 0.0f},
                          {"before 12", 0.51f, 0.6f, 1.0f, 0.0f, kNoOffset},
                          {"eachofs(12, 24)", 0.1f, 1.2f, 2.0f, 1.0f, 0.4f},
                          {"eachofs(12, 24)", 0.1f, 0.9f, 2.0f, 0.0f, kNoOffset},
                          {"eachofs(12, 24)", 1.1f, 1.4f, 2.0f, 0.0f, kNoOffset},
                          {"eachofs(12, 24)", 1.4f, 1.6f, 2.0f, 1.0f, 0.1f},
                          // The offsets of a true "&&" are kept, the earliest one winning; a false one forgets them.
                          {"after 6 && before 12", 0.3f, 0.4f, 1.0f, 1.0f, 0.0f},
                          {"at 6 && at 100", 0.2f, 0.3f, 1.0f, 0.0f, kNoOffset},
                          {"at 8 || at 7", 0.2f, 0.4f, 1.0f, 1.0f, 7.0f / 24.0f - 0.2f},
                          {"at 100 || at 200", 0.2f, 0.4f, 1.0f, 0.0f, kNoOffset},
                          {"!at 100", 0.2f, 0.4f, 1.0f, 1.0f, 0.0f},
                          {"duration", 0.0f, 0.0f, 1.5f, 36.0f, 0.0f},
                          {"Duration", 0.0f, 0.0f, 1.5f, 36.0f, 0.0f},
                          {"duration > 24", 0.0f, 0.0f, 1.5f, 1.0f, 0.0f},
                      });
}

// Apart from the last row, time plays no part here, and the offset follows from the result alone:
// any value other than 0 gives offset 0, and 0 gives kNoOffset. Operators of equal rank group from
// the left, so "2 - 1 - 1" is (2 - 1) - 1 = 0. A comma leaves both values on the stack and the
// result is the bottom one, hence "1, 2" gives 1.
TEST_F(ExpressionTest, ArithmeticFollowsThePrecedenceTable)
{
    ExpectEvaluations(mContext, {
                                    {"1 + 2 * 3", 0, 0, 1, 7.0f, 0.0f},
                                    {"2 - 1 - 1", 0, 0, 1, 0.0f, kNoOffset},
                                    {"1, 2", 0, 0, 1, 1.0f, 0.0f},
                                    {"!0", 0, 0, 1, 1.0f, 0.0f},
                                    {"!3", 0, 0, 1, 0.0f, kNoOffset},
                                    {"-(2)", 0, 0, 1, -2.0f, 0.0f},
                                    {"-2 * 3", 0, 0, 1, -6.0f, 0.0f},
                                    // A unary plus takes the whole rest of the expression.
                                    {"2 * +3 - 1", 0, 0, 1, 4.0f, 0.0f},
                                    {"7 % 4", 0, 0, 1, 3.0f, 0.0f},
                                    {"6 / 4", 0, 0, 1, 1.5f, 0.0f},
                                    {"1 < 2 == 1", 0, 0, 1, 1.0f, 0.0f},
                                    {"2 >= 3 || 4 <= 4", 0, 0, 1, 1.0f, 0.0f},
                                    {"1 != 1 && 1", 0, 0, 1, 0.0f, kNoOffset},
                                    {"1 > 0 && 2 > 1", 0, 0, 1, 1.0f, 0.0f},
                                    // Whatever follows a complete expression is ignored.
                                    {"1 2", 0, 0, 1, 1.0f, 0.0f},
                                    // A "!" where an operator belongs leaves both values: the result is the bottom one.
                                    {"0 ! 5", 0, 0, 1, 0.0f, kNoOffset},
                                    {"4 ! 0", 0, 0, 1, 4.0f, 0.0f},
                                    // "finished" takes the primary after it as an argument, which stays on the stack.
                                    {"finished 5", 0, 0, 1, 5.0f, 0.0f},
                                    {"5.", 0, 0, 1, 5.0f, 0.0f},
                                    {"1.5 * 2", 0, 0, 1, 3.0f, 0.0f},
                                    {"speed > 0.5", 0, 0, 1, 1.0f, 0.0f},
                                    {"a + b * c", 0, 0, 1, 7.0f, 0.0f},
                                    {"x", 0, 0, 1, 0.0f, kNoOffset},
                                    {"crouching", 0, 0, 1, 1.0f, 0.0f},
                                    {"armed", 0, 0, 1, 0.0f, kNoOffset},
                                    {"\"Two Words\"", 0, 0, 1, 1.0f, 0.0f},
                                    {"crouching && at 12", 0.4f, 0.6f, 1, 1.0f, 0.1f},
                                });
}

// Messages are compared letter for letter, including the two different wordings for "=": one when
// a lone name stands on its left, the other after "a + b". A "bad syntax" message quotes the text
// from the point where reading stopped: "1..2" takes "1." as a number and reports ".2". A binary
// operator without a right side is "missing an operand", while a lone "-" is a "Bad expression".
TEST_F(ExpressionTest, CompilationKeepsTheFirstErrorText)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"x = 1", "= needs and lvalue"},
        {"a + b = c", "= needs an lvalue"},
        {"a = b = c", "= needs and lvalue"},
        {"1 +", "missing an operand"},
        {"1 + )", "missing an operand"},
        {"(1", "missing ')'"},
        {"(1 + 2", "missing ')'"},
        {")", "Bad expression"},
        {"-", "Bad expression"},
        {"()", "Bad expression"},
        {"1 2", ""},
        {"1 # 2", "bad syntax: # 2"},
        {"1 & 2", "bad syntax: & 2"},
        {"_x", "bad syntax: _x"},
        {"1 + Speed", "bad syntax: Speed"},
        {"unknown", "bad syntax: unknown"},
        {"\"armed", ""},
        {"1..2", "bad syntax: .2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FirstError(c.text), c.error);
    }
}

TEST_F(ExpressionTest, NamesBindOnlyWithAMachineAndItsManager)
{
    // Without a machine no name binds, not even "duration".
    EXPECT_EQ(FirstError("duration", nullptr), "bad syntax: duration");
    // Keywords belong to the language and not to the machine, so they compile without one.
    EXPECT_EQ(FirstError("at 12", nullptr), "");
    // With a machine but no manager only "duration" does.
    FakeStateContext unmanaged;
    unmanaged.SetVariableNames({"speed"});
    EXPECT_EQ(FirstError("DURATION", &unmanaged), "");
    EXPECT_EQ(FirstError("speed", &unmanaged), "bad syntax: speed");
    // Variables are case-sensitive and come after "duration"; questions come after the variables.
    EXPECT_EQ(Program("speed"), std::vector<uint32_t>{Word(kExpressionVariable, 4)});
    // The index is the position in the variable list plus one: "a" comes first and is variable 1,
    // since 0 stands for "duration". Questions are told apart by their instruction code, so
    // "armed" can also have operand 1 below.
    EXPECT_EQ(Program("a"), std::vector<uint32_t>{Word(kExpressionVariable, 1)});
    EXPECT_EQ(Program("duration"), std::vector<uint32_t>{Word(kExpressionVariable, 0)});
    EXPECT_EQ(Program("armed"), std::vector<uint32_t>{Word(kExpressionExpressionName, 1)});
    // A quoted name without its closing quote is looked up but takes no text, so it is read once more and ends the
    // expression.
    EXPECT_EQ(Program("\"armed(1)"), std::vector<uint32_t>{Word(kExpressionExpressionName, 1)});
    EXPECT_EQ(FirstError("\"armed + 1"), "bad syntax: \"armed + 1");
    // A name that is also a variable and a question is the variable.
    mContext.SetVariableNames({"armed"});
    EXPECT_EQ(Program("armed"), std::vector<uint32_t>{Word(kExpressionVariable, 1)});
}

// The program stores only a question's index; the name that is asked comes from the context passed
// to Evaluate. The log therefore shows the order of asking, the index and the name found there.
TEST_F(ExpressionTest, AskingTheOwnerNamesTheQuestionItsIndexAndTheManager)
{
    Expression expression;
    expression.SetSource("armed || crouching");
    float offset = 0.0f;
    // This first Evaluate also compiles, and so binds "armed" to 1 and "crouching" to 0. The later
    // calls with other contexts run that same program.
    EXPECT_EQ(expression.Evaluate(&mContext, offset, 0.0f, 0.1f, 1.0f, kFps), 1.0f);
    EXPECT_EQ(mOwner.mLog, (std::vector<std::string>{"Ask armed #1 switch -1 from manager",
                                                     "Ask crouching #0 switch -1 from manager"}));
    // Evaluated without the machine, a bound name asks nobody and gives 0.
    mOwner.mLog.clear();
    EXPECT_EQ(expression.Evaluate(nullptr, offset, 0.0f, 0.1f, 1.0f, kFps), 0.0f);
    EXPECT_TRUE(mOwner.mLog.empty());
    // A machine without an owner answers 0 too.
    FakeStateContext ownerless = mContext;
    ownerless.mInterface = nullptr;
    EXPECT_EQ(expression.Evaluate(&ownerless, offset, 0.0f, 0.1f, 1.0f, kFps), 0.0f);
    // The names may shrink after the compilation: an index past them asks nobody.
    FakeStateContext shrunk = mContext;
    // The program still asks for 1 and then 0. Index 1 now lies past the list and is skipped,
    // while index 0, bound as "crouching", finds "armed", which is answered no. That leaves one
    // log line and a result of 0.
    shrunk.SetExpressionNames({"armed"});
    EXPECT_EQ(expression.Evaluate(&shrunk, offset, 0.0f, 0.1f, 1.0f, kFps), 0.0f);
    EXPECT_EQ(mOwner.mLog, std::vector<std::string>{"Ask armed #0 switch -1 from manager"});
}

// Operands come before their operator, so evaluation is one pass over a stack: 1, 2, 3, multiply,
// add gives 1 + 6 = 7. A keyword's arguments are joined by a comma instruction and precede the
// keyword itself.
TEST_F(ExpressionTest, ProgramsArePostfixWithLiteralsInTheOperand)
{
    EXPECT_EQ(Program("1 + 2 * 3"), (std::vector<uint32_t>{Literal(1), Literal(2), Literal(3),
                                                           Word(kExpressionMultiply), Word(kExpressionAdd)}));
    EXPECT_EQ(Program("between(0, 12)"), (std::vector<uint32_t>{Literal(0), Literal(12), Word(kExpressionComma),
                                                                Word(kExpressionKeyword, kKeywordBetween)}));
    EXPECT_EQ(Program("a ! b"), (std::vector<uint32_t>{Word(kExpressionVariable, 1), Word(kExpressionVariable, 2),
                                                       Word(kExpressionNot)}));
    EXPECT_EQ(Program("-a"), (std::vector<uint32_t>{Word(kExpressionVariable, 1), Word(kExpressionNegate)}));
    EXPECT_EQ(Program("finished"), std::vector<uint32_t>{Word(kExpressionKeyword, kKeywordFinished)});
    // 0.1 is stored as 614 and reads back as 614/6144.
    EXPECT_EQ(Program("0.1"), std::vector<uint32_t>{0x26602u});
    // 0x26602 splits into 0x266 = 614 above the low byte and code 2 in it. The exact value 0.1 *
    // 6144 = 614.4 was rounded, so the number reads back slightly below 0.1.
    EXPECT_EQ(Expression::GetOperand(0x26602u), 614);
    Expression tenth;
    tenth.SetSource("0.1");
    float offset = 0.0f;
    EXPECT_FLOAT_EQ(tenth.Evaluate(&mContext, offset, 0, 0, 1, kFps), 614.0f / 6144.0f);
    // The storage is cut to the program.
    EXPECT_EQ(tenth.GetProgram().GetCapacity(), 1);
}

// A literal has to fit the 24 bits above the code, in steps of 1/6144. 1365 becomes 8386560 and
// still fits; 1366 would be 8392704, past 0x7fffff = 8388607, and is held there. The range is
// symmetric, and NaN becomes 0 because converting it to an integer is undefined in C++.
TEST(ExpressionLiterals, RoundHalvesAwayFromZeroAndHoldToTheOperandRange)
{
    struct Case
    {
        float value;
        int32_t operand;
    };
    const Case cases[] = {
        {0.1f, 614},
        {-0.1f, -614},
        {1.0f, 6144},
        // 1/12288 is half a step.
        {1.0f / 12288.0f, 1},
        {-1.0f / 12288.0f, -1},
        {1365.0f, 8386560},
        {1366.0f, 0x7fffff},
        {-1366.0f, -0x7fffff},
        {1e30f, 0x7fffff},
        {INFINITY, 0x7fffff},
        {NAN, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Expression::EncodeLiteral(c.value), c.operand);
        uint32_t word = Expression::MakeInstruction(kExpressionNumber, c.operand);
        EXPECT_EQ(Expression::GetCode(word), kExpressionNumber);
        // For the negative cases the operand must come back with its sign: -614 shares the word
        // with the code and is not to return as a large positive number.
        EXPECT_EQ(Expression::GetOperand(word), c.operand);
    }
}

// Blank text counts as empty. Compile fails without a message and the state stays kSourceSet, so a
// caller cannot recognize this case by the error text. Evaluate gives 0 and writes offset 0,
// unlike a compiled program with result 0, which writes kNoOffset.
TEST_F(ExpressionTest, AnEmptyTextNeverCompilesAndEvaluatesToZero)
{
    for (const char* text : {"", " \t\r\n"})
    {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        Expression expression;
        EXPECT_EQ(expression.GetState(), Expression::kEmpty);
        float offset = -1.0f;
        EXPECT_EQ(expression.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.0f);
        EXPECT_EQ(offset, 0.0f);
        expression.SetSource(text);
        EXPECT_EQ(expression.GetState(), Expression::kSourceSet);
        String error;
        EXPECT_FALSE(expression.Compile(&mContext, &error));
        EXPECT_EQ(error.GetLength(), 0);
        EXPECT_EQ(expression.GetState(), Expression::kSourceSet);
        EXPECT_EQ(expression.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.0f);
        EXPECT_EQ(offset, 0.0f);
    }
}

// An error does not discard the instructions emitted before and after it. The Evaluate call that
// compiles the text returns 0; the state is then kCompiled, and the next call runs the program as
// it stands. The same text can thus give 0 first and another value later.
TEST_F(ExpressionTest, AFaultyTextIsZeroWhenCompiledThenRunsWhatWasEmitted)
{
    Expression expression;
    expression.SetSource("b = 1");
    float offset = -1.0f;
    EXPECT_EQ(expression.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.0f);
    EXPECT_EQ(offset, 0.0f);
    EXPECT_EQ(expression.GetState(), Expression::kCompiled);
    // b, 1, "=": pop 1, pop b, push 1.
    EXPECT_EQ(expression.GetProgram().GetCount(), 3);
    EXPECT_EQ(expression.Evaluate(&mContext, offset, 0, 1, 1, kFps), 1.0f);
    // A program that pops more than it pushed stays inside its stack.
    Expression underflow;
    underflow.SetSource("* 2 + ) - !");
    EXPECT_EQ(underflow.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.0f);
    EXPECT_EQ(underflow.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.0f);
    Expression operandless;
    operandless.SetSource("1 + * 3");
    EXPECT_EQ(operandless.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.0f);
    // Only the second call runs the program. It works despite the missing operand, and the outcome
    // is 3.
    EXPECT_FLOAT_EQ(operandless.Evaluate(&mContext, offset, 0, 1, 1, kFps), 3.0f);
}

// Binding stores positions and not names, so changing the machine's lists has no effect on a
// compiled program. Only Compile, or a new source followed by Evaluate, looks the names up again.
TEST_F(ExpressionTest, TheNameListsAreReadAtCompilationOnly)
{
    Expression expression;
    expression.SetSource("speed");
    float offset = 0.0f;
    EXPECT_EQ(expression.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.75f);
    // "speed" stays variable 4 until the text is compiled again.
    mContext.SetVariableNames({"aim", "speed"});
    mContext.mVariables = {0.25f, 0.5f};
    // Variable 4 lies past the two values now present and reads as 0. Compiling again binds
    // "speed" to variable 2, the second value, 0.5.
    EXPECT_EQ(expression.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.0f);
    EXPECT_TRUE(expression.Compile(&mContext));
    EXPECT_EQ(expression.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.5f);
    expression.SetSource("aim");
    EXPECT_EQ(expression.Evaluate(&mContext, offset, 0, 1, 1, kFps), 0.25f);
    expression.Clear();
    EXPECT_EQ(expression.GetState(), Expression::kEmpty);
    EXPECT_EQ(expression.GetSourceText().GetLength(), 0);
    EXPECT_TRUE(expression.GetProgram().IsEmpty());
}

// Names and numbers may have 127 characters; 128 are refused. The long name is put into the
// machine's own list first, so its refusal comes from the length and not from the name being
// unknown.
TEST_F(ExpressionTest, TextsBeyondTheLimitsAreBadSyntaxAndNoTextOverrunsAStack)
{
    std::string longName(128, 'q');
    std::string longNumber(128, '1');
    mContext.mVariableNames.Clear(false);
    mContext.mVariableNames.Add(String(longName.c_str()));
    mContext.mVariables = {1.0f};
    EXPECT_EQ(FirstError(longName.c_str()), "bad syntax: " + longName);
    EXPECT_EQ(FirstError(longNumber.c_str()), "bad syntax: " + longNumber);
    // A number of 127 digits is read (and held to the literal range).
    EXPECT_EQ(Program(std::string(127, '9').c_str()), std::vector<uint32_t>{Literal(1e30f)});

    // Deep nesting is refused before it can exhaust the parser's stack.
    std::string deep = std::string(100000, '(') + "1";
    // Searching backwards from position 0 tests only whether the message starts with the prefix.
    // The rest quotes the remaining text, whose length depends on how deep the parser went.
    EXPECT_EQ(FirstError(deep.c_str()).rfind("bad syntax: ", 0), 0u);
    std::string negations = std::string(100000, '-') + "1";
    EXPECT_EQ(FirstError(negations.c_str()).rfind("bad syntax: ", 0), 0u);
    std::string assignments;
    for (int i = 0; i < 50000; ++i)
    {
        assignments += "duration=";
    }
    // The chain is 50000 assignments long, and the error kept is still the one from the first "=".
    EXPECT_TRUE(FirstError(assignments.c_str()) == "= needs and lvalue");

    // More values than the stack holds: the excess is dropped, the bottom stays.
    std::string many = "7";
    for (int i = 0; i < 300; ++i)
    {
        many += ", 1";
    }
    Expression wide;
    wide.SetSource(many.c_str());
    float offset = 0.0f;
    // All 301 values are pushed, since commas remove none. Dropping the excess at the top is
    // harmless to the result, which is read from the bottom.
    EXPECT_EQ(wide.Evaluate(&mContext, offset, 0, 1, 1, kFps), 7.0f);
}

// Copies of a holder share one counted expression, whereas setting the same text on another holder
// makes a separate one that still compares equal. Comparison looks at the content and the state,
// not at the address.
TEST_F(ExpressionTest, SharedHoldersCountTheExpressionAndTheLastOneFreesIt)
{
    SharedExpression first;
    first.SetSource("at 12");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetReferenceCount(), 1);
    {
        SharedExpression second(first);
        EXPECT_EQ(second.Get(), first.Get());
        EXPECT_EQ(first->GetReferenceCount(), 2);
        // Assigning a holder to itself must neither add nor drop a reference.
        second = second;
        EXPECT_EQ(first->GetReferenceCount(), 2);
        EXPECT_TRUE(second == first);
    }
    EXPECT_EQ(first->GetReferenceCount(), 1);
    SharedExpression none;
    // An empty text leaves the holder without an expression, so it tests false.
    none.SetSource("");
    EXPECT_FALSE(none);
    EXPECT_FALSE(none == first);
    SharedExpression same;
    same.SetSource("at 12");
    EXPECT_TRUE(same == first);
    same.SetSource("at 13");
    EXPECT_FALSE(same == first);
    // Equal texts in different states are different.
    float offset = 0.0f;
    // Evaluate compiles the first expression, and "at 12" needs no machine for that. The other one
    // is only kSourceSet, so the two now differ.
    first->Evaluate(nullptr, offset, 0, 1, 1, kFps);
    same.SetSource("at 12");
    EXPECT_FALSE(same == first);
}

// The text's storage is shared by its copies and each holder accounts for an equal part. The local
// text and the expression make two holders; GetSource adds a third, so the share falls from a half
// to a third of the capacity.
TEST(Expression, TheMemoryShareDividesTheTextAmongItsHolders)
{
    String text("each 6 && at 12");
    Expression expression;
    expression.SetSource(text);
    EXPECT_EQ(expression.GetMemoryShare(), static_cast<uint32_t>(text.GetCapacity() / 2));
    String source;
    EXPECT_TRUE(expression.GetSource(source));
    EXPECT_EQ(source, "each 6 && at 12");
    EXPECT_EQ(expression.GetMemoryShare(), static_cast<uint32_t>(text.GetCapacity() / 3));
}

namespace
{
// A reference evaluator for the arithmetic part of the language: numbers, parentheses, unary minus and "!", and the
// binary operators by the precedence table, all left-associative. Random texts must give what it gives.
class ReferenceArithmetic
{
public:
    // Keeps a reference to the generator, which must outlive this object. Texts made one after
    // another continue the same random sequence.
    explicit ReferenceArithmetic(std::mt19937& random) : mRandom(random) {}

    // A random text of at most `depth` levels of nesting, and its value.
    std::string MakeFlat(int depth, float& value)
    {
        std::string text = Operand(depth, value);
        std::vector<float> values{value};
        std::vector<int> ops;
        int operators = Pick(0, 4);
        for (int i = 0; i < operators; ++i)
        {
            // The operator is drawn before its right operand. Operand writes into a separate
            // variable, so the values already collected stay untouched.
            int op = Pick(0, kOperatorCount - 1);
            float operand = 0.0f;
            std::string right = Operand(depth - 1, operand);
            text += std::string(" ") + kOperators[op].text + " " + right;
            ops.push_back(op);
            values.push_back(operand);
        }
        // Reduces the flat list one precedence level at a time, from the tightest binding down.
        // Each step merges two values and removes one operator, so a single value is left at the
        // end.
        for (int level = 12; level >= 1; --level)
        {
            for (size_t i = 0; i < ops.size();)
            {
                if (kOperators[ops[i]].precedence == level)
                {
                    // The index stays put after a merge, because the next operator has moved into
                    // this place and must take the merged value as its left side. That gives left
                    // association: 2 - 1 - 1 becomes 1 - 1 and then 0.
                    values[i] = Apply(ops[i], values[i], values[i + 1]);
                    values.erase(values.begin() + static_cast<long>(i) + 1);
                    ops.erase(ops.begin() + static_cast<long>(i));
                }
                else
                {
                    ++i;
                }
            }
        }
        value = values[0];
        return text;
    }

private:
    struct Operator
    {
        const char* text;
        int precedence;
    };
    // Apply switches on the position in this table, so the order of the entries and its cases must
    // change together. The last entry, "||", is its default case.
    static constexpr Operator kOperators[] = {
        {"*", 12}, {"/", 12}, {"%", 12}, {"+", 11}, {"-", 11}, {"<", 9},  {">", 9},
        {"<=", 9}, {">=", 9}, {"==", 8}, {"!=", 8}, {"&&", 4}, {"||", 3},
    };
    static constexpr int kOperatorCount = sizeof(kOperators) / sizeof(kOperators[0]);

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }

    static float Truth(bool value) { return value ? 1.0f : 0.0f; }
    static float Apply(int op, float a, float b)
    {
        switch (op)
        {
            case 0:
                return a * b;
            case 1:
                // Zero divisors are not avoided: they give infinity or NaN here, as fmod by zero
                // gives NaN, and the compiled program has to agree.
                return a / b;
            case 2:
                return std::fmod(a, b);
            case 3:
                return a + b;
            case 4:
                return a - b;
            case 5:
                return Truth(a < b);
            case 6:
                return Truth(a > b);
            case 7:
                return Truth(a <= b);
            case 8:
                return Truth(a >= b);
            case 9:
                return Truth(a == b);
            case 10:
                return Truth(a != b);
            case 11:
                // NaN differs from 0 and so counts as true, here and in the "||" below, while "!"
                // turns it into 0.
                return Truth(a != 0.0f && b != 0.0f);
            default:
                return Truth(a != 0.0f || b != 0.0f);
        }
    }

    std::string Operand(int depth, float& value)
    {
        // At depth 0 or below only a plain number is made, which ends the recursion. MakeFlat can
        // pass -1, so the test is for greater than 0 and not for inequality.
        int kind = depth > 0 ? Pick(0, 3) : 0;
        if (kind == 1)
        {
            std::string inner = MakeFlat(depth - 1, value);
            return "(" + inner + ")";
        }
        if (kind == 2)
        {
            std::string inner = Operand(depth - 1, value);
            // The sign belongs to this operand alone and is applied before the surrounding
            // operators are reduced, so unary operators bind tighter than all binary ones.
            value = -value;
            return "-" + inner;
        }
        if (kind == 3)
        {
            std::string inner = Operand(depth - 1, value);
            value = Truth(value == 0.0f);
            return "!" + inner;
        }
        // Whole numbers are exact in steps of 1/6144 (20 is 122880), so literal rounding cannot
        // cause a difference from the reference.
        int number = Pick(0, 20);
        value = static_cast<float>(number);
        return std::to_string(number);
    }

    std::mt19937& mRandom;
};
} // namespace

TEST_F(ExpressionTest, RandomArithmeticMatchesAReferenceEvaluator)
{
    // The fixed seed repeats the same texts on every run with one standard library. Another
    // library may map the generator's output to other numbers.
    std::mt19937 random(20240611u);
    ReferenceArithmetic reference(random);
    for (int i = 0; i < 3000; ++i)
    {
        float expected = 0.0f;
        std::string text = reference.MakeFlat(4, expected);
        SCOPED_TRACE(text);
        Expression expression;
        expression.SetSource(text.c_str());
        String error;
        ASSERT_TRUE(expression.Compile(&mContext, &error)) << error.GetText();
        float offset = 0.0f;
        float result = expression.Evaluate(&mContext, offset, 0, 1, 1, kFps);
        // NaN is unequal even to itself, so it needs its own check. All other results must match
        // exactly, infinity included.
        if (std::isnan(expected))
        {
            EXPECT_TRUE(std::isnan(result));
        }
        else
        {
            EXPECT_EQ(result, expected);
        }
    }
}
