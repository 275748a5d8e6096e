/*
 * Checks the conversion between address texts and NetAddress in both directions.
 * ParseAddressAndPort fills an address from text, FormatAddress writes it back with or without the
 * port, and MakeAddress sets the four numbers alone.
 */
#include "online/session/NetAddress.h"

#include <gtest/gtest.h>

TEST(NetAddress, ParsingTakesFourNumbersAndAnOptionalPort)
{
    // The port keeps its low 16 bits, so 70000 becomes 70000 - 65536 = 4464, while a number far
    // too large ends as 0xFFFF. A colon with nothing behind it counts as no port, and text after
    // the address is ignored.
    const struct
    {
        const char* mText;
        bool mAccepted;
        bool mHasPort;
        uint16_t mPort;
        const char* mFormatted; // without the port
    } cases[] = {
        {"10.0.0.1", true, false, 0, "10.0.0.1"},
        {"10.0.0.1:3658", true, true, 3658, "10.0.0.1"},
        {"10.0.0.1:70000", true, true, 4464, "10.0.0.1"},
        {"255.255.255.255:0", true, true, 0, "255.255.255.255"},
        {" 127.0.0.1", true, false, 0, "127.0.0.1"},
        {"10.0.0.1:", true, false, 0, "10.0.0.1"},
        {"10.0.0.1 and more", true, false, 0, "10.0.0.1"},
        {"10.0.0", false, false, 0, nullptr},
        {"10.0.256.1", false, false, 0, nullptr},
        {"10.-1.0.1", false, false, 0, nullptr},
        {"99999999999.0.0.1", false, false, 0, nullptr},
        {"10.0.0.1:99999999999", true, true, 0xFFFF, "10.0.0.1"},
        {"10,0,0,1", false, false, 0, nullptr},
        {"", false, false, 0, nullptr},
        {"host.example", false, false, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mText);
        NetAddress address;
        // Known values beforehand show what parsing leaves alone: a refused text changes no byte
        // of the address, and an accepted one without a port keeps the port at 9.
        MakeAddress(address, 1, 2, 3, 4);
        address.mPort = 9;
        const NetAddress before = address;
        EXPECT_EQ(ParseAddressAndPort(address, c.mText), c.mAccepted);
        if (!c.mAccepted)
        {
            EXPECT_EQ(std::memcmp(&address, &before, sizeof address), 0);
            continue;
        }
        EXPECT_EQ(address.mFamily, kNetAddressFamilyIpv4);
        EXPECT_EQ(address.mHasAddress, 1);
        EXPECT_EQ(address.mHasPort, c.mHasPort ? 1 : 0);
        EXPECT_EQ(address.mPort, c.mHasPort ? c.mPort : 9);
        EXPECT_STREQ(FormatAddress(address, false).GetText(), c.mFormatted);
    }
}

TEST(NetAddress, FormattingWithThePortGivesTheTextBack)
{
    // Port 0 is still written out, because the text named it. 65535 is the largest value the port
    // can hold.
    for (const char* text : {"10.0.0.1:3658", "0.0.0.0:0", "192.168.1.20:65535"})
    {
        SCOPED_TRACE(text);
        NetAddress address;
        ASSERT_TRUE(ParseAddressAndPort(address, text));
        EXPECT_STREQ(FormatAddress(address, true).GetText(), text);
    }
}

TEST(NetAddress, MakingAnAddressLeavesThePortAlone)
{
    NetAddress address;
    address.mHasPort = 1;
    address.mPort = 80;
    MakeAddress(address, 127, 0, 0, 1);
    EXPECT_EQ(address.mHasPort, 1);
    EXPECT_EQ(address.mPort, 80);
    EXPECT_STREQ(FormatAddress(address, true).GetText(), "127.0.0.1:80");
}
