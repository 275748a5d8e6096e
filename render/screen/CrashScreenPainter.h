#pragma once

#include "base/containers/String.h"

// The renderer's side of the crash screen (base/system/CrashScreen.h): it draws the report's lines with the built-in
// font into the frame being drawn and shows it, in the window the graphics path presents to and, in headless runs,
// as the PNG kCrashScreenPicture in the working folder. It runs in signal context after the report was printed, so
// it must not need anything the crash may have broken beyond the renderer itself.

constexpr char kCrashScreenPicture[] = "crash-screen.png";

// Installs the text hook and the painter and then the crash handler again. The built-in font is loaded on the first
// crash, with the renderer's texture memory as it is then.
void InstallCrashScreen();

// The painter's steps and the text hook, for tests.
bool BeginCrashScreen();
void EndCrashScreen();
void DrawCrashText(const String& text, float x, float y);
