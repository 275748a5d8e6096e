/*
 * Runs a character's laser designator and missile calls through LaserDesignatorService, which does
 * the actual marking and launching. OnInit makes the designator; after that Update aims it from
 * the view matrix, and CallMissile passes the same matrix's position and direction on with the
 * missile resource and the charges. Each of these returns early when the service or the designator
 * is absent. The charge count is the one value written to a checkpoint, so the designator itself
 * has to come from OnInit again.
 */
#include "entity/view/Corwell.h"

#include "core/object/CheckpointStream.h"
#include "core/object/MsgBase.h"
#include "core/streaming/Resource.h"
#include "entity/actor/Actor.h"
#include "entity/services/LaserDesignatorService.h"
#include "entity/view/FirstPerson.h"

DROVMARK_DEFINE_CLASS(Corwell, PlayableCharacter)
{
    DROVMARK_CLASS_FLAGS(Corwell::kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    // A ProjectileResource and a LaserDesignatorResource: their classes are the weapons'.
    DROVMARK_ATTRIBUTE_CATEGORY("Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Guided missile", Resource, DROVMARK_MEMBER(mGuidedMissile));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Laser designator", Resource, DROVMARK_MEMBER(mDesignatorResource));
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_FLOAT_ATTRIBUTE("ProjectileSpeed", mProjectileSpeed, 0.0f);
    DROVMARK_INT_ATTRIBUTE("LaserCharges", mLaserCharges, 0);
}

Corwell::Corwell() = default;

Corwell::~Corwell() = default;

void Corwell::GetAbilityState(uint8_t& active, int32_t& count)
{
    active = IsDesignating() ? 1 : 0;
    count = mLaserCharges;
}

void Corwell::OnInit(MsgInit& message)
{
    LaserDesignatorService* designators = LaserDesignatorService::Get();
    // A designator that already exists is kept, so a repeated MsgInit does not replace one that
    // may be marking.
    if (mDesignatorResource.Get() == nullptr || mDesignator.Get() != nullptr || designators == nullptr)
    {
        return;
    }
    mDesignator.Reset(designators->CreateDesignator(mDesignatorResource.Get(), message.mTargetDatabase));
}

bool Corwell::IsDesignating() const
{
    LaserDesignatorService* designators = LaserDesignatorService::Get();
    return mDesignator.Get() != nullptr && designators != nullptr &&
           designators->GetRemainingTime(mDesignator.Get()) > 0.0f;
}

void Corwell::CallMissile(FirstPerson* view)
{
    LaserDesignatorService* designators = LaserDesignatorService::Get();
    if (view == nullptr || mDesignator.Get() == nullptr || designators == nullptr)
    {
        return;
    }
    // The designator refuses while it marks, without a charge, an owner or a missile, and takes the charge.
    const Matrix4x4& matrix = view->GetViewMatrix();
    // Row 0 points right and row 1 along the view, so the missile starts one unit to the right of
    // the eye.
    const Vector3 start = matrix.GetTranslation() + matrix.GetRow3(0);
    (void)designators->CallMissile(mDesignator.Get(), view->GetOwner(), mGuidedMissile.Get(), start, matrix.GetRow3(1),
                                   mProjectileSpeed, mLaserCharges);
}

void Corwell::Update(float dt)
{
    LaserDesignatorService* designators = LaserDesignatorService::Get();
    FirstPerson* view = GetView();
    if (mDesignator.Get() == nullptr || designators == nullptr || view == nullptr)
    {
        return;
    }
    const Matrix4x4& matrix = view->GetViewMatrix();
    const Vector3 eye = matrix.GetTranslation();
    const Vector3 direction = matrix.GetRow3(1);
    // The beam starts beside the eye, not in it: with the eye at the origin, right (1, 0, 0) and
    // direction (0, 1, 0), it leaves from (0.3, 0.2, 0).
    const Vector3 start = eye + matrix.GetRow3(0) * kBeamRight + direction * kBeamForward;
    Vector3 unit = direction;
    unit.Normalise();
    designators->Update(mDesignator.Get(), view->GetOwner(), eye, start, unit, dt);
}

void Corwell::SaveState(CheckpointStream& stream)
{
    stream.WriteBytes(&mLaserCharges, 4);
}

void Corwell::LoadState(CheckpointStream& stream)
{
    // Reading into a local first means a failed read leaves the present charges as they were.
    int32_t charges = 0;
    if (stream.ReadBytes(&charges, 4))
    {
        mLaserCharges = charges;
    }
}

void Corwell::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    PlayableCharacter::ReplaceReferences(oldObject, newObject);
    if (oldObject != nullptr && mDesignator.Get() == oldObject)
    {
        // A null replacement empties the reference; IsDesignating then answers false, and Update
        // and CallMissile do nothing.
        mDesignator.Reset(newObject);
    }
}
