#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compiles Lua 5.1 source text into the binary chunk that a script object carries. The chunk is compiled under the
// name "CoreScript", which the engine's error texts show, and is stripped of its debug information (line numbers,
// local and upvalue names, the nested functions' source names) unless it is kept on request. False with the
// compiler's message when the source does not compile.
bool CompileScript(const std::string& source, std::vector<uint8_t>& chunk, std::string& error,
                   bool keepDebugInfo = false);

// Rewrites a chunk without its debug information (the main function keeps its source name). False with a reason when
// the chunk is not one this compiler makes.
bool StripScriptChunk(const std::vector<uint8_t>& chunk, std::vector<uint8_t>& stripped, std::string& error);
