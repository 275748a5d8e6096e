#pragma once

#include "base/containers/Counted.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/CoreObject.h"
#include "core/object/CoreStruct.h"
#include "core/object/MsgBase.h"

#include <string>
#include <vector>

// Classes registered with attributes of every kind, shared by the attribute tests.

// A named object: references to it resolve by its name in the current database.
class AttrTarget : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AttrTarget)

public:
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
};

// Another named class, not an AttrTarget.
class AttrStranger : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AttrStranger)

public:
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
};

// A structure value that holds a reference.
class AttrLink : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AttrLink)

public:
    AttrLink() = default;
    AttrLink(CoreObject* target, float weight) : mTarget(target), mWeight(weight) {}

    void ReadBinary(CoreStreamReader&) override {}
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override
    {
        if (mTarget == oldObject)
        {
            mTarget = newObject;
        }
    }
    void CollectReferences(Array<CoreObject*>& list) override
    {
        if (mTarget != nullptr)
        {
            list.Add(mTarget);
        }
    }
    bool operator==(const AttrLink& other) const { return mTarget == other.mTarget && mWeight == other.mWeight; }
    // The text is the weight.
    bool ToText(String& text) const override;
    bool FromText(const String& text) override;

    CoreObject* mTarget = nullptr;
    float mWeight = 0.0f;
};

using AttrLinkAttribute = StructureAttribute<AttrLink, 12>;

// The base: one attribute of every kind, stored in members.
class AttrBase : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AttrBase)

public:
    ~AttrBase() override;

    float mRadius = 0.0f;
    int32_t mCount = 0;
    bool mEnabled = false;
    uint32_t mGroup = 0;
    uint16_t mShort = 0;
    uint8_t mByte = 0;
    char mLetter = 0;
    String mLabel;
    PathString mFile;
    Colour mColour;
    Vector2 mOffset;
    Vector3 mPosition;
    FloatRange mRange;
    Box mBounds;
    Matrix4x4 mOrientation;
    SimplePolygon mPolygon;
    uint32_t mFlags = 0;   // "Visible" is bit 0x20, "Mode" the bits 0x3
    int32_t mContext = -1; // SKCX
    AttrTarget* mTarget = nullptr;
    Counted<AttrTarget> mResource;
    Array<CoreObject*> mReceivers;
    Array<AttrTarget*> mStyles; // counted
    AttrLink mLink;
};

// A subclass: overrides a default, adds accessor-pair attributes that record the reasons of their setters.
class AttrDerived : public AttrBase
{
    DROVMARK_DECLARE_CLASS(AttrDerived)

public:
    float GetSpeed() const { return mSpeed; }
    void SetSpeed(const float& speed, int reason)
    {
        mSpeed = speed;
        mSpeedReasons.push_back(reason);
    }
    Array<CoreObject*>& GetFollowers() { return mFollowers; }
    void SetFollowers(const Array<CoreObject*>& followers, int reason)
    {
        mFollowers = followers;
        mFollowerReasons.push_back(reason);
    }
    // A bit flag behind accessors: the setter gets the masked word.
    uint32_t GetState() const { return mState; }
    void SetState(const uint32_t& maskedWord, int reason)
    {
        mState = (mState & ~0x4u) | maskedWord;
        mStateWords.push_back(maskedWord);
        mStateReasons.push_back(reason);
    }

    float mSpeed = 0.0f;
    std::vector<int> mSpeedReasons;
    Array<CoreObject*> mFollowers;
    std::vector<int> mFollowerReasons;
    uint32_t mState = 0;
    std::vector<uint32_t> mStateWords;
    std::vector<int> mStateReasons;
};

// Values in the extra block: sizes 1, 4, 2, 8 in list order, and a counted reference list.
class AttrBlock : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AttrBlock)

public:
    ~AttrBlock() override;
    void** GetExtraBlock() override { return &mExtraBlock; }

    void* mExtraBlock = nullptr;
};

// Inherits the block, changes a default of it and appends a text.
class AttrBlockChild : public AttrBlock
{
    DROVMARK_DECLARE_CLASS(AttrBlockChild)
};

// Values whose sizes the plain layout would leave misaligned: a list and a matrix after single bytes.
class AttrAligned : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AttrAligned)

public:
    ~AttrAligned() override;
    void** GetExtraBlock() override { return &mExtraBlock; }

    void* mExtraBlock = nullptr;
};

// A block attribute in a class without a block.
class AttrNoBlock : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AttrNoBlock)
};

// A new object of the class after its MsgCreate, as the class registry makes them.
template <typename T>
T* CreateWithDefaults()
{
    T* object = static_cast<T*>(T::StaticClassDescriptor.Create());
    MsgCreate create;
    object->SendMessage(create);
    return object;
}
