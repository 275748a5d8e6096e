#pragma once

#include "talvexd/core/TalvexLobbyContent.h"
#include "talvexd/core/TalvexWorldServer.h"

#include <string>

// The server's configuration file: one setting a line, '#' to the end of a line is a comment, blank lines are passed
// over. "world ID" opens the game world of that id (a decimal number below 2^32) to clients without a ticket. The
// lobby's content, each line's text running to its end: "policy PART TEXT" (part 0 or 1, one piece a line),
// "news ID TEXT", "announcement ID TEXT", "universe-news TEXT" (one piece a line), "universe NAME|TEXT A|TEXT
// B|A|B|C|D" and "channel ID NAME". Texts longer than their fields are refused. Anything else is an error that names
// the file, the line and what was wrong; nothing of a bad file is applied.
bool ReadTalvexConfig(const std::string& path, TalvexWorldServerOptions& options, std::string& error,
                      TalvexLobbyContent* lobby = nullptr);
bool ParseTalvexConfig(const std::string& text, const std::string& name, TalvexWorldServerOptions& options,
                       std::string& error, TalvexLobbyContent* lobby = nullptr);
