// The storage SCP against real senders on loopback: DCMTK's storescu with
// every storage class DCMTK knows and with compressed, deflated and big-endian
// objects, GDCM's gdcmscu, a DCMTK SCU that proposes what we do not take, a
// peer that trickles its request, fifty silent connections, and objects above
// the size limit. Each test skips, saying why, when its program is missing.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dcmlayer.h"
#include "dcmtk/dcmnet/dcmtrans.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/scu.h"

#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkStorageScp.h"
#include "PeerProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVlPhotographic = "1.2.840.10008.5.1.4.1.1.77.1.4";
constexpr const char* kXRay3DCraniofacial = "1.2.840.10008.5.1.4.1.1.13.1.2";

bool WaitUntil(const std::function<bool()>& done, int seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// One object of the class with a few pixels (or, when pixelBytes is 0, none).
std::string WriteObject(const std::string& folder, const std::string& sopClass, const std::string& uid,
                        std::size_t pixelBytes = 16)
{
    DcmFileFormat file;
    DcmDataset* dataset = file.getDataset();
    dataset->putAndInsertString(DCM_SOPClassUID, sopClass.c_str());
    dataset->putAndInsertString(DCM_SOPInstanceUID, uid.c_str());
    dataset->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1125.41.1");
    dataset->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1125.41.2");
    dataset->putAndInsertString(DCM_PatientName, "SCP^PEER");
    dataset->putAndInsertString(DCM_PatientID, "SCP-1");
    dataset->putAndInsertString(DCM_Modality, "OT");
    if (pixelBytes > 0) {
        const Uint16 columns = pixelBytes > (1u << 20) ? 4096 : 16;
        const Uint16 rows = static_cast<Uint16>(std::max<std::size_t>(1, pixelBytes / columns));
        dataset->putAndInsertUint16(DCM_Rows, rows);
        dataset->putAndInsertUint16(DCM_Columns, columns);
        dataset->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        dataset->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        dataset->putAndInsertUint16(DCM_BitsAllocated, 8);
        dataset->putAndInsertUint16(DCM_BitsStored, 8);
        dataset->putAndInsertUint16(DCM_HighBit, 7);
        dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
        std::vector<Uint8> pixels(static_cast<std::size_t>(rows) * columns);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<Uint8>((i * 37 + 11) & 0xFF);
        dataset->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    }
    const std::string path = folder + "/" + uid + ".src.dcm";
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    return path;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a DICOM file after its meta information, as they were encoded.
std::string DataSetBytes(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    if (bytes.size() < 144 || bytes.compare(128, 4, "DICM") != 0)
        return {};
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t groupLength = b(140) | b(141) << 8 | b(142) << 16 | static_cast<std::size_t>(b(143)) << 24;
    return bytes.substr(144 + groupLength);
}

std::string TransferSyntaxOf(const std::string& path)
{
    DcmFileFormat file;
    OFString xfer;
    if (file.loadFile(path.c_str()).good())
        file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, xfer);
    return xfer.c_str();
}

class OurStorageScp : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.AETitle = "QLSCP";
        config.TimeoutSeconds = 3;
        config.StorageScpPort = peertest::FreePort();
        config.StorageScpFolder = inbox.Path;
    }

    // The SCP's workers write the members below it: it goes before them.
    void TearDown() override { scp.reset(); }

    void StartScp()
    {
        scp = std::make_unique<TDcmtkStorageScp>(config);
        scp->OnReceived = [this](const TDcmtkStorageScp::TReceived& received) {
            std::lock_guard<std::mutex> lock(lock_);
            received_.insert(received.SopInstanceUid);
        };
        scp->OnError = [this](const std::string& message, const std::string& details) {
            std::lock_guard<std::mutex> lock(lock_);
            errors_.push_back(message + " " + details);
        };
        scp->OnLog = [this](const std::string& message) {
            std::lock_guard<std::mutex> lock(lock_);
            log_.push_back(message);
        };
        std::string details;
        ASSERT_TRUE(scp->Start(details)) << details;
    }

    std::size_t ReceivedCount()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return received_.size();
    }
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return log_;
    }
    std::vector<std::string> Errors()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return errors_;
    }

    int StoreScu(const std::vector<std::string>& files, std::string& out, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> argv = {storescu, "-aec", config.AETitle, "-aet", "SENDER", "-R"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("127.0.0.1");
        argv.push_back(std::to_string(config.StorageScpPort));
        argv.insert(argv.end(), files.begin(), files.end());
        return peertest::RunTool(argv, out);
    }

    // A DCMTK association requester of the title, addressed to our SCP.
    void AimAtOurScp(DcmSCU& scu, const char* callingTitle) const
    {
        scu.setAETitle(callingTitle);
        scu.setPeerHostName("127.0.0.1");
        scu.setPeerPort(static_cast<Uint16>(config.StorageScpPort));
        scu.setPeerAETitle(config.AETitle.c_str());
        scu.setACSETimeout(10);
    }

    std::string Stored(const std::string& uid) const { return (fs::path(inbox.Path) / (uid + ".dcm")).string(); }

    bool NoPartFilesLeft() const
    {
        for (const auto& entry : fs::directory_iterator(inbox.Path))
            if (entry.path().extension() == ".part")
                return false;
        return true;
    }

    std::string storescu = peertest::FindTool("storescu");
    peertest::TempFolder inbox;
    peertest::TempFolder source;
    TDcmNetSettings config;
    std::unique_ptr<TDcmtkStorageScp> scp;
    std::mutex lock_;
    std::set<std::string> received_;
    std::vector<std::string> errors_;
    std::vector<std::string> log_;
};

TEST_F(OurStorageScp, StoreScuDeliversEveryStorageClassDcmtkKnowsBitForBit)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    StartScp();
    ASSERT_GT(numberOfDcmAllStorageSOPClassUIDs, 128);
    std::vector<std::string> uids;
    std::vector<std::string> files;
    for (int i = 0; i < numberOfDcmAllStorageSOPClassUIDs; ++i) {
        const std::string uid = "1.2.826.0.1.3680043.2.1125.41.3." + std::to_string(i + 1);
        uids.push_back(uid);
        files.push_back(WriteObject(source.Path, dcmAllStorageSOPClassUIDs[i], uid));
    }
    // storescu proposes at most 128 contexts per association: batches of 40 classes.
    for (std::size_t start = 0; start < files.size(); start += 40) {
        const std::vector<std::string> batch(files.begin() + static_cast<std::ptrdiff_t>(start),
                                             files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), start + 40)));
        std::string out;
        EXPECT_EQ(StoreScu(batch, out), 0) << out;
    }
    EXPECT_EQ(ReceivedCount(), uids.size());
    for (std::size_t i = 0; i < uids.size(); ++i) {
        const std::string stored = Stored(uids[i]);
        ASSERT_TRUE(fs::exists(stored)) << dcmAllStorageSOPClassUIDs[i];
        EXPECT_EQ(DataSetBytes(stored), DataSetBytes(files[i])) << dcmAllStorageSOPClassUIDs[i];
    }
    // The two the program itself sends and receives most, read back by DCMTK.
    for (const char* sopClass : {kVlPhotographic, kXRay3DCraniofacial}) {
        const auto at = std::find(dcmAllStorageSOPClassUIDs, dcmAllStorageSOPClassUIDs + numberOfDcmAllStorageSOPClassUIDs,
                                  std::string(sopClass));
        ASSERT_NE(at, dcmAllStorageSOPClassUIDs + numberOfDcmAllStorageSOPClassUIDs) << sopClass;
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(Stored(uids[static_cast<std::size_t>(at - dcmAllStorageSOPClassUIDs)]).c_str()).good());
        OFString storedClass;
        file.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPClassUID, storedClass);
        EXPECT_EQ(std::string(storedClass.c_str()), sopClass);
    }
    EXPECT_TRUE(Log().empty()) << Log().front();
    EXPECT_TRUE(NoPartFilesLeft());
}

TEST_F(OurStorageScp, CompressedDeflatedAndBigEndianObjectsArriveAsTheyWereEncoded)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    StartScp();
    struct Case {
        const char* tool;
        std::vector<std::string> options;
        const char* propose;  // storescu's option that offers the syntax
        const char* transferSyntax;
    };
    const std::vector<Case> cases = {
        {"dcmcrle", {}, "-xr", UID_RLELosslessTransferSyntax},
        {"dcmcjpls", {}, "-xt", UID_JPEGLSLosslessTransferSyntax},
        {"dcmcjpeg", {}, "-xs", UID_JPEGProcess14SV1TransferSyntax},
        {"dcmconv", {"+td"}, "-xd", UID_DeflatedExplicitVRLittleEndianTransferSyntax},
        {"dcmconv", {"+tb"}, "-xb", UID_BigEndianExplicitTransferSyntax},
        {"dcmconv", {"+ti"}, "-xi", UID_LittleEndianImplicitTransferSyntax},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tool = peertest::FindTool(c.tool);
        if (tool.empty()) {
            ADD_FAILURE() << c.tool << " is not installed (Debian package dcmtk)";
            continue;
        }
        const std::string uid = "1.2.826.0.1.3680043.2.1125.41.4." + std::to_string(++n);
        const std::string plain = WriteObject(source.Path, kVlPhotographic, uid, 256);
        const std::string encoded = source.Path + "/" + uid + ".enc.dcm";
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(plain);
        argv.push_back(encoded);
        std::string out;
        ASSERT_EQ(peertest::RunTool(argv, out), 0) << c.tool << ": " << out;
        ASSERT_EQ(TransferSyntaxOf(encoded), c.transferSyntax);
        EXPECT_EQ(StoreScu({encoded}, out, {c.propose}), 0) << c.transferSyntax << ": " << out;
        const std::string stored = Stored(uid);
        ASSERT_TRUE(fs::exists(stored)) << c.transferSyntax;
        EXPECT_EQ(TransferSyntaxOf(stored), c.transferSyntax);
        EXPECT_EQ(DataSetBytes(stored), DataSetBytes(encoded)) << c.transferSyntax;
    }
    // dcmdump reads every stored file whole.
    const std::string dcmdump = peertest::FindTool("dcmdump");
    for (int i = 1; i <= n && !dcmdump.empty(); ++i) {
        std::string out;
        EXPECT_EQ(peertest::RunTool({dcmdump, "-q", "+Ep", Stored("1.2.826.0.1.3680043.2.1125.41.4." + std::to_string(i))},
                                    out),
                  0)
            << out;
    }
}

TEST_F(OurStorageScp, GdcmScuStoresAPhotographAndAVolume)
{
    const std::string gdcmscu = peertest::FindTool("gdcmscu");
    if (gdcmscu.empty())
        GTEST_SKIP() << "gdcmscu is not installed (Debian package libgdcm-tools)";
    StartScp();
    int n = 0;
    for (const char* sopClass : {kVlPhotographic, kXRay3DCraniofacial}) {
        const std::string uid = "1.2.826.0.1.3680043.2.1125.41.5." + std::to_string(++n);
        const std::string file = WriteObject(source.Path, sopClass, uid, 512);
        std::string out;
        // Debian's gdcmscu 3.0.21 aborts while closing down, also after a
        // store to DCMTK's storescp: what counts is what arrived.
        peertest::RunTool({gdcmscu, "--store", "--call", config.AETitle, "--aetitle", "GDCM", "-i", file, "127.0.0.1",
                           std::to_string(config.StorageScpPort)},
                          out);
        ASSERT_TRUE(fs::exists(Stored(uid))) << sopClass << ": " << out;
        EXPECT_EQ(DataSetBytes(Stored(uid)), DataSetBytes(file)) << sopClass;
    }
}

TEST_F(OurStorageScp, EachRefusedContextIsLoggedWithItsReason)
{
    StartScp();
    DcmtkQuiet();
    DcmSCU scu;
    AimAtOurScp(scu, "PROPOSER");
    OFList<OFString> plain;
    plain.push_back(UID_LittleEndianExplicitTransferSyntax);
    OFList<OFString> referenced;
    referenced.push_back(UID_JPIPReferencedTransferSyntax);
    const char* privateClass = "1.2.826.0.1.3680043.2.1125.41.99";
    ASSERT_TRUE(scu.addPresentationContext(kXRay3DCraniofacial, plain).good());
    ASSERT_TRUE(scu.addPresentationContext(privateClass, plain).good());
    ASSERT_TRUE(scu.addPresentationContext(kVlPhotographic, referenced).good());
    ASSERT_TRUE(scu.initNetwork().good());
    ASSERT_TRUE(scu.negotiateAssociation().good());
    EXPECT_NE(scu.findPresentationContextID(kXRay3DCraniofacial, UID_LittleEndianExplicitTransferSyntax), 0);
    EXPECT_EQ(scu.findAnyPresentationContextID(privateClass, ""), 0);
    EXPECT_EQ(scu.findAnyPresentationContextID(kVlPhotographic, ""), 0);
    scu.releaseAssociation();
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find(privateClass), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("abstract syntax not supported"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("PROPOSER"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find(kVlPhotographic), std::string::npos) << log[1];
    EXPECT_NE(log[1].find("none of the proposed transfer syntaxes is supported"), std::string::npos) << log[1];
    EXPECT_NE(log[1].find(UID_JPIPReferencedTransferSyntax), std::string::npos) << log[1];
}

// A socket on loopback to the port.
int ConnectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A well-formed association request for verification, called to the title.
std::string AssociationRequest(const std::string& called)
{
    auto title = [](std::string t) {
        t.resize(16, ' ');
        return t;
    };
    auto item = [](unsigned char type, const std::string& body) {
        std::string out(1, static_cast<char>(type));
        out += '\0';
        out += static_cast<char>(body.size() >> 8);
        out += static_cast<char>(body.size() & 0xFF);
        return out + body;
    };
    std::string context = std::string("\x01\0\0\0", 4) + item(0x30, UID_VerificationSOPClass) +
                          item(0x40, UID_LittleEndianImplicitTransferSyntax);
    std::string user = item(0x51, std::string("\0\0\x40\0", 4)) + item(0x52, "1.2.826.0.1.3680043.2.1125.41.7");
    std::string body = std::string("\0\x01\0\0", 4) + title(called) + title("TRICKLE") + std::string(32, '\0') +
                       item(0x10, UID_StandardApplicationContext) + item(0x20, context) + item(0x50, user);
    std::string pdu = std::string("\x01\0", 2);
    pdu += static_cast<char>(body.size() >> 24);
    pdu += static_cast<char>((body.size() >> 16) & 0xFF);
    pdu += static_cast<char>((body.size() >> 8) & 0xFF);
    pdu += static_cast<char>(body.size() & 0xFF);
    return pdu + body;
}

TEST_F(OurStorageScp, APeerTricklingItsRequestDelaysOnlyItselfAndIsCutOff)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    StartScp();
    // One byte a second: the whole request would take minutes.
    const std::string request = AssociationRequest(config.AETitle);
    std::atomic<std::size_t> sentBytes{0};
    std::atomic<bool> cutOff{false};
    std::atomic<bool> quit{false};
    std::thread trickler([&] {
        const int fd = ConnectTo(config.StorageScpPort);
        ASSERT_GE(fd, 0);
        for (std::size_t i = 0; i < request.size() && !quit.load(); ++i) {
            if (::send(fd, request.data() + i, 1, MSG_NOSIGNAL) != 1) {
                cutOff = true;
                break;
            }
            ++sentBytes;
            for (int k = 0; k < 50 && !quit.load(); ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            char byte = 0;
            if (::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) {  // closed by the SCP
                cutOff = true;
                break;
            }
        }
        ::close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return sentBytes.load() >= 1; }));
    // Another peer's store completes while the trickle goes on.
    const std::string file = WriteObject(source.Path, kVlPhotographic, "1.2.826.0.1.3680043.2.1125.41.8.1");
    std::string out;
    EXPECT_EQ(StoreScu({file}, out), 0) << out;
    EXPECT_TRUE(fs::exists(Stored("1.2.826.0.1.3680043.2.1125.41.8.1")));
    // The trickler never gets its association: the SCP ends the connection
    // at the request's deadline, long before the last byte.
    EXPECT_TRUE(WaitUntil([&] { return cutOff.load(); }, 120));
    EXPECT_LT(sentBytes.load(), request.size());
    quit = true;
    trickler.join();
}

TEST_F(OurStorageScp, FiftySilentConnectionsDoNotStopAnotherPeersStore)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    config.TimeoutSeconds = 30;  // the silent ones stay for the whole test
    StartScp();
    std::vector<int> silent;
    for (int i = 0; i < 50; ++i) {
        const int fd = ConnectTo(config.StorageScpPort);
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    const std::string file = WriteObject(source.Path, kXRay3DCraniofacial, "1.2.826.0.1.3680043.2.1125.41.9.1");
    std::string out;
    EXPECT_EQ(StoreScu({file}, out), 0) << out;
    EXPECT_TRUE(fs::exists(Stored("1.2.826.0.1.3680043.2.1125.41.9.1")));
    // Stop ends the waits on the silent connections instead of sitting them out.
    scp->Stop();
    EXPECT_FALSE(scp->IsRunning());
    for (int fd : silent)
        ::close(fd);
}

TEST_F(OurStorageScp, WithAllWorkersHeldASilentConnectionsDeadlineFreesOne)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    config.StorageScpMaxAssociations = 2;
    config.TimeoutSeconds = 2;
    StartScp();
    std::vector<int> silent;
    for (int i = 0; i < 2; ++i)
        silent.push_back(ConnectTo(config.StorageScpPort));
    const std::string file = WriteObject(source.Path, kVlPhotographic, "1.2.826.0.1.3680043.2.1125.41.10.1");
    std::string out;
    EXPECT_EQ(StoreScu({file}, out, {"-to", "60", "-ta", "60"}), 0) << out;
    EXPECT_TRUE(fs::exists(Stored("1.2.826.0.1.3680043.2.1125.41.10.1")));
    for (int fd : silent)
        ::close(fd);
}

TEST_F(OurStorageScp, AnAssociationEndsAtItsOverallBoundThoughThePeerKeepsTalking)
{
    config.StorageScpAssociationSeconds = 2;
    config.TimeoutSeconds = 5;
    StartScp();
    DcmtkQuiet();
    DcmSCU scu;
    AimAtOurScp(scu, "CHATTY");
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(10);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    ASSERT_TRUE(scu.addPresentationContext(UID_VerificationSOPClass, syntaxes).good());
    ASSERT_TRUE(scu.initNetwork().good());
    ASSERT_TRUE(scu.negotiateAssociation().good());
    // An echo every 100 ms, each well within the time-out: only the
    // association's own bound can end it.
    int answered = 0;
    bool ended = false;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < guard) {
        if (scu.sendECHORequest(0).good()) {
            ++answered;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            ended = true;
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(answered, 0);
    if (scu.isConnected())
        scu.abortAssociation();
    // The SCP serves the next association as before.
    std::string out;
    const std::string echoscu = peertest::FindTool("echoscu");
    if (!echoscu.empty()) {
        EXPECT_EQ(peertest::RunTool({echoscu, "-aec", config.AETitle, "127.0.0.1", std::to_string(config.StorageScpPort)},
                                    out),
                  0)
            << out;
    }
}

TEST_F(OurStorageScp, AnObjectAboveTheLimitIsRefusedAndTheAssociationGoesOn)
{
    config.StorageScpMaxObjectBytes = 64 * 1024;
    StartScp();
    DcmFileFormat big, small;
    ASSERT_TRUE(big.loadFile(WriteObject(source.Path, kXRay3DCraniofacial, "1.2.826.0.1.3680043.2.1125.41.11.1",
                                         256 * 1024)
                                 .c_str())
                    .good());
    ASSERT_TRUE(small.loadFile(WriteObject(source.Path, kVlPhotographic, "1.2.826.0.1.3680043.2.1125.41.11.2", 1024)
                                   .c_str())
                    .good());
    TDcmNetSettings sender;
    sender.AETitle = "SENDER";
    sender.TimeoutSeconds = 10;
    std::vector<int> statuses;
    std::vector<std::string> answers;
    const TDcmNetStatus status =
        DcmtkStoreDatasets(sender, {config.AETitle, "127.0.0.1", config.StorageScpPort},
                           {big.getDataset(), small.getDataset()}, statuses, nullptr, {}, &answers);
    ASSERT_TRUE(status.Ok) << status.Details;
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], STATUS_STORE_Refused_OutOfResources);
    EXPECT_EQ(statuses[1], 0);
    // The sender reads the status, its meaning and the comment the SCP sent.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].rfind("0xA700 (", 0), 0u) << answers[0];
    EXPECT_NE(answers[0].find("Refused: OutOfResources"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[0].substr(answers[0].size() - 32), ": object larger than 65536 bytes") << answers[0];
    EXPECT_EQ(answers[1], "");
    EXPECT_FALSE(fs::exists(Stored("1.2.826.0.1.3680043.2.1125.41.11.1")));
    EXPECT_TRUE(fs::exists(Stored("1.2.826.0.1.3680043.2.1125.41.11.2")));
    EXPECT_TRUE(NoPartFilesLeft());
    bool reported = false;
    for (const auto& error : Errors())
        reported = reported || error.find("larger than the maximum") != std::string::npos;
    EXPECT_TRUE(reported);
}

// A sender's connection that holds its writes once a number of bytes went
// out, until the test opens the gate: the object is then half sent.
class GatedConnection : public DcmTCPConnection {
public:
    GatedConnection(DcmNativeSocketType socket, std::size_t holdAfter, std::atomic<bool>& open)
        : DcmTCPConnection(socket), HoldAfter(holdAfter), Open(open)
    {
    }
    ssize_t write(void* buf, size_t nbyte) override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (Sent >= HoldAfter && !Open.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const ssize_t n = DcmTCPConnection::write(buf, nbyte);
        if (n > 0)
            Sent += static_cast<std::size_t>(n);
        return n;
    }

private:
    std::size_t Sent = 0;
    std::size_t HoldAfter;
    std::atomic<bool>& Open;
};

class GatedLayer : public DcmTransportLayer {
public:
    GatedLayer(std::size_t holdAfter, std::atomic<bool>& open) : HoldAfter(holdAfter), Open(open) {}
    DcmTransportConnection* createConnection(DcmNativeSocketType socket, OFBool) override
    {
        return new GatedConnection(socket, HoldAfter, Open);
    }

private:
    std::size_t HoldAfter;
    std::atomic<bool>& Open;
};

TEST_F(OurStorageScp, AnObjectIsOnDiskUnderATemporaryNameWhileItArrives)
{
    StartScp();
    const std::string uid = "1.2.826.0.1.3680043.2.1125.41.12.1";
    DcmFileFormat big;
    ASSERT_TRUE(big.loadFile(WriteObject(source.Path, kXRay3DCraniofacial, uid, 32u << 20).c_str()).good());
    // The sender stops after 8 MB of the 32 MB object until the test lets it go on.
    std::atomic<bool> open{false};
    GatedLayer layer(8u << 20, open);
    T_ASC_Network* network = nullptr;
    ASSERT_TRUE(ASC_initializeNetwork(NET_REQUESTOR, 0, 30, &network).good());
    ASSERT_TRUE(ASC_setTransportLayer(network, &layer, 0).good());
    T_ASC_Parameters* params = nullptr;
    ASSERT_TRUE(ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU).good());
    ASC_setAPTitles(params, "SENDER", config.AETitle.c_str(), nullptr);
    ASC_setPresentationAddresses(params, "localhost", ("127.0.0.1:" + std::to_string(config.StorageScpPort)).c_str());
    const char* syntaxes[] = {UID_LittleEndianExplicitTransferSyntax};
    ASC_addPresentationContext(params, 1, kXRay3DCraniofacial, syntaxes, 1);
    T_ASC_Association* assoc = nullptr;
    ASSERT_TRUE(ASC_requestAssociation(network, params, &assoc).good());
    const T_ASC_PresentationContextID id = ASC_findAcceptedPresentationContextID(assoc, kXRay3DCraniofacial);
    ASSERT_NE(id, 0);
    std::atomic<int> status{-1};
    std::thread sender([&] {
        T_DIMSE_C_StoreRQ request{};
        request.MessageID = assoc->nextMsgID++;
        OFStandard::strlcpy(request.AffectedSOPClassUID, kXRay3DCraniofacial, sizeof request.AffectedSOPClassUID);
        OFStandard::strlcpy(request.AffectedSOPInstanceUID, uid.c_str(), sizeof request.AffectedSOPInstanceUID);
        request.DataSetType = DIMSE_DATASET_PRESENT;
        request.Priority = DIMSE_PRIORITY_MEDIUM;
        T_DIMSE_C_StoreRSP response{};
        DcmDataset* detail = nullptr;
        if (DIMSE_storeUser(assoc, id, &request, nullptr, big.getDataset(), nullptr, nullptr, DIMSE_BLOCKING, 0,
                            &response, &detail)
                .good())
            status = response.DimseStatus;
        delete detail;
    });
    // While the sender is held, part of the object is already in the folder,
    // under a temporary name, and nothing under the final one.
    std::uintmax_t partSize = 0;
    const bool seen = WaitUntil([&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(inbox.Path, error))
            if (entry.path().extension() == ".part")
                partSize = fs::file_size(entry.path(), error);
        return partSize > (4u << 20);
    });
    EXPECT_TRUE(seen) << "largest temporary file: " << partSize;
    EXPECT_LT(partSize, 32u << 20);
    EXPECT_FALSE(fs::exists(Stored(uid)));
    open = true;
    sender.join();
    EXPECT_EQ(status.load(), 0);
    ASC_releaseAssociation(assoc);
    ASC_destroyAssociation(&assoc);
    ASC_dropNetwork(&network);
    EXPECT_TRUE(NoPartFilesLeft());
    DcmFileFormat stored;
    ASSERT_TRUE(stored.loadFile(Stored(uid).c_str()).good());
    const Uint8* sent = nullptr;
    const Uint8* arrived = nullptr;
    unsigned long sentCount = 0, arrivedCount = 0;
    ASSERT_TRUE(big.getDataset()->findAndGetUint8Array(DCM_PixelData, sent, &sentCount).good());
    ASSERT_TRUE(stored.getDataset()->findAndGetUint8Array(DCM_PixelData, arrived, &arrivedCount).good());
    ASSERT_EQ(arrivedCount, sentCount);
    EXPECT_TRUE(std::equal(sent, sent + sentCount, arrived));
}

TEST(StorageScpSyntaxes, AcceptedSyntaxesKeepPixelsInTheDataSetAndPreferUncompressed)
{
    const auto syntaxes = TDcmtkStorageScp::StorageTransferSyntaxes();
    ASSERT_GE(syntaxes.size(), 4u);
    EXPECT_EQ(syntaxes[0], UID_LittleEndianExplicitTransferSyntax);
    EXPECT_EQ(syntaxes[1], UID_LittleEndianImplicitTransferSyntax);
    for (const char* expected : {UID_RLELosslessTransferSyntax, UID_JPEGLSLosslessTransferSyntax,
                                 UID_JPEG2000LosslessOnlyTransferSyntax, UID_JPEGProcess14SV1TransferSyntax,
                                 UID_DeflatedExplicitVRLittleEndianTransferSyntax, UID_BigEndianExplicitTransferSyntax})
        EXPECT_NE(std::find(syntaxes.begin(), syntaxes.end(), expected), syntaxes.end()) << expected;
    for (const char* refused : {UID_JPIPReferencedTransferSyntax, UID_JPIPReferencedDeflateTransferSyntax})
        EXPECT_EQ(std::find(syntaxes.begin(), syntaxes.end(), refused), syntaxes.end()) << refused;
    EXPECT_EQ(std::set<std::string>(syntaxes.begin(), syntaxes.end()).size(), syntaxes.size());
}

}  // namespace
