/*
 * Turns the source text of an expression into a flat list of postfix instructions by recursive
 * descent with one token of lookahead. Run loads the first token; from there a parse method finds
 * its first token already in mToken and, on success, leaves the token after its construct there.
 * Operands are emitted before their operator, so "1 + 2 * 3" becomes 1, 2, 3, *, +. Names are
 * resolved through the animation context while the text is tokenized, so the program holds list
 * positions, not names. Tokenizer and parser share mToken, mNumber and mValue, which must be used
 * or copied before NextToken overwrites them.
 */
#include "anim/statemachine/ExpressionCompiler.h"

#include "anim/statemachine/AnimationStateContext.h"
#include "base/containers/Characters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
constexpr bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsExpressionBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct KeywordName
{
    const char* mName;
    ExpressionKeyword mKeyword;
};

// In the order they are tried; the whole run of letters must match.
constexpr KeywordName kKeywordNames[] = {
    {"each", kKeywordEach}, {"eachofs", kKeywordEachOfs}, {"after", kKeywordAfter},       {"before", kKeywordBefore},
    {"at", kKeywordAt},     {"between", kKeywordBetween}, {"finished", kKeywordFinished},
};

struct OperatorText
{
    const char* mText;
    ExpressionCode mCode;
};

// Two-character forms first: they are preferred.
constexpr OperatorText kOperators[] = {
    {"==", kExpressionEqual},        {"!=", kExpressionNotEqual}, {"<=", kExpressionLessEqual},
    {">=", kExpressionGreaterEqual}, {"&&", kExpressionAnd},      {"||", kExpressionOr},
    {",", kExpressionComma},         {"=", kExpressionAssign},    {"!", kExpressionNot},
    {"<", kExpressionLess},          {">", kExpressionGreater},   {"(", kExpressionOpen},
    {")", kExpressionClose},         {"*", kExpressionMultiply},  {"/", kExpressionDivide},
    {"%", kExpressionRemainder},     {"+", kExpressionAdd},       {"-", kExpressionSubtract},
};

// Compares length characters, then requires the name to end there too, so a prefix is no match:
// "each" against "eachofs" passes the loop and fails on the "o" at index 4. The test inside the
// loop keeps a long text from reading past the end of a shorter name.
bool EqualsNoCase(const char* text, int length, const char* name)
{
    for (int i = 0; i < length; ++i)
    {
        if (name[i] == '\0' || ToLowerAscii(text[i]) != ToLowerAscii(name[i]))
        {
            return false;
        }
    }
    return name[length] == '\0';
}

// Leaves the count it raised as it found it, however the parse of a level ends.
class NestingLevel
{
public:
    // Does not raise the count itself: EnterNesting has already done so. Create one only after
    // EnterNesting returned true, or the count drops by one too many.
    explicit NestingLevel(int& nesting) : mNesting(nesting) {}
    ~NestingLevel() { --mNesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    int& mNesting;
};
} // namespace

// Keeps a pointer into the expression's source, so that text must stay unchanged until Run is
// done. The context may be null; names then fail to resolve, while numbers, keywords and operators
// still compile.
ExpressionCompiler::ExpressionCompiler(Expression& expression, const AnimationStateContext* context)
    : mExpression(expression), mContext(context), mText(expression.mSource.GetText()),
      mLength(expression.mSource.GetLength())
{
}

bool ExpressionCompiler::Run()
{
    mExpression.mProgram.Clear(false);
    NextToken();
    if (mToken == kExpressionEnd)
    {
        return false;
    }
    if (!ParseExpression())
    {
        // Becomes the message only if nothing more precise was recorded, as for a lone ")", which
        // is a valid token but starts no operand.
        RecordError("Bad expression");
    }
    // Set after an error as well, with the instructions emitted so far left in the program;
    // success is told by the return value, not by this state.
    mExpression.mState = Expression::kCompiled;
    mExpression.mProgram.SetCapacity(mExpression.mProgram.GetCount());
    return mErrorLevel == 0;
}

// Tokenizer.

void ExpressionCompiler::NextToken()
{
    while (mPosition < mLength && IsExpressionBlank(mText[mPosition]))
    {
        ++mPosition;
    }
    if (mPosition >= mLength)
    {
        mToken = kExpressionEnd;
        return;
    }
    char c = mText[mPosition];
    if (IsDigit(c))
    {
        if (!ReadNumber())
        {
            BadSyntax();
        }
        return;
    }
    // The order decides what a word means: a keyword wins over a variable of the same spelling.
    // Quotes get round that, because a text starting with a quote skips ReadKeyword and reaches
    // ReadName.
    if ((IsLetter(c) && ReadKeyword()) || ReadOperator() || ((IsLetter(c) || c == '"') && ReadName()))
    {
        return;
    }
    BadSyntax();
}

bool ExpressionCompiler::ReadNumber()
{
    // A "." joins the number only after a character that is not one: "1.5" and "5." are numbers, "1..2" ends
    // after "1.".
    int end = mPosition + 1;
    while (end < mLength && (IsDigit(mText[end]) || (mText[end] == '.' && mText[end - 1] != '.')))
    {
        ++end;
    }
    int length = end - mPosition;
    if (length > kMaxTextLength)
    {
        return false;
    }
    char digits[kMaxTextLength + 1];
    // The copy ends the text where the token ends. Given the source itself, atof would read "2e3"
    // as 2000, while the token here is just the 2.
    std::memcpy(digits, mText + mPosition, static_cast<size_t>(length));
    digits[length] = '\0';
    // Digits alone make no negative number; one beyond the float range is held to its edge.
    mNumber = static_cast<float>(std::min(std::atof(digits), static_cast<double>(std::numeric_limits<float>::max())));
    mToken = kExpressionNumber;
    mPosition = end;
    return true;
}

bool ExpressionCompiler::ReadKeyword()
{
    int end = mPosition;
    while (end < mLength && IsLetter(mText[end]))
    {
        ++end;
    }
    int length = end - mPosition;
    // Too long for a keyword, but perhaps still a name: the position has not moved, so ReadName
    // can try the same letters.
    if (length > kMaxKeywordLetters)
    {
        return false;
    }
    for (const KeywordName& keyword : kKeywordNames)
    {
        if (EqualsNoCase(mText + mPosition, length, keyword.mName))
        {
            mToken = kExpressionKeyword;
            mValue = keyword.mKeyword;
            mPosition = end;
            return true;
        }
    }
    return false;
}

bool ExpressionCompiler::ReadOperator()
{
    for (const OperatorText& op : kOperators)
    {
        int length = static_cast<int>(std::strlen(op.mText));
        // The length test comes first so that the comparison stays inside the text when a single
        // character is left.
        if (mPosition + length <= mLength && std::memcmp(mText + mPosition, op.mText, static_cast<size_t>(length)) == 0)
        {
            mToken = op.mCode;
            mPosition += length;
            return true;
        }
    }
    return false;
}

bool ExpressionCompiler::ReadName()
{
    int start = mPosition;
    int end = mPosition;
    int next = mPosition;
    if (mText[mPosition] == '"')
    {
        start = mPosition + 1;
        end = start;
        while (end < mLength && (IsLetter(mText[end]) || IsBlank(mText[end])))
        {
            ++end;
        }
        // A quoted name without its closing quote is still looked up, but takes none of the text.
        next = end < mLength && mText[end] == '"' ? end + 1 : mPosition;
    }
    else
    {
        // Without quotes only letters count, so "speed2" looks up "speed" and leaves the 2 as the
        // next token. A name with blanks in it needs the quotes.
        while (end < mLength && IsLetter(mText[end]))
        {
            ++end;
        }
        next = end;
    }
    if (end - start > kMaxTextLength || !BindName(String(mText + start, end - start)))
    {
        return false;
    }
    // Moved only once the name is bound; after a failure the position is still at the start of the
    // name, where BadSyntax begins its quotation.
    mPosition = next;
    return true;
}

bool ExpressionCompiler::BindName(const String& name)
{
    if (mContext == nullptr)
    {
        return false;
    }
    if (name.EqualsNoCase("duration"))
    {
        mToken = kExpressionVariable;
        // 0 is reserved for the duration, and the variables below are numbered from 1. This needs
        // a context but no state manager, hence its place before the manager test.
        mValue = 0;
        return true;
    }
    if (mContext->GetStateManager() == nullptr)
    {
        return false;
    }
    // The variable names are kept in strcmp order: the first entry not below the name is the only candidate.
    const Array<String>& variables = mContext->GetVariableNames();
    // Finds the lower bound. With the names a, c, e and the text "c", the range goes from 0..3 to
    // 0..1 to 1..1, so low is 1 and the operand becomes 2. A list in another order could miss a
    // name it contains.
    int low = 0;
    int high = variables.GetCount();
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        if (std::strcmp(variables[middle].GetText(), name.GetText()) < 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    if (low < variables.GetCount() && variables[low] == name)
    {
        mToken = kExpressionVariable;
        mValue = low + 1;
        return true;
    }
    // Reached only when no variable matched, so a variable hides an expression name of the same
    // spelling. The index counts from 0 here, since the token already tells the two kinds apart.
    const Array<String>& questions = mContext->GetExpressionNames();
    for (int i = 0; i < questions.GetCount(); ++i)
    {
        if (questions[i] == name)
        {
            mToken = kExpressionExpressionName;
            mValue = i;
            return true;
        }
    }
    return false;
}

void ExpressionCompiler::BadSyntax()
{
    String text;
    text.Format("bad syntax: %s", mText + mPosition);
    RecordError(text.GetText());
    // Steps over one character, after the message has quoted it, so that the tokenizer moves on.
    // The invalid token starts no operand and has no precedence, which winds the parse down.
    ++mPosition;
    mToken = kExpressionInvalid;
}

// Parser.

bool ExpressionCompiler::ParseExpression()
{
    if (!ParsePrimary())
    {
        return false;
    }
    ParseOperators(0);
    return true;
}

// Parses one operand together with its prefix operators. The nesting count is held for the whole
// call, so parentheses and chains of prefix operators both use up levels.
bool ExpressionCompiler::ParsePrimary()
{
    if (!EnterNesting())
    {
        return false;
    }
    NestingLevel level(mNesting);
    switch (mToken)
    {
        case kExpressionNumber:
            Emit(kExpressionNumber, Expression::EncodeLiteral(mNumber));
            NextToken();
            return true;
        case kExpressionOpen:
            NextToken();
            if (!ParseExpression())
            {
                return false;
            }
            if (mToken != kExpressionClose)
            {
                RecordError("missing ')'");
                return false;
            }
            NextToken();
            return true;
        case kExpressionAdd:
            // A unary plus takes the whole rest of the expression, every operator included.
            NextToken();
            // In "2 * +3 + 4" the plus takes 3 + 4, which emits 2, 3, 4, +, * and gives 14.
            return ParseExpression();
        case kExpressionSubtract:
            NextToken();
            // Unlike the plus, a minus takes a single primary: "-2 * 3" emits 2, negate, 3, *.
            if (!ParsePrimary())
            {
                return false;
            }
            Emit(kExpressionNegate);
            return true;
        case kExpressionNot:
            NextToken();
            if (!ParsePrimary())
            {
                return false;
            }
            Emit(kExpressionNot);
            return true;
        case kExpressionKeyword:
        {
            // The argument is one primary, and an absent one is no error ("finished" takes none, and a primary after
            // it still becomes its argument).
            int32_t keyword = mValue;
            // May overwrite mValue, for instance when the argument is a variable, which is why the
            // keyword was copied first.
            NextToken();
            ParsePrimary();
            Emit(kExpressionKeyword, keyword);
            return true;
        }
        case kExpressionVariable:
        case kExpressionExpressionName:
            Emit(static_cast<ExpressionCode>(mToken), mValue);
            NextToken();
            return true;
        default:
            // Consumes nothing, so after a keyword without an argument the same token can still
            // serve as the next operator, as the "&&" in "finished && each".
            return false;
    }
}

// Handles the operators that bind tighter than minimumPrecedence; the left operand is already
// emitted. Equal precedence returns to the caller, which makes operators group from the left: in
// "8 - 3 - 2" the inner call stops at the second minus, the first is emitted, and the result is 8,
// 3, -, 2, -.
void ExpressionCompiler::ParseOperators(int minimumPrecedence)
{
    if (!EnterNesting())
    {
        return;
    }
    NestingLevel level(mNesting);
    for (;;)
    {
        // The end of the text has no precedence, and so ends the loop.
        int precedence = GetPrecedence(mToken);
        bool rightAssignment = mToken == kExpressionAssign && precedence >= minimumPrecedence;
        if (!(precedence > minimumPrecedence && precedence > 0) && !rightAssignment)
        {
            return;
        }
        int op = mToken;
        // Every left side is a plain value: an assignment is always refused.
        if (op == kExpressionAssign)
        {
            RecordError("= needs and lvalue");
        }
        NextToken();
        if (!ParsePrimary())
        {
            RecordError("missing an operand");
        }
        ParseOperators(precedence);
        // Catches an assignment that binds too loosely for the inner call: in "a + b = c" that
        // call returns at the "=" with the sum as the left side.
        if (op != kExpressionAssign && mToken == kExpressionAssign)
        {
            RecordError("= needs an lvalue");
        }
        Emit(static_cast<ExpressionCode>(op));
    }
}

// The values are only compared with one another, so the gaps between them mean nothing; 0 marks a
// token that is no binary operator.
int ExpressionCompiler::GetPrecedence(int token)
{
    switch (token)
    {
        case kExpressionComma:
            return 1;
        case kExpressionAssign:
            return 2;
        case kExpressionOr:
            return 3;
        case kExpressionAnd:
            return 4;
        case kExpressionEqual:
        case kExpressionNotEqual:
            return 8;
        case kExpressionLess:
        case kExpressionGreater:
        case kExpressionLessEqual:
        case kExpressionGreaterEqual:
            return 9;
        case kExpressionAdd:
        case kExpressionSubtract:
            return 11;
        case kExpressionMultiply:
        case kExpressionDivide:
        case kExpressionRemainder:
            return 12;
        case kExpressionNot:
            // Met where a binary operator belongs, "!" acts as one: "a ! b" emits a, b, then "!".
            return 13;
        default:
            return 0;
    }
}

// ParsePrimary and ParseOperators each hold a level while they run, so the "b" in "a + (b)" is
// parsed at level 3. On failure the count is not raised, and the caller must return without
// creating a NestingLevel.
bool ExpressionCompiler::EnterNesting()
{
    if (mNesting >= kMaxNesting)
    {
        String text;
        text.Format("bad syntax: %s", mText + (mPosition < mLength ? mPosition : mLength));
        RecordError(text.GetText());
        return false;
    }
    ++mNesting;
    return true;
}

void ExpressionCompiler::Emit(ExpressionCode code, int32_t operand)
{
    mExpression.mProgram.Add(Expression::MakeInstruction(code, operand));
}

void ExpressionCompiler::RecordError(const char* text)
{
    // Later errors are often consequences of the first, so they do not replace its message.
    if (mErrorLevel == 0)
    {
        mErrorLevel = 1;
        mError = text;
    }
}
