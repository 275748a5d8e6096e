#pragma once

#include "base/files/MemoryBufferStream.h"
#include "base/system/ConsoleSystem.h"
#include "core/script/ScriptContext.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/scriptc/ScriptCompiler.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Lua source compiled and loaded into a script context for tests, as an object file's script block carries it. Header
// only: a program that includes it links script_compiler.

inline std::vector<uint8_t> CompileForTest(const std::string& source, bool keepDebugInfo = false)
{
    std::vector<uint8_t> chunk;
    std::string error;
    EXPECT_TRUE(CompileScript(source, chunk, error, keepDebugInfo)) << error;
    return chunk;
}

inline void AppendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes.push_back(uint8_t(word >> (8 * i)));
    }
}

inline void AlignTo4(std::vector<uint8_t>& bytes)
{
    while (bytes.size() % 4 != 0)
    {
        bytes.push_back(0);
    }
}

inline void AppendText(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendWord(bytes, uint32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    AlignTo4(bytes);
}

// The context block of an object record: the state, then (unless 0) the name and the source, then (for states 2 and
// 3) the compiled chunk, each aligned to 4.
inline std::vector<uint8_t> MakeContextBlock(uint32_t state, const std::string& name, const std::string& source,
                                             const std::vector<uint8_t>& chunk)
{
    std::vector<uint8_t> bytes;
    AppendWord(bytes, state);
    if (state != 0)
    {
        AppendText(bytes, name);
        AppendText(bytes, source);
    }
    if (state == 2 || state == 3)
    {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        AlignTo4(bytes);
    }
    return bytes;
}

// Loads the compiled source into the context as a state-2 block.
inline bool LoadScriptSource(ScriptContext& context, const std::string& source, const std::string& name = "Test")
{
    std::vector<uint8_t> block = MakeContextBlock(2, name, source, CompileForTest(source));
    MemoryBufferStream stream(false, block.data(), uint32_t(block.size()));
    return context.Load(stream);
}
