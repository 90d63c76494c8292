/*
 * Checks how ip and ping output is parsed, how IPv4 addresses and masks are converted, and what
 * the Linux backend turns down. The parsing and conversion tests work on fixed text and need no
 * network. The backend tests pass only arguments that must be refused, so the machine's settings
 * stay as they are. SetStatic and SetAutomatic refuse with a message, Ping with an empty string.
 */
#include "platform/testing/Capabilities.h"
#include "platform/win/NetConfig.h"

#include <gtest/gtest.h>

namespace {

// Recorded "ip -o link show" and "ip -o -4 addr show" output of a PC with two Ethernet ports.
const char* kLinks = "1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536 qdisc noqueue state UNKNOWN mode DEFAULT group "
                     "default qlen 1000\\    "
                     "link/loopback 00:00:00:00:00:00 brd 00:00:00:00:00:00\n"
                     "2: enp3s0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc fq_codel state UP mode "
                     "DEFAULT group default qlen "
                     "1000\\    link/ether 3c:7c:3f:1e:22:10 brd ff:ff:ff:ff:ff:ff\n"
                     "3: eth1@if7: <NO-CARRIER,BROADCAST,MULTICAST,UP> mtu 1500 qdisc mq state DOWN mode "
                     "DEFAULT group default qlen "
                     "1000\\    link/ether 3c:7c:3f:1e:22:11 brd ff:ff:ff:ff:ff:ff\n";
// The second adapter has two lines, one for each of its addresses. The doubled backslash is one
// character in the text, which ip -o prints in place of a line break.
const char* kAddresses =
    "1: lo    inet 127.0.0.1/8 scope host lo\\       valid_lft forever preferred_lft forever\n"
    "2: enp3s0    inet 192.168.0.100/24 brd 192.168.0.255 scope global enp3s0\\       "
    "valid_lft forever preferred_lft forever\n"
    "2: enp3s0    inet 10.1.2.3/16 scope global enp3s0\n";

TEST(NetConfig, IpOutputBecomesTheAdapterListing) {
    const auto adapters = win::ParseIpLinks(kLinks, kAddresses);
    // Three links go in and two adapters come out: the loopback link is not listed.
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].Name, "enp3s0");
    EXPECT_TRUE(adapters[0].Up);
    ASSERT_EQ(adapters[0].IPv4.size(), 2u);
    EXPECT_EQ(adapters[0].IPv4[0], (std::pair<std::string, int32_t>{"192.168.0.100", 24}));
    // The "@if7" suffix of the link name is cut off.
    EXPECT_EQ(adapters[1].Name, "eth1");
    // This link carries the UP flag but also NO-CARRIER and state DOWN, so the flag alone must not
    // decide.
    EXPECT_FALSE(adapters[1].Up);
    const std::string text = win::IpConfigText(adapters);
    EXPECT_NE(text.find("Ethernet adapter enp3s0:\n"), std::string::npos);
    EXPECT_NE(
        text.find(
            "   IPv4 Address. . . . . . . . . . . : 192.168.0.100\n   Subnet Mask . . . . . . . . . . . : "
            "255.255.255.0\n"),
        std::string::npos);
    // Comes from the adapter's second address, whose prefix is 16.
    EXPECT_NE(text.find("Subnet Mask . . . . . . . . . . . : 255.255.0.0"), std::string::npos);
    EXPECT_NE(text.find("Ethernet adapter eth1:\n\n   Media State"), std::string::npos);
}

TEST(NetConfig, PingAnswersAndAddresses) {
    const char* reply = "PING 192.168.0.250 (192.168.0.250) 56(84) bytes of data.\n"
                        "64 bytes from 192.168.0.250: icmp_seq=1 ttl=64 time=0.311 ms\n";
    const char* silence =
        "PING 192.168.0.250 (192.168.0.250) 56(84) bytes of data.\n\n--- 192.168.0.250 ping "
        "statistics ---\n1 packets transmitted, 0 received, 100% packet loss, time 0ms\n";
    EXPECT_TRUE(win::PingAnswered(reply, "192.168.0.250"));
    // This address is the beginning of the one that replied, so a plain substring search would
    // wrongly accept it.
    EXPECT_FALSE(win::PingAnswered(reply, "192.168.0.25"));
    // The silent output names the address too, in its heading and statistics, so finding the
    // address is not enough.
    EXPECT_FALSE(win::PingAnswered(silence, "192.168.0.250"));
    for (const char* good : {"192.168.0.250", "0.0.0.0", "255.255.255.255"})
        EXPECT_TRUE(win::IsDottedIPv4(good)) << good;
    // Covers a missing part, a part above 255, an empty part, a trailing dot and text after a
    // complete address.
    for (const char* bad :
         {"", "192.168.0", "192.168.0.256", "1.2.3.4.", "1.2.3.4 ; reboot", "a.b.c.d", "1..2.3"})
        EXPECT_FALSE(win::IsDottedIPv4(bad)) << bad;
    EXPECT_EQ(win::MaskOfPrefix(24), "255.255.255.0");
    EXPECT_EQ(win::PrefixOfMask("255.255.255.0"), 24);
    // The set bits of a mask must form one unbroken run from the left; here a zero byte interrupts
    // them.
    EXPECT_EQ(win::PrefixOfMask("255.0.255.0"), -1);
}

TEST(NetConfig, TheLinuxBackendRefusesWhatIsNotListed) {
    // A name with shell characters is never an adapter: nothing is run for it.
    EXPECT_NE(win::NetConfig().SetStatic("eth0; rm -rf /", "192.168.0.100", "255.255.255.0"), "");
    EXPECT_NE(win::NetConfig().SetAutomatic("$(reboot)"), "");
    EXPECT_EQ(win::NetConfig().Ping("not an address", 500), "");
}

TEST(NetConfig, WithoutTheRightTheBackendRefusesBeforeItRunsAnything) {
    // Lowered before the first call, so the test gives the same result when it is run as root.
    cvtest::TWithoutCapability lowered(CAP_NET_ADMIN);
    const std::string refusal = win::NetConfig().CheckRights();
    EXPECT_NE(refusal.find("administrator"), std::string::npos);
    // Not even the adapter listing runs: an unknown name gets the same refusal.
    EXPECT_EQ(win::NetConfig().SetStatic("lo", "192.168.0.100", "255.255.255.0"), refusal);
    EXPECT_EQ(win::NetConfig().SetAutomatic("no such adapter"), refusal);
}

} // namespace
