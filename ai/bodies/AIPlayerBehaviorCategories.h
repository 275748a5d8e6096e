#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class CoreStreamReader;
class MsgInit;

// One named category of the player's behaviour: a number and a list of numbers. Object files hold it as the string
// index of the name, the number's bits, a count and that many floats; it has no text form. A count the record's block
// cannot hold fails the file before anything is allocated for it.
class AIPlayerBehaviorCategory : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AIPlayerBehaviorCategory)

public:
    // The fixed part in files: name, value and count; the entries follow.
    static constexpr uint32_t kFileWidth = 12;

    void ReadBinary(CoreStreamReader& reader) override;

    String mName;
    float mValue = -20.0f;
    Array<float> mEntries;
};

// A named set of categories, loaded from the level's files and known by name. Files leave -20 in the entries that
// should take the neutral log-likelihood of the set's list length; the set puts it there once it is set up. Nothing
// changes it afterwards.
class AIPlayerBehaviorCategories : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIPlayerBehaviorCategories)

public:
    static constexpr float kPlaceholder = -20.0f;

    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    // Every entry of every category that is exactly the placeholder becomes ln(1 / (n x 10)), n being the length of
    // the first category's list; nothing changes without categories or when that list is empty.
    void FixPlaceholders();

    String mName;
    Array<AIPlayerBehaviorCategory> mCategories;

private:
    void OnInit(MsgInit& message);
};
