#pragma once

#include "base/files/FileSystem.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/CoreStruct.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Classes, a structure value and a fixture for the object-file tests. What the classes' handlers and reads see is
// written to OfLog().

std::vector<std::string>& OfLog();

class OfAll;

// A structure value holding a number and a reference, read by its own binary read.
struct OfPair : public CoreStruct
{
    float mValue = 0.0f;
    OfAll* mTarget = nullptr;

    void ReadBinary(CoreStreamReader& reader) override;
    bool operator==(const OfPair& other) const { return mValue == other.mValue && mTarget == other.mTarget; }
};

// Every kind of attribute value, an extra block, own data, and MsgPreLoad/MsgPostLoad logging.
class OfAll : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OfAll)

public:
    OfAll() = default;
    ~OfAll() override;

    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }
    void** GetExtraBlock() override { return &mExtraBlock; }
    void ReadBinary(CoreStreamReader& reader) override;

    void OnPostLoad(MsgPostLoad& message);
    void OnPreLoad(MsgPreLoad& message);
    void GetMatrix(Matrix4x4& value) const { value = mMatrix; }
    void SetMatrix(const Matrix4x4& value, int reason);
    float GetBlockFloat();

    String mName;
    void* mExtraBlock = nullptr;
    float mFloat = 5.0f;
    int32_t mInt = -1;
    uint16_t mHalf = 0;
    bool mBool = false;
    String mText;
    PathString mPath;
    Vector3 mPosition;
    Matrix4x4 mMatrix;
    int32_t mMode = 0;
    int32_t mLayer = 0;
    uint32_t mFlags = 0x100;
    OfAll* mTarget = nullptr;
    OfAll* mStyle = nullptr;
    Array<OfAll*> mItems;
    OfPair mPair;
    // Own data.
    uint32_t mOwnWord = 0;
    String mOwnText;
    OfAll* mOwnReference = nullptr;
    int mMatrixSets = 0;
};

// Served MsgPostLoad before OfAll.
class OfFirst : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OfFirst)

public:
    void OnPostLoad(MsgPostLoad& message);
};

// A resource that logs the reader's flags when it reads its own data.
class OfResource : public Resource
{
    DROVMARK_DECLARE_CLASS(OfResource)

public:
    uint32_t GetMemorySize() override { return 64; }
    void ReadBinary(CoreStreamReader& reader) override;
};

// The instance class of OfResource, and one for the "Lod" fallback.
class OfInstance : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OfInstance)
};

class LodOfResource : public OfResource
{
    DROVMARK_DECLARE_CLASS(LodOfResource)
};

// Registers the test classes, mounts a temporary folder as "objtest:", makes it the cache root and gives the test a
// database of its own as the current one.
class ObjectFileTest : public MountTableTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the file and writes it as "<name>.Core" into the folder.
    void WriteCore(CoreFileWriter& writer, const std::string& name);
    void WriteBytes(const std::string& bytes, const std::string& name);
    bool Load(const std::string& name, Array<CoreObject*>* loaded = nullptr,
              ObjectIdentifierTable* identifiers = nullptr, Array<CoreObject*>* existing = nullptr);
    // Objects of the class in the database.
    int CountObjects(ClassDescriptor* objectClass);
    OfAll* FindAll(const char* name);
    bool ReportsContain(const std::string& text) const;

    ReportCapture mReports;
    WorldStateGuard mWorld;
    HostTemporaryFolder mFolder;
    ObjectDatabase* mDatabase = nullptr;
    String mSavedCacheRoot;
    String mSavedSourceRoot;
};

// The record of OfAll with its whole layout, as the class has it now.
void AddOfAllLayout(CoreFileWriter::Record& record);
