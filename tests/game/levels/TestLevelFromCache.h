#pragma once

#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "tests/game/LumpTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

    // A lump of the test's own, "Lumps/<folder>.<name>", written as object-file text, read and each of its objects
    // initialised as the level's are.
    void LoadLumpText(const char* folder, const char* name, const std::string& text)
    {
        CoreFileWriter writer;
        std::string error;
        ASSERT_TRUE(ParseCoreFileText(text, writer, error, std::string())) << error;
        std::string bytes;
        ASSERT_TRUE(writer.Build(bytes, error)) << error;
        SetLump(folder, name, bytes);
        Array<CoreObject*> loaded;
        const std::string path = std::string("Lumps/") + folder + "." + name;
        ASSERT_TRUE(LoadBinaryFile(PathString(path.c_str()), mDatabase, nullptr, &loaded, nullptr, nullptr));
        for (CoreObject* object : loaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
        }
        mLoaded.Append(loaded);
    }

    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    Array<CoreObject*> mLoaded;
};
