#pragma once

#include "base/containers/Counted.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/ClassRegistration.h"
#include "weapons/triggers/UseArea.h"

#include <cstdint>

class Actor;
class CrawlAreaResource;
class MsgInit;
class String;

// A low passage Kovra (character 2) goes through lying down: its box is the area's own, 0.1 m higher. Kovra, crouched
// or standing inside it and facing any way, starts a CrawlAction with a fresh press of Action when she holds or
// carries a crawl weapon, or has the hands' "Crawl.Hands" model set loaded; nobody else ever finds it usable. Usable
// as 0x100. Registered as "CrawlAreaInstance" (parent "UseArea"). Main thread only.
class CrawlAreaInstance : public UseArea
{
    DROVMARK_DECLARE_CLASS(CrawlAreaInstance)

public:
    static constexpr uint32_t kClassFlags = 2;
    static constexpr uint32_t kUsableAsCrawl = 0x100;
    static constexpr int32_t kUseKind = 1;
    static constexpr int32_t kCrouchedOrStanding = 6;
    static constexpr int kKovra = 2;
    static constexpr int kCrawlKind = 4;
    static constexpr int32_t kHandGrenade = 13;

    CrawlAreaInstance();
    ~CrawlAreaInstance() override;

    void OnInit(MsgInit& message);

    CrawlAreaResource* GetResource() const { return mResource.Get(); }
    void SetResource(CrawlAreaResource* resource);
    const OrientedBox& GetCrawlBox() const { return mCrawlBox; }
    // The resource goes with the area's streaming.
    void Precache(StreamingRequest* request) override;

    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;

    // The weapon the actor crawls with: the current one when it is a crawl weapon (or when there is none), else the
    // last crawl weapon it carries; -1 when it carries none.
    static int ChooseCrawlWeapon(Actor& actor);
    // The hands' model set of the use kind (1 "Ladder.", 2 "Rope.", 3 "Peek.", 4 "Crawl.") for the crawl weapon, or
    // "Hands" with the current weapon when there is no crawl weapon; false (empty name, index -1) for an actor not
    // local to this machine or hands without that set.
    static bool FindCrawlState(Actor& actor, int kind, String& name, int& weaponIndex);

private:
    Counted<CrawlAreaResource> mResource;
    OrientedBox mCrawlBox;
};

// The weapon types an actor may hold while crawling: "D_Knife", "Pistol", "D_Pistol", "D_BattlePistol", "SMG".
bool IsCrawlWeaponType(int32_t type);
