#pragma once

#include <cstdint>

class QuilletServer;

// The file module as a built-in module of the host's I/O processor. On the console the main program loads it from
// the disc ("cdrom0:\\QUILLET.IRX;1"); here that file needs not exist: the module is registered with the I/O
// processor under the name the main program's loader looks for, "QUILLET", and answers as resident.
//
// On the I/O processor it runs two threads: one serves the remote calls of server 0x66662012, the other carries out
// the queued transfers and batched records, one round per delivery point while work remains.

constexpr const char* kQuilletModuleName = "QUILLET";

// Registers the module; it starts at once when the I/O processor runs and it is not running yet, otherwise when the
// I/O processor starts.
void QuilletRegisterModule();

// True when the path names the module file ("...QUILLET.IRX", with or without ";1", any case).
bool QuilletIsModuleFile(const char* path);

// The running server, or null. For tests and traces, on the main thread between delivery points.
QuilletServer* QuilletGetServer();

// The version the server answers: kQuilletVersion unless a test sets another (0 restores it).
void QuilletSetVersionAnswer(uint32_t version);
