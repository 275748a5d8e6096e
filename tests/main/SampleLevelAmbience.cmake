# The sample level's ambience, heard in the WAV of a headless run: the player stands at the spawn in the first room,
# whose zone plays the ambience stream's hum, and nothing else in the level sounds while he stands there (without the
# stream these windows are silent).
add_test(NAME main.game.TheSampleLevelsAmbienceIsHeardInTheWav
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:game>
                 "-DARGUMENTS=--headless;--level=Sample;--mode=Story;--mission=Sample;--frames=60;--seed=1"
                 -DWAV=${CMAKE_CURRENT_BINARY_DIR}/sample-level-ambience.wav "-DWINDOWS=500-1000;2000-2500"
                 -P ${PROJECT_SOURCE_DIR}/main/WavHeard.cmake)
set_tests_properties(main.game.TheSampleLevelsAmbienceIsHeardInTheWav PROPERTIES LABELS main TIMEOUT 120)
