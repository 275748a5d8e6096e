/*
 * Registers the core ahead of the renderer's three class tables, then gives Material its layered
 * draw as a function pointer, so materials reach the pass code without calling it by name.
 */
#include "render/RenderLibrary.h"

#include "core/CoreLibrary.h"
#include "core/object/ClassRegistry.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "render/material/MaterialRegistration.h"
#include "render/screen/CrashScreenPainter.h"
#include "render/text/TextRegistration.h"
#include "render/texture/TextureRegistration.h"

void RegisterRender()
{
    RegisterCore();
    ClassRegistry::RegisterClasses(kTextureClasses);
    ClassRegistry::RegisterClasses(kTextClasses);
    ClassRegistry::RegisterClasses(kMaterialClasses);
    Material::SetLayeredDraw(&DrawMaterialPasses);
    InstallCrashScreen();
}
