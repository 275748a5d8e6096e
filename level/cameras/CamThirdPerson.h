#pragma once

#include "level/cameras/Camera.h"

// A camera class of the levels' object files without behaviour of its own: a plain Camera. Registered as
// "CamThirdPerson".
class CamThirdPerson : public Camera
{
    DROVMARK_DECLARE_CLASS(CamThirdPerson)
};
