#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from outside (an argument, a file's name or contents) as a message may show it on a terminal: control bytes
// and DEL as \xNN, so that no escape sequence reaches the terminal, and cut with "..." after kMessageSafeTextLength
// bytes. Used by the tools and the command-line reader for every message that echoes what it was given (the engine's
// own reports have PrintableText, above this layer). Pure; any thread.

constexpr size_t kMessageSafeTextLength = 200;

std::string MessageSafeText(std::string_view text);
