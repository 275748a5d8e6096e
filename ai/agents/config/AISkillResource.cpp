#include "ai/agents/config/AISkillResource.h"

#include "ai/agents/AIClassResolution.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"

DROVMARK_DEFINE_CLASS(AISkillResource, Resource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Body Goals", DROVMARK_MEMBER(mBodyGoals));
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Skills", DROVMARK_MEMBER(mSkills));
    DROVMARK_MESSAGE_HANDLER(MsgInit, ResolveClasses);
}

namespace
{

// The bases are found by name: the body goals and skills are the bodies' classes, registered with them. The skills'
// base is not named by their prefix ("AISkill" names no class).
void Resolve(const AISkillResource& resource, const char* prefix, const char* baseName, const Array<String>& names,
             Array<ClassDescriptor*>& classes)
{
    classes.Clear(false);
    const ClassDescriptor* base = ClassRegistry::FindClass(String(baseName));
    for (const String& name : names)
    {
        if (ClassDescriptor* found = ResolveAIClass("skill resource", resource.GetName(), prefix, name, base))
        {
            classes.Add(found);
        }
    }
}

} // namespace

void AISkillResource::ResolveClasses(MsgInit& message)
{
    ApplyAttributes(message);
    Resolve(*this, "AIBodyGoal", "AIBodyGoal", mBodyGoals, mBodyGoalClasses);
    Resolve(*this, "AISkill", "AISkillBase", mSkills, mSkillClasses);
}
