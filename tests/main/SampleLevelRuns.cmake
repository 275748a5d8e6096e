# The sample level played by `game` itself, headless, from its story mode and its mission (game_test is main's).
# Without a pad the player stands at the spawn point: the frames run out, and the trace holds the scripts' start, the
# start checkpoint and their first update.
set(sample_start "M:OnIntro.M:OnLoad.G:OnLoad.M:OnInitialize.G:OnInitialize.M:OnCheckPoint:Start.")
game_test(StartsTheSampleLevelFromItsStoryModeAndMission ARGUMENTS --level=Sample --mode=Story --mission=Sample
          --frames=20
          EXPECT "Game 1 of the level \"Sample\": the frames ran out after 20 frames. result text \"${sample_start}G:OnUpdate.M:OnUpdate.\""
          REFUSE "script needed|failed in|no entity resource|made no actor|unresolved|Can't")
# Without its game-mode script the sample level cannot end either: the count is reported and the program fails.
game_test(TheSampleLevelWithoutItsGameModeScriptEndsTheGame ARGUMENTS --level=Sample --mode=Missing --mission=Sample
          STATUS 1 EXPECT "1 Gameplay-mode script needed, 0 found..!" "cannot be played without its two scripts"
          REFUSE "Game 1")

# The sample level played to its exit from its pad script, once: the whole route takes about 660 of its frames and
# every frame is drawn, so this run is the long one (a loaded machine may take a few minutes over it). It keeps a
# profile on a card folder of its own, saved after the level with the run's shots. The grenade brings the crate down
# with the profile as it does without one (the round trip's run below).
set(sample_homes ${CMAKE_CURRENT_BINARY_DIR}/sample-homes)
set(sample_pad ${PROJECT_SOURCE_DIR}/data/level/Sample.pad)
set(sample_route --headless --level=Sample --mode=Story --mission=Sample --pad-script=${sample_pad} --seed=1)
set(sample_end "M:Subtitle.M:Objective:DestroyCrate.M:OnCheckPoint:YardGate.M:Objective:ReachCheckpoint.M:Exit.")
add_test(NAME main.game.SampleHomesStartEmpty COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_homes})
set_tests_properties(main.game.SampleHomesStartEmpty PROPERTIES LABELS main FIXTURES_SETUP sample-homes)
add_test(NAME main.game.PlaysTheSampleLevelToItsExitFromItsPadScript
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:game>
                 "-DARGUMENTS=${sample_route};--frames=900;--profile=Sampler" -DSTATUS=0 -DRUN_TIMEOUT=580
                 "-DEXPECT=Game 1 of the level \"Sample\": the level ended after [0-9]+ frames. result text \"${sample_start}G:OnUpdate.M:OnUpdate.${sample_end}G:OnFinish.M:OnFinish.\";The profile \"Sampler\" was made on the memory card;The profile \"Sampler\" was saved to MC00:BEGQWT-61830[0-9A-F]+: 1 level played, 1 won, [1-9][0-9]* shots"
                 "-DREFUSE=failed|script needed|no entity resource|made no actor|unresolved|Can't"
                 -P ${PROJECT_SOURCE_DIR}/cmake/ExpectRun.cmake)
set_tests_properties(main.game.PlaysTheSampleLevelToItsExitFromItsPadScript PROPERTIES
                     LABELS main TIMEOUT 600 FIXTURES_REQUIRED sample-homes ENVIRONMENT "XDG_DATA_HOME=${sample_homes}")

# The checkpoint round trip at the yard's checkpoint, in a run whose frames run out some 30 frames after it and before
# the exit: A is restored at the last frame, B and C taken, and each check holds. Played without a profile, the route
# has brought the crate down by then.
add_test(NAME main.game.TheCheckpointRoundTripHoldsOnTheSampleLevel
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:game>
                 "-DARGUMENTS=${sample_route};--frames=645;--checkpoint-roundtrip" -DSTATUS=0 -DRUN_TIMEOUT=580
                 "-DEXPECT=Kept the checkpoint \"YardGate\" as A;Restoring A after [0-9]+ frames \\(the run's frames ran out\\);Checked: C equals B byte for byte;Checked: the player \"Kovra\" \\(ThirdPersonHumanoidActor\\) in B as in A;Checked: the health of the [1-9][0-9]* actors of A in B;Checked: A and B differ in [0-9]+ fields a load resets and in 0 other places;The round trip held;Game 1 of the level \"Sample\": the frames ran out after 645 frames. result text \"${sample_start}G:OnUpdate.M:OnUpdate.M:Subtitle.M:Objective:DestroyCrate.M:OnCheckPoint:YardGate."
                 "-DREFUSE=Failed|failed|differs: "
                 -P ${PROJECT_SOURCE_DIR}/cmake/ExpectRun.cmake)
set_tests_properties(main.game.TheCheckpointRoundTripHoldsOnTheSampleLevel PROPERTIES LABELS main TIMEOUT 600)

# Two shorter runs of the route's start (out of the spawn, over the clips, the look round) write the same pictures and
# sound byte for byte (the sounds the level releases while they load reach past 2.5 s).
add_test(NAME main.game.TwoRunsOfTheSampleLevelWriteTheSamePicturesAndSound
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:game>
                 "-DARGUMENTS=--headless;--level=Sample;--mode=Story;--mission=Sample;--frames=75;--seed=1;--png-every=25;--pad-script=${sample_pad}"
                 -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/sample-same-output
                 "-DPICTURES=frame_00000.png;frame_00025.png;frame_00050.png"
                 -P ${PROJECT_SOURCE_DIR}/main/SameOutput.cmake)
set_tests_properties(main.game.TwoRunsOfTheSampleLevelWriteTheSamePicturesAndSound PROPERTIES LABELS main TIMEOUT 150)

# The card's work before the level is no game time: with a profile made on the card as the level starts, the test
# level's first frames step as they do without one, and the level runs its whole course (the bridge's checkpoint and
# triggers) to its end after the same 50 frames.
game_test(AProfileMadeAsTheLevelStartsLeavesTheLevelsFramesAsTheyAre
          ARGUMENTS --level=Test --mode=Test --mission=Test --frames=200 --seed=1 --profile=Paced
          EXPECT "The profile \"Paced\" was made on the memory card"
                 "Game 1 of the level \"Test\": the level ended after 50 frames. result text \"[^\"]*M:OnCheckPoint:Bridge.[^\"]*M:Trigger_Up:Bridge.[^\"]*M:Trigger_Up:Embers.[^\"]*G:OnFinish.M:OnFinish.\""
                 "The profile \"Paced\" was saved to MC00:BEGQWT-61830[0-9A-F]+: 1 level played, 1 won"
          REFUSE "failed|Can't")
set_tests_properties(main.game.AProfileMadeAsTheLevelStartsLeavesTheLevelsFramesAsTheyAre PROPERTIES
                     FIXTURES_REQUIRED sample-homes ENVIRONMENT "XDG_DATA_HOME=${sample_homes}/paced")
