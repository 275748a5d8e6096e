#pragma once

#include "base/system/CrashScreen.h"
#include "host/crash/HostCrash.h"
#include "render/material/Material.h"

// The hooks that the renderer's registration (render/RenderLibrary.h, and every library registration above it)
// installs, as the guard found them: the materials' layered draw, the crash screen's text hook and painter, and the
// crash handlers. A test that registers a library holds one, so that the tests after it draw and crash as before.
class RenderHooksGuard
{
public:
    RenderHooksGuard()
        : mLayeredDraw(Material::SetLayeredDraw(nullptr)), mCrashText(gCrashTextHook),
          mCrashPainter(gCrashScreenPainter)
    {
        Material::SetLayeredDraw(mLayeredDraw);
        for (int code = 0; code < kHostExceptionCodeCount; ++code)
        {
            mHandlers[code] = HostGetDebugHandler(code);
        }
    }
    ~RenderHooksGuard()
    {
        for (int code = 0; code < kHostExceptionCodeCount; ++code)
        {
            if (HostGetDebugHandler(code) != mHandlers[code])
            {
                HostSetDebugHandler(code, mHandlers[code]);
            }
        }
        gCrashScreenPainter = mCrashPainter;
        gCrashTextHook = mCrashText;
        Material::SetLayeredDraw(mLayeredDraw);
    }
    RenderHooksGuard(const RenderHooksGuard&) = delete;
    RenderHooksGuard& operator=(const RenderHooksGuard&) = delete;

private:
    Material::LayeredDraw mLayeredDraw;
    CrashTextHook mCrashText;
    CrashScreenPainter mCrashPainter;
    HostDebugHandler mHandlers[kHostExceptionCodeCount];
};
