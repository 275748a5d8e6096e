/*
 * Checks the two root classes of the object type system and two helpers that work on object
 * addresses. The first test registers a class descriptor and then looks at parents, type nodes and
 * created objects; the later ones compare address hashes with fixed values and take a generated
 * name apart. Objects made here are deleted by the test that made them.
 */
#include "core/object/SerializableObject.h"

#include "core/object/CoreObject.h"
#include "host/system/GuestMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(SerializableObject, RootClassesAndTheirRecords)
{
    // No call registers the root by hand, yet its name and parent are checked below, so its record
    // has to be filled in without one.
    SerializableObject::StaticClassDescriptor.EnsureRegistered();
    SerializableClassDescriptor& serializable = SerializableObject::StaticClassDescriptor;
    ClassDescriptor& root = RuntimeTypeInfoObject::StaticClassDescriptor;
    EXPECT_EQ(root.GetName(), "RuntimeTypeInfoObject");
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(serializable.GetName(), "SerializableObject");
    EXPECT_EQ(serializable.GetParent(), &root);
    EXPECT_TRUE(serializable.GetAttributes().IsEmpty());
    EXPECT_TRUE(RuntimeTypeInfoObject::StaticRttiNode.IsAbstract());
    EXPECT_TRUE(SerializableObject::StaticRttiNode.IsAbstract());
    EXPECT_TRUE(RuntimeTypeInfoObject::StaticRttiNode.GetBases().IsEmpty());

    // Abstract in their records, both make bare objects.
    RuntimeTypeInfoObject* bare = serializable.Create();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Cast(&RuntimeTypeInfoObject::StaticRttiNode), bare);
    EXPECT_EQ(bare->Cast(&CoreObject::StaticRttiNode), nullptr);
    EXPECT_EQ(static_cast<SerializableObject*>(bare)->GetExtraBlock(), nullptr);
    delete bare;
    RuntimeTypeInfoObject* plain = root.Create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetClassDescriptor(), &root);
    EXPECT_EQ(plain->Cast(&SerializableObject::StaticRttiNode), nullptr);
    delete plain;

    CoreObject::StaticClassDescriptor.EnsureRegistered();
    EXPECT_EQ(CoreObject::StaticClassDescriptor.GetParent(), &serializable);
    EXPECT_EQ(CoreObject::StaticClassDescriptor.GetObjectSize(), static_cast<int32_t>(sizeof(CoreObject)));
}

TEST(SerializableObject, HashObjectAddress)
{
    struct Case
    {
        uint32_t key;
        uint32_t hash;
    };
    // 0 gives all ones at the first step; every step wraps at 32 bits.
    for (Case c : {Case{0, 0xac85e9bd}, Case{1, 0x9d1ca0ca}, Case{0x100000, 0xe982b89a}, Case{0xdeadbeef, 0x5e8b7e4e}})
    {
        EXPECT_EQ(HashObjectAddress(&c.key), c.hash) << std::hex << c.key;
    }
}

TEST(SerializableObject, UniqueObjectNameIsTimeThenAddress)
{
    SerializableObject* object = new SerializableObject();
    String name = MakeUniqueObjectName(object);
    // Eight hexadecimal digits and the terminator need 9 of the 16 bytes.
    char address[16];
    std::snprintf(address, sizeof address, "%08X", GuestAddr(object));
    std::string text = name.GetText();
    // The name has to be longer than the address alone, so that something stands before it.
    // Stopping here also keeps size - 8 from wrapping below zero in the substr call.
    ASSERT_GT(text.size(), 8u);
    EXPECT_EQ(text.substr(text.size() - 8), address);
    for (char c : text)
    {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text;
    }
    delete object;
}
