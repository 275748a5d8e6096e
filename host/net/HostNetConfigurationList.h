#pragma once

#include <cstddef>
#include <cstdint>

// The network configurations a memory card holds, as the console's configuration library lists them. On the host
// they are one text file at the top of the card's folder, kHostNetConfigurationFile, written by hand or by a test:
//
//     drovmark network configurations 1
//     <device text> TAB <first name part> TAB <second name part>
//     ...
//
// one configuration a line (blank lines are skipped), each text shorter than 64 bytes. A file whose first line is not
// that header is the wrong file (-15); a line that is not three texts of that size, or bytes that are no text, make
// the file corrupted (-10). A card without the file has no configurations. Main thread.

constexpr const char* kHostNetConfigurationFile = "NETCONFIG.TXT";
constexpr const char* kHostNetConfigurationHeader = "drovmark network configurations 1";

// The list record the list call fills: a 48-byte header, then entries of 200 bytes, each two words and three
// NUL-terminated texts of 64 bytes at 8 (the device text), 72 and 136 (the name's two parts).
constexpr size_t kHostNetConfigurationListBytes = 2048;
constexpr size_t kHostNetConfigurationListHeaderBytes = 48;
constexpr size_t kHostNetConfigurationEntryBytes = 200;
constexpr size_t kHostNetConfigurationTextBytes = 64;
constexpr size_t kHostNetConfigurationDeviceOffset = 8;
constexpr size_t kHostNetConfigurationFirstNameOffset = 72;
constexpr size_t kHostNetConfigurationSecondNameOffset = 136;
constexpr int32_t kHostNetConfigurationListMax = 10;
static_assert(kHostNetConfigurationListHeaderBytes + kHostNetConfigurationListMax * kHostNetConfigurationEntryBytes <=
              kHostNetConfigurationListBytes);

constexpr int32_t kHostNetConfigurationWrongFile = -15;
constexpr int32_t kHostNetConfigurationCorrupted = -10;
constexpr int32_t kHostNetConfigurationUnreadable = -1;

// Reads the file's bytes: the number of configurations it holds, or a failure code; the first maxEntries of them
// (at most kHostNetConfigurationListMax) are written into the list record when one is given, which is cleared first.
int32_t HostNetParseConfigurationList(const char* text, size_t size, int32_t maxEntries, void* list);

// ezNetCnfGetCount: the number of configurations on the card the device names ("mc00:" is port 0, slot 0), or a
// failure code.
int32_t HostNetConfigurationGetCount(const char* device);
// ezNetCnfGetCombinationList: fills the list record (kHostNetConfigurationListBytes) with at most maxEntries
// configurations; their number, 0 without any, or a failure code.
int32_t HostNetConfigurationGetList(const char* device, int32_t maxEntries, void* list);
// Starts the memory-card library the configuration library reads the card through; 0 when it runs.
int32_t HostNetStartCardLibrary();
