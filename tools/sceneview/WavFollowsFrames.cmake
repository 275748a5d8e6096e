# Runs sceneview headless with sound for a few frames and again for a second more (60 frames) into OUT/short.wav and
# OUT/long.wav, and fails unless the longer WAV is longer by a second of sound, within two frames: the scene and its
# sound keep the same clock. What the runs share (the loads before the first frame, the stops after the last) cancels
# out.
set(short_frames 10)
set(extra_frames 60)
# 48 kHz, 16-bit stereo; a field lasts 1001/60000 s.
set(bytes_per_second 192000)
set(bytes_per_frame 3200)
set(tolerance_frames 2)
math(EXPR long_frames "${short_frames} + ${extra_frames}")
foreach(run short long)
    file(REMOVE ${OUT}/${run}.wav)
    file(MAKE_DIRECTORY ${OUT})
    execute_process(COMMAND ${SCENEVIEW} --scene ${SCENE} --headless --frames ${${run}_frames} --disc ${DISC}
                            --wav ${OUT}/${run}.wav
                    RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "sceneview failed on the ${run} run (${result})")
    endif()
    # The data chunk's size, little-endian, right after its tag in the canonical header.
    file(READ ${OUT}/${run}.wav tag OFFSET 36 LIMIT 4 HEX)
    if(NOT tag STREQUAL "64617461")
        message(FATAL_ERROR "the ${run} WAV's data chunk is not where a canonical header puts it")
    endif()
    file(READ ${OUT}/${run}.wav size OFFSET 40 LIMIT 4 HEX)
    string(SUBSTRING "${size}" 0 2 b0)
    string(SUBSTRING "${size}" 2 2 b1)
    string(SUBSTRING "${size}" 4 2 b2)
    string(SUBSTRING "${size}" 6 2 b3)
    math(EXPR ${run}_bytes "0x${b3}${b2}${b1}${b0}")
endforeach()
math(EXPR added "${long_bytes} - ${short_bytes}")
# 60 fields of 1001/60000 s.
math(EXPR expected "${bytes_per_second} * ${extra_frames} * 1001 / 60000")
math(EXPR low "${expected} - ${tolerance_frames} * ${bytes_per_frame}")
math(EXPR high "${expected} + ${tolerance_frames} * ${bytes_per_frame}")
if(added LESS low OR added GREATER high)
    math(EXPR added_ms "${added} * 1000 / ${bytes_per_second}")
    message(FATAL_ERROR "${extra_frames} more frames added ${added_ms} ms of sound, not a second "
                        "(${short_bytes} and ${long_bytes} bytes)")
endif()
