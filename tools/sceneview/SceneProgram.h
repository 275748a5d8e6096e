#pragma once

#include "render/core/HwRenderer.h"

#include <functional>
#include <string>

class FileDevice;
class ObjectDatabase;

// What the programs that show the sample scene share (sceneview, bench_scene): the setting up of a process to read the
// scene and the display the scene draws on.

// Runs the body with the scene's classes registered, the folder mounted as "scene:" and made the locator's root, and
// an object database that is the global context's; undoes it all afterwards. 1 (said on stderr under the program's
// name) when the folder cannot be mounted, else the body's status.
int RunWithScene(const char* program, const std::string& folder, const std::function<int(ObjectDatabase*)>& body);
// As RunWithScene, the scene read through the device (named "scene:"; the file system takes it, or releases it when
// refused); where names it in the message.
int RunWithSceneDevice(const char* program, FileDevice* device, const std::string& where,
                       const std::function<int(ObjectDatabase*)>& body);

// The display the scene draws on at the size: 32-bit colour, 24-bit depth, a list large enough for its tiles.
DisplaySettings SceneDisplaySettings(int width, int height);
