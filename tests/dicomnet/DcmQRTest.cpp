/*
 * Exercises the query/retrieve front end and the storage SCP, mostly over real associations on the
 * loopback address. OurSide joins an SCP that writes into an inbox folder with a TDcmQR whose
 * control talks to an archive. In the archive tests an image is stored in a separate archive
 * process, found by patient ID and retrieved; the archive then opens its own connection to our
 * SCP, which writes the file to the inbox. The archive must therefore know our title and port, so
 * OurSide is built before the archive's configuration is written. Tests that need dcmqrscp or
 * Orthanc skip themselves when the tool is not found.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

#include "dicomnet/DcmQR.h"
#include "dicomnet/DcmtkNet.h"
#include "PeerProcess.h"

namespace fs = std::filesystem;

namespace {

// Lives outside the fake control, since TDcmQR owns the control; two controls in one test write to
// the same log.
struct QRCalls {
    std::vector<std::string> calls;
};

class FakeQRControl : public IDcmQRControl {
public:
    explicit FakeQRControl(QRCalls& log) : Log(log) {}
    int Member1() override
    {
        Log.calls.push_back("member1");
        return 1;
    }
    // Logs both texts with a bar between them, so an empty one is still visible, and returns
    // Answer, which a test can set to 0 to make Execute fail.
    int Member2(const std::string& a, const std::string& b) override
    {
        Log.calls.push_back("member2 " + a + "|" + b);
        return Answer;
    }
    QRCalls& Log;
    int Answer = 1;
};

TEST(DcmQR, EmptyTextsCallMemberOneAndAMissingScpIsNoError)
{
    QRCalls log;
    auto* control = new FakeQRControl(log);
    TDcmQR qr{std::unique_ptr<IDcmQRControl>(control), nullptr};
    // A leftover row from an earlier run; Execute has to empty the list before it works.
    qr.Results.push_back({"a", "b", "c"});
    EXPECT_TRUE(qr.Execute("", ""));
    EXPECT_TRUE(qr.Results.empty());
    // One filled text is enough to go to Member2, with the other passed on empty; Member1 is
    // called when both are empty.
    EXPECT_TRUE(qr.Execute("P-1", ""));
    control->Answer = 0;
    EXPECT_FALSE(qr.Execute("", "DOE^J"));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"member1", "member2 P-1|", "member2 |DOE^J"}));
    TDcmQR none(nullptr, nullptr);
    EXPECT_FALSE(none.Execute("", ""));
    // A configured but stopped SCP: registration fails, the call still runs.
    TDcmStorageScpService service([] { return TDcmNetSettings(); });
    // The service was never applied, so no SCP is running. Execute must treat the failed
    // registration as harmless and still call the control.
    TDcmQR withService{std::make_unique<FakeQRControl>(log), &service};
    EXPECT_FALSE(withService.RegisterWithStorageScp());
    EXPECT_TRUE(withService.Execute("", ""));
}

// Writes one grey image file for the archives.
std::string WriteImage(const std::string& folder, const std::string& patientId, const std::string& studyUid,
                       const std::string& uid)
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    d->putAndInsertString(DCM_SOPInstanceUID, uid.c_str());
    d->putAndInsertString(DCM_StudyInstanceUID, studyUid.c_str());
    // The series UID is the study UID with ".1" added, so images written with the same study UID
    // share one series.
    d->putAndInsertString(DCM_SeriesInstanceUID, (studyUid + ".1").c_str());
    d->putAndInsertString(DCM_PatientName, "ARCHIVE^PATIENT");
    d->putAndInsertString(DCM_PatientID, patientId.c_str());
    d->putAndInsertString(DCM_StudyDate, "20240101");
    d->putAndInsertString(DCM_StudyDescription, "Archived study");
    d->putAndInsertString(DCM_Modality, "OT");
    d->putAndInsertString(DCM_StudyID, "1");
    d->putAndInsertString(DCM_SeriesNumber, "1");
    d->putAndInsertString(DCM_InstanceNumber, "1");
    d->putAndInsertUint16(DCM_Rows, 2);
    d->putAndInsertUint16(DCM_Columns, 2);
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d->putAndInsertUint16(DCM_BitsAllocated, 8);
    d->putAndInsertUint16(DCM_BitsStored, 8);
    d->putAndInsertUint16(DCM_HighBit, 7);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    // 2 rows x 2 columns x 1 sample of 8 bits make exactly these 4 bytes; a change of size needs a
    // matching change here.
    const Uint8 pixels[4] = {1, 2, 3, 4};
    d->putAndInsertUint8Array(DCM_PixelData, pixels, 4);
    // The file is named after the object's UID, so a second image with the same UID in one folder
    // replaces the first.
    const std::string path = folder + "/" + uid + ".dcm";
    file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
    return path;
}

// Polls every 20 ms, so 10 seconds are 500 tries. It reports that the file exists, not that it has
// been written completely.
bool WaitForFile(const fs::path& path, int seconds)
{
    for (int i = 0; i < seconds * 50; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Our side: a storage SCP service in a temporary folder and the Q/R front end on an archive.
struct OurSide {
    // The lambdas below keep a pointer to this object, so it has to stay where it was built; the
    // mutex member already rules out copying and moving.
    explicit OurSide(const std::string& root, const TDcmNetNode& archive)
    {
        inbox = root + "/inbox";
        fs::create_directories(inbox);
        config.AETitle = "QLTEST";
        config.TimeoutSeconds = 10;
        // The port is picked now, before the SCP listens on it, because the archives'
        // configuration files have to name it.
        config.StorageScpPort = peertest::FreePort();
        config.StorageScpFolder = inbox;
        config.QueryRetrieveNode = archive;
        service = std::make_unique<TDcmStorageScpService>([this] { return config; });
        control = new TDcmtkQRControl([this] { return config; });
        // qr takes ownership of the control and merely borrows the service. As service is declared
        // before qr, it is destroyed after it. The plain control pointer is valid while qr lives.
        qr = std::make_unique<TDcmQR>(std::unique_ptr<IDcmQRControl>(control), service.get());
        qr->ShowAllStoreScpMessages = true;
        qr->OnMessage = [this](TDcmQR*, const std::string& message, std::uint32_t) {
            // Notifications can arrive on another thread than the test's, so the list is reached
            // under the lock here and in MessageCount.
            std::lock_guard<std::mutex> lock(messagesLock);
            messages.push_back(message);
        };
    }
    std::size_t MessageCount()
    {
        std::lock_guard<std::mutex> lock(messagesLock);
        return messages.size();
    }
    std::string inbox;
    TDcmNetSettings config;
    std::unique_ptr<TDcmStorageScpService> service;
    TDcmtkQRControl* control = nullptr;
    std::unique_ptr<TDcmQR> qr;
    std::mutex messagesLock;
    std::vector<std::string> messages;
};

TEST(DcmQR, UnsubscribingWaitsForTheNotificationInFlightAndWorksWhileTheScpIsOff)
{
    peertest::TempFolder folder;
    // No archive is contacted in this test; the node only completes the settings, and the images
    // go straight to our own SCP.
    OurSide our(folder.Path, {"NOBODY", "127.0.0.1", peertest::FreePort()});
    std::string details;
    ASSERT_TRUE(our.service->Apply(details)) << details;
    const TDcmNetNode ourScp{"QLTEST", "127.0.0.1", our.config.StorageScpPort};
    // Sends one image to our SCP. The lambda returns nothing because ASSERT needs a void function;
    // a failed ASSERT leaves the lambda, not the test.
    const auto store = [&](const std::string& uid) {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(WriteImage(folder.Path, "SUB-1", "1.2.826.0.1.3680043.2.1125.14.1", uid).c_str())
                        .good());
        std::vector<int> statuses;
        EXPECT_TRUE(DcmtkStoreDatasets(our.config, ourScp, {file.getDataset()}, statuses, nullptr).Ok);
    };
    // A receiver whose listener is held inside its call: unsubscribing it
    // returns only once that call has ended, so the receiver may go then.
    int receiver = 0;
    std::promise<void> entered, release;
    // A shared future can be copied, which the listener needs: it captures its own copy, and a
    // std::function has to be copyable.
    std::shared_future<void> released = release.get_future().share();
    // exchange lets only the first call fulfil the promise, because a second set_value would
    // throw.
    std::atomic<bool> callEnded{false}, called{false};
    ASSERT_TRUE(our.service->Subscribe(&receiver, [&, released](const std::string&, bool) {
        if (!called.exchange(true))
            entered.set_value();
        released.wait_for(std::chrono::minutes(3));
        callEnded = true;
    }));
    // The store runs on its own thread, since it may not return while the listener is being held.
    std::thread storer([&] { store("1.2.826.0.1.3680043.2.1125.14.1.1"); });
    // From here on the listener is known to be inside its call, which is the state the
    // unsubscription has to meet.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::minutes(3)), std::future_status::ready);
    bool endedWhenUnsubscribed = false;
    std::thread unsubscriber([&] {
        our.service->Unsubscribe(&receiver);
        // Read directly after Unsubscribe returns. Had it not waited, callEnded would still be
        // false, as the listener is released only after the pause below.
        endedWhenUnsubscribed = callEnded.load();
    });
    // Gives the other thread time to enter Unsubscribe while the listener is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
    // The join has to come before the check: endedWhenUnsubscribed is a plain bool written by that
    // thread.
    unsubscriber.join();
    storer.join();
    EXPECT_TRUE(endedWhenUnsubscribed);
    EXPECT_EQ(our.service->GetSubscriberCount(), 0u);
    // A listener that unsubscribes itself does not wait for its own call.
    int selfRemoving = 0;
    std::string told;
    ASSERT_TRUE(our.service->Subscribe(&selfRemoving, [&](const std::string& message, bool) {
        told = message;
        // Called from inside the listener. Waiting for the call in flight would mean waiting for
        // itself, so the service has to make an exception here.
        our.service->Unsubscribe(&selfRemoving);
    }));
    store("1.2.826.0.1.3680043.2.1125.14.1.2");
    EXPECT_EQ(our.service->GetSubscriberCount(), 0u);
    // The receipt names the object, its sender and the transfer syntax it came in.
    EXPECT_EQ(told.rfind("Image received: 1.2.826.0.1.3680043.2.1125.14.1.2 from QLTEST in ", 0), 0u) << told;
    // Checks only the start of the UID, which fits implicit little endian and also
    // 1.2.840.10008.1.2.1, so the negotiated syntax is left open.
    EXPECT_NE(told.find(" (1.2.840.10008.1.2"), std::string::npos) << told;
    // With the SCP stopped the listener still goes: its owner may be gone
    // before the SCP is started again.
    ASSERT_TRUE(our.service->Subscribe(&receiver, [](const std::string&, bool) {}));
    our.service->Stop();
    // The answer is false with the SCP stopped, yet the listener is removed, as the count of 0
    // shows.
    EXPECT_FALSE(our.service->Unsubscribe(&receiver));
    EXPECT_EQ(our.service->GetSubscriberCount(), 0u);
}

TEST(DcmQRPeer, DcmqrscpFindsTheStudyAndMovesItIntoOurScpFolder)
{
    const std::string tool = peertest::FindTool("dcmqrscp");
    if (tool.empty())
        GTEST_SKIP() << "dcmqrscp is not installed (Debian package dcmtk)";
    peertest::TempFolder folder;
    const int port = peertest::FreePort();
    OurSide our(folder.Path, {"QRPEER", "127.0.0.1", port});
    const std::string db = folder.Path + "/db";
    fs::create_directories(db);
    const std::string cfg = folder.Path + "/dcmqrscp.cfg";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the peer reads it. The HostTable entry maps QLTEST to our port; the archive needs it
    // to know where a move to that title goes.
    std::ofstream(cfg) << "NetworkTCPPort = " << port << "\nMaxPDUSize = 16384\nMaxAssociations = 16\n"
                       << "HostTable BEGIN\nourside = (QLTEST, 127.0.0.1, " << our.config.StorageScpPort
                       << ")\nHostTable END\nVendorTable BEGIN\nVendorTable END\nAETable BEGIN\nQRPEER " << db
                       << " RW (100, 1024mb) ANY\nAETable END\n";
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({tool, "-c", cfg, "--disable-host-lookup", std::to_string(port)}, folder.Path));
    // Starting the process does not mean it listens yet, and an echo sent too early would fail.
    ASSERT_TRUE(peer.WaitForPort(port));
    std::string details;
    ASSERT_TRUE(our.service->Apply(details)) << details;
    EXPECT_TRUE(DcmtkEcho(our.config, our.config.QueryRetrieveNode, nullptr).Ok);
    // Our own SCP answers an echo called with our title.
    EXPECT_TRUE(DcmtkEcho(our.config, {"QLTEST", "127.0.0.1", our.config.StorageScpPort}, nullptr).Ok);
    // Store one image into the archive.
    const std::string study = "1.2.826.0.1.3680043.2.1125.12.1";
    const std::string uid = study + ".1.1";
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(WriteImage(folder.Path, "QR-1", study, uid).c_str()).good());
    std::vector<int> statuses;
    ASSERT_TRUE(
        DcmtkStoreDatasets(our.config, our.config.QueryRetrieveNode, {file.getDataset()}, statuses, nullptr).Ok);
    // Status 0 is DICOM's success; without the image in the archive the search below would find
    // nothing.
    ASSERT_EQ(statuses[0], 0);
    // The dialog's work: find by Patient ID, retrieve the study.
    our.control->ShowDialog = [&](TDcmtkQRControl* control, const std::string& patientId, const std::string& name) {
        EXPECT_EQ(name, "");
        std::vector<TDcmQRStudy> studies;
        std::string error;
        EXPECT_TRUE(control->FindStudies(patientId, name, studies, error)) << error;
        EXPECT_EQ(studies.size(), 1u);
        // EXPECT does not stop the function, and ASSERT cannot be used in a lambda that returns a
        // value, so this guards the index below.
        if (studies.size() != 1)
            return 0;
        EXPECT_EQ(studies[0].StudyInstanceUid, study);
        int completed = 0;
        EXPECT_TRUE(control->RetrieveStudy(studies[0].StudyInstanceUid, completed, error)) << error;
        // Counts the objects the archive reports as sent: the study holds one image.
        EXPECT_EQ(completed, 1);
        // A non-zero answer makes Execute return true.
        return 1;
    };
    EXPECT_TRUE(our.qr->Execute("QR-1", ""));
    // Execute registered the front end with the SCP, and the registration stays after the call so
    // that images arriving later are still reported.
    EXPECT_EQ(our.service->GetSubscriberCount(), 1u);
    // The image comes over a separate connection, so its file is polled for.
    EXPECT_TRUE(WaitForFile(fs::path(our.inbox) / (uid + ".dcm"), 10));
    EXPECT_GE(our.MessageCount(), 1u);
    our.service->Stop();
}

TEST(DcmQRPeer, OrthancAnswersEchoStoreFindAndMovesBackToOurScp)
{
    const std::string tool = peertest::FindTool("Orthanc");
    if (tool.empty())
        GTEST_SKIP() << "Orthanc is not installed (Debian package orthanc)";
    peertest::TempFolder folder;
    const int port = peertest::FreePort();
    OurSide our(folder.Path, {"ORTHANC", "127.0.0.1", port});
    const std::string storage = folder.Path + "/orthanc-db";
    fs::create_directories(storage);
    const std::string cfg = folder.Path + "/orthanc.json";
    // Checking of the called title is switched on, which the refused echo below depends on.
    // DicomModalities gives the archive the title and port of our SCP as the target of a move.
    std::ofstream(cfg) << "{\n \"Name\": \"QLTest\",\n \"StorageDirectory\": \"" << storage
                       << "\",\n \"IndexDirectory\": \"" << storage << "\",\n \"HttpServerEnabled\": false,\n"
                       << " \"HttpPort\": " << peertest::FreePort() << ",\n \"DicomServerEnabled\": true,\n"
                       << " \"DicomAet\": \"ORTHANC\",\n \"DicomPort\": " << port << ",\n"
                       << " \"DicomCheckCalledAet\": true,\n \"RemoteAccessAllowed\": false,\n"
                       << " \"Plugins\": [],\n \"DicomModalities\": { \"ql\": [ \"QLTEST\", \"127.0.0.1\", "
                       << our.config.StorageScpPort << " ] }\n}\n";
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({tool, cfg}, folder.Path));
    // Allows a longer start than the dcmqrscp test does.
    ASSERT_TRUE(peer.WaitForPort(port, 30));
    std::string details;
    ASSERT_TRUE(our.service->Apply(details)) << details;
    TDcmNetStatus status = DcmtkEcho(our.config, our.config.QueryRetrieveNode, nullptr);
    ASSERT_TRUE(status.Ok) << status.Details;
    // A wrong called title is refused by the archive.
    EXPECT_FALSE(DcmtkEcho(our.config, {"NOTORTHANC", "127.0.0.1", port}, nullptr).Ok);
    const std::string study = "1.2.826.0.1.3680043.2.1125.13.1";
    const std::string uid = study + ".1.1";
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(WriteImage(folder.Path, "ORT-1", study, uid).c_str()).good());
    std::vector<int> statuses;
    status = DcmtkStoreDatasets(our.config, our.config.QueryRetrieveNode, {file.getDataset()}, statuses, nullptr);
    ASSERT_TRUE(status.Ok) << status.Details;
    EXPECT_EQ(statuses[0], 0);
    std::vector<TDcmQRStudy> studies;
    // Goes to the control directly, without the front end and its dialog, so the front end is not
    // registered with the SCP here.
    ASSERT_TRUE(our.control->FindStudies("ORT-1", "", studies, details)) << details;
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies[0].StudyInstanceUid, study);
    int completed = 0;
    ASSERT_TRUE(our.control->RetrieveStudy(study, completed, details)) << details;
    EXPECT_TRUE(WaitForFile(fs::path(our.inbox) / (uid + ".dcm"), 10));
    our.service->Stop();
}

TEST(DcmQRPeer, AnArchiveKilledMidAssociationAndAMalformedAnswerFail)
{
    // A peer that accepts and answers garbage.
    peertest::TempFolder folder;
    const int port = peertest::FreePort();
    // Runs on its own thread because accept and recv block while the test is the client on the
    // other end.
    std::thread server([&] {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 4);
        // Two connections: the readiness probe, then the echo.
        for (int n = 0; n < 2; ++n) {
            // A connection is answered once and closed. The two rounds are used up by the
            // successful port probe and the echo, so another probe after that would take the
            // echo's place.
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                break;
            char buffer[512];
            (void)::recv(client, buffer, sizeof buffer, 0);
            const char garbage[] = "\x02\x00\x00\x00\x00\x05HELLO-NOT-DICOM";
            (void)::send(client, garbage, sizeof garbage, 0);
            ::close(client);
        }
        ::close(listener);
    });
    // 18000 tries of 10 ms give the server thread at least three minutes to start listening; the
    // loop ends at the first accepted connection.
    for (int i = 0; i < 18000 && !peertest::PortAccepts(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 3;
    const TDcmNetStatus status = DcmtkEcho(config, {"PEER", "127.0.0.1", port}, nullptr);
    EXPECT_FALSE(status.Ok);
    EXPECT_FALSE(status.Details.empty());
    // The thread ends after its second connection, which the echo has made by now.
    server.join();
    // An archive killed in the middle: storescp stopped while we store a long series.
    const std::string storescp = peertest::FindTool("storescp");
    // The test returns instead of skipping, since its first half has already run and its result
    // should count.
    if (storescp.empty())
        return;
    const int port2 = peertest::FreePort();
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({storescp, "-aet", "PEER", "-od", folder.Path, std::to_string(port2)}, folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port2));
    std::vector<std::unique_ptr<DcmFileFormat>> files;
    std::vector<DcmDataset*> datasets;
    // The suffix gives each image its own UID, .1 to .400, and so its own file in the folder.
    for (int i = 0; i < 400; ++i) {
        auto f = std::make_unique<DcmFileFormat>();
        f->loadFile(WriteImage(folder.Path, "K", "1.2.826.0.1.3680043.2.1125.14",
                               "1.2.826.0.1.3680043.2.1125.14.1." + std::to_string(i + 1))
                        .c_str());
        // The dataset belongs to its DcmFileFormat, so files must live as long as datasets is
        // used. Moving the unique_ptr does not move the object, and the pointer stays good.
        datasets.push_back(f->getDataset());
        files.push_back(std::move(f));
    }
    // Killed once the first object has arrived (a count of the folder's
    // files, which storescp writes into): the rest of the series meets a
    // dead peer however fast the sending goes.
    auto fileCount = [&] {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    };
    // Taken after the 400 source files are written into the same folder and before sending starts,
    // so the next file to appear is one storescp received.
    const std::size_t before = fileCount();
    std::thread killer([&] {
        // Looks every 500 microseconds, for at least three minutes (360000 x 0.5 ms = 180 s);
        // after that the peer is killed even if nothing arrived.
        for (int i = 0; i < 360000 && fileCount() <= before; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        ::kill(peer.GetPid(), SIGKILL);
    });
    std::vector<int> statuses;
    const TDcmNetStatus killed = DcmtkStoreDatasets(config, {"PEER", "127.0.0.1", port2}, datasets, statuses, nullptr);
    killer.join();
    EXPECT_FALSE(killed.Ok);
    // The last object of the series was not answered, which shows as -1 instead of a DICOM status.
    EXPECT_EQ(statuses.back(), -1);
}

}  // namespace
