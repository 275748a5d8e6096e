#pragma once

#include "anim/skeletal/Skeleton.h"
#include "core/object/ClassRegistry.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "tests/entity/view/ViewTestSupport.h"

// A player whose hands are its own model: one model set without a machine, whose flags (the animation drives the
// pitch, the heading) a test chooses, and weapons of one fire mode to put in the player's hands. Open to the tables of
// steps the tests run.
class ViewHandsWorld : public ViewWorld
{
public:
    // The actor and its view, the hands' set with the two flags.
    void MakePlayer(bool animationPitch, bool animationHeading)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        mBody.Reset(
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback)));
        // The hands are found by name: each player's model has its own.
        String bodyName;
        bodyName.Format("player_body%d", ++mPlayers);
        mBody->SetName(bodyName);
        ModelSet set;
        set.mName = "Hands";
        set.mFlags[0] = animationPitch;
        set.mFlags[1] = animationHeading;
        mBody->GetModelSets().Add(set);
        mActor = MakePlayerActor("player", 0);
        mActor->SetResource(mBody.Get());
        mView = MakeView(mActor);
    }

    // Gives the player its first weapon, of one fire mode of the type, held at once; its fire mode. Weapons are found
    // by name: one of another type gets a name of its own.
    actor_test::TestFireMode* GiveWeapon(const char* name, int32_t type)
    {
        actor_test::FireModeSpec spec;
        spec.mType = type;
        String fullName;
        fullName.Format("%s%d", name, int(type));
        MakeWeaponResource(fullName.GetText(), {spec});
        if (!mActor->AddWeapon(fullName, 10, 0))
        {
            return nullptr;
        }
        return mActor->GetCurrentWeaponIndex() == 0 ? Weapon(*mActor, 0)->Mode(0) : nullptr;
    }

    Counted<EntityResource> mBody;
    int mPlayers = 0;
    view_test::CharacterActor* mActor = nullptr;
    FirstPerson* mView = nullptr;
};
