/*
 * Matches the goals posted in the slots with the skills that can carry them out. Posting and
 * clearing touch only slots, flags and the goal itself; skills are started, stopped and run from
 * Update. The link from a skill to its goal is kept in the skill, so finding who serves a goal
 * means searching the skill list. Slots and skills hold plain pointers into the goal pool, so both
 * must let go of a goal before the pool releases it.
 */
#include "ai/bodies/AIBodyGoalContainer.h"

#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/system/Report.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"

namespace
{

// Compares the classes themselves, not their ancestry: asking for a base class does not find an
// object of a class derived from it.
bool IsExactly(const CoreObject* object, const ClassDescriptor* objectClass)
{
    return object->GetClassDescriptor()->GetNameHash() == objectClass->GetNameHash();
}

} // namespace

AIBodyGoalContainer::AIBodyGoalContainer() = default;

AIBodyGoalContainer::~AIBodyGoalContainer()
{
    // The skills may point at pooled goals; they go first.
    mSkills.Clear(false);
    for (AIBodyGoal*& slot : mSlots)
    {
        slot = nullptr;
    }
    mGoals.Clear(false);
}

void AIBodyGoalContainer::SetBody(AIBodyInterface* body)
{
    // Goals and skills added later are not bound by AddGoal or AddSkill; they need a body of their
    // own or another call of this method.
    mBody.Reset(body);
    for (const Counted<AIBodyGoal>& goal : mGoals)
    {
        goal->SetBody(body);
    }
    for (const Counted<AISkillBase>& skill : mSkills)
    {
        skill->SetBody(body);
    }
}

void AIBodyGoalContainer::AddGoal(AIBodyGoal* goal)
{
    // Duplicates are not refused, but FindGoal returns the first match, so a second goal of the
    // same class is never posted by SetGoal.
    if (goal != nullptr)
    {
        mGoals.Add(Counted<AIBodyGoal>(goal));
    }
}

void AIBodyGoalContainer::ReserveGoals(int32_t capacity)
{
    mGoals.Reserve(capacity);
}

// Skills are detached but not stopped here. One that is still busy has no goal afterwards, which
// is how StopOrphanedSkills recognises it in the next update.
void AIBodyGoalContainer::ClearGoalPool()
{
    for (AIBodyGoal*& slot : mSlots)
    {
        slot = nullptr;
    }
    // A skill still pointing at a pooled goal would read it after its release.
    for (const Counted<AISkillBase>& skill : mSkills)
    {
        skill->DetachGoal();
    }
    mGoals.Clear(false);
}

AIBodyGoal* AIBodyGoalContainer::FindGoal(const ClassDescriptor* goalClass) const
{
    if (goalClass == nullptr)
    {
        return nullptr;
    }
    for (const Counted<AIBodyGoal>& goal : mGoals)
    {
        if (IsExactly(goal.Get(), goalClass))
        {
            return goal.Get();
        }
    }
    return nullptr;
}

void AIBodyGoalContainer::SetGoal(int32_t slot, const ClassDescriptor* goalClass)
{
    if (slot < 0 || slot >= kSlotCount)
    {
        ReportUnder("AI", "Body goal slot %d is outside 0 to 8: refused", slot);
        return;
    }
    AIBodyGoal* held = mSlots[slot];
    if (held != nullptr && goalClass != nullptr && IsExactly(held, goalClass))
    {
        // The slot can hold an inactive goal when the same goal was also posted in another slot
        // and cleared there; posting it again revives it.
        if (!held->IsActive())
        {
            // The done flag goes first: RetireGoals takes out an active goal that is done, so a
            // flag left from its last use would end it at the next update.
            held->SetDone(false);
            held->SetActive(true);
            held->Activate();
        }
        return;
    }
    AIBodyGoal* goal = FindGoal(goalClass);
    // A null or unpooled class leaves the slot empty at once. The goal that was here stays active
    // until RetireGoals finds it in no slot.
    mSlots[slot] = goal;
    if (goal != nullptr && !goal->IsActive())
    {
        goal->SetDone(false);
        goal->SetActive(true);
        goal->Activate();
    }
}

void AIBodyGoalContainer::ClearGoal(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
    {
        ReportUnder("AI", "Body goal slot %d is outside 0 to 8: refused", slot);
        return;
    }
    if (mSlots[slot] != nullptr)
    {
        mSlots[slot]->SetActive(false);
        mSlots[slot] = nullptr;
    }
}

void AIBodyGoalContainer::ClearAllGoals()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        ClearGoal(slot);
    }
}

AIBodyGoal* AIBodyGoalContainer::GetSlot(int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount ? mSlots[slot] : nullptr;
}

// Slot 0 gives 9 and slot 8 gives 1. The search starts at the highest slot, so a goal in slots 2
// and 5 ranks 7.
int32_t AIBodyGoalContainer::GetGoalRank(const AIBodyGoal* goal) const
{
    if (goal == nullptr)
    {
        return 0;
    }
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (mSlots[slot] == goal)
        {
            return kSlotCount - slot;
        }
    }
    return 0;
}

void AIBodyGoalContainer::AddSkill(AISkillBase* skill)
{
    if (skill != nullptr)
    {
        mSkills.Add(Counted<AISkillBase>(skill));
    }
}

void AIBodyGoalContainer::AddSkills(const Array<Counted<AISkillBase>>& skills)
{
    for (const Counted<AISkillBase>& skill : skills)
    {
        AddSkill(skill.Get());
    }
}

void AIBodyGoalContainer::ReserveSkills(int32_t capacity)
{
    mSkills.Reserve(capacity);
}

void AIBodyGoalContainer::ClearSkills()
{
    mSkills.Clear(false);
}

void AIBodyGoalContainer::CopySkillsTo(Array<Counted<AISkillBase>>& skills) const
{
    for (const Counted<AISkillBase>& skill : mSkills)
    {
        skills.Add(skill);
    }
}

AISkillBase* AIBodyGoalContainer::GetSkillOfClass(const ClassDescriptor* skillClass) const
{
    if (skillClass == nullptr)
    {
        return nullptr;
    }
    for (const Counted<AISkillBase>& skill : mSkills)
    {
        if (IsExactly(skill.Get(), skillClass))
        {
            return skill.Get();
        }
    }
    return nullptr;
}

AISkillBase* AIBodyGoalContainer::GetSkillOfClass(const String& className) const
{
    return GetSkillOfClass(ClassRegistry::FindClass(className));
}

AISkillBase* AIBodyGoalContainer::CreateSkill(Array<Counted<AISkillBase>>& skills, const String& className,
                                              AIBodyInterface* body)
{
    ClassDescriptor* skillClass = ClassRegistry::FindClass(className);
    // The kind is checked before anything is made because the static_cast below relies on it.
    if (skillClass == nullptr || !skillClass->IsKindOf(&AISkillBase::StaticClassDescriptor))
    {
        ReportUnder("AI", "No skill class \"%s\" to make", className.GetText());
        return nullptr;
    }
    SendCreateCallback callback(nullptr);
    Counted<CoreObject> object(ClassRegistry::CreateObject(skillClass, callback));
    if (object == nullptr)
    {
        return nullptr;
    }
    AISkillBase* skill = static_cast<AISkillBase*>(object.Get());
    skill->SetBody(body);
    skills.Add(Counted<AISkillBase>(skill));
    // The list's reference keeps the skill alive once the local one is gone, so the returned
    // pointer is good only while some counted holder remains.
    return skill;
}

// The goals keep their active flag, so HasActiveGoal can still answer true until the next update.
void AIBodyGoalContainer::Reset(AIBodyInterface* body)
{
    SetBody(body);
    for (AIBodyGoal*& slot : mSlots)
    {
        slot = nullptr;
    }
}

bool AIBodyGoalContainer::HasActiveGoal() const
{
    for (const Counted<AIBodyGoal>& goal : mGoals)
    {
        if (goal->IsActive())
        {
            return true;
        }
    }
    return false;
}

bool AIBodyGoalContainer::HasBusySkill() const
{
    for (const Counted<AISkillBase>& skill : mSkills)
    {
        if (skill->IsBusy())
        {
            return true;
        }
    }
    return false;
}

AISkillBase* AIBodyGoalContainer::FindRunningSkill(const AIBodyGoal* goal) const
{
    for (const Counted<AISkillBase>& skill : mSkills)
    {
        // A null goal would match the first skill that has none, so callers pass a real goal.
        if (skill->GetGoal() == goal)
        {
            return skill.Get();
        }
    }
    return nullptr;
}

void AIBodyGoalContainer::RetireGoals()
{
    for (const Counted<AIBodyGoal>& goal : mGoals)
    {
        if (!goal->IsActive() || !(goal->IsDone() || GetGoalRank(goal.Get()) == 0))
        {
            continue;
        }
        goal->SetActive(false);
        for (const Counted<AISkillBase>& skill : mSkills)
        {
            if (skill->GetGoal() == goal.Get())
            {
                // Detached rather than stopped: StopOrphanedSkills runs next and asks first
                // whether the skill can stop.
                skill->DetachGoal();
            }
        }
    }
    for (AIBodyGoal*& slot : mSlots)
    {
        // Also empties any further slot of a goal that ClearGoal deactivated through just one of
        // them, so its rank is 0 when orphaned skills are looked for.
        if (slot != nullptr && !slot->IsActive())
        {
            slot = nullptr;
        }
    }
}

void AIBodyGoalContainer::StopOrphanedSkills()
{
    for (const Counted<AISkillBase>& skill : mSkills)
    {
        if (!skill->IsBusy())
        {
            continue;
        }
        const AIBodyGoal* goal = skill->GetGoal();
        if (goal == nullptr || GetGoalRank(goal) == 0)
        {
            if (skill->CanStop(*this))
            {
                skill->Stop(*this);
            }
            else
            {
                // The skill stays busy without a goal: it keeps its body parts and its updates,
                // and each later update tries again to stop it.
                skill->DetachGoal();
            }
        }
    }
}

// The current skill is beaten only by a strictly higher score, so equal scores do not make the
// body switch back and forth. With the current at 5 and candidates at 5, 7 and 7, the first 7 in
// list order wins. Without a current skill, a candidate needs a score above 0.
AISkillBase* AIBodyGoalContainer::ChooseSkill(const AIBodyGoal* goal, AISkillBase* current, uint32_t claimed) const
{
    AISkillBase* best = current;
    int32_t bestScore = current != nullptr ? current->Score(goal, *this) : 0;
    const int32_t rank = GetGoalRank(goal);
    for (const Counted<AISkillBase>& candidate : mSkills)
    {
        AISkillBase* skill = candidate.Get();
        if ((skill->GetBodyParts() & claimed) != 0 || !skill->CanExecute(goal) || !skill->CanRun(*this))
        {
            continue;
        }
        // A skill busy with a lower slot's goal can be taken over; one busy with this goal or a higher one cannot.
        if (skill->GetGoal() != nullptr && GetGoalRank(skill->GetGoal()) >= rank)
        {
            // For example, a goal in slot 2 (rank 7) may take a skill from slot 4 (rank 5) but not
            // from slot 1 (rank 8).
            continue;
        }
        const int32_t score = skill->Score(goal, *this);
        if (score > bestScore)
        {
            best = skill;
            bestScore = score;
        }
    }
    return best;
}

void AIBodyGoalContainer::Update(const AIFrameTime& frameTime)
{
    // The body may be swapped by a skill's update (a mount); it lives for this whole update.
    const Counted<AIBodyInterface> body = mBody;
    if (body != nullptr)
    {
        body->BeginUpdate(frameTime);
    }
    RetireGoals();
    StopOrphanedSkills();

    uint32_t claimed = 0;
    // Parts of skills that cannot be interrupted are claimed before any slot is served, otherwise
    // a high slot could start a second skill on them.
    for (const Counted<AISkillBase>& skill : mSkills)
    {
        if (skill->IsBusy() && !skill->CanStop(*this))
        {
            claimed |= skill->GetBodyParts();
        }
    }

    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        AIBodyGoal* goal = mSlots[slot];
        // A goal posted in two slots is served once, for its higher slot: served again for the lower one, its skill
        // would find its own parts claimed and hand the goal to a rival, every update.
        if (goal == nullptr || GetGoalRank(goal) != kSlotCount - slot)
        {
            continue;
        }
        AISkillBase* current = FindRunningSkill(goal);
        if (current != nullptr && !current->CanStop(*this))
        {
            continue;
        }
        if (current != nullptr && ((current->GetBodyParts() & claimed) != 0 || !current->CanRun(*this)))
        {
            // A higher slot has taken the parts, or the skill can no longer run; the goal then
            // looks for a replacement like one that has none.
            current->Stop(*this);
            current = nullptr;
        }
        AISkillBase* best = ChooseSkill(goal, current, claimed);
        if (best == nullptr)
        {
            if (current != nullptr)
            {
                current->Stop(*this);
            }
            continue;
        }
        // Claimed also when the skill merely carries on, so lower slots cannot use these parts in
        // this update.
        claimed |= best->GetBodyParts();
        if (best == current)
        {
            continue;
        }
        if (current != nullptr)
        {
            // The old skill ends before the new one starts, as the two may share body parts.
            current->Stop(*this);
        }
        best->Start(frameTime, *this, goal);
    }

    // By index: a skill's update may change the list (a mount swaps it); the count is read each time.
    for (int32_t index = 0; index < mSkills.GetCount(); ++index)
    {
        // The counted copy keeps the skill alive if its own update drops it from the list.
        const Counted<AISkillBase> skill = mSkills[index];
        if (skill->IsBusy())
        {
            skill->Update(frameTime, *this);
        }
    }
    if (body != nullptr)
    {
        // Goes to the object that received BeginUpdate, even if the container has been given
        // another body meanwhile.
        body->EndUpdate(frameTime);
    }
}
