/*
 * Makes outside text printable in one pass; the limit counts input bytes, so escapes can make the
 * result longer.
 */
#include "host/commandline/MessageSafeText.h"

#include <cstdio>

std::string MessageSafeText(std::string_view text)
{
    const bool cut = text.size() > kMessageSafeTextLength;
    std::string safe;
    for (char c : text.substr(0, kMessageSafeTextLength))
    {
        // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20 and be
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            safe += escaped;
        }
        else
        {
            safe += c;
        }
    }
    if (cut)
    {
        safe += "...";
    }
    return safe;
}
