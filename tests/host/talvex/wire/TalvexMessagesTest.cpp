/*
 * Checks the wire records by encoding them, damaging or changing the bytes, and decoding them
 * again. A decoder answers nullptr when it accepts a record and a reason text when it refuses, and
 * the tests compare that text word for word. The join tests share one sample built by OneClass and
 * OneJoin, whose layout the refusal cases patch by byte offset. The later tests cover sizes,
 * object fields, and the ranges of targets, owners and senders.
 */
#include "host/talvex/wire/TalvexMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The two fields fill the 16-byte record with no gap: 4 bytes at offset 0 and 12 bytes at offset
// 4. The refusal cases count on this, since moving the first field to offset 13 makes it end at
// 17, outside the record.
WireClass OneClass()
{
    WireClass c;
    std::strcpy(c.mName, "NetSemaphore");
    c.mRecordSize = 16;
    WireClassField f;
    f.mOffset = 0;
    f.mElementSize = 4;
    f.mType = 4;
    f.mCount = 1;
    f.mMode = 1;
    c.mFields.push_back(f);
    // The same f is changed and pushed again, so the second field keeps the count of 1 set for the
    // first.
    f.mOffset = 4;
    f.mElementSize = 12;
    f.mType = 13;
    f.mMode = 2;
    f.mParam = 0.05f;
    c.mFields.push_back(f);
    return c;
}

// With one class of two fields the encoded join is 85 + 2 * 24 = 133 bytes. A change to the number
// of classes or fields here also changes what the counts patched into the refusal cases mean.
WireJoinWorld OneJoin()
{
    WireJoinWorld join;
    join.mWorldId = 7;
    std::strcpy(join.mName, "Test");
    join.mObjectLimit = 64;
    join.mClientLimit = 8;
    std::strcpy(join.mTicket, "ticket");
    join.mClasses.push_back(OneClass());
    return join;
}

std::vector<uint8_t> Encoded(const WireJoinWorld& join)
{
    std::vector<uint8_t> out;
    EncodeJoinWorld(out, join);
    return out;
}
} // namespace

TEST(TalvexMessages, AJoinWithItsClassTableReadsBackAsWritten)
{
    const std::vector<uint8_t> bytes = Encoded(OneJoin());
    WireJoinWorld read;
    ASSERT_EQ(DecodeJoinWorld(bytes.data(), bytes.size(), read), nullptr);
    EXPECT_EQ(read.mWorldId, 7u);
    EXPECT_STREQ(read.mName, "Test");
    EXPECT_EQ(read.mObjectLimit, 64u);
    EXPECT_EQ(read.mClientLimit, 8u);
    EXPECT_STREQ(read.mTicket, "ticket");
    ASSERT_EQ(read.mClasses.size(), 1u);
    EXPECT_STREQ(read.mClasses[0].mName, "NetSemaphore");
    ASSERT_EQ(read.mClasses[0].mFields.size(), 2u);
    EXPECT_EQ(read.mClasses[0].mFields[1].mType, 13);
    EXPECT_FLOAT_EQ(read.mClasses[0].mFields[1].mParam, 0.05f);
    // Encoding the read record again covers what is not compared one by one above, such as the
    // offsets, modes and counts of the fields.
    EXPECT_EQ(Encoded(read), bytes);
}

TEST(TalvexMessages, BadJoinsAreRefusedWithTheirReason)
{
    // Offsets into the encoded join: world id 0, name 4, object limit 20, client limit 24, ticket 28, class count 45,
    // then the class: name 47, record size 79, field count 83, fields from 85 (24 bytes each: offset, size, type,
    // mode, count, interval, parameter, flag, padding).
    const struct
    {
        const char* mName;
        // Where mBytes overwrites the valid join. For the first field, the type is at 85 + 8 = 93,
        // the mode at 94, the count at 95, the parameter at 85 + 16 = 101 and the padding from
        // 106.
        size_t mAt;
        // Numbers are little endian: {1, 1, 0, 0} is a client limit of 257, {1, 16, 0, 0} a record
        // size of 4097, and {0, 0, 0xC0, 0x7F} the float 0x7FC00000, a NaN.
        std::vector<uint8_t> mBytes;
        const char* mReason;
    } cases[] = {
        {"name without NUL", 4, std::vector<uint8_t>(16, 'A'), "truncated or a text without its NUL"},
        {"ticket without NUL", 28, std::vector<uint8_t>(17, 'T'), "truncated or a text without its NUL"},
        {"client limit over 256", 24, {1, 1, 0, 0}, "client limit out of range"},
        {"class count beyond the bytes", 45, {3, 0}, "class count beyond the bytes or the limit"},
        {"class count over the limit", 45, {33, 0}, "class count beyond the bytes or the limit"},
        {"class name without NUL", 47, std::vector<uint8_t>(32, 'B'), "class truncated or its name without NUL"},
        {"record size 0", 79, {0, 0, 0, 0}, "class record size out of range"},
        {"record size over 4096", 79, {1, 16, 0, 0}, "class record size out of range"},
        {"field count beyond the bytes", 83, {3, 0}, "class field count beyond the bytes or the limit"},
        {"unknown type", 93, {5}, "unknown field type"},
        {"size differs from type", 89, {2, 0, 0, 0}, "field size differs from its type"},
        {"field outside the record", 85, {13, 0, 0, 0}, "field outside its record"},
        {"count 0", 95, {0, 0}, "field outside its record"},
        {"unknown mode", 94, {3}, "unknown field mode"},
        {"parameter not finite", 101, {0, 0, 0xC0, 0x7F}, "field parameter not finite"},
        {"padding", 106, {1}, "class field padding not zero"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes = Encoded(OneJoin());
        // The copy below does not grow the vector, so a patch that reached past its end would
        // write outside it.
        ASSERT_LE(c.mAt + c.mBytes.size(), bytes.size());
        std::copy(c.mBytes.begin(), c.mBytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.mAt));
        WireJoinWorld read;
        const char* reason = DecodeJoinWorld(bytes.data(), bytes.size(), read);
        // A null reason is compared as "accepted", which matches none of the expected reasons, so
        // a bad join that is let through fails here.
        EXPECT_STREQ(reason ? reason : "accepted", c.mReason);
    }
}

TEST(TalvexMessages, EveryTruncationOrExtensionOfARecordIsRefused)
{
    using Decoder = std::function<const char*(const std::vector<uint8_t>&)>;
    // Each entry holds a name, a valid encoding and its decoder. The decoders fill different
    // record types, so each is wrapped to take plain bytes and answer just the reason.
    std::vector<std::tuple<const char*, std::vector<uint8_t>, Decoder>> records;
    // encode runs at once and is not kept, so the calls below may capture the local object by
    // reference. decode is stored, and captures nothing.
    auto add = [&](const char* name, auto encode, auto decode)
    {
        std::vector<uint8_t> bytes;
        encode(bytes);
        records.emplace_back(name, bytes, decode);
    };
    add(
        "JoinWorld", [](auto& out) { EncodeJoinWorld(out, OneJoin()); },
        [](const auto& b)
        {
            WireJoinWorld r;
            return DecodeJoinWorld(b.data(), b.size(), r);
        });
    add(
        "JoinAnswer",
        [](auto& out) {
            EncodeJoinAnswer(out, WireJoinAnswer{0, 1, 0, 5, {0}});
        },
        [](const auto& b)
        {
            WireJoinAnswer r;
            return DecodeJoinAnswer(b.data(), b.size(), r);
        });
    add(
        "HostChanged",
        [](auto& out) {
            EncodeHostChanged(out, WireHostChanged{0, 1});
        },
        [](const auto& b)
        {
            WireHostChanged r;
            return DecodeHostChanged(b.data(), b.size(), r);
        });
    add(
        "Pong",
        [](auto& out) {
            EncodePong(out, WirePong{1, 2});
        },
        [](const auto& b)
        {
            WirePong r;
            return DecodePong(b.data(), b.size(), r);
        });
    WireCreateObject object;
    object.mHandle = 0x10001;
    object.mRecord.assign(12, 1);
    add(
        "CreateObject", [&](auto& out) { EncodeCreateObject(out, object); },
        [](const auto& b)
        {
            WireCreateObject r;
            return DecodeCreateObject(b.data(), b.size(), r);
        });
    add(
        "ObjectCreated",
        [&](auto& out) {
            EncodeObjectCreated(out, WireObjectCreated{1, -1, object});
        },
        [](const auto& b)
        {
            WireObjectCreated r;
            return DecodeObjectCreated(b.data(), b.size(), r);
        });
    add(
        "OwnerChanged",
        [](auto& out) {
            EncodeOwnerChanged(out, WireOwnerChanged{0x10001, -1});
        },
        [](const auto& b)
        {
            WireOwnerChanged r;
            return DecodeOwnerChanged(b.data(), b.size(), r);
        });
    for (const auto& [name, record, decode] : records)
    {
        SCOPED_TRACE(name);
        // Tries each size from 0 to one byte past the end. An accepted size other than the exact
        // one would mean that a decoder overlooks missing or trailing bytes.
        for (size_t size = 0; size <= record.size() + 1; ++size)
        {
            // The minimum keeps the range inside the record on the last round, where size is one
            // more than the record has. The resize below then adds a single zero byte.
            std::vector<uint8_t> cut(record.begin(),
                                     record.begin() + static_cast<std::ptrdiff_t>(std::min(size, record.size())));
            cut.resize(size, 0);
            EXPECT_EQ(decode(cut) == nullptr, size == record.size()) << size;
        }
    }
}

TEST(TalvexMessages, ObjectRecordsKeepTheirFieldsInRange)
{
    const struct
    {
        const char* mName;
        // Makes one change to a valid object. A plain function pointer is enough because the
        // lambdas capture nothing.
        void (*mChange)(WireCreateObject&);
        const char* mReason;
    } cases[] = {
        {"sequence 0", [](WireCreateObject& o) { o.mHandle = 0x10000; }, "handle out of range"},
        {"client 256", [](WireCreateObject& o) { o.mHandle = 0x1000001; }, "handle out of range"},
        {"ownership 3", [](WireCreateObject& o) { o.mOwnership = 3; }, "unknown ownership mode"},
        {"kind 1", [](WireCreateObject& o) { o.mKind = 1; }, "unknown object kind"},
        {"class 32", [](WireCreateObject& o) { o.mClass = 32; }, "class out of range"},
        {"record over 4096", [](WireCreateObject& o) { o.mRecord.assign(4097, 0); },
         "record size differs from the bytes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        WireCreateObject object;
        // The low 16 bits hold the sequence and the bits above them the client: 0x10001 is client
        // 1, sequence 1. In the cases above, 0x10000 has sequence 0 and 0x1000001 has client 256.
        object.mHandle = 0x10001;
        object.mRecord.assign(4, 0);
        c.mChange(object);
        std::vector<uint8_t> bytes;
        // The encoder serves to put the bad value into the bytes; the refusal is expected from the
        // decoder.
        EncodeCreateObject(bytes, object);
        WireCreateObject read;
        const char* reason = DecodeCreateObject(bytes.data(), bytes.size(), read);
        EXPECT_STREQ(reason ? reason : "accepted", c.mReason);
    }
    std::vector<uint8_t> bytes;
    // An owner of -1 is accepted in the truncation test above, while 256 lies past the last client
    // number, 255.
    EncodeOwnerChanged(bytes, WireOwnerChanged{0x10001, 256});
    WireOwnerChanged changed;
    EXPECT_STREQ(DecodeOwnerChanged(bytes.data(), bytes.size(), changed), "owner out of range");
}

// A target is -1 or a client from 0 to 255. A sender has no -1, so the two records agree on all
// the cases but that one. The value 65535 is what -1 becomes in 16 bits, and it must not be taken
// for -1.
TEST(TalvexMessages, MessageTargetsAndSendersAreInRange)
{
    const struct
    {
        int32_t mTarget;
        bool mAccepted;
    } cases[] = {{-1, true}, {0, true}, {255, true}, {256, false}, {-2, false}, {65535, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTarget);
        std::vector<uint8_t> bytes;
        EncodeSendMessage(bytes, WireSendMessage{c.mTarget, 3, 64, {1, 2, 3}});
        WireSendMessage read;
        EXPECT_EQ(DecodeSendMessage(bytes.data(), bytes.size(), read) == nullptr, c.mAccepted);
        if (c.mAccepted)
        {
            EXPECT_EQ(read.mTarget, c.mTarget);
            EXPECT_EQ(read.mHandler, 3);
            EXPECT_EQ(read.mType, 64);
            EXPECT_EQ(read.mBytes, (std::vector<uint8_t>{1, 2, 3}));
        }
        // The vector is used again, and must hold nothing but the second record when it is
        // decoded.
        bytes.clear();
        // The sender is unsigned, so -1 becomes 0xFFFFFFFF and -2 becomes 0xFFFFFFFE, both far out
        // of range.
        EncodeMessage(bytes, WireMessage{static_cast<uint32_t>(c.mTarget), 3, 64, {}});
        WireMessage relayed;
        EXPECT_EQ(DecodeMessage(bytes.data(), bytes.size(), relayed) == nullptr, c.mTarget >= 0 && c.mAccepted);
    }
}
