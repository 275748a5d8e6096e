#pragma once

#include <string>

// The sample disc as the game reads it: the folder in the drive, the I/O processor started with the file module
// loaded from the disc, the default devices mounted, the disc archive "FILES.DAT" as "appdir:" and its modules folder
// as "binaries:" (where the sound driver module is loaded from). Every read of the scene then goes through the file
// module and the archive. Main thread only; one at a time.
class SceneDisc
{
public:
    // Where the scene's object files lie in the archive.
    static constexpr const char* kSceneFolder = "appdir:scene/";

    SceneDisc() = default;
    ~SceneDisc();
    SceneDisc(const SceneDisc&) = delete;
    SceneDisc& operator=(const SceneDisc&) = delete;

    // False, said on stderr, when the folder holds no disc, the file module does not load or the archive is not
    // usable; what was started is taken down again.
    [[nodiscard]] bool Open(const std::string& folder);
    // Unmounts everything, stops the I/O processor and forgets its modules and the disc.
    void Close();

private:
    bool mOpen = false;
};
