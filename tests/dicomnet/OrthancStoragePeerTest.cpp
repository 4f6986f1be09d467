// Orthanc as the peer of the storage SCP (a store job of many storage
// classes) and of storage commitment (its report and our answer to it). The
// archive runs with a private configuration on free loopback ports; its
// REST interface tells how its jobs ended. Skips when Orthanc is missing.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

#include "dicomnet/DcmStorageCommitment.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkStorageScp.h"
#include "PeerProcess.h"
#include "TestCommitmentListener.h"

namespace fs = std::filesystem;

namespace {

// One HTTP/1.0 exchange with the archive on loopback; the body of the answer
// ("" when the exchange failed).
std::string OrthancHttp(int port, const std::string& method, const std::string& path, const std::string& body = {})
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    // HTTP/1.0 without keep-alive lets the server close the connection after its answer, and that
    // close is what ends the receive loop below. The length is sent for an empty body too, as 0.
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t sent = 0; sent < request.size();) {
        // A send may take just part of a large object, so the loop goes on from the bytes already
        // sent. MSG_NOSIGNAL turns a connection closed by the archive into an error return instead
        // of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[8192];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // The blank line separates headers from body, and its four characters are skipped. The status
    // line is dropped with the headers, so an HTTP error's body comes back like any other answer.
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string WithoutBlanks(std::string text)
{
    // The callers search JSON for exact text such as "ID":" and "State":"Success", so the layout
    // blanks have to go first. Blanks inside quoted values go as well.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }),
               text.end());
    return text;
}

// Writes a tiny image of the given class and returns its path. All objects share one patient,
// study and series, which lets a single study-level move fetch them together; just the class and
// instance UID differ.
std::string ObjectFile(const std::string& folder, const std::string& sopClass, const std::string& uid)
{
    DcmFileFormat file;
    DcmDataset* dataset = file.getDataset();
    dataset->putAndInsertString(DCM_SOPClassUID, sopClass.c_str());
    dataset->putAndInsertString(DCM_SOPInstanceUID, uid.c_str());
    dataset->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1125.42.1");
    dataset->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1125.42.2");
    dataset->putAndInsertString(DCM_PatientName, "ORTHANC^PEER");
    dataset->putAndInsertString(DCM_PatientID, "ORT-42");
    dataset->putAndInsertString(DCM_Modality, "OT");
    dataset->putAndInsertUint16(DCM_Rows, 4);
    dataset->putAndInsertUint16(DCM_Columns, 4);
    dataset->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    dataset->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    dataset->putAndInsertUint16(DCM_BitsAllocated, 8);
    dataset->putAndInsertUint16(DCM_BitsStored, 8);
    dataset->putAndInsertUint16(DCM_HighBit, 7);
    dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
    // 4 rows by 4 columns at one byte per pixel make exactly 16 bytes, in step with the sizes set
    // above.
    const Uint8 pixels[16] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240};
    dataset->putAndInsertUint8Array(DCM_PixelData, pixels, 16);
    const std::string path = folder + "/" + uid + ".dcm";
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    return path;
}

// The archive with its DICOM and HTTP ports on loopback, knowing us as "ql"
// at the given port.
class Orthanc {
public:
    Orthanc(const std::string& folder, int ourPort)
    {
        // An empty tool means not installed and leaves started false, so the tests can tell a skip
        // from an archive that was found but failed to come up.
        tool = peertest::FindTool("Orthanc");
        if (tool.empty())
            return;
        dicomPort = peertest::FreePort();
        httpPort = peertest::FreePort();
        const std::string storage = folder + "/orthanc-db";
        fs::create_directories(storage);
        const std::string cfg = folder + "/orthanc.json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the archive is started and reads it.
        std::ofstream(cfg) << "{\n \"Name\": \"QLTest\",\n \"StorageDirectory\": \"" << storage
                           << "\",\n \"IndexDirectory\": \"" << storage << "\",\n \"HttpServerEnabled\": true,\n"
                           << " \"HttpPort\": " << httpPort << ",\n \"RemoteAccessAllowed\": false,\n"
                           << " \"AuthenticationEnabled\": false,\n \"DicomServerEnabled\": true,\n"
                           << " \"DicomAet\": \"ORTHANC\",\n \"DicomPort\": " << dicomPort << ",\n"
                           << " \"DicomCheckCalledAet\": true,\n \"DicomScuTimeout\": 10,\n"
                           << " \"Plugins\": [],\n \"DicomModalities\": { \"ql\": [ \"QLTEST\", \"127.0.0.1\", "
                           << ourPort << " ] }\n}\n";
        // Both ports must accept connections, since the tests use DICOM and REST straight away.
        // Each wait lasts up to 60 seconds and ends early if the program exits.
        started = process.Start({tool, cfg}, folder) && process.WaitForPort(dicomPort, 60) &&
                  process.WaitForPort(httpPort, 60);
    }
    bool Installed() const { return !tool.empty(); }

    std::string tool;
    peertest::PeerProcess process;
    int dicomPort = 0;
    int httpPort = 0;
    bool started = false;
};

TEST(OrthancStorePeer, AStoreJobAndAMoveOfManyStorageClassesReachOurScpWhole)
{
    // Declared before the archive and therefore destroyed after it: the process is stopped before
    // its database folder is removed.
    peertest::TempFolder folder;
    const std::string inbox = folder.Path + "/inbox";
    fs::create_directories(inbox);
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 10;
    // The port has to be chosen before the archive is built, because it is written into the
    // archive's configuration as the address of "ql".
    config.StorageScpPort = peertest::FreePort();
    config.StorageScpFolder = inbox;
    Orthanc archive(folder.Path, config.StorageScpPort);
    if (!archive.Installed())
        GTEST_SKIP() << "Orthanc is not installed (Debian package orthanc)";
    ASSERT_TRUE(archive.started);
    TDcmtkStorageScp scp(config);
    std::vector<std::string> log;
    std::mutex lock;
    scp.OnLog = [&](const std::string& message) {
        // The handler may run on a thread other than the test's, so the shared log is guarded here
        // and again where it is checked at the end.
        std::lock_guard<std::mutex> guard(lock);
        log.push_back(message);
    };
    std::string details;
    ASSERT_TRUE(scp.Start(details)) << details;
    // Twenty-two objects: the photograph, the craniofacial volume and twenty
    // classes from the end of DCMTK's list (beyond its 128th entry).
    std::vector<std::string> classes = {"1.2.840.10008.5.1.4.1.1.77.1.4", "1.2.840.10008.5.1.4.1.1.13.1.2"};
    // Walks DCMTK's list from its end, skipping the two classes already chosen, until there are 22
    // or the list runs out.
    for (int i = numberOfDcmAllStorageSOPClassUIDs - 1; classes.size() < 22 && i >= 0; --i)
        if (std::find(classes.begin(), classes.end(), dcmAllStorageSOPClassUIDs[i]) == classes.end())
            classes.push_back(dcmAllStorageSOPClassUIDs[i]);
    std::vector<std::string> uids;
    std::string ids = "[";
    for (std::size_t i = 0; i < classes.size(); ++i) {
        uids.push_back("1.2.826.0.1.3680043.2.1125.42.3." + std::to_string(i + 1));
        const std::string file = ObjectFile(folder.Path, classes[i], uids.back());
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string answer = WithoutBlanks(OrthancHttp(archive.httpPort, "POST", "/instances", bytes));
        const auto at = answer.find("\"ID\":\"");
        ASSERT_NE(at, std::string::npos) << classes[i] << ": " << answer;
        const auto end = answer.find('"', at + 6);
        // The searched text "ID":" is 6 characters long. In {"ID":"abc"} it starts at 1, the value
        // at 7 and the closing quote is at 10, so the length is 10 - 1 - 6 = 3. Two such answers
        // build up ["abc","def"].
        ids += std::string(i ? "," : "") + "\"" + answer.substr(at + 6, end - at - 6) + "\"";
    }
    ids += "]";
    // A synchronous job answers when it has ended, so the files can be checked right after this
    // call without polling.
    const std::string job = OrthancHttp(archive.httpPort, "POST", "/modalities/ql/store",
                                        "{\"Resources\":" + ids + ",\"Synchronous\":true}");
    for (std::size_t i = 0; i < uids.size(); ++i)
        EXPECT_TRUE(fs::exists(fs::path(inbox) / (uids[i] + ".dcm"))) << classes[i] << "; job: " << job;
    // The same study moved back on our request.
    for (const auto& uid : uids)
        fs::remove(fs::path(inbox) / (uid + ".dcm"));
    DcmDataset identifier;
    identifier.putAndInsertString(DCM_QueryRetrieveLevel, "STUDY");
    identifier.putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1125.42.1");
    int completed = 0;
    const TDcmNetStatus moved = DcmtkMove(config, {"ORTHANC", "127.0.0.1", archive.dicomPort},
                                          UID_MOVEStudyRootQueryRetrieveInformationModel, config.AETitle, identifier,
                                          completed, nullptr);
    EXPECT_TRUE(moved.Ok) << moved.Details;
    EXPECT_EQ(completed, static_cast<int>(uids.size()));
    // The files from the store job were removed before the move, so those found here were
    // delivered by the move itself.
    for (std::size_t i = 0; i < uids.size(); ++i)
        EXPECT_TRUE(fs::exists(fs::path(inbox) / (uids[i] + ".dcm"))) << classes[i] << " after the move";
    // Moved once more: the same objects again are normal receipts, and the
    // stored files stay as they were.
    const auto bytesOf = [&](const std::string& uid) {
        // A missing file reads as an empty string, which would differ from the stored bytes in the
        // comparison below.
        std::ifstream in(fs::path(inbox) / (uid + ".dcm"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The contents are captured before the second move, so that a rewritten or truncated file
    // shows up as a difference.
    std::vector<std::string> stored;
    for (const auto& uid : uids)
        stored.push_back(bytesOf(uid));
    const TDcmNetStatus again = DcmtkMove(config, {"ORTHANC", "127.0.0.1", archive.dicomPort},
                                          UID_MOVEStudyRootQueryRetrieveInformationModel, config.AETitle, identifier,
                                          completed, nullptr);
    EXPECT_TRUE(again.Ok) << again.Details;
    EXPECT_EQ(completed, static_cast<int>(uids.size()));
    for (std::size_t i = 0; i < uids.size(); ++i)
        EXPECT_EQ(bytesOf(uids[i]), stored[i]) << classes[i];
    std::lock_guard<std::mutex> guard(lock);
    // The streamed log.front() is evaluated on failure alone, when the log has at least one entry.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST(OrthancCommitmentPeer, TheArchivesReportIsAnsweredSoItsJobSucceeds)
{
    peertest::TempFolder folder;
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 5;
    config.CommitmentPort = peertest::FreePort();
    // Here the archive knows our commitment port as "ql", so that is where it connects to deliver
    // its report.
    Orthanc archive(folder.Path, config.CommitmentPort);
    if (!archive.Installed())
        GTEST_SKIP() << "Orthanc is not installed (Debian package orthanc)";
    ASSERT_TRUE(archive.started);
    const TDcmNetNode node{"ORTHANC", "127.0.0.1", archive.dicomPort};
    // Two objects the archive holds.
    TDcmCommitSeries series;
    series.SeriesInstanceUid = "1.2.826.0.1.3680043.2.1125.42.2";
    series.TransactionUid = "1.2.826.0.1.3680043.2.1125.42.9";
    series.Node = node;
    // These pointers own the files while datasets holds plain pointers into them, so files must
    // outlive every use of datasets. Each file lives on the heap and stays in place when the
    // vector grows.
    std::vector<std::unique_ptr<DcmFileFormat>> files;
    std::vector<DcmDataset*> datasets;
    for (const char* sopClass : {"1.2.840.10008.5.1.4.1.1.77.1.4", "1.2.840.10008.5.1.4.1.1.13.1.2"}) {
        // The suffix comes from the count so far, giving ...42.4.1 and then ...42.4.2.
        const std::string uid = "1.2.826.0.1.3680043.2.1125.42.4." + std::to_string(datasets.size() + 1);
        auto file = std::make_unique<DcmFileFormat>();
        ASSERT_TRUE(file->loadFile(ObjectFile(folder.Path, sopClass, uid).c_str()).good());
        datasets.push_back(file->getDataset());
        files.push_back(std::move(file));
        // The class and UID must match the stored object, as the archive is asked about exactly
        // these pairs.
        series.Instances.push_back({sopClass, uid});
    }
    std::vector<int> statuses;
    const TDcmNetStatus stored = DcmtkStoreDatasets(config, node, datasets, statuses, nullptr);
    ASSERT_TRUE(stored.Ok) << stored.Details;
    // One status per dataset, where 0 is the DICOM code for success. Both objects must be in the
    // archive before it is asked to commit them.
    ASSERT_EQ(statuses, (std::vector<int>{0, 0}));

    // The listener has to be up before the request goes out, because the archive's report comes
    // back over a connection of its own.
    peertest::TestCommitmentListener listener(config);
    std::string details;
    ASSERT_TRUE(listener.Start(details)) << details;
    ASSERT_TRUE(listener.commitment.CommitSeries(series));
    // Our side: the report committed both objects.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // The report arrives asynchronously, so it is polled for. The 90 second deadline is shared
    // with the job loop below, which gets whatever time is left.
    while (listener.Deleted().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(listener.Deleted().empty());
    // Comparing the whole list also catches a series reported twice or a foreign one.
    EXPECT_EQ(listener.Deleted(), (std::vector<std::string>{series.SeriesInstanceUid}));
    // The archive's side: its commitment job ended once our answer came back.
    std::string jobs;
    // Our side can finish before the archive has recorded the end of its job, so the job list is
    // fetched until it shows a final state.
    while (std::chrono::steady_clock::now() < end) {
        jobs = WithoutBlanks(OrthancHttp(archive.httpPort, "GET", "/jobs?expand"));
        if (jobs.find("StorageCommitment") != std::string::npos &&
            (jobs.find("\"State\":\"Success\"") != std::string::npos ||
             jobs.find("\"State\":\"Failure\"") != std::string::npos))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // These checks also cover the timeout: a job still running has no Success state and fails the
    // test, with the last job list printed.
    EXPECT_NE(jobs.find("StorageCommitment"), std::string::npos) << jobs;
    EXPECT_NE(jobs.find("\"State\":\"Success\""), std::string::npos) << jobs;
    EXPECT_EQ(jobs.find("\"State\":\"Failure\""), std::string::npos) << jobs;
}

}  // namespace
