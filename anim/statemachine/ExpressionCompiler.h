#pragma once

#include "anim/statemachine/Expression.h"
#include "base/containers/String.h"

#include <cstdint>

class AnimationStateContext;

// Compiles one expression's text into its postfix program: a tokenizer and a precedence-climbing parser that emits
// each construct's instructions as soon as it is recognised. Only the first error is kept, and an error does not stop
// the parse: it runs to its natural end. Lives for one compilation.
//
// The text limits (79 letters for a keyword, 127 characters for a number or a name) hold: a longer number or name is
// bad syntax rather than a cut one. Nesting deeper than the evaluator's stack could hold is bad syntax too, so that no
// text can exhaust the parser's own stack.
class ExpressionCompiler
{
public:
    static constexpr int kMaxKeywordLetters = 79;
    static constexpr int kMaxTextLength = 127;
    static constexpr int kMaxNesting = Expression::kStackSize;

    ExpressionCompiler(Expression& expression, const AnimationStateContext* context);
    ExpressionCompiler(const ExpressionCompiler&) = delete;
    ExpressionCompiler& operator=(const ExpressionCompiler&) = delete;

    // Empties the program and compiles the expression's text. False for a text without a token (the state is left
    // alone) and when an error was recorded.
    bool Run();
    const String& GetError() const { return mError; }

private:
    // The tokenizer: reads the token at the position into mToken (and mNumber or mValue).
    void NextToken();
    bool ReadNumber();
    bool ReadKeyword();
    bool ReadOperator();
    bool ReadName();
    bool BindName(const String& name);
    void BadSyntax();

    // The parser.
    bool ParseExpression();
    bool ParsePrimary();
    void ParseOperators(int minimumPrecedence);
    static int GetPrecedence(int token);
    bool EnterNesting();

    void Emit(ExpressionCode code, int32_t operand = 0);
    void RecordError(const char* text);

    Expression& mExpression;
    const AnimationStateContext* mContext;
    const char* mText;
    int mLength;
    int mPosition = 0;
    int mToken = kExpressionInvalid;
    float mNumber = 0.0f;
    int32_t mValue = 0;
    int mNesting = 0;
    int mErrorLevel = 0;
    String mError;
};
