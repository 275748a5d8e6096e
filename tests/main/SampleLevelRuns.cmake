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
