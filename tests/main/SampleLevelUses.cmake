# The sample level's props used by the player from pad routes, played by `game` headless: the driver reports each use
# the player starts and stops with where he stands (main/PlayerUseLog.h).
set(uses_route --level=Sample --mode=Story --mission=Sample --seed=1)
# Each route also writes its pictures into a folder of its own under use-frames, for their goldens (at the end); the
# folder is emptied first, so that a route that stops writing cannot leave an older run's pictures to be compared.
set(use_frames ${CMAKE_CURRENT_BINARY_DIR}/use-frames)
add_test(NAME main.game.UseRoutesStartWithoutPictures COMMAND ${CMAKE_COMMAND} -E rm -rf ${use_frames})
set_tests_properties(main.game.UseRoutesStartWithoutPictures PROPERTIES LABELS main FIXTURES_SETUP use-frames-empty)
# From the spawn, a side step and straight at the low wall with Action held: the vault starts as he reaches the wall
# and lands him 0.5 m past it on the floor, still going forward.
game_test(VaultsTheLowWallOfTheSampleLevelsFirstRoom
          ARGUMENTS ${uses_route} --frames=150 --pad-script=${PROJECT_SOURCE_DIR}/data/level/SampleVault.pad
                    --png-every=5 --out=${use_frames}/vault FIXTURES use-frames-empty
          EXPECT "The player starts vaulting after frame 9[0-9] at \\(3.0[0-9], 2.[3-6][0-9], 0.00\\)"
                 "The player stops vaulting after frame 1[01][0-9] at height 0.00 \\(2.9[0-9], 4.[5-9][0-9], 0.00\\)"
          REFUSE "failed|Can't|unresolved")
# Through the level as Sample.pad goes as far as the second room, then into the yard and up to the ladder on its east
# wall, facing it: Action starts the climb there. On the rungs one rung up and one down, then down again steps him off
# at the ladder's foot; Action takes him on again, and the stick held forward climbs to the top, whose dismount puts
# him on the gallery 2 m up.
game_test(ClimbsTheLadderInTheSampleLevelsYardUpAndDownAndOntoTheGallery
          ARGUMENTS ${uses_route} --frames=1100 --pad-script=${PROJECT_SOURCE_DIR}/data/level/SampleLadder.pad
                    --png-every=40 --out=${use_frames}/ladder FIXTURES use-frames-empty
          EXPECT "The player starts climbing a ladder after frame 78[5-9] at \\(4.[5-9][0-9], 1[78].[0-9][0-9], 0.00\\)"
                 "The player stops climbing a ladder after frame 9[01][0-9] at height 0.00 \\(3.7[0-9], 18.0[0-9], 0.00\\)"
                 "The player starts climbing a ladder after frame 94[0-4] at \\(4.[0-9][0-9], 18.[0-9][0-9], 0.00\\)"
                 "The player stops climbing a ladder after frame 10[34][0-9] at height 2.00 \\(4.0[0-9], 18.0[0-9], 2.00\\)"
          REFUSE "failed|Can't|unresolved|gives up")
# As Sample.pad into the yard, then north past the gallery to the short ladder at its north end, climbed facing south
# with Action held: its reversed top puts him on the gallery 2 m up, one metre behind the ladder. Turned round there
# to face north over its top, he is taken on at the top from behind and climbs down to the foot, stepping off 1.25 m
# in front of it.
game_test(ClimbsTheReversedTopLadderInTheSampleLevelsYardOntoTheGalleryBehindItAndBack
          ARGUMENTS ${uses_route} --frames=1170 --pad-script=${PROJECT_SOURCE_DIR}/data/level/SampleBackLadder.pad
                    --png-every=60 --out=${use_frames}/backladder FIXTURES use-frames-empty
          EXPECT "The player starts climbing a ladder after frame 8[12][0-9] at \\(4.1[0-9], 20.[0-2][0-9], 0.00\\)"
                 "The player stops climbing a ladder after frame 8[6-9][0-9] at height 2.00 \\(4.1[0-9], 18.0[0-9], 2.00\\)"
                 "The player starts climbing a ladder after frame 9[6-9][0-9] at \\(4.1[0-9], 18.[6-9][0-9], 2.00\\)"
                 "The player stops climbing a ladder after frame 11[0-9][0-9] at height 0.00 \\(4.1[0-9], 20.2[0-9], 0.00\\)"
          REFUSE "failed|Can't|unresolved|gives up")
set_tests_properties(main.game.VaultsTheLowWallOfTheSampleLevelsFirstRoom
                     main.game.ClimbsTheLadderInTheSampleLevelsYardUpAndDownAndOntoTheGallery
                     main.game.ClimbsTheReversedTopLadderInTheSampleLevelsYardOntoTheGalleryBehindItAndBack
                     PROPERTIES FIXTURES_SETUP use-frames)
# The hands on those routes against their goldens: vaulting, on the rungs of both ladders and back on the gallery.
add_test(NAME main.game.TheUseRoutesFramesMatchTheirGoldens COMMAND main_tests --gtest_filter=SampleUseFrames.*)
set_tests_properties(main.game.TheUseRoutesFramesMatchTheirGoldens PROPERTIES
                     LABELS main FIXTURES_REQUIRED use-frames ENVIRONMENT "DROVMARK_USE_FRAMES=${use_frames}")
# From the spawn, a step back and a side step to the east side of the slab over the crawl space, and a quarter turn
# to face in under it: cross starts Kovra's crawl there; she crawls in under the slab and, by a side step, out from
# under its north side, where the crawl ends.
game_test(KovraCrawlsUnderTheSlabInTheSampleLevelsFirstRoom
          ARGUMENTS ${uses_route} --frames=280 --pad-script=${PROJECT_SOURCE_DIR}/data/level/SampleCrawl.pad
          EXPECT "The player starts crawling after frame 12[0-9] at \\(-2.[2-4][0-9], 1.[5-7][0-9], 0.00\\)"
                 "The player stops crawling after frame 1[89][0-9] at height 0.00 \\(-3.[4-7][0-9], 2.[45][0-9], 0.00\\)"
          REFUSE "failed|Can't|unresolved|gives up")
# Through the level as SampleLadder.pad goes into the yard, then west up to the rope there: cross takes Kovra onto
# it; after a rest the stick held forward climbs it, turns her to its back near the top and dismounts her onto the
# loft 4 m up. The run writes its frame 700, where she stands at the rope with its use prompt shown, for its golden.
set(rope_frames ${CMAKE_CURRENT_BINARY_DIR}/rope-frames)
game_test(KovraClimbsTheRopeInTheSampleLevelsYardOntoTheLoft
          ARGUMENTS ${uses_route} --frames=1000 --pad-script=${PROJECT_SOURCE_DIR}/data/level/SampleRope.pad
          --out=${rope_frames} --png-every=700
          EXPECT "The player starts climbing a rope after frame 70[0-9] at \\(-3.[0-4][0-9], 18.[0-4][0-9], 0.00\\)"
                 "The player stops climbing a rope after frame 9[0-4][0-9] at height 4.00 \\(-3.50, 18.50, 4.00\\)"
          REFUSE "failed|Can't|unresolved|gives up")
set_tests_properties(main.game.KovraClimbsTheRopeInTheSampleLevelsYardOntoTheLoft PROPERTIES FIXTURES_SETUP rope-frames)
add_test(NAME main.game.TheRopeRoutesPromptFrameMatchesItsGolden
         COMMAND main_tests --gtest_filter=SampleLevelFrames.TheRopeRoutesPromptFrameMatchesItsGolden)
set_tests_properties(main.game.TheRopeRoutesPromptFrameMatchesItsGolden PROPERTIES
                     LABELS main FIXTURES_REQUIRED rope-frames ENVIRONMENT "DROVMARK_ROPE_FRAMES=${rope_frames}")
