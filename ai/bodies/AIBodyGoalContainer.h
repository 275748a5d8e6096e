#pragma once

#include "ai/bodies/AIFrameTime.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"

#include <cstdint>

class AIBodyGoal;
class AIBodyInterface;
class AISkillBase;
class ClassDescriptor;

// The bridge between what an individual's actions want and what its body does: the body, one pooled goal per goal
// class, nine prioritised slots (0 highest) and the skills in their resource's order. Each update retires finished
// and unslotted goals, stops skills whose goal went (unless they cannot stop), gives each slot, highest first, the
// best-scoring skill whose body parts are free, and then runs every running skill in list order. A plain member of
// its individual; it holds the body, the goals and the skills counted, the slots as plain views into the pool.
// Main thread only.
class AIBodyGoalContainer
{
public:
    static constexpr int32_t kSlotCount = 9;

    AIBodyGoalContainer();
    ~AIBodyGoalContainer();
    AIBodyGoalContainer(const AIBodyGoalContainer&) = delete;
    AIBodyGoalContainer& operator=(const AIBodyGoalContainer&) = delete;

    // Binds every pooled goal and every skill to the body, also when it did not change.
    void SetBody(AIBodyInterface* body);
    AIBodyInterface* GetBody() const { return mBody.Get(); }

    void AddGoal(AIBodyGoal* goal);
    void ReserveGoals(int32_t capacity);
    // Empties the slots and the pool.
    void ClearGoalPool();
    // The pooled goal of exactly that class (by class-name hash), or null.
    AIBodyGoal* FindGoal(const ClassDescriptor* goalClass) const;
    template <class T>
    T* FindGoal() const
    {
        return static_cast<T*>(FindGoal(&T::StaticClassDescriptor));
    }
    const Array<Counted<AIBodyGoal>>& GetGoals() const { return mGoals; }

    // Posts the pooled goal of the class into the slot (a class missing from the pool empties the slot at the next
    // update). A slot out of range is refused and changes nothing. Re-posting the slot's active goal changes nothing:
    // it is not activated again.
    void SetGoal(int32_t slot, const ClassDescriptor* goalClass);
    template <class T>
    void SetGoal(int32_t slot)
    {
        SetGoal(slot, &T::StaticClassDescriptor);
    }
    // The slot's goal is deactivated and the slot emptied; the skill running it is dealt with by the next update.
    void ClearGoal(int32_t slot);
    void ClearAllGoals();
    AIBodyGoal* GetSlot(int32_t slot) const;
    // 9 less the index of the first slot holding the goal; 0 in no slot.
    int32_t GetGoalRank(const AIBodyGoal* goal) const;

    void AddSkill(AISkillBase* skill);
    void AddSkills(const Array<Counted<AISkillBase>>& skills);
    void ReserveSkills(int32_t capacity);
    void ClearSkills();
    // Appends every skill, each with a reference of its own.
    void CopySkillsTo(Array<Counted<AISkillBase>>& skills) const;
    const Array<Counted<AISkillBase>>& GetSkills() const { return mSkills; }
    AISkillBase* GetSkillOfClass(const ClassDescriptor* skillClass) const;
    AISkillBase* GetSkillOfClass(const String& className) const;
    // Makes a skill of that class by name through the class registry, binds it to the body and appends it to the
    // list; null (nothing appended) for an unknown or abstract class or one that is no skill.
    static AISkillBase* CreateSkill(Array<Counted<AISkillBase>>& skills, const String& className,
                                    AIBodyInterface* body);

    // Binds the body, then empties the slots without deactivating their goals (the next update retires them).
    void Reset(AIBodyInterface* body);

    bool HasActiveGoal() const;
    bool HasBusySkill() const;
    // The first skill in list order whose current goal is that goal.
    AISkillBase* FindRunningSkill(const AIBodyGoal* goal) const;

    void Update(const AIFrameTime& frameTime);

    // The individual's skill context (AIContextResource::SkillContext), written before each update.
    int32_t GetContext() const { return mContext; }
    void SetContext(int32_t context) { mContext = context; }

private:
    AISkillBase* ChooseSkill(const AIBodyGoal* goal, AISkillBase* current, uint32_t claimed) const;
    void RetireGoals();
    void StopOrphanedSkills();

    Counted<AIBodyInterface> mBody;
    Array<Counted<AIBodyGoal>> mGoals;
    AIBodyGoal* mSlots[kSlotCount] = {};
    Array<Counted<AISkillBase>> mSkills;
    int32_t mContext = 1;
};
