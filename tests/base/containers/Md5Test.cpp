/*
 * Checks the incremental MD5 code against fixed digests and against itself. One helper turns a
 * 16-byte digest into lower-case hex, another hashes a whole string in a single call, and the
 * expectations compare those hex texts. The streaming tests follow the order Init, Update as often
 * as needed, then Final, with all progress kept in the caller's context, and expect the same
 * digest however the input is cut up.
 */
#include "base/containers/Md5.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string ToHex(const uint8_t digest[16])
{
    // 32 hex digits and the terminator.
    char text[33];
    for (int i = 0; i < 16; ++i)
    {
        // Size 3 leaves room for two digits and a terminator. The next pass overwrites that
        // terminator, and the last one, at index 32, ends the string.
        std::snprintf(text + i * 2, 3, "%02x", digest[i]);
    }
    return text;
}

std::string DigestOf(const std::string& message)
{
    uint8_t digest[16];
    Md5::Digest(digest, message.data(), static_cast<int>(message.size()));
    return ToHex(digest);
}

// A message that crosses several block boundaries with no repeating 64-byte pattern.
std::string LongMessage()
{
    std::string message;
    for (int i = 0; i < 1000; ++i)
    {
        // The i / 13 term is what keeps blocks apart: i * 7 alone repeats modulo 256 every 256
        // bytes, so every fourth 64-byte block would be equal.
        message.push_back(static_cast<char>((i * 7 + i / 13) & 0xff));
    }
    return message;
}
} // namespace

TEST(Md5, Rfc1321TestSuite)
{
    struct Case
    {
        const char* message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DigestOf(c.message), c.digest) << '"' << c.message << '"';
    }
}

// Lengths around the padding limit: 55 bytes still fit the length in the last block, 56 need one more.
TEST(Md5, PaddingBoundaries)
{
    struct Case
    {
        size_t length;
        const char* digest;
    };
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const Case& c : cases)
    {
        // Padding adds one marker byte and an 8-byte length: 55 + 1 + 8 = 64 fills one block
        // exactly, while 56 + 1 + 8 = 65 spills into a second.
        EXPECT_EQ(DigestOf(std::string(c.length, 'a')), c.digest) << c.length;
    }
}

TEST(Md5, ChunksGiveTheSameDigestAsTheWhole)
{
    std::string message = LongMessage();
    std::string whole = DigestOf(message);
    // The sizes leave the block buffer in different states: 64 hands over full blocks, while 63
    // and 65 drift against the block edge by one byte per call.
    for (int chunk : {1, 63, 64, 65})
    {
        Md5Context context;
        Md5::Init(context);
        for (size_t at = 0; at < message.size(); at += static_cast<size_t>(chunk))
        {
            // The last piece is shorter: with chunks of 63, fifteen pieces cover 945 bytes and 55
            // remain.
            int length = static_cast<int>(std::min(static_cast<size_t>(chunk), message.size() - at));
            Md5::Update(context, message.data() + at, length);
        }
        uint8_t digest[16];
        Md5::Final(digest, context);
        EXPECT_EQ(ToHex(digest), whole) << "chunks of " << chunk;
    }
}

TEST(Md5, SecondFinalReturnsTheSameDigest)
{
    Md5Context context;
    Md5::Init(context);
    Md5::Update(context, "abc", 3);
    uint8_t first[16];
    uint8_t second[16];
    Md5::Final(first, context);
    EXPECT_TRUE(context.mFinished);
    // The context is already finished here, so padding must not be hashed in a second time.
    Md5::Final(second, context);
    EXPECT_EQ(ToHex(first), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(std::memcmp(first, second, 16), 0);
}

TEST(Md5, InitStartsAFreshDigest)
{
    Md5Context context;
    Md5::Init(context);
    Md5::Update(context, "something else", 14);
    uint8_t digest[16];
    Md5::Final(digest, context);
    // Reusing a finished context needs Init, which has to clear the finished flag and the byte
    // count, or traces of the first message would reach the second digest.
    Md5::Init(context);
    EXPECT_FALSE(context.mFinished);
    EXPECT_EQ(context.mByteCount, 0u);
    Md5::Update(context, "abc", 3);
    Md5::Final(digest, context);
    EXPECT_EQ(ToHex(digest), "900150983cd24fb0d6963f7d28e17f72");
}
