// A peer's refusal in the words of the peer: the rejection's result, source
// and reason, and a DIMSE status with its meaning and Error Comment.

#include <gtest/gtest.h>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"

#include "dicomnet/DcmNetRefusal.h"
#include "dicomnet/DcmtkNet.h"
#include "PeerProcess.h"

TEST(DcmNetRefusal, DimseStatusCarriesItsMeaningAndThePeersComment)
{
    DcmDataset detail;
    detail.putAndInsertString(DCM_ErrorComment, "disk full");
    const std::string store = DescribeDimseStatus("C-STORE", 0xA700, &detail);
    EXPECT_EQ(store.rfind("0xA700 (", 0), 0u) << store;
    EXPECT_NE(store.find("esources"), std::string::npos) << store;  // out of resources
    EXPECT_EQ(store.substr(store.size() - 11), ": disk full") << store;
    EXPECT_EQ(DescribeDimseStatus("C-FIND", 0xC000, nullptr).rfind("0xC000 (", 0), 0u);
    EXPECT_EQ(DescribeDimseStatus("N-ACTION", 0x0110, nullptr), "0x0110");
}

TEST(DcmNetRefusal, ARejectedAssociationSaysWhyThePeerRejectedIt)
{
    const std::string tool = peertest::FindTool("storescp");
    if (tool.empty())
        GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    peertest::TempFolder folder;
    peertest::PeerProcess peer;
    const int port = peertest::FreePort();
    ASSERT_TRUE(peer.Start({tool, "--refuse", std::to_string(port)}, folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port));
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 5;
    const TDcmNetStatus status = DcmtkEcho(config, {"PEER", "127.0.0.1", port}, nullptr);
    EXPECT_FALSE(status.Ok);
    EXPECT_NE(status.Details.find("Association"), std::string::npos) << status.Details;
    EXPECT_NE(status.Details.find("Rejected Permanent"), std::string::npos) << status.Details;
    EXPECT_NE(status.Details.find("Service User"), std::string::npos) << status.Details;
}
