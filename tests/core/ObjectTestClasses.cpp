#include "tests/core/ObjectTestClasses.h"

#include "core/object/ObjectDatabase.h"

std::vector<std::string>& FxLog()
{
    static std::vector<std::string> log;
    return log;
}

int& FxDestroyed()
{
    static int destroyed = 0;
    return destroyed;
}

DROVMARK_DEFINE_CLASS(FxBroadcast, MsgBase) {}

DROVMARK_DEFINE_CLASS(FxItem, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(FxBroadcast, OnBroadcast);
}

DROVMARK_DEFINE_CLASS(FxSpecialItem, FxItem) {}

DROVMARK_DEFINE_CLASS(FxStateful, FxItem)
{
    DROVMARK_BASE(StateObject);
}

DROVMARK_DEFINE_CLASS(FxPlain, CoreObject) {}

DROVMARK_DEFINE_ABSTRACT_CLASS(FxAbstract, CoreObject) {}

DROVMARK_DEFINE_CLASS(FxLifecycle, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgCreate, OnCreate);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

DROVMARK_DEFINE_CLASS(FxRefTaker, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgCreate, OnCreate);
}

DROVMARK_DEFINE_CLASS(FxManager, ObjectManager)
{
    DROVMARK_MESSAGE_HANDLER(FxBroadcast, OnBroadcast);
}

CoreObject* FxManager::sLoadResult = nullptr;

FxItem::~FxItem()
{
    ++FxDestroyed();
}

bool FxItem::SetName(const String& name)
{
    mName = name;
    return true;
}

void FxItem::OnAddedToDatabase(ObjectDatabase*)
{
    FxLog().push_back(std::string("Added:") + mName.GetText());
}

void FxItem::OnRemovedFromDatabase(ObjectDatabase*)
{
    FxLog().push_back(std::string("Removed:") + mName.GetText());
}

void FxItem::OnBroadcast(FxBroadcast&)
{
    FxLog().push_back(std::string("FxItem:") + mName.GetText());
}

void FxSpecialItem::OnBroadcast(FxBroadcast&)
{
    FxLog().push_back(std::string("FxSpecialItem:") + mName.GetText());
}

FxPlain::~FxPlain()
{
    ++FxDestroyed();
}

FxLifecycle::~FxLifecycle()
{
    ++FxDestroyed();
}

void FxLifecycle::OnCreate(MsgCreate& message)
{
    mCreateDatabase = message.mTargetDatabase;
    FxLog().push_back("Create");
}

void FxLifecycle::OnInit(MsgInit&)
{
    FxLog().push_back("Init");
}

FxRefTaker::~FxRefTaker()
{
    ++FxDestroyed();
}

void FxRefTaker::OnCreate(MsgCreate&)
{
    AddRef();
    Release();
}

FxManager::FxManager() : ObjectManager(&FxItem::StaticClassDescriptor) {}

void FxManager::OnBroadcast(FxBroadcast&)
{
    FxLog().push_back("FxManager");
}

CoreObject* FxManager::LoadObject(ObjectDatabase*, ClassDescriptor* objectClass, const String& name, const String& file,
                                  bool sendInit)
{
    FxLog().push_back(std::string("Load:") + objectClass->GetName().GetText() + ":" + name.GetText() + ":" +
                      file.GetText() + (sendInit ? ":init" : ":noinit"));
    return sLoadResult;
}
