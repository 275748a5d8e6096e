#pragma once

#include <string>

// The sample disc's vehicles and sentry bot as glTF 2.0 files, each a rigid figure: bones with boxes of body skinned
// wholly to them, bones that only mark a place, and one animation, "idle", keyed 24 times a second, that holds every
// bone at rest. In glTF's axes forward is -Z and up +Y (the engine's +Y and +Z once packed). Their one material
// ("Cloth") samples the sample image "cloth.png" (not in the file); the buffer is a base64 data URI.
//
// The sentry bot: "Body_Bone" 1.5 m up, its head ("Head_Bone") and sensor ("Censor_Bone") ahead of it, the two wings
// ("Wing_Right", "Wing_Left") on either side: the five bones its body and aim are found by.
std::string MakeSentryBotFigure();
// The wheeled vehicle: the chassis ("Chassis_Bone"), the gun's base on its roof ("Gun_Base_Bone"), the driver's eye
// ("observer") and four wheel places ("Wheel_FL", "Wheel_FR", "Wheel_RR", "Wheel_RL", 1.5 m ahead and behind, 1 m to
// either side, 0.4 m up), the right ones turned over about the forward axis so that their third axis points down; the
// wheels have no body (the vehicle draws its wheel mesh there).
std::string MakeWheeledVehicleFigure();
// The drop ship: a hull ("Hull_Bone") 3 m up with the gun's base, the chassis and the eye of a vehicle, and the two
// places its soldiers leave by ("Exit_Left", "Exit_Right", on the ground 2 m to either side), which the packer makes
// into its attachment points.
std::string MakeDropShipFigure();

// How far the wheels stand ahead of and beside the vehicle's origin, and their height.
constexpr float kVehicleWheelBase = 1.5f;
constexpr float kVehicleWheelTrack = 1.0f;
constexpr float kVehicleWheelHeight = 0.4f;
// How far to either side the drop ship's exits stand.
constexpr float kDropShipExitDistance = 2.0f;
