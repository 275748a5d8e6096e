// The weapon pickup's residency gate: on the deciding machine a player of another console (a player entry with a
// network id) takes the weapon only once the weapon's models are resident here; ammunition for a weapon he carries
// goes to him at once, and players of this console and the other machines' predictions never wait.

#include "anim/skeletal/Skeleton.h"
#include "base/math/Box.h"
#include "core/streaming/StreamingManager.h"
#include "entity/control/ControlState.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/weapons/pickups/PickupTestWorld.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/pickups/WeaponPickup.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

// A model whose data is in memory and which answers the streaming manager's ready check as the test says: the
// manager then calls it resident exactly when it is ready.
class ResidencyModel : public SkinnedMeshResource
{
public:
    uint32_t GetMemorySize() override { return sizeof(*this); }
    const Box* GetLocalBounds() override { return &Box::Empty; }
    void DrawRecord(RenderView*, ::DrawRecord&) override {}
    bool IsStreamable() override { return true; }
    bool IsDataLoaded() override { return true; }
    bool HasReadyCheck() override { return true; }
    bool IsReady(StreamingManager*) override { return mReady; }

    bool mReady = false;
};

class WeaponPickupResidencyTest : public PickupTestWorld
{
protected:
    WeaponPickupResidencyTest()
    {
        mPlayer->SetCanUse(WeaponPickupInstance::kUsableAsWeaponPickup);
        mPlayer->mPickupResult = WeaponPickupInstance::kResultNewWeapon;
        // The rifle's two model sets, the body's and the hands', each with a model of its own.
        auto* weapon = Make<WeaponResource>("Rifle");
        Init(weapon);
        for (bool firstPerson : {false, true})
        {
            auto* set = Make<WeaponModelSetResource>("Rifle");
            auto* model = new ResidencyModel();
            model->SetReferenceFlags(ObjectFlagStreamed, true);
            set->mModel.Reset(model);
            set->mFirstPerson = firstPerson;
            if (firstPerson)
            {
                weapon->SetFirstPersonModelSet(set);
                mHandsModel = model;
            }
            else
            {
                weapon->SetThirdPersonModelSet(set);
                mBodyModel = model;
            }
        }
        mRifle = Make<WeaponPickupResource>("Rifle");
        mRifle->mNumPrimAmmo = 30;
        mRifle->mRespawnTime = -1.0f;
        SetReady(false, false);
    }
    ~WeaponPickupResidencyTest() override { gGlobalContext.mStreamingManager = nullptr; }
    // A new streaming manager, which looks at the models afresh.
    void SetReady(bool body, bool hands)
    {
        mBodyModel->mReady = body;
        mHandsModel->mReady = hands;
        mBodyModel->SetStreamNode(-1);
        mHandsModel->SetStreamNode(-1);
        mStreaming = std::make_unique<StreamingManager>();
        mStreaming->SetClassProvider(&Resource::StaticClassDescriptor, nullptr, 0);
        gGlobalContext.mStreamingManager = mStreaming.get();
    }

    WeaponPickupInstance* MakePickup()
    {
        auto* pickup = RttiCast<WeaponPickupInstance>(mRifle->CreateInstance(mDatabase, true));
        (void)pickup->SetName(String("Lying"));
        Init(pickup);
        return pickup;
    }
    void Use(WeaponPickupInstance* pickup)
    {
        ControlState control;
        control.mUseButton.Write(true);
        (void)pickup->InteractionHook5(mPlayer, int(WeaponPickupInstance::kUsableAsWeaponPickup), control);
    }
    void SetPlayerNetId(int32_t netId)
    {
        GamePlayerEntry entry;
        entry.mActor = mPlayer;
        entry.mNetId = netId;
        mServices.mGameSystem.mPlayers.assign(1, entry);
    }

    std::unique_ptr<StreamingManager> mStreaming;
    WeaponPickupResource* mRifle = nullptr;
    ResidencyModel* mBodyModel = nullptr;
    ResidencyModel* mHandsModel = nullptr;
};

TEST_F(WeaponPickupResidencyTest, APlayerOfAnotherConsoleTakesTheWeaponOnlyOnceItsModelsAreResident)
{
    struct Case
    {
        const char* name;
        int32_t netId;
        bool bodyReady;
        bool handsReady;
        bool authoritative;
        bool taken;
    };
    const Case cases[] = {
        {"this console's player, nothing resident", -1, false, false, true, true},
        {"another console's player, nothing resident", 2, false, false, true, false},
        {"another console's player, only the body resident", 2, true, false, true, false},
        {"another console's player, only the hands resident", 2, false, true, true, false},
        {"another console's player, both resident", 2, true, true, true, true},
        {"a prediction on another machine, nothing resident", 2, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mServices.mTranscript.Clear();
        mPlayer->mLog.clear();
        SetPlayerNetId(c.netId);
        mServices.mGameSystem.mAuthoritative = c.authoritative;
        SetReady(c.bodyReady, c.handsReady);
        ASSERT_EQ(mStreaming->IsResident(mBodyModel), c.bodyReady);
        ASSERT_EQ(mStreaming->IsResident(mHandsModel), c.handsReady);

        WeaponPickupInstance* pickup = MakePickup();
        Use(pickup);
        EXPECT_EQ(pickup->GetResource() == nullptr, c.taken);
        const bool given = c.taken && c.authoritative;
        EXPECT_EQ(mPlayer->mLog,
                  given ? std::vector<std::string>{"TakeWeapon Rifle 30 0"} : std::vector<std::string>{});
        EXPECT_EQ(Lines("InGameNotifications.SendWeaponPickupEvent").size(), given ? 1u : 0u);
        EXPECT_EQ(Lines("InGameNotifications.QueueWeaponPickupEvent").size(), c.authoritative ? 0u : 1u);
        if (!c.taken)
        {
            EXPECT_EQ(pickup->GetAmmo().GetCount(), 2) << "the offer stands until the models are here";
        }
    }
}

TEST_F(WeaponPickupResidencyTest, AmmunitionForACarriedWeaponIsNotHeldBackByTheModels)
{
    SetPlayerNetId(2);
    mPlayer->mPickupResult = WeaponPickupInstance::kResultAmmo;
    WeaponPickupInstance* pickup = MakePickup();
    ASSERT_FALSE(mStreaming->IsResident(mHandsModel));
    Use(pickup);
    EXPECT_EQ(Lines("InGameNotifications.SendWeaponPickupEvent"),
              std::vector<std::string>{"InGameNotifications.SendWeaponPickupEvent Player Lying 0"});

    // The same player asking for the weapon itself waits; once the models arrive he gets it.
    WeaponPickupInstance* other = MakePickup();
    mPlayer->mPickupResult = WeaponPickupInstance::kResultNewWeapon;
    Use(other);
    EXPECT_EQ(other->GetResource(), mRifle);
    EXPECT_TRUE(mPlayer->mLog.empty());
    SetReady(true, true);
    Use(other);
    EXPECT_EQ(other->GetResource(), nullptr);
    EXPECT_EQ(mPlayer->mLog, std::vector<std::string>{"TakeWeapon Rifle 30 0"});
}

} // namespace
