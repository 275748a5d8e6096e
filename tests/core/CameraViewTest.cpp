#include "core/CameraView.h"

#include <gtest/gtest.h>
