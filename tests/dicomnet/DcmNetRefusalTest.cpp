// A peer's refusal in the words of the peer: the rejection's result, source
// and reason, and a DIMSE status with its meaning and Error Comment.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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
    // The text is built from the code in hex, its meaning in brackets and then the peer's comment
    // after a colon.
    const std::string store = DescribeDimseStatus("C-STORE", 0xA700, &detail);
    EXPECT_EQ(store.rfind("0xA700 (", 0), 0u) << store;
    // The first letter is left out, so the check holds for "Resources" and "resources" alike.
    EXPECT_NE(store.find("esources"), std::string::npos) << store;  // out of resources
    // ": disk full" has 11 characters, and the comment has to be the very end of the text. substr
    // throws if the text is shorter than that.
    EXPECT_EQ(store.substr(store.size() - 11), ": disk full") << store;
    EXPECT_EQ(DescribeDimseStatus("C-FIND", 0xC000, nullptr).rfind("0xC000 (", 0), 0u);
    // A status without a known meaning for this command gives just the code, padded to four
    // digits, and no empty brackets.
    EXPECT_EQ(DescribeDimseStatus("N-ACTION", 0x0110, nullptr), "0x0110");
}

TEST(DcmNetRefusal, ARejectedAssociationSaysWhyThePeerRejectedIt)
{
    const std::string tool = peertest::FindTool("storescp");
    if (tool.empty())
        GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    struct Attempt {
        const char* what;
        std::function<TDcmNetStatus(const TDcmNetSettings&, const TDcmNetNode&)> run;
    };
    // The association is rejected before any image is sent, so the class and instance UIDs are
    // enough and no pixel data is needed.
    DcmDataset image;
    image.putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.7");
    image.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1125.44.1");
    const std::vector<Attempt> attempts = {
        {"C-ECHO", [](const TDcmNetSettings& c, const TDcmNetNode& n) { return DcmtkEcho(c, n, nullptr); }},
        {"C-STORE",
         [&image](const TDcmNetSettings& c, const TDcmNetNode& n) {
             // Required by the call but not looked at: the failure is reported in the returned
             // status.
             std::vector<int> statuses;
             return DcmtkStoreDatasets(c, n, {&image}, statuses, nullptr);
         }},
    };
    // Both services have to report the rejection in the same words, each against a newly started
    // peer.
    for (const Attempt& attempt : attempts) {
        peertest::TempFolder folder;
        peertest::PeerProcess peer;
        const int port = peertest::FreePort();
        ASSERT_TRUE(peer.Start({tool, "--refuse", std::to_string(port)}, folder.Path));
        // Without the wait the attempt could come before the tool listens and fail on the
        // connection, which is not the rejection this test is about.
        ASSERT_TRUE(peer.WaitForPort(port));
        TDcmNetSettings config;
        config.AETitle = "QLTEST";
        config.TimeoutSeconds = 5;
        const TDcmNetStatus status = attempt.run(config, {"PEER", "127.0.0.1", port});
        EXPECT_FALSE(status.Ok) << attempt.what;
        EXPECT_NE(status.Details.find("Association"), std::string::npos) << attempt.what << ": " << status.Details;
        EXPECT_NE(status.Details.find("Rejected Permanent"), std::string::npos)
            << attempt.what << ": " << status.Details;
        EXPECT_NE(status.Details.find("Service User"), std::string::npos) << attempt.what << ": " << status.Details;
    }
}
