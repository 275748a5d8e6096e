/*
 * Runs the shared mounted-weapon service contract against FakeMountedAI, through a maker that
 * supplies the service, one agent and tokens for skills and bodies.
 */
#include "tests/support/FakeMountedAI.h"
#include "tests/support/AIMountedWeaponServiceContract.h"

namespace
{

// The fake knows skills by their names.
struct FakeMaker
{
    AIMountedWeaponService& Service() { return mAI; }
    CoreObject* Agent() { return mAgent.Get(); }
    Counted<CoreObject> MakeSkill(int index) { return Counted<CoreObject>(FakeMountedAI::MakeToken(SkillName(index))); }
    // Just indices 0 and 1 give distinct names; an index above 1 repeats the name of 1.
    const char* SkillName(int index) { return index == 0 ? "AISkillAimAtZor" : "AISkillUseGunZor"; }
    Counted<CoreObject> MakeBody() { return Counted<CoreObject>(FakeMountedAI::MakeToken("body")); }

    FakeMountedAI mAI;
    Counted<CoreObject> mAgent{FakeMountedAI::MakeToken("agent")};
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(FakeMountedAI, AIMountedWeaponServiceContract, FakeMaker);
