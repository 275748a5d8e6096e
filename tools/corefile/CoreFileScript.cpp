/*
 * Writes a script's state, name, source and chunk into an object's own data, compiling the source
 * first when asked to.
 */
#include "tools/corefile/CoreFileScript.h"

#include "tools/scriptc/ScriptCompiler.h"

namespace
{
constexpr uint32_t kStateLoaded = 2;

void AppendText(CoreFileData& data, const std::string& text)
{
    // The length word leaves out the padding: for abc it is 3, though four bytes follow when the
    // text starts aligned.
    data.U32(static_cast<uint32_t>(text.size())).Bytes(text).Align(4);
}
} // namespace

void AppendScriptBlock(CoreFileData& data, const std::string& name, const std::string& source,
                       const std::vector<uint8_t>& chunk)
{
    data.U32(kStateLoaded);
    AppendText(data, name);
    AppendText(data, source);
    // The chunk carries no length word, unlike the two texts before it.
    data.Bytes(std::string(chunk.begin(), chunk.end())).Align(4);
    data.String(name).Align(4);
}

bool AppendCompiledScript(CoreFileData& data, const std::string& name, const std::string& source, std::string& error)
{
    std::vector<uint8_t> chunk;
    if (!CompileScript(source, chunk, error))
    {
        return false;
    }
    AppendScriptBlock(data, name, source, chunk);
    return true;
}
