#pragma once

#include <string>

// What the code under test writes to the debug console (the process's standard output) while the capture lives.
// One at a time: captures of the standard output do not nest.
class ConsoleCapture
{
public:
    ConsoleCapture();
    // Drops what was not taken.
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written since the capture began, or since the last Take; the capture goes on.
    std::string Take();

private:
    bool mCapturing = false;
};
