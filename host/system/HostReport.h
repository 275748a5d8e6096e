#pragma once

// The report sink beneath everything: the host layers and the engine's lowest layer (heap, guest memory) report here.
// Reports can happen before the system object exists, during static initialisation, or with the heap exhausted, so
// they are formatted on the stack and handed to a hook that the system object replaces with its own report path once
// it exists. The default hook writes the text and a line feed to the standard error stream. Any thread may report;
// the hook must be callable from any thread.
using HostReportHook = void (*)(const char* text);

// Installs the hook (null restores the default) and returns the previous one.
HostReportHook HostSetReportHook(HostReportHook hook);

// printf-style; texts longer than 1 KiB are cut.
void HostReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, but always to the standard error stream, passing the hook by: for the last words of a process that is
// about to end, which a hook may keep where nobody will see them (a silenced message function, a test's capture).
void HostReportToStandardError(const char* format, ...) __attribute__((format(printf, 1, 2)));
