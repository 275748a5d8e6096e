# Checks a WAV file's first seconds of samples (48 kHz 16-bit stereo after a 44-byte header) by the SHA-256 of their
# bytes written as lower-case hex (CMake reads a binary file only so).
#   cmake -DWAV=file -DSECONDS=n -DSHA256=digest -P WavChecksum.cmake
math(EXPR length "${SECONDS} * 48000 * 4")
file(SIZE ${WAV} size)
math(EXPR needed "44 + ${length}")
if(size LESS needed)
    message(FATAL_ERROR "The WAV file (${size} bytes) holds less than ${SECONDS} s of sound")
endif()
file(READ ${WAV} samples OFFSET 44 LIMIT ${length} HEX)
string(SHA256 digest "${samples}")
if(NOT digest STREQUAL SHA256)
    message(FATAL_ERROR "The first ${SECONDS} s of ${WAV} have the checksum ${digest}, expected ${SHA256}")
endif()
