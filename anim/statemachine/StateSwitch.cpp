/*
 * Reads, compares and orders the switches that lead to a target animation state. ReadBinary takes
 * the fields in file order, while the target handle is filled in only after the whole file is
 * read. The question is stored by name; its index in a manager's expression names is looked up on
 * first use and cached until the switch is read again or its references are replaced.
 */
#include "anim/statemachine/StateSwitch.h"

#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/objectfile/CoreStreamReader.h"

#include <bit>
#include <cmath>
#include <cstring>

DROVMARK_DEFINE_TYPE_RECORD(StateSwitch, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

namespace
{
constexpr uint32_t kWordAlignment = 4;

bool ReadFlag(CoreStreamReader& reader)
{
    uint8_t byte = 0;
    reader.ReadBytes(&byte, sizeof(byte));
    return byte != 0;
}

// -1, 0 or 1 as a before, equal to or after b.
template <typename T>
int Order(const T& a, const T& b)
{
    // Needs only operator<, and reports 0 when neither value is less.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
int OrderText(const String& a, const String& b)
{
    int order = std::strcmp(a.GetText(), b.GetText());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Lets a switch without a target be ordered as if the target's name were empty.
String TargetName(const AnimationState* target)
{
    return target != nullptr ? target->GetName() : String();
}

// A switch with a condition sorts before one without; two conditions by their texts.
int OrderCondition(const SharedExpression& a, const SharedExpression& b)
{
    if (a && b)
    {
        return OrderText(a->GetSourceText(), b->GetSourceText());
    }
    return a ? -1 : (b ? 1 : 0);
}
} // namespace

// Defined here, where the handle's class is complete.
StateSwitch::StateSwitch(const StateSwitch& other) = default;
StateSwitch& StateSwitch::operator=(const StateSwitch& other) = default;
StateSwitch::~StateSwitch() = default;

void StateSwitch::ReadBinary(CoreStreamReader& reader)
{
    mBlend.ReadBinary(reader);
    reader.AlignBlock(kWordAlignment);
    // The reference is stored (and counted) once the whole file is read, into the handle's pointer in place.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mTarget), &AnimationState::StaticClassDescriptor, nullptr,
                               true);
    reader.ReadStringReference(mQuestionName);
    // An index cached for an earlier name would be wrong for the one just read.
    mQuestionIndex = kNoNameIndex;
    reader.AlignBlock(kWordAlignment);
    mTime = reader.ReadAlignedFloat();
    mDelayFraction = reader.ReadAlignedFloat();
    // Switches are sorted by these; a value that is not a number breaks the order the sort relies on.
    if (!std::isfinite(mTime) || !std::isfinite(mDelayFraction))
    {
        reader.Fail("a state switch has a time or delay fraction that is not a finite number");
        mTime = 0.0f;
        mDelayFraction = 0.0f;
    }
    uint32_t word = 0;
    reader.ReadAlignedWord(word);
    mPriority = static_cast<int32_t>(word);
    // Cleared so that a read that stores nothing cannot leave the priority's value behind as the
    // kind.
    word = 0;
    reader.ReadAlignedWord(word);
    // Any value other than kKindStart is taken as a transition.
    mKind = static_cast<int32_t>(word) == kKindStart ? kKindStart : kKindTransition;
    mExpectedAnswer = ReadFlag(reader);
    mAtEnd = ReadFlag(reader);
    mReplaceEqual = ReadFlag(reader);
    // The three flags take one byte each, so one byte of padding follows.
    reader.AlignBlock(kWordAlignment);
    String text;
    reader.ReadStringReference(text);
    mCondition.SetSource(text);
    reader.AlignBlock(kWordAlignment);
    word = 0;
    reader.ReadAlignedWord(word);
    mTrackDescription.mValue = word;
    reader.ReadStringReference(mTrackDescription.mName);
    reader.AlignBlock(kWordAlignment);
}

bool StateSwitch::operator==(const StateSwitch& other) const
{
    // The cached question index is left out, since it depends on lookups made and not on the
    // switch's content.
    return mTarget == other.mTarget && mTime == other.mTime && mDelayFraction == other.mDelayFraction &&
           mExpectedAnswer == other.mExpectedAnswer && mQuestionName == other.mQuestionName && mAtEnd == other.mAtEnd &&
           mPriority == other.mPriority && mReplaceEqual == other.mReplaceEqual && mKind == other.mKind &&
           mTrackDescription.mValue == other.mTrackDescription.mValue && mCondition == other.mCondition &&
           mBlend == other.mBlend;
}

bool StateSwitch::operator<(const StateSwitch& other) const
{
    // Listed from most to least significant: the first difference decides, so with equal kinds
    // priority 1 sorts before priority 2 whatever the times are. Targets are compared by name
    // rather than address, which keeps the order independent of where objects lie in memory. The
    // track value is compared as signed, so a stored 0xFFFFFFFF counts as -1 and sorts before 0.
    int orders[] = {
        Order(mKind, other.mKind),
        Order(mPriority, other.mPriority),
        Order(mTime, other.mTime),
        Order(mDelayFraction, other.mDelayFraction),
        OrderText(mQuestionName, other.mQuestionName),
        Order(mAtEnd, other.mAtEnd),
        Order(mExpectedAnswer, other.mExpectedAnswer),
        Order(mReplaceEqual, other.mReplaceEqual),
        OrderText(mTrackDescription.mName, other.mTrackDescription.mName),
        Order(static_cast<int32_t>(mTrackDescription.mValue), static_cast<int32_t>(other.mTrackDescription.mValue)),
        OrderText(TargetName(mTarget.Get()), TargetName(other.mTarget.Get())),
        OrderCondition(mCondition, other.mCondition),
    };
    for (int order : orders)
    {
        if (order != 0)
        {
            return order < 0;
        }
    }
    return false;
}

bool StateSwitch::IsEquivalent(const StateSwitch& other) const
{
    // Looser than operator==: target, priority, condition and the remaining fields may differ.
    return mQuestionName == other.mQuestionName && mExpectedAnswer == other.mExpectedAnswer && mKind == other.mKind &&
           mTime == other.mTime && mBlend == other.mBlend;
}

void StateSwitch::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    if (mTarget != nullptr && mTarget.Get() == oldObject)
    {
        SetTarget(RttiCast<AnimationState>(newObject));
    }
    // Dropped even if the target stays, so the next GetExpressionNameIndex searches again.
    mQuestionIndex = kNoNameIndex;
}

void StateSwitch::CollectReferences(Array<CoreObject*>& list)
{
    if (mTarget != nullptr)
    {
        list.Add(mTarget.Get());
    }
}

void StateSwitch::SetTarget(AnimationState* target)
{
    mTarget.Reset(target);
}

int32_t StateSwitch::GetExpressionNameIndex(const AnimationStateManager* manager)
{
    // A cached index is returned without looking at the manager, so an index found with one
    // manager is also given for another. A name that is not found is not remembered and is
    // searched for again on the next call.
    if (mQuestionIndex != kNoNameIndex || manager == nullptr)
    {
        return mQuestionIndex;
    }
    const Array<String>& names = manager->GetExpressionNames();
    for (int i = 0; i < names.GetCount(); ++i)
    {
        if (names[i] == mQuestionName)
        {
            mQuestionIndex = i;
            break;
        }
    }
    return mQuestionIndex;
}
