/*
 * Checks how adapter lists are put together from two sources: the system's interface list, passed
 * in as a lister function, and registry values, which win where they can be read and converted.
 * The fixture replaces both with data in memory, so a test sets interfaces_ and registry values
 * and then calls GetNetworkAdapters or GetSimpleNetworkAdapters. The conversions between text and
 * MAC or IPv4 addresses are tested on their own. The last test uses the real interface list of the
 * machine it runs on.
 */
#include "settings/NetworkAdapters.h"

#include "settings/RQRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using platform::NetworkInterfaceInfo;
using platform::RegistryRoot;
using platform::RegistryValue;

// Ends with a separator because the tests append the interface name to it directly.
const std::string kInterfaces = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";

// The description is made from the name, as in "eth0 card", so a test can tell a system
// description from one read from the registry.
NetworkInterfaceInfo Interface(const std::string& name, std::vector<std::uint8_t> hardware,
                               std::vector<std::array<std::uint8_t, 4>> addresses,
                               std::vector<std::array<std::uint8_t, 4>> dns = {})
{
    NetworkInterfaceInfo info;
    info.name = name;
    info.description = name + " card";
    info.hardwareAddress = std::move(hardware);
    info.ipv4Addresses = std::move(addresses);
    info.dnsServers = std::move(dns);
    return info;
}

// Holds the registry and the interface list that the tests change between calls.
class NetworkAdapters : public ::testing::Test {
protected:
    void Put(const std::string& id, const std::string& name, const RegistryValue& value)
    {
        store_->WriteValue(RegistryRoot::LocalMachine, kInterfaces + id, name, value);
    }

    TRQInterfaceLister Lister()
    {
        // Captures the fixture, so the list and the result are read when the lister is called, not
        // when it is made.
        return [this](std::vector<NetworkInterfaceInfo>& list) {
            list = interfaces_;
            // The list is filled even when this is false, so a failing lister can still hand over
            // entries that the caller must ignore.
            return listed_;
        };
    }

    // Declared before registry_, which is built from it; members are initialised in the order of
    // declaration.
    std::shared_ptr<platform::MemoryRegistry> store_ = std::make_shared<platform::MemoryRegistry>();
    TRQRegistry registry_{true, store_};
    std::vector<NetworkInterfaceInfo> interfaces_;
    bool listed_ = true;
};

TEST_F(NetworkAdapters, SystemListInOrderWithoutLoopbackOrAddresslessAdapters)
{
    const std::vector<std::uint8_t> mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    interfaces_ = {
        Interface("lo", {}, {{127, 0, 0, 1}}), Interface("eth0", mac, {{10, 0, 0, 5}, {127, 0, 0, 1}}, {{9, 9, 9, 9}}),
        Interface("wlan0", {1, 2, 3, 4}, {}), Interface("tun0", {1, 2, 3, 4, 5, 6, 7, 8}, {{192, 168, 7, 1}})};
    // Starts with three entries to show that the result replaces the vector instead of being added
    // to it.
    TRQNetworkAdapterInfoVector adapters(3);
    ASSERT_TRUE(GetNetworkAdapters(adapters, registry_, Lister()));
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].Name, "eth0 card");
    EXPECT_EQ(adapters[0].MacAddress, (TRQMacAddress{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_EQ(adapters[0].IPAddresses, (TRQIPAddressVector{{10, 0, 0, 5}}));
    EXPECT_EQ(adapters[0].DnsServers, (TRQIPAddressVector{{9, 9, 9, 9}}));
    // The registry is empty here, and a missing DHCP flag counts as off.
    EXPECT_FALSE(adapters[0].DhcpEnabled);
    // A link address of another length leaves the MAC zero; the adapter stays.
    EXPECT_EQ(adapters[1].Name, "tun0 card");
    EXPECT_EQ(adapters[1].MacAddress, TRQMacAddress{});
}

TEST_F(NetworkAdapters, RegistryValuesTakePrecedence)
{
    interfaces_ = {Interface("eth0", {}, {{10, 0, 0, 5}}, {{9, 9, 9, 9}})};
    const std::string cls = "SYSTEM\\CurrentControlSet\\Control\\Class\\{Net}\\0001";
    // Written in upper case while the interface is "eth0": the link between the driver key and the
    // adapter ignores case.
    store_->WriteValue(RegistryRoot::LocalMachine, cls, "NetCfgInstanceId", RegistryValue::MakeString("ETH0"));
    store_->WriteValue(RegistryRoot::LocalMachine, cls, "DriverDesc", RegistryValue::MakeString("Gigabit"));
    Put("eth0", "EnableDHCP", RegistryValue::MakeDWord(0));
    // A text that is no address is skipped and its neighbours are kept, unlike in NameServer,
    // where one bad text discards the whole value.
    Put("eth0", "IPAddress", RegistryValue::MakeMultiString({"172.16.0.2", "junk", "172.16.0.3"}));
    Put("eth0", "NameServer", RegistryValue::MakeString("1.1.1.1,8.8.8.8"));

    TRQNetworkAdapterInfoVector adapters;
    ASSERT_TRUE(GetNetworkAdapters(adapters, registry_, Lister()));
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].Name, "Gigabit");
    EXPECT_EQ(adapters[0].IPAddresses, (TRQIPAddressVector{{172, 16, 0, 2}, {172, 16, 0, 3}}));
    EXPECT_EQ(adapters[0].DnsServers, (TRQIPAddressVector{{1, 1, 1, 1}, {8, 8, 8, 8}}));

    // With DHCP on, the DHCP address is taken instead of the fixed ones.
    Put("eth0", "EnableDHCP", RegistryValue::MakeDWord(1));
    Put("eth0", "DhcpIPAddress", RegistryValue::MakeString("172.16.0.9"));
    // The fixed addresses are still stored, so the result depends on the DHCP flag alone.
    ASSERT_TRUE(GetNetworkAdapters(adapters, registry_, Lister()));
    EXPECT_TRUE(adapters[0].DhcpEnabled);
    EXPECT_EQ(adapters[0].IPAddresses, (TRQIPAddressVector{{172, 16, 0, 9}}));

    // A registry address that does not convert falls back to the system's.
    Put("eth0", "DhcpIPAddress", RegistryValue::MakeString("0.0.0"));
    ASSERT_TRUE(GetNetworkAdapters(adapters, registry_, Lister()));
    EXPECT_EQ(adapters[0].IPAddresses, (TRQIPAddressVector{{10, 0, 0, 5}}));
}

TEST_F(NetworkAdapters, NameServerRules)
{
    interfaces_ = {Interface("eth0", {}, {{10, 0, 0, 5}}, {{9, 9, 9, 9}})};
    struct Case {
        const char* value;  // nullptr: no value
        TRQIPAddressVector expected;
    };
    const Case cases[] = {
        {nullptr, {{9, 9, 9, 9}}},                          // unreadable: the system's list
        {"", {}},                                           // readable and empty: no fallback
        {"1.1.1.1 nonsense", {{9, 9, 9, 9}}},               // one bad text discards the value
        {"1.1.1.1 8.8.4.4", {{1, 1, 1, 1}, {8, 8, 4, 4}}},  // blank-separated
    };
    for (const Case& c : cases) {
        // The store is shared by all cases, so the value of the previous one is removed first;
        // otherwise a case without a value would read it.
        store_->DeleteValue(RegistryRoot::LocalMachine, kInterfaces + "eth0", "NameServer");
        if (c.value != nullptr) {
            Put("eth0", "NameServer", RegistryValue::MakeString(c.value));
        }
        TRQNetworkAdapterInfoVector adapters;
        ASSERT_TRUE(GetNetworkAdapters(adapters, registry_, Lister()));
        ASSERT_EQ(adapters.size(), 1u);
        // The null case needs a substitute text, because a null char pointer must not be streamed.
        EXPECT_EQ(adapters[0].DnsServers, c.expected) << (c.value ? c.value : "(none)");
    }
}

TEST_F(NetworkAdapters, ListFailuresAndErrorsMidWalk)
{
    interfaces_ = {Interface("eth0", {}, {{10, 0, 0, 5}})};
    listed_ = false;
    // Starts with two entries, so an empty vector afterwards proves that a failure clears it too.
    TRQNetworkAdapterInfoVector adapters(2);
    EXPECT_FALSE(GetNetworkAdapters(adapters, registry_, Lister()));
    EXPECT_TRUE(adapters.empty());
    // An empty std::function would throw when called; the result has to be a plain false instead.
    EXPECT_FALSE(GetNetworkAdapters(adapters, registry_, TRQInterfaceLister{}));
    // An exception from the lister must not reach the caller and also counts as a failed listing.
    EXPECT_FALSE(GetNetworkAdapters(
        adapters, registry_, [](std::vector<NetworkInterfaceInfo>&) -> bool { throw std::runtime_error("no list"); }));

    // Nothing listed is still a complete walk.
    listed_ = true;
    interfaces_.clear();
    EXPECT_TRUE(GetNetworkAdapters(adapters, registry_, Lister()));
    EXPECT_TRUE(adapters.empty());

    // A store that fails while the second adapter is read ends the walk with
    // false and keeps the first one.
    class FailingStore : public platform::MemoryRegistry {
    public:
        std::optional<RegistryValue> ReadValue(RegistryRoot root, const std::string& key,
                                               const std::string& name) const override
        {
            // Keys that contain the name of the second interface fail, while reads for the others
            // go on to the normal store.
            if (key.find("bad") != std::string::npos) {
                throw std::runtime_error("store failed");
            }
            return MemoryRegistry::ReadValue(root, key, name);
        }
    };
    TRQRegistry failing(true, std::make_shared<FailingStore>());
    // The failing adapter sits in the middle: the first shows what is kept, and the third shows
    // that the walk stops rather than skipping the bad one.
    interfaces_ = {Interface("eth0", {}, {{10, 0, 0, 5}}), Interface("bad", {}, {{10, 0, 0, 6}}),
                   Interface("eth2", {}, {{10, 0, 0, 7}})};
    EXPECT_FALSE(GetNetworkAdapters(adapters, failing, Lister()));
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].IPAddresses, (TRQIPAddressVector{{10, 0, 0, 5}}));
}

TEST_F(NetworkAdapters, SimpleListHasOneEntryPerAddress)
{
    interfaces_ = {Interface("eth0", {1, 2, 3, 4, 5, 6}, {{10, 0, 0, 5}, {10, 0, 0, 6}}),
                   Interface("eth1", {6, 5, 4, 3, 2, 1}, {{192, 168, 1, 2}})};
    TRQSimpleNetworkAdapterInfoVector simple(1);
    ASSERT_TRUE(GetSimpleNetworkAdapters(simple, registry_, Lister()));
    // Two addresses on "eth0" and one on "eth1" give three entries; the first two repeat the name
    // and MAC of their adapter.
    ASSERT_EQ(simple.size(), 3u);
    EXPECT_EQ(simple[0].MacAddress, simple[1].MacAddress);
    EXPECT_EQ(simple[0].IPAddress, (TRQIPAddress{10, 0, 0, 5}));
    EXPECT_EQ(simple[1].IPAddress, (TRQIPAddress{10, 0, 0, 6}));
    EXPECT_EQ(simple[2].Name, "eth1 card");
    EXPECT_EQ(simple[2].MacAddress, (TRQMacAddress{6, 5, 4, 3, 2, 1}));

    listed_ = false;
    EXPECT_FALSE(GetSimpleNetworkAdapters(simple, registry_, Lister()));
    // The entries of the earlier successful call must not survive a failed one.
    EXPECT_TRUE(simple.empty());
}

TEST(NetworkAddressText, MacTexts)
{
    // Contains bytes below 0x10, so a missing leading zero would show: 0x0c must become "0C" and
    // 0x09 "09".
    const TRQMacAddress mac{0x00, 0x1a, 0xB2, 0x0c, 0xff, 0x09};
    EXPECT_EQ(MacAddressToText("-", mac), "00-1A-B2-0C-FF-09");
    EXPECT_EQ(MacAddressToText("", mac), "001AB20CFF09");

    struct Case {
        const char* text;
        bool ok;
    };
    // Between the pairs one character of whatever kind is accepted, or none at all, and outer
    // blanks are ignored. Five pairs are too few, and twelve characters do not help when the last
    // one is no hex digit.
    for (const Case& c :
         {Case{"00-1A-B2-0C-FF-09", true}, Case{"00:1a:b2:0c:ff:09", true}, Case{"00x1AyB2z0CwFF.09", true},
          Case{"  001ab20cff09\t", true}, Case{"001AB20CFF", false}, Case{"00-1A-B2-0C-FF", false},
          Case{"00-1A-B2-0C-FF-0G", false}, Case{"001AB20CFF0-", false}, Case{"", false}}) {
        // Filled with ones beforehand, so a rejected text is seen to reset the output to zero and
        // not just leave it alone.
        TRQMacAddress parsed{1, 1, 1, 1, 1, 1};
        EXPECT_EQ(TextToMacAddress(c.text, parsed), c.ok) << c.text;
        EXPECT_EQ(parsed, c.ok ? mac : TRQMacAddress{}) << c.text;
    }
    TRQMacAddress round{};
    ASSERT_TRUE(TextToMacAddress(MacAddressToText("", mac), round));
    EXPECT_EQ(round, mac);
}

TEST(NetworkAddressText, IPv4Texts)
{
    struct Case {
        const char* text;
        bool ok;
        TRQIPAddress expected;
    };
    // Exactly four parts from 0 to 255 are wanted: 256, a minus sign, an empty part and a trailing
    // dot are refused, while blanks around the text are not.
    for (const Case& c : {Case{"127.0.0.1", true, {127, 0, 0, 1}}, Case{"  10.20.30.40 ", true, {10, 20, 30, 40}},
                          Case{"255.255.255.255", true, {255, 255, 255, 255}}, Case{"1.2.3", false, {}},
                          Case{"1.2.3.256", false, {}}, Case{"1.2.3.4.", false, {}}, Case{"1..3.4", false, {}},
                          Case{"1.2.3.-1", false, {}}, Case{"a.b.c.d", false, {}}, Case{"", false, {}}}) {
        // Non-zero at the start for the same reason as in the MAC test: a rejected text must clear
        // it.
        TRQIPAddress parsed{9, 9, 9, 9};
        EXPECT_EQ(TextToIPv4Address(c.text, parsed), c.ok) << c.text;
        EXPECT_EQ(parsed, c.expected) << c.text;
    }
}

// Depends on the real machine, so it checks rules that hold for whatever adapters are present
// instead of fixed values.
TEST(NetworkAdaptersOfThisMachine, ListedAdaptersHaveAddressesAndNoLoopback)
{
    std::vector<NetworkInterfaceInfo> interfaces;
    ASSERT_TRUE(platform::System::ListNetworkInterfaces(interfaces));
    // Every machine has a loopback interface with an IPv4 address.
    bool loopback = false;
    for (const auto& item : interfaces) {
        for (const auto& address : item.ipv4Addresses) {
            loopback = loopback || address[0] == 127;
        }
    }
    EXPECT_TRUE(loopback);

    // An empty store in memory keeps the machine's own registry out, so the addresses come from
    // the system list.
    TRQRegistry registry(true, std::make_shared<platform::MemoryRegistry>());
    TRQNetworkAdapterInfoVector adapters;
    ASSERT_TRUE(GetNetworkAdapters(adapters, registry, &platform::System::ListNetworkInterfaces));
    for (const auto& adapter : adapters) {
        EXPECT_FALSE(adapter.IPAddresses.empty()) << adapter.Name;
        for (const auto& address : adapter.IPAddresses) {
            EXPECT_NE(address, (TRQIPAddress{127, 0, 0, 1})) << adapter.Name;
        }
    }
}

}  // namespace
