# The checkpoint round trip of the sample level in runs that go on to the exit (included from main's tests, after
# SampleLevelRuns.cmake, whose route variables it uses). The route's "YardGate" checkpoint comes some 45 frames
# before the exit.

# Restored 20 frames after "YardGate" and played on: the player is back at the checkpoint, the mission's "gLevelDone"
# is nil again, and the route still takes him over the exit, which the trace shows after the two checkpoints the round
# trip took (each runs "OnCheckPoint" once more).
set(sample_round_trip_checks
    "Checked: C equals B byte for byte"
    "Checked: the player \"Kovra\" \\(ThirdPersonHumanoidActor\\) in B as in A"
    "Checked: the health of the [1-9][0-9]* actors of A in B"
    "Checked: A and B differ in [0-9]+ fields a load resets and in 0 other places"
    "The round trip held")
set(sample_yard "M:OnCheckPoint:YardGate.M:Objective:ReachCheckpoint.")
add_test(NAME main.game.TheSampleLevelPlaysOnToItsExitAfterARoundTripPastItsCheckpoint
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:game>
                 "-DARGUMENTS=${sample_route};--frames=900;--checkpoint-roundtrip;--checkpoint-roundtrip-after=20"
                 -DSTATUS=0 -DRUN_TIMEOUT=580
                 "-DEXPECT=Kept the checkpoint \"YardGate\" as A;Restoring A after 20 frames\n;${sample_round_trip_checks};Game 1 of the level \"Sample\": the level ended after [0-9]+ frames. result text \"[^\"]*${sample_yard}${sample_yard}${sample_yard}M:Exit.G:OnFinish.M:OnFinish.\""
                 "-DREFUSE=Failed|failed|differs: |script needed|unresolved"
                 -P ${PROJECT_SOURCE_DIR}/cmake/ExpectRun.cmake)
set_tests_properties(main.game.TheSampleLevelPlaysOnToItsExitAfterARoundTripPastItsCheckpoint PROPERTIES LABELS main
                     TIMEOUT 600)

# Restored in the frame the exit ends the level, after the mission set "gLevelDone" and copied it into the game-mode
# script: the restore clears it in both, so B holds A's globals. The restore comes after the level's last frame, so
# the run ends on the frame an un-restored run ends on, with the trace of the exit before the round trip's two
# checkpoints.
add_test(NAME main.game.TheSampleLevelsRoundTripInTheFrameOfItsExitHolds
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:game>
                 "-DARGUMENTS=${sample_route};--frames=900;--checkpoint-roundtrip" -DSTATUS=0 -DRUN_TIMEOUT=580
                 "-DEXPECT=Kept the checkpoint \"YardGate\" as A;Restoring A after [0-9]+ frames \\(the level ended\\);${sample_round_trip_checks};Game 1 of the level \"Sample\": the level ended after [0-9]+ frames. result text \"[^\"]*${sample_yard}M:Exit.G:OnFinish.M:OnFinish.${sample_yard}${sample_yard}\""
                 "-DREFUSE=Failed|failed|differs: |script needed|unresolved"
                 -P ${PROJECT_SOURCE_DIR}/cmake/ExpectRun.cmake)
set_tests_properties(main.game.TheSampleLevelsRoundTripInTheFrameOfItsExitHolds PROPERTIES LABELS main TIMEOUT 600)
