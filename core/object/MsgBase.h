#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/system/PadReading.h"
#include "core/object/RuntimeTypeInfoObject.h"

#include <cstdint>

class CoreObject;
class ObjectDatabase;

// The engine's message classes. A message is built on the sender's stack, handed to one object
// (CoreObject::SendMessage) or broadcast through an object database, and destroyed when the sending is done. A
// receiver's class maps the message's exact class to a handler. Messages hold no reference on their sender or
// database, and add no virtual operations.
//
// The words whose meaning no sender fixes are zero after construction.

class MsgBase : public RuntimeTypeInfoObject
{
    DROVMARK_DECLARE_CLASS(MsgBase)

public:
    // No sender; the current database of the moment (GlobalContext).
    MsgBase();
    // A null database means the current one.
    MsgBase(CoreObject* sender, ObjectDatabase* database);
    ~MsgBase() override;

    CoreObject* mSender;
    ObjectDatabase* mTargetDatabase;
};

// Sent right after an object is constructed.
class MsgCreate : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgCreate)

public:
    MsgCreate() = default;
    using MsgBase::MsgBase;
};

// Sent once an object is set up (after MsgCreate, after loading).
class MsgInit : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgInit)

public:
    MsgInit() = default;
    using MsgBase::MsgBase;
};

// The frame update.
class MsgUpdate : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgUpdate)

public:
    MsgUpdate() = default;
    using MsgBase::MsgBase;

    int32_t mCounter = 0; // the game system's step counter
    int32_t mTimeMs = 0;
    float mTime = 0.0f; // seconds
    int32_t mDeltaMs = 0;
    float mDelta = 0.0f; // seconds simulated by this frame
};

// Sent to the database being loaded before the objects of an object file are read.
class MsgPreLoad : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgPreLoad)

public:
    MsgPreLoad() = default;
    using MsgBase::MsgBase;

    uint32_t mWord = 0;
};

// Sent to the objects of an object file after it is read. It owns a reference on each object in its list.
class MsgPostLoad : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgPostLoad)

public:
    MsgPostLoad() = default;
    using MsgBase::MsgBase;
    MsgPostLoad(const MsgPostLoad&) = delete;
    MsgPostLoad& operator=(const MsgPostLoad&) = delete;
    // Releases every object of the list.
    ~MsgPostLoad() override;

    uint32_t mWord = 0;
    Array<Counted<CoreObject>> mObjects;
};

// An event's text (the animation subsystem hands its text events to their owner with it); cannot be created by class.
class MsgEvent : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgEvent)

public:
    MsgEvent() = default;
    using MsgBase::MsgBase;

    uint32_t mWord = 0;
    String mText;
};

// The base of the input messages.
class MsgInput : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgInput)

public:
    MsgInput() = default;
    using MsgBase::MsgBase;

    uint32_t mInput[5] = {};
};

class MsgKeyboard : public MsgInput
{
    DROVMARK_DECLARE_CLASS(MsgKeyboard)

public:
    MsgKeyboard() = default;
    using MsgInput::MsgInput;

    uint32_t mKeyboard[3] = {};
};

// Receivers read the sticks and buttons from the reading, which the sender's pad writes straight into it.
class MsgJoystick : public MsgInput
{
    DROVMARK_DECLARE_CLASS(MsgJoystick)

public:
    MsgJoystick() = default;
    using MsgInput::MsgInput;

    PadReading mReading = {};
};

class MsgMouse : public MsgInput
{
    DROVMARK_DECLARE_CLASS(MsgMouse)

public:
    MsgMouse() = default;
    using MsgInput::MsgInput;

    uint32_t mMouse[14] = {};
};
