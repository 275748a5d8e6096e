#pragma once

#include "base/containers/String.h"

#include <cstdint>

// What the program shows when the processor takes an exception it cannot survive (a bad address, a bus error, a
// reserved instruction): the crash screen, or the text-only exception report on the debug console. Both end the
// program at once: no shut-down handlers, no exit functions.
//
// On this host the exceptions are the fatal signals (host/crash/HostCrash.h has the mapping, the register layout and
// the exit status). Addresses and registers are the host's 64-bit values; they print with at least the 8 digits of
// the console's 32-bit ones and are never cut.

// Draws a text at a screen position with the game's system font. The game installs it once its fonts are loaded and
// then calls InstallCrashHandler again.
using CrashTextHook = void (*)(const String& text, float x, float y);
extern CrashTextHook gCrashTextHook;

// The renderer's part of the crash screen, installed by the renderer's registration (render/RenderLibrary.h; this layer
// lies below the renderer). Begin waits for VIF1's DMA channel, resets the scratchpad packet buffer and the render
// state and clears the frame buffer; false when there is no renderer to draw with. End closes the display list,
// programs the display, sends the list and shows the picture (in the window, or as a PNG headless).
struct CrashScreenPainter
{
    bool (*mBegin)();
    void (*mEnd)();
};
extern CrashScreenPainter gCrashScreenPainter;

// How long the drawn screen may take before the process ends anyway: the drawing is not async-signal-safe, and a
// crash inside the heap or the renderer could leave it waiting for ever.
constexpr unsigned kCrashScreenDrawSeconds = 10;

constexpr int kCrashTraceLength = 10;

// The exception names by code. The crash screen knows codes 1-7, 10 and 11, the text-only report codes 1-8; any other
// code is "(unknown)".
const char* GetCrashScreenExceptionName(int code);
const char* GetExceptionPrinterName(int code);

// Installs CrashScreen as the handler of exception codes 1, 2, 3, 4, 5, 6, 7, 10 and 11, and of the host's arithmetic
// faults (code 13), so that those do not end the program without a word.
void InstallCrashHandler();

// The crash screen: the border colour turns magenta and the report, with a stack trace, goes to the debug console;
// then, with a text hook and a painter installed, the screen is drawn (the painter's choice: the renderer's clears
// to black and writes white) and shown. `registers` holds kHostRegisterCount values. Async-signal-safe up to the
// report; the drawing is not, so it runs last, under a time limit, and a fault inside it ends the process (the report
// is out by then).
[[noreturn]] void CrashScreen(uint32_t status, uint32_t cause, uint64_t pc, uint64_t bva, uint64_t bpa,
                              const uint64_t* registers);

// The text-only report: the background turns blue and the report goes to the debug console. Async-signal-safe.
[[noreturn]] void PrintException(int code, uint32_t status, uint32_t cause, uint64_t pc, uint64_t bva, uint64_t bpa,
                                 const uint64_t* registers);

// Fills `out` with up to `max` return addresses of the callers of the frame that runs `returnAddress` (on the host,
// the code address where the walk starts: the faulting instruction in a crash), innermost first; the entries after
// the last one are 0. The host's unwinder finds the frames from its unwind tables, so the stack pointer is not needed
// to walk; it is taken for the callers' sake. A start address that no frame of the current stack runs at gives an
// empty trace. Async-signal-safe once a crash handler is installed.
void CollectStackTrace(uintptr_t* out, int max, uintptr_t returnAddress, uintptr_t stackPointer);

// The report's text, formatted without the heap into `buffer` (NUL-terminated, cut to fit); returns its length.
// The exception block of the text-only report, with the exception name given:
int FormatExceptionReport(char* buffer, int size, const char* name, uint32_t status, uint32_t cause, uint64_t pc,
                          uint64_t bva, uint64_t bpa, const uint64_t* registers);
// The crash screen's stack trace (kCrashTraceLength entries, up to the first 0) and a closing rule:
int FormatStackTraceReport(char* buffer, int size, const uintptr_t* trace);

// One text of the crash screen and where it is drawn.
struct CrashScreenLine
{
    char mText[64];
    float mX;
    float mY;
};

constexpr int kCrashScreenMaxLines = 13 + kCrashTraceLength;

// What the crash screen draws through `hook`: nothing without a hook (only the border colour turns magenta), else its
// texts in drawing order. `out` has room for kCrashScreenMaxLines; returns how many were filled. `trace` holds
// kCrashTraceLength entries and is listed up to its first 0.
int GetCrashScreenLines(CrashTextHook hook, CrashScreenLine* out, int code, uint64_t pc, uint64_t bva,
                        const uintptr_t* trace);

// Draws the lines through the hook (nothing when it is null).
void DrawCrashScreenLines(CrashTextHook hook, const CrashScreenLine* lines, int count);
