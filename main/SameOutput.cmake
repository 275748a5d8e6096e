# Runs the game twice, each time with its output in a folder of its own, and checks that both runs wrote the same
# files byte for byte: the pictures named, and the sound.
#   cmake -DPROGRAM=path -DARGUMENTS=a;b -DOUTPUT=folder -DPICTURES=frame_00000.png;... -P SameOutput.cmake
# Every picture in PICTURES must be there, and nothing else named like a picture; the WAV must hold sound, and with
# -DSAME_SOUND=OFF it is not compared.
if(NOT DEFINED SAME_SOUND)
    set(SAME_SOUND ON)
endif()
foreach(run first second)
    file(REMOVE_RECURSE ${OUTPUT}/${run})
    execute_process(COMMAND ${PROGRAM} ${ARGUMENTS} --out=${OUTPUT}/${run} RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE output TIMEOUT 170)
    if(NOT "${status}" STREQUAL "0")
        message("${output}")
        message(FATAL_ERROR "The ${run} run ended with status ${status}")
    endif()
    file(GLOB written RELATIVE ${OUTPUT}/${run} ${OUTPUT}/${run}/frame_*.png)
    list(SORT written)
    if(NOT "${written}" STREQUAL "${PICTURES}")
        message(FATAL_ERROR "The ${run} run wrote the pictures \"${written}\", expected \"${PICTURES}\"")
    endif()
endforeach()
file(SIZE ${OUTPUT}/first/sound.wav size)
# A 44-byte header and a second at least of 48 kHz 16-bit stereo.
if(size LESS 192044)
    message(FATAL_ERROR "The WAV file holds ${size} bytes, less than a second of sound")
endif()
set(compared ${PICTURES})
if(SAME_SOUND)
    list(APPEND compared sound.wav)
endif()
foreach(name IN LISTS compared)
    file(SHA256 ${OUTPUT}/first/${name} first)
    file(SHA256 ${OUTPUT}/second/${name} second)
    if(NOT first STREQUAL second)
        message(FATAL_ERROR "The two runs wrote different ${name}")
    endif()
endforeach()
