#pragma once

#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "tests/game/LumpTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

// The sample disc's test level read from the disc's cache folder as the data build leaves it (the lumps with the
// models, paths and resources of "entity/", "chars/soldier/" and the rest beside them), on the world's "cache:".
class TestLevelFromCache : public LumpWorld
{
protected:
    TestLevelFromCache()
    {
        const std::filesystem::path cache = std::filesystem::path(DROVMARK_SAMPLE_MESHES) / ".." / "LocalCache.PS2";
        EXPECT_TRUE(std::filesystem::is_directory(cache));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
        {
            if (!entry.is_regular_file())
            {
                continue;
            }
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            mDevice->SetFile(std::filesystem::relative(entry.path(), cache).generic_string(), bytes.str());
        }
    }
    ~TestLevelFromCache() override
    {
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ModelSetBinding::ClearBoneValueCache();
    }

    // The level read and each of its objects initialised, as the level's load does.
    void LoadLevel()
    {
        ASSERT_TRUE(LoadBinaryFile(PathString("Lumps/Level.Test"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        for (CoreObject* object : mLoaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
        }
    }

    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    Array<CoreObject*> mLoaded;
};
