#pragma once

#include "tools/corefile/CoreFileWriter.h"

#include <string>

// Reads the text description of an object file (README.md beside this file) into a writer. False, with the line
// number and the reason in `error`, when the text is malformed; the writer may then hold part of the description.
bool ParseCoreFileText(const std::string& text, CoreFileWriter& writer, std::string& error);
