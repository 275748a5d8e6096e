/*
 * Defines the run-time classes of the messages and the constructors that fix a message's sender
 * and database. The current database is read from the global context once, as the message is
 * built, so a message keeps its target when the current database changes afterwards.
 */
#include "core/object/MsgBase.h"

#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"

DROVMARK_DEFINE_CLASS(MsgBase, RuntimeTypeInfoObject) {}

DROVMARK_DEFINE_CLASS(MsgCreate, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgInit, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgUpdate, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgPreLoad, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgPostLoad, MsgBase) {}

DROVMARK_DEFINE_ABSTRACT_CLASS(MsgEvent, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgInput, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgKeyboard, MsgInput) {}

DROVMARK_DEFINE_CLASS(MsgJoystick, MsgInput) {}

DROVMARK_DEFINE_CLASS(MsgMouse, MsgInput) {}

MsgBase::MsgBase() : mSender(nullptr), mTargetDatabase(gGlobalContext.mDatabase) {}

MsgBase::MsgBase(CoreObject* sender, ObjectDatabase* database)
    : mSender(sender), mTargetDatabase(database != nullptr ? database : gGlobalContext.mDatabase)
{
}

MsgBase::~MsgBase() = default;

MsgPostLoad::~MsgPostLoad() = default;
