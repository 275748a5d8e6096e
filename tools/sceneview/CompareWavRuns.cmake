# Runs sceneview headless with sound twice into OUT/first.wav and OUT/second.wav and fails unless the two files are the
# same and the first second of the mix (48 kHz, 16-bit stereo, right after the 44-byte header) has the checksum
# EXPECTED: the SHA-256 of
# those bytes' text in lowercase hex (what file(READ ... HEX) gives).
set(frames 60)
set(header_bytes 44)
set(second_bytes 192000)
foreach(run first second)
    file(REMOVE ${OUT}/${run}.wav)
    file(MAKE_DIRECTORY ${OUT})
    execute_process(COMMAND ${SCENEVIEW} --scene ${SCENE} --headless --frames ${frames} --disc ${DISC}
                            --wav ${OUT}/${run}.wav
                    RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "sceneview failed on the ${run} run (${result})")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/first.wav ${OUT}/second.wav RESULT_VARIABLE different)
if(NOT different EQUAL 0)
    message(FATAL_ERROR "the WAV differs between the two runs")
endif()
# The data chunk must start right after the canonical header, or the bytes read below are not the mix's first second.
file(READ ${OUT}/first.wav chunk OFFSET 36 LIMIT 4 HEX)
if(NOT chunk STREQUAL "64617461")
    message(FATAL_ERROR "the WAV's data chunk is not where a canonical header puts it")
endif()
file(READ ${OUT}/first.wav mix OFFSET ${header_bytes} LIMIT ${second_bytes} HEX)
string(LENGTH "${mix}" digits)
math(EXPR expected_digits "${second_bytes} * 2")
if(NOT digits EQUAL expected_digits)
    message(FATAL_ERROR "the WAV holds less than a second of sound")
endif()
string(SHA256 sum "${mix}")
if(NOT sum STREQUAL EXPECTED)
    message(FATAL_ERROR "the WAV's first second has the checksum ${sum}, not ${EXPECTED}")
endif()
