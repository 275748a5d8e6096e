/*
 * Keeps the agents' skills and weapon interfaces in maps that a test can also read and fill
 * directly. Skills are counted references held in order per agent, and looking up an agent without
 * an entry creates an empty list.
 */
#include "tests/support/FakeMountedAI.h"

DROVMARK_DEFINE_CLASS(MountedToken, CoreObject) {}

CoreObject* FakeMountedAI::FindSkill(CoreObject* agent, const String& className)
{
    for (const Counted<CoreObject>& skill : mSkills[agent])
    {
        // The first skill of the name wins, as AddSkills appends without looking for duplicates.
        if (skill->GetName() == className)
        {
            return skill.Get();
        }
    }
    return nullptr;
}

void FakeMountedAI::CopySkills(CoreObject* agent, Array<Counted<CoreObject>>& skills)
{
    for (const Counted<CoreObject>& skill : mSkills[agent])
    {
        skills.Add(skill);
    }
}

void FakeMountedAI::AddSkills(CoreObject* agent, const Array<Counted<CoreObject>>& skills)
{
    for (const Counted<CoreObject>& skill : skills)
    {
        mSkills[agent].Add(skill);
    }
}

void FakeMountedAI::CreateWeaponInterfaces(WeaponFunctionService* first, WeaponFunctionService* second,
                                           Array<Counted<CoreObject>>& interfaces)
{
    for (WeaponFunctionService* mode : {first, second})
    {
        // A null mode gets no interface, so the array grows by none, one or two;
        // GetInterfaceFireMode later finds the recorded mode by the token's address.
        if (mode != nullptr)
        {
            Counted<CoreObject> token(MakeToken("interface"));
            mInterfaceModes[token.Get()] = mode;
            interfaces.Add(token);
        }
    }
}

MountedToken* FakeMountedAI::MakeToken(const char* name)
{
    auto* token = new MountedToken();
    token->mName = String(name);
    return token;
}

std::vector<std::string> FakeMountedAI::SkillNames(CoreObject* agent)
{
    std::vector<std::string> names;
    for (const Counted<CoreObject>& skill : mSkills[agent])
    {
        names.emplace_back(skill->GetName().GetText());
    }
    return names;
}
