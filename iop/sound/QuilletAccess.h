#pragma once

// The file module's three exports the sound module uses: read requests (export 5), and allocation (export 6) and
// release (export 7) of I/O processor memory. The file module copies a request when it accepts it, reads later, and
// then writes 0 (or a negative value on failure) into the request's completion word.

#include <stdint.h>

struct IopKernel;

// The request block (28 bytes).
struct QuilletReadRequest
{
    uint32_t control; // bits 0-15 the deadline in milliseconds, 16-31 the destination kind
    uint32_t media;
    uint32_t file;
    uint32_t offset;
    uint32_t count;
    uint32_t destination;
    uint32_t completion; // the I/O processor address of an int32 word
};

constexpr uint32_t kQuilletToIopMemory = 0x1880;
constexpr uint32_t kQuilletToMainMemory = 0x2880;
constexpr uint32_t kQuilletKindRecord = 0;
constexpr uint32_t kQuilletKindBuffer = 1;

// False when no file module offers the exports.
bool QuilletAttach(const IopKernel* kernel);
// Nonzero when the request was accepted.
int QuilletRead(const QuilletReadRequest& request);
void* QuilletAlloc(uint32_t size, uint32_t kind);
void QuilletFree(void* block);
