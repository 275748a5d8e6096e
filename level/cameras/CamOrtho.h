#pragma once

#include "level/cameras/Camera.h"

#include <cstdint>

// A fixed orthographic camera at the node's position looking along one of three world axes (view axis 0: along +y
// with z up, 1: along -x with z up, 2: down -z with y up), its zoom from "Zoom". "Perspective" defaults to false
// here and is not read. Registered as "CamOrtho". Main thread only.
class CamOrtho : public Camera
{
    DROVMARK_DECLARE_CLASS(CamOrtho)

public:
    CamOrtho();
    ~CamOrtho() override;

    ViewFrustum GetViewFrustum() override;

    int32_t mViewAxis = 0;
};
