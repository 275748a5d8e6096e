#pragma once

#include "tools/corefile/CoreFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// The own data of a script object: the script block its binary read expects.
//
//   u32 state 2 (a compiled chunk waits to run), the name (u32 length and bytes), aligned to 4, the source text
//   (u32 length and bytes), aligned to 4, the compiled chunk, aligned to 4, then the name once more as an aligned
//   string-table index, aligned to 4.
//
// Alignments count from the start of the object's data block, as every item of its own data does; a class derived
// from the script object writes its own data after this block.

// Appends the block with a chunk that is already compiled (tests spoil chunks through this).
void AppendScriptBlock(CoreFileData& data, const std::string& name, const std::string& source,
                       const std::vector<uint8_t>& chunk);

// Compiles the source with the script compiler and appends its block. False with the compiler's message when the
// source does not compile; nothing is appended then.
bool AppendCompiledScript(CoreFileData& data, const std::string& name, const std::string& source, std::string& error);
