#pragma once

#include "tools/corefile/CoreFileWriter.h"

#include <string>

// Reads the text description of an object file (README.md beside this file) into a writer. Script files that the
// description names by a relative path are read from `baseDirectory` (the description's own folder; empty: the
// current one). False, with the line number and the reason in `error`, when the text is malformed, a script file
// cannot be read or its source does not compile; the writer may then hold part of the description.
bool ParseCoreFileText(const std::string& text, CoreFileWriter& writer, std::string& error,
                       const std::string& baseDirectory = std::string());
