#pragma once

// Reports of the base library's lowest layer (heap, guest memory). They can happen before the system object exists,
// during static initialisation, or with the heap exhausted, so they are formatted on the stack and handed to a hook
// that the system object replaces with its own report path once it exists. The default hook writes the text and a
// line feed to the standard error stream.
using BaseReportHook = void (*)(const char* text);

// Installs the hook (null restores the default) and returns the previous one.
BaseReportHook SetBaseReportHook(BaseReportHook hook);

// printf-style; texts longer than 1 KiB are cut.
void BaseReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
