#pragma once

#include <string>
#include <vector>

// What the registrations of a program leave behind, as lines of text that compare and print well: every class filed by
// name in the registry's table order with its create function, the manager classes in order, then the current value
// of every hook that a higher library installs in a lower one (the layered draw, the drawable registry's hooks, the
// decal light colour, the crash screen's text hook, painter and handlers). Function addresses are only comparable
// within one binary; the hooks are read by setting them back to the value just read.
std::vector<std::string> TakeRegistrationSnapshot();
