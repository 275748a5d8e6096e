/*
 * Turns short text programs into condition lists for the AI's tests and writes such lists out as
 * object file data. The text is split at semicolons, the first word of each statement picks the
 * condition to add, and conditions keep the order of the text.
 */
#include "tests/ai/AITestConditionals.h"

#include <bit>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

// Resizing pads a short code with blanks and cuts a longer one to four characters; the first
// character lands in the top byte, so "AB" packs to 0x41422020.
uint32_t PackCode(const std::string& code)
{
    std::string padded = code;
    padded.resize(4, ' ');
    // The uint8_t casts keep a negative char from sign-extending over the other bytes.
    return uint32_t(uint8_t(padded[0])) << 24 | uint32_t(uint8_t(padded[1])) << 16 | uint32_t(uint8_t(padded[2])) << 8 |
           uint32_t(uint8_t(padded[3]));
}

} // namespace

AIConditional AssembleConditional(const char* text)
{
    AIConditional conditional;
    std::stringstream statements(text);
    std::string statement;
    while (std::getline(statements, statement, ';'))
    {
        std::stringstream words(statement);
        std::string word;
        if (!(words >> word))
        {
            // Blank statements, as between two semicolons, add nothing.
            continue;
        }
        if (word == "result")
        {
            float value = 0.0f;
            words >> value;
            conditional.Add(AIConditional::kResult, 0, value);
        }
        else if (word == "if")
        {
            std::string code;
            std::string comparison;
            float value = 0.0f;
            words >> code >> comparison >> value;
            const uint32_t how = comparison == "<" ? AIConditional::kLessThan : AIConditional::kGreaterThan;
            conditional.Add(AIConditional::kIf | how, PackCode(code), value);
        }
        else if (word == "else")
        {
            conditional.Add(AIConditional::kElse, 0, 0.0f);
        }
        else if (word == "end")
        {
            conditional.Add(AIConditional::kEnd, 0, 0.0f);
        }
        else
        {
            std::abort();
        }
    }
    return conditional;
}

CoreFileData ConditionalFileData(const AIConditional& conditional)
{
    CoreFileData data;
    data.U32(static_cast<uint32_t>(conditional.GetConditions().GetCount()));
    for (const AIConditional::Condition& condition : conditional.GetConditions())
    {
        // The value goes out as its exact float bits: 0.5 becomes 0x3F000000.
        data.U32(condition.mOp).U32(condition.mCode).U32(std::bit_cast<uint32_t>(condition.mValue));
    }
    return data;
}
