# Runs the game writing its sound to a WAV file (48 kHz 16-bit stereo, a 44-byte header) and checks that each window
# given holds sound: a window of only zero samples is silence.
#   cmake -DPROGRAM=path -DARGUMENTS=a;b -DWAV=file -DWINDOWS=from-to;from-to (milliseconds) -P WavHeard.cmake
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS} --wav=${WAV} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE output TIMEOUT 170)
if(NOT "${status}" STREQUAL "0")
    message("${output}")
    message(FATAL_ERROR "${PROGRAM} ended with status ${status}")
endif()
file(SIZE ${WAV} size)
foreach(window IN LISTS WINDOWS)
    string(REPLACE "-" ";" bounds "${window}")
    list(GET bounds 0 from)
    list(GET bounds 1 to)
    math(EXPR offset "44 + (${from} * 48000 / 1000) * 4")
    math(EXPR length "((${to} - ${from}) * 48000 / 1000) * 4")
    if(offset GREATER_EQUAL size)
        message(FATAL_ERROR "The WAV file (${size} bytes) ends before ${from} ms")
    endif()
    file(READ ${WAV} samples OFFSET ${offset} LIMIT ${length} HEX)
    if(NOT samples MATCHES "[1-9a-f]")
        message(FATAL_ERROR "The WAV file is silent from ${from} ms to ${to} ms")
    endif()
endforeach()
