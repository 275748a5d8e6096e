// Settings of the steered projectiles and the designator as object files bring them: values that cannot mean
// anything are put back (to the default, or to 0 for what must not be negative) with a report.

#include "tests/support/HostReportCapture.h"
#include "tests/weapons/WeaponTestWorld.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/projectiles/GuidedProjectile.h"
#include "weapons/projectiles/PoweredProjectile.h"

#include <gtest/gtest.h>

namespace
{

using SteeredProjectileSettingsTest = WeaponTestWorld;

// Looks an object up by the class descriptor of T and by its name, so T has to be a class that
// carries a StaticClassDescriptor. The caller gets a plain pointer without ownership and checks it
// for null before reading any setting.
template <typename T>
T* FindNamed(ObjectDatabase* database, const char* name)
{
    return RttiCast<T>(database->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
}

// Loads three objects from one description: a rocket with negative settings, a designator with one
// bad and one good value, and a missile with a good value. Each is then checked both for the value
// it ended up with and, where it matters, for the report.
TEST_F(SteeredProjectileSettingsTest, SettingsThatCannotMeanAnythingAreRefusedWithAReport)
{
    // Has to exist before the load, because the reports are raised while the settings are read.
    HostReportCapture capture;
    // The load itself must succeed: a bad value is replaced in its own object and does not make
    // the whole description fail.
    ASSERT_TRUE(LoadDescription("steered", "record \"PoweredProjectileResource\"\n"
                                           "entry \"General.Name\" string\n"
                                           "entry \"Settings.MaxSpeed\" float\n"
                                           "entry \"Settings.Acceleration\" float\n"
                                           "entry \"Settings.IgnitionTime\" float\n"
                                           "object 1\n"
                                           "set \"General.Name\" \"Rocket\"\n"
                                           "set \"Settings.MaxSpeed\" -5\n"
                                           "set \"Settings.Acceleration\" -20\n"
                                           "set \"Settings.IgnitionTime\" -1\n"
                                           "record \"LaserDesignatorResource\"\n"
                                           "entry \"General.Name\" string\n"
                                           "entry \"Settings.DesignationTime\" float\n"
                                           "entry \"Settings.Laser range\" float\n"
                                           "object 2\n"
                                           "set \"General.Name\" \"Designator\"\n"
                                           "set \"Settings.DesignationTime\" -3\n"
                                           "set \"Settings.Laser range\" 40\n"
                                           "record \"GuidedProjectileResource\"\n"
                                           "entry \"General.Name\" string\n"
                                           "entry \"Settings.ViewConeAngle\" float\n"
                                           "object 3\n"
                                           "set \"General.Name\" \"Missile\"\n"
                                           "set \"Settings.ViewConeAngle\" 90\n"));
    auto* rocket = FindNamed<PoweredProjectileResource>(mDatabase, "Rocket");
    ASSERT_NE(rocket, nullptr);
    // A negative greatest speed would cross the bounds of the speed's clamp.
    EXPECT_EQ(rocket->mMaxSpeed, 0.0f);
    EXPECT_EQ(rocket->mAcceleration, 0.0f);
    // An ignition time of 0 or less lights the motor in the first step: a setting, not a fault.
    EXPECT_EQ(rocket->mIgnitionTime, -1.0f);
    // Reports are searched for by the name of the setting, so the text has to mention which one
    // was refused.
    EXPECT_TRUE(HostReportCapture::Contains("MaxSpeed"));
    EXPECT_TRUE(HostReportCapture::Contains("Acceleration"));

    auto* designator = FindNamed<LaserDesignatorResource>(mDatabase, "Designator");
    ASSERT_NE(designator, nullptr);
    // Unlike the rocket's speed, -3 does not become 0 here but goes back to the default of 10.
    EXPECT_EQ(designator->mDesignationTime, 10.0f);
    // The good value next to the refused one is kept: 40 stays 40, so a fault in one setting does
    // not reset the others.
    EXPECT_EQ(designator->mLaserRange, 40.0f);
    EXPECT_TRUE(HostReportCapture::Contains("DesignationTime"));

    auto* missile = FindNamed<GuidedProjectileResource>(mDatabase, "Missile");
    ASSERT_NE(missile, nullptr);
    // The angle is stored just as written, with no conversion on loading.
    EXPECT_EQ(missile->mViewConeAngle, 90.0f);
    // The counterpart to the checks above: a value that is accepted must not raise a report.
    EXPECT_FALSE(HostReportCapture::Contains("ViewConeAngle"));
}

} // namespace
