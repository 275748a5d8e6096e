// animview: plays the sample figure through an animation state machine written as data, drawing its bones.
//
//   animview --disc DIR --states FILE [--headless] [--frames N] [--walk-at SECONDS] [--dump-frames DIR] [--check]
//
// DIR is the sample disc's files folder (it holds "chars/figure/figure.Core", the skeleton with its idle and walk
// animations); FILE is the state machine's object file, whose states name those animations. The figure starts in
// the machine's default state; from the walk-at time on it answers the question "walk" with yes, so that the idle
// state's switch cross-fades it into the walk. Each frame (1/60 s) the machine, the player and the pose are updated
// and the bones are drawn from the side as lines, the joints as dots. Headless, with --dump-frames, each frame is
// written as DIR/frame_NNNN.png; --check requires every frame to show the figure, the frames to move, and the walk to
// have been entered. Without --headless the frames are shown in a window in real time (N = 0 runs until it is
// closed).
//
// Exit status 0 when everything ran (and checked), 1 otherwise.

#include "anim/AnimLibrary.h"
#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GsOutput.h"
#include "host/gs/window/GsWindow.h"
#include "tools/animview/AnimatedFigure.h"
#include "tools/animview/FindLoaded.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
constexpr int kWidth = 256;
constexpr int kHeight = 224;
constexpr int kWindowScale = 2;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr uint32_t kBackground = 0xFF302018; // ABGR
constexpr uint32_t kBoneColour = 0xFFE0E0E0;
constexpr uint32_t kJointColour = 0xFF40C0FF;
constexpr uint8_t kNoParent = 255;
// The share of the picture the figure's first pose spans.
constexpr float kFill = 0.6f;
// Pixels a frame must draw to count as showing the figure.
constexpr int kMinimumDrawn = 50;
constexpr const char* kFigureFile = "disc:chars/figure/figure.Core";

struct Options
{
    std::string mDisc;
    std::string mStates;
    bool mHeadless = false;
    int mFrames = 120;
    float mWalkAt = 1.0f;
    std::string mDumpFolder;
    bool mCheck = false;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--headless")
        {
            options.mHeadless = true;
        }
        else if (argument == "--check")
        {
            options.mCheck = true;
        }
        else if (argument == "--disc" && hasValue)
        {
            options.mDisc = argv[++i];
        }
        else if (argument == "--states" && hasValue)
        {
            options.mStates = argv[++i];
        }
        else if (argument == "--frames" && hasValue)
        {
            options.mFrames = std::atoi(argv[++i]);
        }
        else if (argument == "--walk-at" && hasValue)
        {
            options.mWalkAt = static_cast<float>(std::atof(argv[++i]));
        }
        else if (argument == "--dump-frames" && hasValue)
        {
            options.mDumpFolder = argv[++i];
        }
        else
        {
            std::fprintf(stderr,
                         "usage: animview --disc DIR --states FILE [--headless] [--frames N] [--walk-at SECONDS] "
                         "[--dump-frames DIR] [--check]\n");
            return false;
        }
    }
    if (options.mDisc.empty() || options.mStates.empty() || options.mFrames < 0)
    {
        std::fprintf(stderr, "animview: --disc and --states are needed\n");
        return false;
    }
    return true;
}

// The picture the bones are drawn into, and how model space maps onto it: a side view, fitted once to the first pose.
class BoneCanvas
{
public:
    BoneCanvas()
    {
        mPicture.mWidth = kWidth;
        mPicture.mHeight = kHeight;
    }

    void Draw(const Pose& pose)
    {
        mPicture.mRgba.assign(static_cast<size_t>(kWidth * kHeight * 4), 0);
        for (int i = 0; i < kWidth * kHeight; ++i)
        {
            Put(i % kWidth, i / kWidth, kBackground);
        }
        mDrawn = 0;
        const Skeleton* skeleton = pose.GetSkeleton();
        int count = std::min(pose.GetMatrixCount(), skeleton->GetBoneCount());
        std::vector<Vector3> joints;
        for (int b = 0; b < count; ++b)
        {
            joints.push_back(pose.GetMatrices()[b].GetTranslation());
        }
        if (!mFitted)
        {
            Fit(joints);
        }
        const Array<uint8_t>& parents = skeleton->GetParentIndices();
        for (int b = 0; b < count; ++b)
        {
            uint8_t parent = b < parents.GetCount() ? parents[b] : kNoParent;
            if (parent != kNoParent && parent < count)
            {
                Line(joints[static_cast<size_t>(parent)], joints[static_cast<size_t>(b)]);
            }
        }
        for (const Vector3& joint : joints)
        {
            Dot(joint);
        }
    }

    const GsPicture& GetPicture() const { return mPicture; }
    int GetDrawn() const { return mDrawn; }

private:
    // The view's two axes: across the picture the first model axis, up it the one of the larger extent of the others.
    void Fit(const std::vector<Vector3>& joints)
    {
        Vector3 low(1e30f, 1e30f, 1e30f);
        Vector3 high(-1e30f, -1e30f, -1e30f);
        for (const Vector3& joint : joints)
        {
            low = Vector3(std::min(low.x, joint.x), std::min(low.y, joint.y), std::min(low.z, joint.z));
            high = Vector3(std::max(high.x, joint.x), std::max(high.y, joint.y), std::max(high.z, joint.z));
        }
        mUpIsZ = high.z - low.z >= high.y - low.y;
        float across = high.x - low.x;
        float up = mUpIsZ ? high.z - low.z : high.y - low.y;
        float extent = std::max(std::max(across, up), 1e-3f);
        mScale = kFill * static_cast<float>(std::min(kWidth, kHeight)) / extent;
        mCentreX = 0.5f * (low.x + high.x);
        mCentreUp = mUpIsZ ? 0.5f * (low.z + high.z) : 0.5f * (low.y + high.y);
        mFitted = true;
    }

    void Project(const Vector3& point, float& x, float& y) const
    {
        float up = mUpIsZ ? point.z : point.y;
        x = 0.5f * kWidth + (point.x - mCentreX) * mScale;
        y = 0.5f * kHeight - (up - mCentreUp) * mScale;
    }

    void Put(int x, int y, uint32_t abgr)
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
        {
            return;
        }
        uint8_t* pixel = &mPicture.mRgba[static_cast<size_t>((y * kWidth + x) * 4)];
        pixel[0] = static_cast<uint8_t>(abgr);
        pixel[1] = static_cast<uint8_t>(abgr >> 8);
        pixel[2] = static_cast<uint8_t>(abgr >> 16);
        pixel[3] = static_cast<uint8_t>(abgr >> 24);
    }

    void Line(const Vector3& from, const Vector3& to)
    {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        Project(from, x0, y0);
        Project(to, x1, y1);
        int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        steps = std::min(steps, kWidth + kHeight);
        for (int s = 0; s <= steps; ++s)
        {
            float t = static_cast<float>(s) / static_cast<float>(steps);
            Put(static_cast<int>(x0 + (x1 - x0) * t), static_cast<int>(y0 + (y1 - y0) * t), kBoneColour);
            ++mDrawn;
        }
    }

    void Dot(const Vector3& point)
    {
        float x = 0.0f, y = 0.0f;
        Project(point, x, y);
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                Put(static_cast<int>(x) + dx, static_cast<int>(y) + dy, kJointColour);
            }
        }
        mDrawn += 9;
    }

    GsPicture mPicture;
    bool mFitted = false;
    bool mUpIsZ = true;
    float mScale = 1.0f;
    float mCentreX = 0.0f;
    float mCentreUp = 0.0f;
    int mDrawn = 0;
};

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Run(const Options& options, ObjectDatabase* database)
{
    Array<CoreObject*> figure;
    Array<CoreObject*> machine;
    auto release = [](Array<CoreObject*>& objects)
    {
        for (CoreObject* object : objects)
        {
            object->Release();
        }
        objects.Clear(false);
    };
    // The machine's states name the figure's animations in the figure's file, which is therefore read first.
    bool loaded =
        ReadBinaryFile(kFigureFile, database, nullptr, &figure, nullptr, nullptr) &&
        ReadBinaryFile(("states:" + NameOf(options.mStates)).c_str(), database, nullptr, &machine, nullptr, nullptr);
    Skeleton* skeleton = FindLoaded<Skeleton>(figure);
    AnimationStateManager* manager = FindLoaded<AnimationStateManager>(machine);
    if (!loaded || skeleton == nullptr || manager == nullptr)
    {
        std::fprintf(stderr, "animview: the figure (%s) or its state machine (%s) cannot be read\n", kFigureFile,
                     options.mStates.c_str());
        release(machine);
        release(figure);
        return 1;
    }
    manager->Initialise();

    GsWindow window;
    if (!options.mHeadless && !window.Open("animview", kWindowScale))
    {
        release(machine);
        release(figure);
        return 1;
    }
    bool ok = true;
    bool walked = false;
    {
        AnimatedFigure binding(skeleton, manager);
        const Pose& pose = binding.GetPose();
        BoneCanvas canvas;
        std::vector<uint8_t> before;
        int moving = 0;
        for (int frame = 0; options.mFrames == 0 || frame < options.mFrames; ++frame)
        {
            binding.SetAnswer("walk", static_cast<float>(frame) * kFrameTime >= options.mWalkAt);
            binding.Frame(kFrameTime);
            const String stateName = binding.GetStateName();
            if (stateName.GetLength() == 0)
            {
                std::fprintf(stderr, "animview: the state machine has no state\n");
                ok = false;
                break;
            }
            walked = walked || stateName == "Walk";
            canvas.Draw(pose);
            const GsPicture& picture = canvas.GetPicture();
            moving += picture.mRgba != before ? 1 : 0;
            before = picture.mRgba;
            if (canvas.GetDrawn() < kMinimumDrawn)
            {
                std::fprintf(stderr, "animview: frame %d does not show the figure\n", frame);
                ok = false;
            }
            if (!options.mDumpFolder.empty())
            {
                char path[512];
                std::snprintf(path, sizeof(path), "%s/frame_%04d.png", options.mDumpFolder.c_str(), frame);
                ok = GsWritePng(path, picture.mWidth, picture.mHeight, picture.mRgba.data()) && ok;
            }
            if (!options.mHeadless)
            {
                window.Present(picture, kBackground & 0xFFFFFFu);
                if (!window.PumpEvents())
                {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        }
        if (options.mCheck && (!walked || moving < options.mFrames / 2))
        {
            std::fprintf(stderr, "animview: the figure %s, and %d of %d frames moved\n",
                         walked ? "walked" : "never walked", moving, options.mFrames);
            ok = false;
        }
    }
    window.Close();
    release(machine);
    release(figure);
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        return 1;
    }
    if (!options.mDumpFolder.empty())
    {
        mkdir(options.mDumpFolder.c_str(), 0755);
    }
    RegisterAnim();
    if (!FileSystem::Mount("disc:", new HostFolderDevice(options.mDisc, "disc:"), false) ||
        !FileSystem::Mount("states:", new HostFolderDevice(FolderOf(options.mStates), "states:"), false))
    {
        std::fprintf(stderr, "animview: the folders cannot be mounted\n");
        return 1;
    }
    // Resource names (the machine's links to the figure's animations) are paths below the disc's files.
    ResourceLocator::GetGlobal().SetCacheRoot("disc:");
    ObjectReferenceTracker::Create();
    auto database = std::make_unique<ObjectDatabase>();
    database->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    gGlobalContext.mDatabase = database.get();
    int status = Run(options, database.get());
    database->RemoveAllObjects();
    gGlobalContext.mDatabase = nullptr;
    database.reset();
    ObjectReferenceTracker::Destroy();
    FileSystem::UnmountAll();
    ClassRegistry::Destroy();
    return status;
}
