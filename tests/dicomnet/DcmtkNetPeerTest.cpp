// End-to-end tests of the DCMTK back ends against DCMTK's own peer programs
// on loopback. Each test skips, saying why, when its program is missing.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <filesystem>
#include <thread>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/dimse.h"

#include "dicomnet/DcmNetTask.h"
#include "dicomnet/DcmtkNet.h"
#include "PeerProcess.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own copy by value, so a test can change the time-out or the storage port
// without touching the others. Fields not set here keep the defaults of TDcmNetSettings.
TDcmNetSettings ShortConfig()
{
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 5;
    return config;
}

// Builds a 4 by 3 unsigned 16-bit image and hands its twelve values back in pixels, so the caller
// can compare them with what arrives. The caller owns the dataset. The UID must differ between
// objects sent to one folder, because the tests find the files by it.
std::unique_ptr<DcmDataset> PeerGreyImage(const std::string& uid, std::vector<Uint16>& pixels)
{
    auto dataset = std::make_unique<DcmDataset>();
    dataset->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    dataset->putAndInsertString(DCM_SOPInstanceUID, uid.c_str());
    dataset->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1125.7.1");
    dataset->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1125.7.2");
    dataset->putAndInsertString(DCM_PatientName, "PEER^TEST");
    dataset->putAndInsertString(DCM_PatientID, "P-PEER");
    dataset->putAndInsertString(DCM_Modality, "OT");
    dataset->putAndInsertUint16(DCM_Rows, 3);
    dataset->putAndInsertUint16(DCM_Columns, 4);
    dataset->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    dataset->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    dataset->putAndInsertUint16(DCM_BitsAllocated, 16);
    dataset->putAndInsertUint16(DCM_BitsStored, 16);
    dataset->putAndInsertUint16(DCM_HighBit, 15);
    dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
    // Whatever the caller had in the vector is dropped. The values run 7, 5007, 10007 up to 11 *
    // 5000 + 7 = 55007: all fit in 16 bits, and those from 35007 on exceed the signed range, so a
    // sign or byte order mistake shows up in the comparison.
    pixels.clear();
    for (int i = 0; i < 12; ++i)
        pixels.push_back(static_cast<Uint16>(i * 5000 + 7));
    // The count is in 16-bit values, not bytes, and must equal Rows times Columns: 3 * 4 = 12.
    dataset->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return dataset;
}

// The colour counterpart of PeerGreyImage: 2 by 2 pixels with 8-bit samples, in the same study but
// another series. It also returns the expected bytes through pixels.
std::unique_ptr<DcmDataset> RgbImage(const std::string& uid, std::vector<Uint8>& pixels)
{
    auto dataset = std::make_unique<DcmDataset>();
    dataset->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    dataset->putAndInsertString(DCM_SOPInstanceUID, uid.c_str());
    dataset->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1125.7.1");
    dataset->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1125.7.3");
    dataset->putAndInsertString(DCM_PatientName, "PEER^TEST");
    dataset->putAndInsertString(DCM_PatientID, "P-PEER");
    dataset->putAndInsertString(DCM_Modality, "XC");
    dataset->putAndInsertUint16(DCM_Rows, 2);
    dataset->putAndInsertUint16(DCM_Columns, 2);
    dataset->putAndInsertUint16(DCM_SamplesPerPixel, 3);
    dataset->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    dataset->putAndInsertString(DCM_PhotometricInterpretation, "RGB");
    dataset->putAndInsertUint16(DCM_BitsAllocated, 8);
    dataset->putAndInsertUint16(DCM_BitsStored, 8);
    dataset->putAndInsertUint16(DCM_HighBit, 7);
    dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
    // Planar configuration 0 means the samples are interleaved, so each group of three is one
    // pixel: red, green, blue and then (10, 20, 30). Four pixels of three samples give 12 bytes,
    // an even length that needs no padding.
    pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    dataset->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return dataset;
}

// GoogleTest creates a new fixture for each test, so each starts with its own folder and no peer
// running. Members are destroyed in reverse order, so peer goes before the folder it writes into.
class StoreScpPeer : public ::testing::Test {
protected:
    // A skip raised here keeps the test body from running, so the tests can use tool without
    // checking it again.
    void SetUp() override
    {
        tool = peertest::FindTool("storescp");
        if (tool.empty())
            GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    }

    // storescp on a free loopback port writing into the temporary folder.
    bool StartPeer(const std::vector<std::string>& extra = {})
    {
        // A port is picked at every start and kept in the fixture. A test that restarts the peer
        // must therefore read port again after StartPeer.
        port = peertest::FreePort();
        std::vector<std::string> argv = {tool, "-aet", "PEER", "-od", folder.Path, "-dhl"};
        // Extra options go before the port, which storescp takes as its last argument. They also
        // come after the default options, so an extra -od follows the one above and takes its
        // place.
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(std::to_string(port));
        // The wait is only tried when the process started. A true result means the port is open,
        // so a test can connect right away.
        return peer.Start(argv, folder.Path) && peer.WaitForPort(port);
    }

    std::string tool;
    peertest::TempFolder folder;
    peertest::PeerProcess peer;
    int port = 0;
};

TEST_F(StoreScpPeer, EchoSucceedsAndARefusingPeerFailsWithTheToolkitCondition)
{
    ASSERT_TRUE(StartPeer());
    const TDcmNetSettings config = ShortConfig();
    TDcmNetStatus status = DcmtkEcho(config, {"PEER", "127.0.0.1", port}, nullptr);
    EXPECT_TRUE(status.Ok) << status.Details;
    // The same PeerProcess object is started again with other options, so the first storescp has
    // to be stopped before that.
    peer.Stop();
    ASSERT_TRUE(StartPeer({"--refuse"}));
    status = DcmtkEcho(config, {"PEER", "127.0.0.1", port}, nullptr);
    EXPECT_FALSE(status.Ok);
    EXPECT_NE(status.Details.find("Association"), std::string::npos) << status.Details;
}

TEST_F(StoreScpPeer, GreyAndColourImagesArriveWithEqualPixels)
{
    ASSERT_TRUE(StartPeer());
    std::vector<Uint16> grey;
    std::vector<Uint8> rgb;
    auto first = PeerGreyImage("1.2.826.0.1.3680043.2.1125.7.10", grey);
    auto second = RgbImage("1.2.826.0.1.3680043.2.1125.7.11", rgb);
    std::vector<int> statuses;
    // The call gets plain pointers while first and second keep ownership, so both must live until
    // it returns. The statuses come back one per dataset, in sending order, with 0 for success.
    const TDcmNetStatus status =
        DcmtkStoreDatasets(ShortConfig(), {"PEER", "127.0.0.1", port}, {first.get(), second.get()}, statuses, nullptr);
    ASSERT_TRUE(status.Ok) << status.Details;
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    // storescp names files by modality prefix and UID; find them by UID.
    auto findFile = [&](const std::string& uid) {
        // Directory order is unspecified, so the UID must pick out one file. It does here, as
        // neither of the UIDs ending in 7.10 and 7.11 is contained in the other.
        for (const auto& entry : fs::directory_iterator(folder.Path))
            if (entry.path().filename().string().find(uid) != std::string::npos)
                return entry.path().string();
        // An empty path means no file matched; the assertions below stop the test before such a
        // path is loaded.
        return std::string();
    };
    const std::string greyFile = findFile("1.2.826.0.1.3680043.2.1125.7.10");
    const std::string rgbFile = findFile("1.2.826.0.1.3680043.2.1125.7.11");
    ASSERT_FALSE(greyFile.empty());
    ASSERT_FALSE(rgbFile.empty());
    const std::string dcmdump = peertest::FindTool("dcmdump");
    // dcmdump is an additional check by an independent reader. Without it only this step is left
    // out, and the pixel comparison still runs.
    if (!dcmdump.empty()) {
        std::string out;
        EXPECT_EQ(peertest::RunTool({dcmdump, greyFile}, out), 0);
        EXPECT_NE(out.find("PEER^TEST"), std::string::npos);
    }
    DcmFileFormat greyRead, rgbRead;
    ASSERT_TRUE(greyRead.loadFile(greyFile.c_str()).good());
    ASSERT_TRUE(rgbRead.loadFile(rgbFile.c_str()).good());
    // The pointer filled in below refers to memory owned by greyRead, so it is valid only while
    // that object lives and its pixel data is unchanged.
    const Uint16* words = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(greyRead.getDataset()->findAndGetUint16Array(DCM_PixelData, words, &count).good());
    // The count has to be asserted first, because std::equal reads grey.size() values from words
    // without knowing where they end.
    ASSERT_EQ(count, grey.size());
    EXPECT_TRUE(std::equal(grey.begin(), grey.end(), words));
    const Uint8* bytes = nullptr;
    ASSERT_TRUE(rgbRead.getDataset()->findAndGetUint8Array(DCM_PixelData, bytes, &count).good());
    // At least as many bytes is enough, since pixel data stored as bytes may carry one padding
    // byte at the end. Only the first rgb.size() bytes are compared.
    ASSERT_GE(count, rgb.size());
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), bytes));
}

TEST_F(StoreScpPeer, OurScpReceivesFromStoreScuIntoItsFolderByUidAndRefusesAWrongTitle)
{
    const std::string storescu = peertest::FindTool("storescu");
    const std::string echoscu = peertest::FindTool("echoscu");
    if (storescu.empty() || echoscu.empty())
        GTEST_SKIP() << "storescu/echoscu are not installed (Debian package dcmtk)";
    // Received files go into a folder apart from the fixture's, which holds the file to send. A
    // file found in the inbox must therefore have come through the network.
    peertest::TempFolder inbox;
    TDcmNetSettings config = ShortConfig();
    config.StorageScpPort = peertest::FreePort();
    config.StorageScpFolder = inbox.Path;
    TDcmtkStorageScp scp(config);
    // The counter is atomic because objects are received while this thread is blocked in RunTool.
    // The handler is set before Start, so no object can arrive without it.
    std::atomic<int> received{0};
    scp.OnReceived = [&](const TDcmtkStorageScp::TReceived&) { ++received; };
    std::string details;
    ASSERT_TRUE(scp.Start(details)) << details;
    // A file to send.
    std::vector<Uint16> grey;
    auto dataset = PeerGreyImage("1.2.826.0.1.3680043.2.1125.7.20", grey);
    // DcmFileFormat makes its own copy of the dataset by default, so dataset remains the owner of
    // the original and nothing is deleted twice.
    DcmFileFormat file(dataset.get());
    const std::string source = folder.Path + "/in.dcm";
    ASSERT_TRUE(file.saveFile(source.c_str(), EXS_LittleEndianExplicit).good());
    std::string out;
    EXPECT_EQ(peertest::RunTool({storescu, "-aec", "QLTEST", "-aet", "SENDER", "127.0.0.1",
                                 std::to_string(config.StorageScpPort), source},
                                out),
              0)
        << out;
    EXPECT_EQ(received.load(), 1);
    // Our receiver names the file by the UID alone plus ".dcm", so the path can be built directly
    // instead of searched for as with storescp.
    const fs::path stored = fs::path(inbox.Path) / "1.2.826.0.1.3680043.2.1125.7.20.dcm";
    EXPECT_TRUE(fs::exists(stored));
    DcmFileFormat read;
    ASSERT_TRUE(read.loadFile(stored.c_str()).good());
    const Uint16* words = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(read.getDataset()->findAndGetUint16Array(DCM_PixelData, words, &count).good());
    EXPECT_TRUE(std::equal(grey.begin(), grey.end(), words));
    // A wrong called title is refused.
    EXPECT_NE(peertest::RunTool({echoscu, "-aec", "SOMEONE", "127.0.0.1", std::to_string(config.StorageScpPort)}, out),
              0);
    // Refusing one association must not end the server; it runs until Stop is called.
    EXPECT_TRUE(scp.IsRunning());
    scp.Stop();
    EXPECT_FALSE(scp.IsRunning());
}

// storescp answers "out of resources" when it cannot write the object: the
// refusal reaches the sender as the peer's status with its meaning, and the
// object after it is still answered on the same association.
TEST_F(StoreScpPeer, ARefusedObjectGivesThePeersStatusAndItsMeaning)
{
    const std::string inbox = folder.Path + "/inbox";
    // The folder must exist while storescp starts, as it checks its output directory then. It is
    // removed only after StartPeer has seen the port open, so the later writes fail but the start
    // does not.
    fs::create_directories(inbox);
    ASSERT_TRUE(StartPeer({"-od", inbox}));
    fs::remove_all(inbox);
    std::vector<Uint16> grey;
    std::vector<Uint8> rgb;
    auto first = PeerGreyImage("1.2.826.0.1.3680043.2.1125.7.20", grey);
    auto second = RgbImage("1.2.826.0.1.3680043.2.1125.7.21", rgb);
    std::vector<int> statuses;
    std::vector<std::string> details;
    const TDcmNetStatus status = DcmtkStoreDatasets(ShortConfig(), {"PEER", "127.0.0.1", port},
                                                    {first.get(), second.get()}, statuses, nullptr, {}, &details);
    // Ok speaks for the exchange as a whole: it stays true although both objects were refused. The
    // result of each object has to be read from statuses.
    ASSERT_TRUE(status.Ok) << status.Details;
    EXPECT_EQ(statuses, (std::vector<int>{STATUS_STORE_Refused_OutOfResources, STATUS_STORE_Refused_OutOfResources}));
    // Without this check an empty list would pass the loop below without testing anything.
    ASSERT_EQ(details.size(), 2u);
    for (const std::string& detail : details) {
        // Searching backwards from position 0 can only match at the start, so this tests that the
        // text begins with the status code.
        EXPECT_EQ(detail.rfind("0xA700 (", 0), 0u) << detail;
        EXPECT_NE(detail.find("Refused: OutOfResources"), std::string::npos) << detail;
    }
}

TEST(SilentPeer, EchoEndsAtTheTimeOutAndCancelEndsTheWaitAtOnce)
{
    // A socket that accepts and never answers.
    int port = 0;
    const int listener = peertest::SilentListener(port);
    ASSERT_GE(listener, 0);
    TDcmNetSettings config = ShortConfig();
    config.TimeoutSeconds = 1;
    // The echo returns (at its time-out) with the toolkit's condition.
    const TDcmNetStatus status = DcmtkEcho(config, {"PEER", "127.0.0.1", port}, nullptr);
    EXPECT_FALSE(status.Ok);
    EXPECT_FALSE(status.Details.empty());
    // Cancel: the wait function answers "cancelled" after a few polls.
    config.TimeoutSeconds = 30;
    int polls = 0;
    const bool result = TDcmNetTask::Run(
        "Verification",
        [config, port](const std::atomic<bool>& cancelled) {
            return DcmtkEcho(config, {"PEER", "127.0.0.1", port}, &cancelled).Ok;
        },
        [&polls](const std::string&, const std::function<bool()>& isDone) {
            // With the job still running, polls goes 1, 2, 3, 4 with a sleep after each, and the
            // fifth ends the loop: about 80 ms in all. A job that finished early would leave polls
            // below 5, so the count checked below also shows that the echo was still waiting.
            while (!isDone() && ++polls < 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // False here means the wait was given up before the job was done, which the task
            // treats as a cancellation.
            return isDone();
        });
    EXPECT_FALSE(result);
    EXPECT_EQ(polls, 5);
    // Run has returned, but its echo is still inside the toolkit and stays counted. That is why
    // the job captures config and port by value.
    EXPECT_EQ(TDcmNetTask::CancelledJobsRunning(), 1u);
    // Closing the listener resets the pending connection: the cancelled echo ends.
    ::close(listener);
    // Three minutes is only an upper limit, well above the echo's own 30 seconds; the call returns
    // once the job has ended.
    EXPECT_TRUE(TDcmNetTask::EndCancelledJobs(std::chrono::minutes(3)));
    EXPECT_EQ(TDcmNetTask::CancelledJobsRunning(), 0u);
}

// A cancelled job is kept until it ends: a wait shorter than the job gives
// up with the job still counted, a longer one sees it end.
TEST(CancelledJobs, AreKeptUntilTheyEnd)
{
    std::atomic<bool> release{false};
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const auto outcome = TDcmNetTask::Execute(
        "Verification",
        [&release, finished](const std::atomic<bool>& cancelled) {
            // The job goes on until it is both cancelled and released. Cancelling alone does not
            // end it, which lets the test decide when it finishes.
            while (!cancelled || !release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            *finished = true;
            return true;
        },
        [](const std::string&, const std::function<bool()>&) { return false; });
    // The wait function gives up at once without asking whether the job is done, so the outcome
    // does not depend on timing.
    EXPECT_EQ(outcome, TDcmNetTask::eOutcome::Cancelled);
    EXPECT_EQ(TDcmNetTask::CancelledJobsRunning(), 1u);
    EXPECT_FALSE(TDcmNetTask::EndCancelledJobs(std::chrono::milliseconds(20)));
    EXPECT_EQ(TDcmNetTask::CancelledJobsRunning(), 1u);
    EXPECT_FALSE(*finished);
    // Only now can the job leave its loop. It refers to release by reference, so it has to end
    // before this test returns.
    release = true;
    EXPECT_TRUE(TDcmNetTask::EndCancelledJobs(std::chrono::minutes(3)));
    EXPECT_TRUE(*finished);
    EXPECT_EQ(TDcmNetTask::CancelledJobsRunning(), 0u);
}

// The user quits while a cancelled echo still waits inside the toolkit for a
// peer that says nothing: the exit waits for the echo to end at its time-out
// before the toolkit's statics (its locks among them) are destroyed. The echo
// tells its end on the standard error, which the exit must not cut off.
TEST(CancelledJobs, TheProgramsExitWaitsForAnEchoStillInsideTheToolkit)
{
    // In this style the child process runs the test program afresh instead of continuing from a
    // fork, so threads from earlier tests cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process and passes only with exit code 0 and "echo ended" on its
    // standard error. Code 3 tells a listener that could not be opened from the case under test.
    EXPECT_EXIT(
        {
            int port = 0;
            const int listener = peertest::SilentListener(port);
            if (listener < 0)
                std::exit(3);
            TDcmNetSettings config = ShortConfig();
            config.TimeoutSeconds = 2;
            auto entered = std::make_shared<std::atomic<bool>>(false);
            TDcmNetTask::Execute(
                "Verification",
                [config, port, entered](const std::atomic<bool>& cancelled) {
                    *entered = true;
                    // With a time-out of 2 seconds and a cancel about 300 ms after the job began,
                    // the echo has well over a second left when std::exit is called.
                    const bool ok = DcmtkEcho(config, {"PEER", "127.0.0.1", port}, &cancelled).Ok;
                    std::fprintf(stderr, "echo ended\n");
                    std::fflush(stderr);
                    return ok;
                },
                [entered](const std::string&, const std::function<bool()>&) {
                    // Cancelling before the job has begun would not test an echo inside the
                    // toolkit, so the wait first sees the job set its flag. Both functions share
                    // ownership of that flag.
                    while (!*entered)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    // Time for the echo to connect and wait for the answer.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    return false;
                });
            std::exit(0);
        },
        testing::ExitedWithCode(0), "echo ended");
}

TEST(SilentPeer, ACancelledVerificationLeavesTheDetailsToTheEchoStillWritingThem)
{
    int port = 0;
    const int listener = peertest::SilentListener(port);
    ASSERT_GE(listener, 0);
    // The user cancels at once; the listener goes with it, so the detached
    // echo fails and writes its details while the outcome is being told (a
    // race the thread sanitizer sees when the outcome reads them).
    dcmnetwait::SetWaitFunction([listener](const std::string&, const std::function<bool()>&) {
        // The pause gives the echo time to connect, so that closing the listener breaks a
        // connection already waiting for its answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(listener);
        return false;
    });
    TDcmtkVerificationObject verification([] {
        TDcmNetSettings config = ShortConfig();
        config.TimeoutSeconds = 30;
        return config;
    });
    // Every outcome is collected, so the comparison below also fails if the outcome is told twice
    // or not at all.
    std::vector<std::string> outcomes;
    verification.OnOutcome = [&outcomes](bool success, const std::string& text) {
        outcomes.push_back((success ? "ok: " : "failed: ") + text);
    };
    EXPECT_FALSE(verification.Verify("127.0.0.1", port, "PEER", 0, 30));
    // The wait function is shared by the whole program. It is put back to an empty one so that
    // later tasks do not run the lambda above with a listener that is already closed.
    dcmnetwait::SetWaitFunction(TDcmWaitFunction());
    // The text stops after "failed. " where the details would follow: they still belong to the
    // running echo, so they are left out.
    EXPECT_EQ(outcomes, std::vector<std::string>{"failed: Verification failed. "});
    // The echo must be gone before the next test, since the count of cancelled jobs is shared and
    // other tests expect exact values.
    EXPECT_TRUE(TDcmNetTask::EndCancelledJobs(std::chrono::minutes(3)));
}

}  // namespace

TEST(DcmtkNetwork, NagleIsTurnedOffUnlessTheUserChoseOtherwise)
{
    // The toolkit reads TCP_NODELAY when it opens a connection.
    setenv("TCP_NODELAY", "0", 1);
    // A value that is already set must be kept, even "0"; only a missing variable is filled in, as
    // the second half shows.
    DcmtkNoDelayUnlessSet();
    EXPECT_STREQ(getenv("TCP_NODELAY"), "0");
    unsetenv("TCP_NODELAY");
    DcmtkNoDelayUnlessSet();
    // Stops here if the variable is still missing, so that case is reported apart from a wrong
    // value. The variable stays at "1" for the rest of the process.
    ASSERT_NE(getenv("TCP_NODELAY"), nullptr);
    EXPECT_STREQ(getenv("TCP_NODELAY"), "1");
}
