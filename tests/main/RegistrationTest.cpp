#include "main/StartupTable.h"

#include "anim/AnimLibrary.h"
#include "collision/CollisionLibrary.h"
#include "collision/physics/PhysicsLibrary.h"
#include "core/CoreLibrary.h"
#include "effects/EffectsLibrary.h"
#include "entity/EntityLibrary.h"
#include "game/GameLibrary.h"
#include "lighting/LightingLibrary.h"
#include "mesh/MeshLibrary.h"
#include "mesh/collision/MeshCollisionLibrary.h"
#include "mesh/linked/LinkedMeshLibrary.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "online/OnlineLibrary.h"
#include "render/RenderLibrary.h"
#include "sound/SoundLibrary.h"
#include "tests/main/RegistrationSnapshot.h"
#include "tools/sceneview/SceneRunner.h"
#include "ui/UILibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Registrations are process-wide and cannot be undone, so each start-up runs in a child of its own, from the state
// the test program began with, and sends back what it left.
std::vector<std::string> InChild(const std::function<std::vector<std::string>()>& startUp)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        std::string text;
        for (const std::string& line : startUp())
        {
            text += line + "\n";
        }
        const char* data = text.data();
        size_t left = text.size();
        while (left > 0)
        {
            const ssize_t written = write(fds[1], data, left);
            if (written <= 0)
            {
                _exit(1);
            }
            data += written;
            left -= size_t(written);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof(buffer))) > 0)
    {
        text.append(buffer, size_t(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the start-up's child failed";
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

std::vector<std::string> WithoutLines(std::vector<std::string> lines, const std::vector<std::string>& starts)
{
    std::erase_if(lines,
                  [&](const std::string& line)
                  {
                      return std::any_of(starts.begin(), starts.end(),
                                         [&](const std::string& start) { return line.rfind(start, 0) == 0; });
                  });
    return lines;
}

// What differs between two snapshots: the lines only one of them has, else the first place where their order differs.
std::string Difference(const std::vector<std::string>& game, const std::vector<std::string>& tool)
{
    std::string text;
    auto onlyIn = [&](const std::vector<std::string>& lines, const std::vector<std::string>& other, const char* title)
    {
        for (const std::string& line : lines)
        {
            if (std::find(other.begin(), other.end(), line) == other.end())
            {
                text += std::string(title) + line + "\n";
            }
        }
    };
    onlyIn(game, tool, "  only the game's: ");
    onlyIn(tool, game, "  only the tool's: ");
    if (text.empty())
    {
        const auto [inGame, inTool] = std::mismatch(game.begin(), game.end(), tool.begin(), tool.end());
        if (inGame != game.end() && inTool != tool.end())
        {
            text = "  in another order from the game's \"" + *inGame + "\", the tool's \"" + *inTool + "\"\n";
        }
    }
    return text;
}

// The scene viewer registers what the game's start-up table does, and installs the same hooks, so that it runs the
// engine as the game does; only its own rooms and captions come in besides.
TEST(RegistrationTest, TheSceneViewerEndsWithTheGamesRegistrationsAndHooks)
{
    const std::vector<std::string> game = InChild(
        []
        {
            RunStartupTable();
            return TakeRegistrationSnapshot();
        });
    const std::vector<std::string> scene = InChild(
        []
        {
            SceneRunner::RegisterClasses();
            return TakeRegistrationSnapshot();
        });

    // Nothing is compared vacuously: the game's table installs every hook the snapshot reads.
    for (const std::string& line : game)
    {
        if (line.rfind("hook ", 0) == 0 && line.rfind("hook crash handler ", 0) != 0)
        {
            EXPECT_EQ(line.find(" none"), std::string::npos) << line;
        }
    }
    // The class lines come in the class table's slot order, which the tool's own two classes can change (placed at the
    // end of a run of slots that wraps round the table, they move an entry of the game's from its end to its start):
    // the classes are compared as a set, the managers and hooks in their order.
    std::vector<std::string> tool = WithoutLines(scene, {"class SceneRoom ", "class SceneCaption "});
    std::vector<std::string> sortedGame = game;
    for (std::vector<std::string>* lines : {&sortedGame, &tool})
    {
        const auto classesEnd = std::find_if(lines->begin(), lines->end(),
                                             [](const std::string& line) { return line.rfind("class ", 0) != 0; });
        std::sort(lines->begin(), classesEnd);
    }
    EXPECT_TRUE(tool == sortedGame) << "the scene viewer's registrations differ from the game's:\n"
                                    << Difference(sortedGame, tool);
}

struct Library
{
    const char* mName;
    void (*mRegister)();
    // The registrations of the libraries beneath it, which it runs first.
    std::vector<void (*)()> mBeneath;
};

// Registering a library again, or any library beneath it, changes nothing: not the classes, their order or their
// create functions, not the managers, not a hook.
TEST(RegistrationTest, RegisteringAgainChangesNothing)
{
    const Library libraries[] = {
        {"core", RegisterCore, {}},
        {"collision", RegisterCollision, {RegisterCore}},
        {"collision_physics", RegisterCollisionPhysics, {RegisterCore, RegisterCollision}},
        {"anim", RegisterAnim, {RegisterCore, RegisterCollision}},
        {"render", RegisterRender, {RegisterCore}},
        {"mesh", RegisterMesh, {RegisterCore, RegisterRender}},
        {"mesh_skinned",
         RegisterMeshSkinned,
         {RegisterCore, RegisterCollision, RegisterAnim, RegisterRender, RegisterMesh}},
        {"mesh_collision",
         RegisterMeshCollision,
         {RegisterCore, RegisterCollision, RegisterCollisionPhysics, RegisterRender, RegisterMesh}},
        {"mesh_linked",
         RegisterMeshLinked,
         {RegisterCore, RegisterCollision, RegisterAnim, RegisterRender, RegisterMesh, RegisterMeshSkinned}},
        {"lighting", RegisterLighting, {RegisterCore, RegisterCollision, RegisterAnim, RegisterRender, RegisterMesh}},
        {"sound", RegisterSound, {RegisterCore}},
        {"effects",
         RegisterEffects,
         {RegisterCore, RegisterCollision, RegisterCollisionPhysics, RegisterAnim, RegisterRender, RegisterMesh,
          RegisterMeshSkinned, RegisterMeshCollision, RegisterMeshLinked, RegisterLighting, RegisterSound}},
        {"entity",
         RegisterEntity,
         {RegisterCore, RegisterCollision, RegisterCollisionPhysics, RegisterAnim, RegisterRender, RegisterMesh,
          RegisterMeshSkinned, RegisterMeshCollision, RegisterMeshLinked, RegisterLighting, RegisterSound,
          RegisterEffects}},
        {"game",
         RegisterGameClasses,
         {RegisterCore, RegisterCollision, RegisterCollisionPhysics, RegisterAnim, RegisterRender, RegisterMesh,
          RegisterMeshSkinned, RegisterMeshCollision, RegisterMeshLinked, RegisterLighting, RegisterSound,
          RegisterEntity}},
        {"ui",
         RegisterUI,
         {RegisterCore, RegisterCollision, RegisterCollisionPhysics, RegisterAnim, RegisterRender, RegisterMesh,
          RegisterMeshSkinned, RegisterMeshCollision, RegisterMeshLinked, RegisterLighting, RegisterSound,
          RegisterEntity, RegisterGameClasses}},
        {"online",
         RegisterOnline,
         {RegisterCore, RegisterCollision, RegisterCollisionPhysics, RegisterAnim, RegisterRender, RegisterMesh,
          RegisterMeshSkinned, RegisterMeshCollision, RegisterMeshLinked, RegisterLighting, RegisterSound,
          RegisterEntity, RegisterGameClasses, RegisterUI}},
        {"the game's table", RunStartupTable, {}},
    };
    for (const Library& library : libraries)
    {
        SCOPED_TRACE(library.mName);
        std::vector<std::string> first;
        const std::vector<std::string> again = InChild(
            [&]
            {
                library.mRegister();
                first = TakeRegistrationSnapshot();
                for (void (*beneath)() : library.mBeneath)
                {
                    beneath();
                }
                library.mRegister();
                std::vector<std::string> lines = first;
                lines.push_back("--- again");
                const std::vector<std::string> after = TakeRegistrationSnapshot();
                lines.insert(lines.end(), after.begin(), after.end());
                return lines;
            });
        const auto split = std::find(again.begin(), again.end(), "--- again");
        ASSERT_NE(split, again.end());
        const std::vector<std::string> before(again.begin(), split);
        const std::vector<std::string> after(split + 1, again.end());
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(after, before);
    }
}

} // namespace
