# The sample level's route to just past the "YardGate" checkpoint, twice, each run's pictures (every 15th frame) and
# sound byte for byte the same; the first run's frames at four indices against their goldens, and its first seconds
# of sound against their checksum.
set(sample_frames ${CMAKE_CURRENT_BINARY_DIR}/sample-frames)
set(sample_frame_names "")
foreach(frame RANGE 0 615 15)
    string(LENGTH "${frame}" digits)
    math(EXPR zeros "5 - ${digits}")
    string(REPEAT "0" ${zeros} padding)
    list(APPEND sample_frame_names "frame_${padding}${frame}.png")
endforeach()
add_test(NAME main.game.TwoRunsOfTheSampleRouteWriteTheSameFramesAndSound
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:game>
                 "-DARGUMENTS=--headless;--level=Sample;--mode=Story;--mission=Sample;--frames=616;--seed=1;--png-every=15;--pad-script=${PROJECT_SOURCE_DIR}/data/level/Sample.pad"
                 -DOUTPUT=${sample_frames} "-DPICTURES=${sample_frame_names}"
                 -P ${PROJECT_SOURCE_DIR}/main/SameOutput.cmake)
set_tests_properties(main.game.TwoRunsOfTheSampleRouteWriteTheSameFramesAndSound PROPERTIES
                     LABELS main TIMEOUT 400 FIXTURES_SETUP sample-frames)
add_test(NAME main.game.TheSampleRoutesFramesMatchTheirGoldens
         COMMAND main_tests --gtest_filter=SampleLevelFrames.TheRoutesFramesAtFourIndicesMatchTheirGoldens)
set_tests_properties(main.game.TheSampleRoutesFramesMatchTheirGoldens PROPERTIES
                     LABELS main FIXTURES_REQUIRED sample-frames ENVIRONMENT "DROVMARK_SAMPLE_FRAMES=${sample_frames}/first")
add_test(NAME main.game.TheSampleRoutesFirstSecondsOfSoundMatchTheirChecksum
         COMMAND ${CMAKE_COMMAND} -DWAV=${sample_frames}/first/sound.wav -DSECONDS=4 -DSHA256=9ce136917776e1cf6caea5db2ebe7a037738cbb559ce8b2811a8f49e3a45dc36
                 -P ${PROJECT_SOURCE_DIR}/main/WavChecksum.cmake)
set_tests_properties(main.game.TheSampleRoutesFirstSecondsOfSoundMatchTheirChecksum PROPERTIES
                     LABELS main FIXTURES_REQUIRED sample-frames)
