#pragma once

#include <stdint.h>

// What the test module serves, shared by the module and the tests.

#define TEST_MODULE_SERVER 0x7E570001u
#define TEST_MODULE_VERSION 0x20240601u

// Reply word 0: TEST_MODULE_VERSION.
#define TEST_MODULE_VERSION_CALL 0x100
// Reply: the bytes sent, in reverse order.
#define TEST_MODULE_ECHO_CALL 0x200
// Reply words: the thread the entry ran on, the server's thread, argc; from byte 16 the arguments joined by '|'.
#define TEST_MODULE_INFO_CALL 0x300
// Send words: main-memory source, main-memory destination, size. The module reads the bytes into its memory, adds 1
// to each and writes them to the destination. Reply words: the read's result, 1 when the write was made, 0 otherwise.
#define TEST_MODULE_DMA_CALL 0x400
