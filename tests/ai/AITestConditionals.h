#pragma once

#include "ai/squads/perception/AIConditional.h"
#include "tools/corefile/CoreFileWriter.h"

// A condition program from its short text form, for the AI's tests: statements separated by ";", each "result V",
// "if CODE < V", "if CODE > V", "else" or "end" (codes of fewer than four characters padded with blanks).
AIConditional AssembleConditional(const char* text);
// The program as object files store it: the count, then {op, code, value bits} per condition.
CoreFileData ConditionalFileData(const AIConditional& conditional);
