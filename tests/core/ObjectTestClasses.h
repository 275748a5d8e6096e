#pragma once

#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectManager.h"
#include "core/object/StateObject.h"

#include <string>
#include <vector>

// Classes shared by the tests of objects, managers, the registry and databases. Their handlers and hooks write what
// happened to FxLog().

std::vector<std::string>& FxLog();
// Objects of the Fx classes destroyed so far.
int& FxDestroyed();

// A message of the tests' own, so that delivery orders declared for it reach no other test.
class FxBroadcast : public MsgBase
{
    DROVMARK_DECLARE_CLASS(FxBroadcast)

public:
    using MsgBase::MsgBase;
    FxBroadcast() = default;
};

// A named object with hierarchy links; it handles FxBroadcast through a virtual member.
class FxItem : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FxItem)

public:
    FxItem() = default;
    explicit FxItem(const char* name) : mName(name) {}
    ~FxItem() override;

    String GetName() const override { return mName; }
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }
    HierarchyLinks* GetHierarchyLinks() override { return &mLinks; }
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    virtual void OnBroadcast(FxBroadcast& message);

    String mName;
    HierarchyLinks mLinks;
};

// Overrides the inherited handler's member.
class FxSpecialItem : public FxItem
{
    DROVMARK_DECLARE_CLASS(FxSpecialItem)

public:
    using FxItem::FxItem;
    void OnBroadcast(FxBroadcast& message) override;
};

// Carries the state interface after its FxItem part.
class FxStateful : public FxItem, public StateObject
{
    DROVMARK_DECLARE_CLASS(FxStateful)

public:
    using FxItem::FxItem;
};

// Named by its class, without links and without handlers of its own.
class FxPlain : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FxPlain)

public:
    ~FxPlain() override;
};

// Cannot be created.
class FxAbstract : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FxAbstract)
};

// Logs its first messages.
class FxLifecycle : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FxLifecycle)

public:
    ~FxLifecycle() override;
    void OnCreate(MsgCreate& message);
    void OnInit(MsgInit& message);

    ObjectDatabase* mCreateDatabase = nullptr;
};

// Its MsgCreate handler takes a reference and drops it again.
class FxRefTaker : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FxRefTaker)

public:
    ~FxRefTaker() override;
    void OnCreate(MsgCreate& message);
};

// Takes FxItem and its derived classes; has a handler of its own for FxBroadcast and answers loads with a prepared
// object.
class FxManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(FxManager)

public:
    FxManager();
    void OnBroadcast(FxBroadcast& message);
    CoreObject* LoadObject(ObjectDatabase* database, ClassDescriptor* objectClass, const String& name,
                           const String& file, bool sendInit) override;

    static CoreObject* sLoadResult;
};
