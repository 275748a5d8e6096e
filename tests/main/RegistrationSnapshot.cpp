/*
 * Turns the process's current registrations into text lines, read from the class registry, from
 * the hook setters and from global hook variables. The lines keep a fixed sequence of classes,
 * managers and hooks, and each starts with its kind, so that a caller can sort, drop or check one
 * group by its prefix.
 */
#include "tests/main/RegistrationSnapshot.h"

#include "base/system/CrashScreen.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"
#include "core/object/RuntimeTypeInfoObject.h"
#include "game/system/MenuHooks.h"
#include "host/crash/HostCrash.h"
#include "mesh/decal/DecalInstance.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "render/material/Material.h"

#include <cstdio>

namespace
{

// A template because each hook has a function type of its own. Null is written as "none", a fixed
// word that a caller can search for, where "%p" would print a null pointer in the platform's own
// way.
template <typename Function>
std::string Address(Function function)
{
    if (function == nullptr)
    {
        return "none";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%p", reinterpret_cast<void*>(function));
    return text;
}

} // namespace

std::vector<std::string> TakeRegistrationSnapshot()
{
    std::vector<std::string> lines;
    Array<ClassDescriptor*> classes;
    ClassRegistry::GetClassesDerivedFrom(&RuntimeTypeInfoObject::StaticClassDescriptor, classes);
    for (ClassDescriptor* descriptor : classes)
    {
        // The space after the name lets a caller match "class SceneRoom " without also matching a
        // longer name that begins the same way.
        lines.push_back("class " + std::string(descriptor->GetName().GetText()) + " created by " +
                        Address(descriptor->GetCreateFunction()));
    }
    for (ClassDescriptor* descriptor : ClassRegistry::GetInstance().GetManagerClasses())
    {
        lines.push_back("manager " + std::string(descriptor->GetName().GetText()));
    }

    // The setter returns the hook it replaces, so null is set only to learn the old value. Until
    // the next line restores it no hook is installed, so nothing may draw in between.
    const Material::LayeredDraw layeredDraw = Material::SetLayeredDraw(nullptr);
    Material::SetLayeredDraw(layeredDraw);
    lines.push_back("hook Material layered draw " + Address(layeredDraw));
    // The three hooks are swapped as one structure and have to be restored together before their
    // addresses are written.
    const DrawableRegistryHooks drawables = SetDrawableRegistryHooks({});
    SetDrawableRegistryHooks(drawables);
    lines.push_back("hook drawable added " + Address(drawables.mAdd));
    lines.push_back("hook drawable removed " + Address(drawables.mRemove));
    lines.push_back("hook drawable bounds changed " + Address(drawables.mBoundsChanged));
    const DecalInstance::LightColourHook decalLight = DecalInstance::SetLightColourHook(nullptr);
    DecalInstance::SetLightColourHook(decalLight);
    lines.push_back("hook decal light colour " + Address(decalLight));
    lines.push_back("hook run menu " + Address(GetMenuHooks().mRunMenu));
    lines.push_back("hook can run menu " + Address(GetMenuHooks().mCanRunMenu));
    lines.push_back("hook crash text " + Address(gCrashTextHook));
    lines.push_back("hook crash painter begin " + Address(gCrashScreenPainter.mBegin));
    lines.push_back("hook crash painter end " + Address(gCrashScreenPainter.mEnd));
    // One line for each exception code, "none" included, so the number of lines is the same
    // whichever handlers are installed.
    for (int code = 0; code < kHostExceptionCodeCount; ++code)
    {
        lines.push_back("hook crash handler " + std::to_string(code) + " " + Address(HostGetDebugHandler(code)));
    }
    return lines;
}
