// The storage SCP against real senders on loopback: DCMTK's storescu with
// every storage class DCMTK knows and with compressed, deflated and big-endian
// objects, GDCM's gdcmscu, a DCMTK SCU that proposes what we do not take, a
// peer that trickles its request, fifty silent connections, and objects above
// the size limit. Each test skips, saying why, when its program is missing.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dcmlayer.h"
#include "dcmtk/dcmnet/dcmtrans.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/scu.h"

#include "dicomnet/DcmStorageCommitment.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkStorageScp.h"
#include "HostileAnswerPeer.h"
#include "PeerProcess.h"
#include "support/dicom/CraftedDicom.h"

namespace dcmtk_storage_scp_peer_test {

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

bool AnyErrorHas(const std::vector<std::string>& errors, const std::string& part)
{
    return std::any_of(errors.begin(), errors.end(),
                       [&](const std::string& error) { return error.find(part) != std::string::npos; });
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

    // An SCP of a few workers, which one address may hold all of, whose own
    // request and command times (a minute) outlast the test's waits.
    void StartScpWithWorkers(int workers)
    {
        config.StorageScpMaxAssociations = workers;
        config.StorageScpMaxAssociationsPerPeer = workers;
        config.TimeoutSeconds = 120;
        config.StorageScpRequestSeconds = 60;
        StartScp();
    }

    void StartScp()
    {
        scp = std::make_unique<TDcmtkStorageScp>(config);
        scp->OnReceived = [this](const TDcmtkStorageScp::TReceived& received) {
            std::lock_guard<std::mutex> lock(lock_);
            received_.insert(received.SopInstanceUid);
            syntaxes_[received.SopInstanceUid] = received.TransferSyntax;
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
    // The transfer syntax the SCP told for the object it stored.
    std::string ReceivedSyntax(const std::string& uid)
    {
        std::lock_guard<std::mutex> lock(lock_);
        const auto found = syntaxes_.find(uid);
        return found == syntaxes_.end() ? std::string() : found->second;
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

    // Our own sender ("SENDER", as the queue sends) stores the data sets over
    // one association: the SCP's status of each and the words it sent with it.
    TDcmNetStatus SendOurselves(const std::vector<DcmDataset*>& datasets, int timeoutSeconds,
                                std::vector<int>& statuses, std::vector<std::string>& answers) const
    {
        TDcmNetSettings sender;
        sender.AETitle = "SENDER";
        sender.TimeoutSeconds = timeoutSeconds;
        return DcmtkStoreDatasets(sender, {config.AETitle, "127.0.0.1", config.StorageScpPort}, datasets, statuses,
                                  nullptr, {}, &answers);
    }

    // An object of the class with pixelBytes of pixel data, written to the
    // source folder and read back into file.
    testing::AssertionResult LoadObject(DcmFileFormat& file, const std::string& sopClass, const std::string& uid,
                                        std::size_t pixelBytes) const
    {
        const std::string path = WriteObject(source.Path, sopClass, uid, pixelBytes);
        const OFCondition read = file.loadFile(path.c_str());
        if (read.bad())
            return testing::AssertionFailure() << "reading " << path << ": " << read.text();
        return testing::AssertionSuccess();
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
    std::map<std::string, std::string> syntaxes_;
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
        EXPECT_EQ(ReceivedSyntax(uid), c.transferSyntax);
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
    // Syntaxes defined since the toolkit was made, named as the file reader names them.
    const char* ctImage = "1.2.840.10008.5.1.4.1.1.2";
    OFList<OFString> newer;
    newer.push_back("1.2.840.10008.1.2.4.201");
    newer.push_back("1.2.840.10008.1.2.4.110");
    ASSERT_TRUE(scu.addPresentationContext(ctImage, newer).good());
    ASSERT_TRUE(scu.initNetwork().good());
    ASSERT_TRUE(scu.negotiateAssociation().good());
    EXPECT_NE(scu.findPresentationContextID(kXRay3DCraniofacial, UID_LittleEndianExplicitTransferSyntax), 0);
    EXPECT_EQ(scu.findAnyPresentationContextID(privateClass, ""), 0);
    EXPECT_EQ(scu.findAnyPresentationContextID(kVlPhotographic, ""), 0);
    scu.releaseAssociation();
    const auto log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find(privateClass), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("abstract syntax not supported"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("PROPOSER"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find(kVlPhotographic), std::string::npos) << log[1];
    EXPECT_NE(log[1].find("none of the proposed transfer syntaxes is supported"), std::string::npos) << log[1];
    EXPECT_NE(log[1].find(UID_JPIPReferencedTransferSyntax), std::string::npos) << log[1];
    EXPECT_NE(log[0].find("transfer syntaxes Little Endian Explicit (1.2.840.10008.1.2.1)"), std::string::npos)
        << log[0];
    EXPECT_NE(log[2].find(ctImage), std::string::npos) << log[2];
    EXPECT_NE(log[2].find("transfer syntaxes High-Throughput JPEG 2000 Image Compression (Lossless Only) "
                          "(1.2.840.10008.1.2.4.201), JPEG XL Lossless (1.2.840.10008.1.2.4.110)"),
              std::string::npos)
        << log[2];
}

// A socket on loopback to the port; from a loopback address of its own when
// one is given (127.0.0.2: another peer address on this machine).
int ConnectTo(int port, const char* from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd);
            return -1;
        }
    }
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

// An association of the test's own to the SCP, proposing one SOP class in
// explicit little endian, its bytes through the given transport layer when
// one is given; `id` is the accepted context (0: none). Aborted and dropped
// with the object unless released before.
struct TOwnAssociation {
    T_ASC_Network* network = nullptr;
    T_ASC_Association* assoc = nullptr;
    T_ASC_PresentationContextID id = 0;

    bool Request(int port, const std::string& calling, const std::string& called, const char* sopClass,
                 DcmTransportLayer* layer = nullptr, const char* secondClass = nullptr)
    {
        if (ASC_initializeNetwork(NET_REQUESTOR, 0, 30, &network).bad())
            return false;
        if (layer && ASC_setTransportLayer(network, layer, 0).bad())
            return false;
        T_ASC_Parameters* params = nullptr;
        if (ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU).bad())
            return false;
        ASC_setAPTitles(params, calling.c_str(), called.c_str(), nullptr);
        ASC_setPresentationAddresses(params, "localhost", ("127.0.0.1:" + std::to_string(port)).c_str());
        const char* syntaxes[] = {UID_LittleEndianExplicitTransferSyntax};
        ASC_addPresentationContext(params, 1, sopClass, syntaxes, 1);
        if (secondClass)
            ASC_addPresentationContext(params, 3, secondClass, syntaxes, 1);
        if (ASC_requestAssociation(network, params, &assoc).bad()) {
            if (!assoc)
                ASC_destroyAssociationParameters(&params);
            return false;
        }
        id = ASC_findAcceptedPresentationContextID(assoc, sopClass);
        return id != 0;
    }
    // Stores the data set as the instance uid on the accepted context: the
    // response's status, -1 when none came.
    int Store(const char* sopClass, const std::string& uid, DcmDataset* data)
    {
        T_DIMSE_C_StoreRQ request{};
        request.MessageID = assoc->nextMsgID++;
        OFStandard::strlcpy(request.AffectedSOPClassUID, sopClass, sizeof request.AffectedSOPClassUID);
        OFStandard::strlcpy(request.AffectedSOPInstanceUID, uid.c_str(), sizeof request.AffectedSOPInstanceUID);
        request.DataSetType = DIMSE_DATASET_PRESENT;
        request.Priority = DIMSE_PRIORITY_MEDIUM;
        T_DIMSE_C_StoreRSP response{};
        DcmDataset* detail = nullptr;
        const bool answered =
            DIMSE_storeUser(assoc, id, &request, nullptr, data, nullptr, nullptr, DIMSE_BLOCKING, 0, &response, &detail)
                .good();
        delete detail;
        return answered ? static_cast<int>(response.DimseStatus) : -1;
    }
    void Release()
    {
        if (assoc) {
            ASC_releaseAssociation(assoc);
            ASC_destroyAssociation(&assoc);
        }
        if (network)
            ASC_dropNetwork(&network);
    }
    ~TOwnAssociation()
    {
        if (assoc) {
            ASC_abortAssociation(assoc);
            ASC_destroyAssociation(&assoc);
        }
        if (network)
            ASC_dropNetwork(&network);
    }
};

// Stores `count` small images of the class over the association, pausing
// between two as a modality does while it acquires them: the status of each
// (-1: no answer). The images are written to the folder first.
std::vector<int> StoreAsAcquired(TOwnAssociation& modality, const char* sopClass, const std::string& folder,
                                 const std::string& uidPrefix, int count, std::chrono::seconds pause)
{
    std::vector<int> statuses;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            std::this_thread::sleep_for(pause);
        const std::string uid = uidPrefix + std::to_string(k + 1);
        DcmFileFormat image;
        if (image.loadFile(WriteObject(folder, sopClass, uid, 4096).c_str()).bad()) {
            statuses.push_back(-1);
            continue;
        }
        statuses.push_back(modality.Store(sopClass, uid, image.getDataset()));
    }
    return statuses;
}

// An item of an association request: type, reserved byte, length, value;
// the length as given, else the value's.
std::string PduItem(unsigned char type, const std::string& body, std::size_t length = std::string::npos)
{
    if (length == std::string::npos)
        length = body.size();
    std::string out(1, static_cast<char>(type));
    out += '\0';
    out += static_cast<char>((length >> 8) & 0xFF);
    out += static_cast<char>(length & 0xFF);
    return out + body;
}

// The three items of a well-formed request for verification.
std::string ApplicationContextItem() { return PduItem(0x10, UID_StandardApplicationContext); }
std::string VerificationContextBody()
{
    return std::string("\x01\0\0\0", 4) + PduItem(0x30, UID_VerificationSOPClass) +
           PduItem(0x40, UID_LittleEndianImplicitTransferSyntax);
}
std::string UserInformationBody()
{
    return PduItem(0x51, std::string("\0\0\x40\0", 4)) + PduItem(0x52, "1.2.826.0.1.3680043.2.1125.41.7");
}

// An A-ASSOCIATE-RQ PDU called to the title with the items given.
std::string AssociationRequestOf(const std::string& called, const std::string& items)
{
    auto title = [](std::string t) {
        t.resize(16, ' ');
        return t;
    };
    std::string body = std::string("\0\x01\0\0", 4) + title(called) + title("TRICKLE") + std::string(32, '\0') + items;
    std::string pdu = std::string("\x01\0", 2);
    pdu += static_cast<char>(body.size() >> 24);
    pdu += static_cast<char>((body.size() >> 16) & 0xFF);
    pdu += static_cast<char>((body.size() >> 8) & 0xFF);
    pdu += static_cast<char>(body.size() & 0xFF);
    return pdu + body;
}

// A well-formed association request for verification, called to the title.
std::string AssociationRequest(const std::string& called)
{
    return AssociationRequestOf(called, ApplicationContextItem() + PduItem(0x20, VerificationContextBody()) +
                                            PduItem(0x50, UserInformationBody()));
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
    config.StorageScpRequestSeconds = 30;
    StartScp();
    std::vector<int> silent;
    for (int i = 0; i < 50; ++i) {
        const int fd = ConnectTo(config.StorageScpPort, "127.0.0.2");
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
    // Ended for its time, and said so.
    EXPECT_TRUE(WaitUntil([&] { return AnyErrorHas(Errors(), "with CHATTY at 127.0.0.1: its time of 2 s passed"); }))
        << ::testing::PrintToString(Errors());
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
    ASSERT_TRUE(LoadObject(big, kXRay3DCraniofacial, "1.2.826.0.1.3680043.2.1125.41.11.1", 256 * 1024));
    ASSERT_TRUE(LoadObject(small, kVlPhotographic, "1.2.826.0.1.3680043.2.1125.41.11.2", 1024));
    std::vector<int> statuses;
    std::vector<std::string> answers;
    const TDcmNetStatus status = SendOurselves({big.getDataset(), small.getDataset()}, 10, statuses, answers);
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

// A data set whose element declares a length of 4 GB, sent byte for byte
// as a file holds it (the library's senders would not encode it): the SCP
// cannot read it back and says so ("cannot understand"), instead of calling
// it a mismatch of its request; dcmdump cannot read the file either.
TEST_F(OurStorageScp, ADataSetThatCannotBeReadIsRefusedAsSuchNotAsAMismatch)
{
    StartScp();
    const std::string uid = "1.2.826.0.1.3680043.2.1125.41.13.1";
    const std::string path = WriteObject(source.Path, kVlPhotographic, uid, 256);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Explicit VR little endian: the pixel data's tag, "OB", two reserved
    // bytes, then its 32-bit length.
    const std::size_t at = bytes.rfind(std::string("\xE0\x7F\x10\x00", 4));
    ASSERT_NE(at, std::string::npos);
    const std::uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(&bytes[at + 8], &huge, 4);
    const std::string damaged = source.Path + "/huge.dcm";
    std::ofstream(damaged, std::ios::binary) << bytes;
    std::string dump;
    int exitCode = 0;
    if (testprocess::RunProgram({"dcmdump", damaged}, dump, exitCode)) {
        EXPECT_NE(exitCode, 0) << dump;
    }
    // The data set: what follows the meta information (preamble, "DICM",
    // then the group length element and the group it counts).
    std::uint32_t metaLength = 0;
    std::memcpy(&metaLength, &bytes[132 + 8], 4);
    std::string dataSet = bytes.substr(132 + 12 + metaLength);

    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
    T_ASC_Association* assoc = own.assoc;
    const T_ASC_PresentationContextID id = own.id;
    // The C-STORE request's command set, then the data set as raw bytes.
    const std::string commandFile = source.Path + "/command.bin";
    {
        DcmDataset command;
        command.putAndInsertString(DCM_AffectedSOPClassUID, kVlPhotographic);
        command.putAndInsertUint16(DCM_CommandField, 0x0001);
        command.putAndInsertUint16(DCM_MessageID, assoc->nextMsgID++);
        command.putAndInsertUint16(DCM_Priority, 0);
        command.putAndInsertUint16(DCM_CommandDataSetType, 0x0000);
        command.putAndInsertString(DCM_AffectedSOPInstanceUID, uid.c_str());
        ASSERT_TRUE(command.saveFile(commandFile.c_str(), EXS_LittleEndianImplicit, EET_ExplicitLength, EGL_withGL)
                        .good());
    }
    std::string commandBytes;
    {
        std::ifstream in(commandFile, std::ios::binary);
        commandBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    DUL_PDV commandPdv{};
    commandPdv.fragmentLength = commandBytes.size();
    commandPdv.presentationContextID = id;
    commandPdv.pdvType = DUL_COMMANDPDV;
    commandPdv.lastPDV = OFTrue;
    commandPdv.data = commandBytes.data();
    DUL_PDVLIST commandList{};
    commandList.count = 1;
    commandList.pdv = &commandPdv;
    OFCondition sent = DUL_WritePDVs(&assoc->DULassociation, &commandList);
    ASSERT_TRUE(sent.good()) << sent.text();
    DUL_PDV pdv{};
    pdv.fragmentLength = dataSet.size();
    pdv.presentationContextID = id;
    pdv.pdvType = DUL_DATASETPDV;
    pdv.lastPDV = OFTrue;
    pdv.data = dataSet.data();
    DUL_PDVLIST list{};
    list.count = 1;
    list.pdv = &pdv;
    sent = DUL_WritePDVs(&assoc->DULassociation, &list);
    ASSERT_TRUE(sent.good()) << sent.text();
    T_DIMSE_Message response{};
    T_ASC_PresentationContextID responseId = 0;
    DcmDataset* detail = nullptr;
    const OFCondition answered = DIMSE_receiveCommand(assoc, DIMSE_BLOCKING, 0, &responseId, &response, &detail);
    OFString comment;
    if (detail)
        detail->findAndGetOFString(DCM_ErrorComment, comment);
    delete detail;
    own.Release();
    ASSERT_TRUE(answered.good()) << answered.text();
    ASSERT_EQ(response.CommandField, DIMSE_C_STORE_RSP);
    EXPECT_EQ(response.msg.CStoreRSP.DimseStatus, STATUS_STORE_Error_CannotUnderstand);
    EXPECT_EQ(std::string(comment.c_str()), "data set cannot be read");
    EXPECT_FALSE(fs::exists(Stored(uid)));
    EXPECT_TRUE(NoPartFilesLeft());
    bool reported = false;
    for (const auto& error : Errors()) {
        reported = reported || error.find(uid + ": the data set cannot be read") != std::string::npos;
        EXPECT_EQ(error.find("does not match the request"), std::string::npos) << error;
    }
    EXPECT_TRUE(reported);
}

// The bytes of a C-STORE request's command set (implicit VR little endian,
// as commands travel), with extra bytes appended to it.
std::string StoreCommandBytes(const std::string& folder, const char* sopClass, const std::string& uid, Uint16 id,
                              const std::string& extra = std::string())
{
    const std::string path = folder + "/command.bin";
    DcmDataset command;
    command.putAndInsertString(DCM_AffectedSOPClassUID, sopClass);
    command.putAndInsertUint16(DCM_CommandField, 0x0001);
    command.putAndInsertUint16(DCM_MessageID, id);
    command.putAndInsertUint16(DCM_Priority, 0);
    command.putAndInsertUint16(DCM_CommandDataSetType, 0x0000);
    command.putAndInsertString(DCM_AffectedSOPInstanceUID, uid.c_str());
    if (command.saveFile(path.c_str(), EXS_LittleEndianImplicit, EET_ExplicitLength, EGL_withGL).bad())
        return std::string();
    return ReadBytes(path) + extra;
}

// Sends the bytes as one command or data set fragment, the last of its message.
OFCondition SendFragment(T_ASC_Association* assoc, T_ASC_PresentationContextID id, bool command, std::string bytes)
{
    DUL_PDV pdv{};
    pdv.fragmentLength = static_cast<unsigned long>(bytes.size());
    pdv.presentationContextID = id;
    pdv.pdvType = command ? DUL_COMMANDPDV : DUL_DATASETPDV;
    pdv.lastPDV = OFTrue;
    pdv.data = bytes.data();
    DUL_PDVLIST list{};
    list.count = 1;
    list.pdv = &pdv;
    return DUL_WritePDVs(&assoc->DULassociation, &list);
}

// A peer sends what the DICOM library throws on while it reads it (a
// directory record whose type is too long for the library's own check): as
// an object's data set it is refused as unreadable and the association goes
// on; inside a command it ends that association, refused before the library
// reads it (a command holds group 0000 alone). Either way the SCP goes on
// and takes a good object from another association.
TEST_F(OurStorageScp, WhatTheLibraryThrowsOnIsRefusedAndTheScpServesOn)
{
    StartScp();
    const std::string cause = "the DICOM library failed on the data: basic_string::erase";
    {
        const std::string uid = "1.2.826.0.1.3680043.2.1125.92.9.5";
        TOwnAssociation own;
        ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
        const std::string command = StoreCommandBytes(source.Path, kVlPhotographic, uid, own.assoc->nextMsgID++);
        ASSERT_FALSE(command.empty());
        OFCondition sent = SendFragment(own.assoc, own.id, true, command);
        ASSERT_TRUE(sent.good()) << sent.text();
        sent =
            SendFragment(own.assoc, own.id, false, dicomtest::CraftedDataSetTheLibraryThrowsOn(kVlPhotographic, uid));
        ASSERT_TRUE(sent.good()) << sent.text();
        T_DIMSE_Message response{};
        T_ASC_PresentationContextID responseId = 0;
        DcmDataset* detail = nullptr;
        const OFCondition answered =
            DIMSE_receiveCommand(own.assoc, DIMSE_NONBLOCKING, 120, &responseId, &response, &detail);
        OFString comment;
        if (detail)
            detail->findAndGetOFString(DCM_ErrorComment, comment);
        delete detail;
        ASSERT_TRUE(answered.good()) << answered.text();
        ASSERT_EQ(response.CommandField, DIMSE_C_STORE_RSP);
        EXPECT_EQ(response.msg.CStoreRSP.DimseStatus, STATUS_STORE_Error_CannotUnderstand);
        EXPECT_EQ(std::string(comment.c_str()), "data set cannot be read");
        // The association serves the next object.
        DcmFileFormat good;
        ASSERT_TRUE(LoadObject(good, kVlPhotographic, "1.2.826.0.1.3680043.2.1125.92.9.6", 64));
        EXPECT_EQ(own.Store(kVlPhotographic, "1.2.826.0.1.3680043.2.1125.92.9.6", good.getDataset()), STATUS_Success);
        own.Release();
        EXPECT_FALSE(fs::exists(Stored(uid)));
        EXPECT_TRUE(NoPartFilesLeft());
        EXPECT_TRUE(AnyErrorHas(Errors(), uid + ": the data set cannot be read (" + cause));
    }
    {
        TOwnAssociation own;
        ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
        const std::string command =
            StoreCommandBytes(source.Path, kVlPhotographic, "1.2.826.0.1.3680043.2.1125.92.9.7", own.assoc->nextMsgID++,
                              dicomtest::CraftedRecordSequenceTheLibraryThrowsOn(true));
        ASSERT_FALSE(command.empty());
        const OFCondition sent = SendFragment(own.assoc, own.id, true, command);
        ASSERT_TRUE(sent.good()) << sent.text();
        T_DIMSE_Message response{};
        T_ASC_PresentationContextID responseId = 0;
        const OFCondition answered =
            DIMSE_receiveCommand(own.assoc, DIMSE_NONBLOCKING, 120, &responseId, &response, nullptr);
        EXPECT_TRUE(answered == DUL_PEERABORTEDASSOCIATION) << answered.text();
        const std::string refused = "the command set holds an element outside group 0000, (0004,1220)";
        ASSERT_TRUE(WaitUntil([&] { return AnyErrorHas(Errors(), refused); }, 120))
            << "no report of the aborted association; errors: " << ::testing::PrintToString(Errors());
        EXPECT_TRUE(AnyErrorHas(Errors(), "An association was aborted. with SENDER at 127.0.0.1: " + refused));
    }
    DcmFileFormat good;
    ASSERT_TRUE(LoadObject(good, kVlPhotographic, "1.2.826.0.1.3680043.2.1125.92.9.8", 64));
    std::vector<int> statuses;
    std::vector<std::string> answers;
    const TDcmNetStatus status = SendOurselves({good.getDataset()}, 120, statuses, answers);
    ASSERT_TRUE(status.Ok) << status.Details;
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], STATUS_Success);
    EXPECT_TRUE(fs::exists(Stored("1.2.826.0.1.3680043.2.1125.92.9.8")));
}

// A peer's object whose sequences nest 6,000 deep (216 KB) ended the
// program when the SCP read it back from its file (the library's reader
// overflowed the worker's stack). storescu (given the stack it needs to read
// the file itself) sends it and then a good object: the first is refused
// with a failure status that names the cause, the second is stored, and the
// SCP serves the next peer.
TEST_F(OurStorageScp, AnObjectNestedTooDeepIsRefusedWithItsCauseAndTheScpServesOn)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    // storescu reads each file again once the association stands, and the
    // deep one takes it seconds on a busy machine: the SCP's network time
    // (three seconds in this fixture) would end the association first.
    config.TimeoutSeconds = 120;
    config.StorageScpRequestSeconds = 60;
    StartScp();
    const std::string secondaryCapture = "1.2.840.10008.5.1.4.1.1.7";
    const std::string deepUid = "1.2.826.0.1.3680043.2.1125.41.31.1";
    const std::string deep = source.Path + "/deep.dcm";
    dicomtest::WriteCraftedFile(
        deep, dicomtest::CraftedPart10File(deepUid, dicomtest::CraftedNestedSequences(6000, false)));
    ASSERT_GT(fs::file_size(deep), 200000u);
    const std::string goodUid = "1.2.826.0.1.3680043.2.1125.41.31.2";
    const std::string good = WriteObject(source.Path, secondaryCapture, goodUid, 64);
    std::string out;
    {
        // storescu reads the file with the same library: on a stack of 8 MB
        // it would end as the SCP did.
        struct rlimit stack {};
        ASSERT_EQ(::getrlimit(RLIMIT_STACK, &stack), 0);
        struct rlimit larger = stack;
        const rlim_t wanted = rlim_t{512} << 20;
        larger.rlim_cur = stack.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, stack.rlim_max);
        ASSERT_EQ(::setrlimit(RLIMIT_STACK, &larger), 0);
        StoreScu({deep, good}, out, {"-d", "-nh"});
        ::setrlimit(RLIMIT_STACK, &stack);
    }
    // storescu's debug output shows the response's status and its comment.
    const std::size_t refused = out.find("DIMSE Status                  : 0xc000: Error: Cannot understand");
    const std::size_t cause = out.find("(0000,0902) LO [the data set's sequences nest more than 32 deep]");
    const std::size_t stored = out.find("DIMSE Status                  : 0x0000: Success");
    ASSERT_NE(refused, std::string::npos) << out;
    ASSERT_NE(cause, std::string::npos) << out;
    ASSERT_NE(stored, std::string::npos) << out;
    EXPECT_LT(refused, cause);
    EXPECT_LT(cause, stored);
    EXPECT_FALSE(fs::exists(Stored(deepUid)));
    EXPECT_TRUE(fs::exists(Stored(goodUid)));
    EXPECT_TRUE(NoPartFilesLeft());
    EXPECT_TRUE(AnyErrorHas(Errors(), deepUid + ": the data set cannot be read (the data set's sequences nest more "
                                                "than 32 deep)"));
    // Another peer is served.
    const std::string nextUid = "1.2.826.0.1.3680043.2.1125.41.31.3";
    const std::string next = WriteObject(source.Path, secondaryCapture, nextUid, 64);
    EXPECT_EQ(StoreScu({next}, out), 0) << out;
    EXPECT_TRUE(fs::exists(Stored(nextUid)));
}

// The bytes of a C-STORE request's command set made by hand, so that the
// SOP Instance UID goes out as given (the library would take its blanks out).
std::string RawStoreCommand(const char* sopClass, const std::string& uid, Uint16 id)
{
    using dicomtest::CraftedImplicitElement;
    using dicomtest::CraftedLe16;
    const std::string body = CraftedImplicitElement(0x0000, 0x0002, dicomtest::CraftedUid(sopClass)) +
                             CraftedImplicitElement(0x0000, 0x0100, CraftedLe16(0x0001)) +
                             CraftedImplicitElement(0x0000, 0x0110, CraftedLe16(id)) +
                             CraftedImplicitElement(0x0000, 0x0700, CraftedLe16(0)) +
                             CraftedImplicitElement(0x0000, 0x0800, CraftedLe16(0)) +
                             CraftedImplicitElement(0x0000, 0x1000, dicomtest::CraftedUid(uid));
    return CraftedImplicitElement(0x0000, 0x0000, dicomtest::CraftedLe32(static_cast<std::uint32_t>(body.size()))) +
           body;
}

// An object's data set in explicit VR little endian: its identity as given,
// a patient's name, then BODY.
std::string RawDataSet(const char* sopClass, const std::string& uid, const std::string& body = std::string())
{
    return dicomtest::CraftedElement(0x0008, 0x0016, "UI", dicomtest::CraftedUid(sopClass)) +
           dicomtest::CraftedElement(0x0008, 0x0018, "UI", dicomtest::CraftedUid(uid)) +
           dicomtest::CraftedElement(0x0010, 0x0010, "PN", "Doe^Jane") + body;
}

// Sends the command and data set bytes as one message on the association
// and waits, two minutes at most, for its response: the status (-1 when none
// came) and the comment sent with it.
int SendRawStore(TOwnAssociation& own, const std::string& command, const std::string& dataSet, std::string& comment)
{
    comment.clear();
    if (SendFragment(own.assoc, own.id, true, command).bad() || SendFragment(own.assoc, own.id, false, dataSet).bad())
        return -1;
    T_DIMSE_Message response{};
    T_ASC_PresentationContextID responseId = 0;
    DcmDataset* detail = nullptr;
    const OFCondition answered = DIMSE_receiveCommand(own.assoc, DIMSE_NONBLOCKING, 120, &responseId, &response, &detail);
    OFString text;
    if (detail)
        detail->findAndGetOFString(DCM_ErrorComment, text);
    delete detail;
    comment = text.c_str();
    if (answered.bad() || response.CommandField != DIMSE_C_STORE_RSP)
        return -1;
    return response.msg.CStoreRSP.DimseStatus;
}

// A data set of 100,000 empty elements in descending tag order (800 KB)
// held the SCP's worker for 195 s before it answered (the library's reading
// of it back from its file is quadratic). The tests' own peer sends it and
// has its refusal at once, with the cause named; an object with five
// elements out of order on the same association is stored, and so is
// another peer's object.
TEST_F(OurStorageScp, AnObjectOfElementsInDescendingOrderIsRefusedAtOnceWithItsCause)
{
    StartScp();
    const std::string cause = "the data set holds more than 64 elements out of tag order";
    const std::string descendingUid = "1.2.826.0.1.3680043.2.1125.41.51.1";
    const std::string fewUid = "1.2.826.0.1.3680043.2.1125.41.51.2";
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
    std::string comment;
    EXPECT_EQ(SendRawStore(own, RawStoreCommand(kVlPhotographic, descendingUid, own.assoc->nextMsgID++),
                           RawDataSet(kVlPhotographic, descendingUid, dicomtest::CraftedDescendingElements(100000)),
                           comment),
              STATUS_STORE_Error_CannotUnderstand);
    EXPECT_EQ(comment, cause);
    EXPECT_EQ(SendRawStore(own, RawStoreCommand(kVlPhotographic, fewUid, own.assoc->nextMsgID++),
                           RawDataSet(kVlPhotographic, fewUid, dicomtest::CraftedDescendingElements(6)), comment),
              STATUS_Success)
        << comment;
    own.Release();
    EXPECT_FALSE(fs::exists(Stored(descendingUid)));
    EXPECT_TRUE(fs::exists(Stored(fewUid)));
    EXPECT_TRUE(NoPartFilesLeft());
    EXPECT_TRUE(AnyErrorHas(Errors(), descendingUid + ": the data set cannot be read (" + cause + ")"))
        << ::testing::PrintToString(Errors());
    DcmFileFormat good;
    ASSERT_TRUE(LoadObject(good, kVlPhotographic, "1.2.826.0.1.3680043.2.1125.41.51.3", 64));
    std::vector<int> statuses;
    std::vector<std::string> answers;
    const TDcmNetStatus status = SendOurselves({good.getDataset()}, 120, statuses, answers);
    ASSERT_TRUE(status.Ok) << status.Details;
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], STATUS_Success);
}

// A SOP Instance UID with a blank or a line break in the command ("1.2.3 4")
// was answered Success and stored as "1.2.34.dcm" (the library takes blanks
// out of a UID it reads), and "1.2.3\n4" then taken as the same object. The
// tests' own peer sends such UIDs as they are: each is refused as every
// malformed UID is, with 0xC000 and "SOP Instance UID not valid", in the
// command or in the data set alone, and nothing is stored; a UID padded with
// a blank instead of a NUL is the UID, and stored under it.
TEST_F(OurStorageScp, AUidWithABlankOrALineBreakIsRefusedAsNotValid)
{
    StartScp();
    const std::string base = "1.2.826.0.1.3680043.2.1125.41.52";
    struct UidCase {
        const char* name;
        std::string command;      // the UID the command carries, as sent
        std::string dataSet;      // the UID the data set holds, as sent
        std::string storedAs;     // the file it is stored under ("" none)
        std::string reported;     // what the error report shows of it ("" none)
    };
    const UidCase cases[] = {
        {"a blank", base + ".1 2", base + ".1 2", "", "SOP Instance UID not valid: " + base + ".1 2"},
        {"a line break", base + ".1\n2", base + ".1\n2", "", "SOP Instance UID not valid: " + base + ".1\\x0A2"},
        {"a leading blank", " " + base + ".3", " " + base + ".3", "", "SOP Instance UID not valid:  " + base + ".3"},
        {"a blank in the data set alone", base + ".45", base + ".4 5", "",
         base + ".45: the data set's SOP Instance UID is not valid: " + base + ".4 5"},
        {"padded with a blank", base + ".6 ", base + ".6 ", base + ".6", ""},
    };
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
    for (const UidCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string comment;
        const int status = SendRawStore(own, RawStoreCommand(kVlPhotographic, c.command, own.assoc->nextMsgID++),
                                        RawDataSet(kVlPhotographic, c.dataSet), comment);
        if (c.storedAs.empty()) {
            EXPECT_EQ(status, STATUS_STORE_Error_CannotUnderstand);
            EXPECT_EQ(comment, "SOP Instance UID not valid");
            EXPECT_TRUE(AnyErrorHas(Errors(), c.reported)) << ::testing::PrintToString(Errors());
        } else {
            EXPECT_EQ(status, STATUS_Success) << comment;
            EXPECT_TRUE(fs::exists(Stored(c.storedAs)));
        }
    }
    own.Release();
    // Nothing but the padded one was stored, under whatever name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(inbox.Path))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{base + ".6.dcm"});
}

// Writes the parts, commands and data sets in turn, each the last fragment
// of its command or data set, as one P-DATA-TF PDU to the association's
// connection, byte for byte.
bool WriteOnePdu(TOwnAssociation& own, const std::vector<std::string>& parts)
{
    const auto be32 = [](std::size_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string items;
    for (std::size_t i = 0; i < parts.size(); ++i)
        items += be32(parts[i].size() + 2) + static_cast<char>(own.id) + static_cast<char>(i % 2 == 0 ? 3 : 2) +
                 parts[i];
    std::string pdu = std::string{'\x04', '\0'} + be32(items.size()) + items;
    DcmTransportConnection* connection = DUL_getTransportConnection(own.assoc->DULassociation);
    return connection && connection->write(pdu.data(), pdu.size()) == static_cast<ssize_t>(pdu.size());
}

// One P-DATA-TF PDU that held two messages (a fragment after the end of the
// first) ended the program: the library wrote its response to the first
// into the buffer that still held the second and read on from it (a
// segmentation fault on the worker). Such a PDU ends its association with
// the cause reported, before the library reads it; the SCP serves on.
TEST_F(OurStorageScp, APduHoldingTwoMessagesEndsItsAssociationAndTheScpServesOn)
{
    StartScp();
    const std::string first = "1.2.826.0.1.3680043.2.1125.41.53.1";
    const std::string second = "1.2.826.0.1.3680043.2.1125.41.53.2";
    {
        TOwnAssociation own;
        ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
        const std::vector<std::string> parts = {RawStoreCommand(kVlPhotographic, first, own.assoc->nextMsgID++),
                                                RawDataSet(kVlPhotographic, first),
                                                RawStoreCommand(kVlPhotographic, second, own.assoc->nextMsgID++),
                                                RawDataSet(kVlPhotographic, second)};
        ASSERT_TRUE(WriteOnePdu(own, parts));
        T_DIMSE_Message response{};
        T_ASC_PresentationContextID responseId = 0;
        const OFCondition answered =
            DIMSE_receiveCommand(own.assoc, DIMSE_NONBLOCKING, 120, &responseId, &response, nullptr);
        EXPECT_EQ(answered, DUL_PEERABORTEDASSOCIATION) << answered.text();
    }
    ASSERT_TRUE(WaitUntil([&] { return AnyErrorHas(Errors(), "a P-DATA-TF PDU held a fragment"); }, 120))
        << ::testing::PrintToString(Errors());
    EXPECT_TRUE(AnyErrorHas(Errors(), "An association was aborted. with SENDER at 127.0.0.1: a P-DATA-TF PDU held "
                                      "a fragment after the end of a message, which the DICOM library cannot read"))
        << ::testing::PrintToString(Errors());
    EXPECT_FALSE(fs::exists(Stored(first)));
    EXPECT_FALSE(fs::exists(Stored(second)));
    EXPECT_TRUE(NoPartFilesLeft());
    // A command and its data set in one PDU are one message: stored.
    {
        TOwnAssociation own;
        ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
        const std::string third = "1.2.826.0.1.3680043.2.1125.41.53.3";
        ASSERT_TRUE(WriteOnePdu(own, {RawStoreCommand(kVlPhotographic, third, own.assoc->nextMsgID++),
                                      RawDataSet(kVlPhotographic, third)}));
        T_DIMSE_Message response{};
        T_ASC_PresentationContextID responseId = 0;
        const OFCondition answered =
            DIMSE_receiveCommand(own.assoc, DIMSE_NONBLOCKING, 120, &responseId, &response, nullptr);
        ASSERT_TRUE(answered.good()) << answered.text();
        EXPECT_EQ(response.msg.CStoreRSP.DimseStatus, STATUS_Success);
        own.Release();
        EXPECT_TRUE(fs::exists(Stored(third)));
    }
}

// A command set nested 20,000 deep (640 KB, in fragments of 8 KB) ended the
// program in the DICOM library's command read. Such a command is refused
// before the library reads it: its association is aborted with the cause
// reported, nothing is stored, and the SCP serves on. Nested in group 0000
// (of undefined lengths) it is refused alike.
TEST_F(OurStorageScp, ADeepCommandEndsItsAssociationWithItsCauseAndTheScpServesOn)
{
    StartScp();
    const struct {
        const char* name;
        std::string tail;
        std::string cause;
    } cases[] = {
        {"Content Sequences", peertest::HostileCommandTail(20000),
         "the command set holds an element outside group 0000, (0040,A730)"},
        {"in group 0000", peertest::HostileCommandTail(20000, 0x0000, 0x5010),
         "the command set holds an element of undefined length, (0000,5010)"},
    };
    int n = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string uid = "1.2.826.0.1.3680043.2.1125.41.54." + std::to_string(++n);
        {
            TOwnAssociation own;
            ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
            // The SCP may abort while the rest is still being written.
            (void)peertest::WriteRawFragments(
                own.assoc, own.id, RawStoreCommand(kVlPhotographic, uid, own.assoc->nextMsgID++) + entry.tail,
                DUL_COMMANDPDV);
            T_DIMSE_Message response{};
            T_ASC_PresentationContextID responseId = 0;
            const OFCondition answered =
                DIMSE_receiveCommand(own.assoc, DIMSE_NONBLOCKING, 120, &responseId, &response, nullptr);
            EXPECT_TRUE(answered.bad());
        }
        const std::string reported = "An association was aborted. with SENDER at 127.0.0.1: " + entry.cause;
        ASSERT_TRUE(WaitUntil([&] { return AnyErrorHas(Errors(), reported); }, 120))
            << ::testing::PrintToString(Errors());
        EXPECT_FALSE(fs::exists(Stored(uid)));
    }
    EXPECT_TRUE(NoPartFilesLeft());
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic));
    const std::string good = "1.2.826.0.1.3680043.2.1125.41.54.9";
    ASSERT_TRUE(WriteOnePdu(own, {RawStoreCommand(kVlPhotographic, good, own.assoc->nextMsgID++),
                                  RawDataSet(kVlPhotographic, good)}));
    T_DIMSE_Message response{};
    T_ASC_PresentationContextID responseId = 0;
    const OFCondition answered =
        DIMSE_receiveCommand(own.assoc, DIMSE_NONBLOCKING, 120, &responseId, &response, nullptr);
    ASSERT_TRUE(answered.good()) << answered.text();
    EXPECT_EQ(response.msg.CStoreRSP.DimseStatus, STATUS_Success);
    own.Release();
    EXPECT_TRUE(fs::exists(Stored(good)));
}

// A sender's connection that, before each write, lets the test hold it: the
// hold is given the bytes the connection has sent so far.
class HeldConnection : public DcmTCPConnection {
public:
    HeldConnection(DcmNativeSocketType socket, std::function<void(std::size_t)> hold)
        : DcmTCPConnection(socket), Hold(std::move(hold))
    {
    }
    ssize_t write(void* buf, size_t nbyte) override
    {
        Hold(Sent);
        const ssize_t n = DcmTCPConnection::write(buf, nbyte);
        if (n > 0)
            Sent += static_cast<std::size_t>(n);
        return n;
    }

private:
    std::function<void(std::size_t)> Hold;
    std::size_t Sent = 0;
};

// The transport of a sender whose connections are held so; each connection
// holds with a copy of the hold, state and all.
class HeldLayer : public DcmTransportLayer {
public:
    explicit HeldLayer(std::function<void(std::size_t)> hold) : Hold(std::move(hold)) {}
    DcmTransportConnection* createConnection(DcmNativeSocketType socket, OFBool) override
    {
        return new HeldConnection(socket, Hold);
    }

private:
    std::function<void(std::size_t)> Hold;
};

// A sender that holds its writes once holdAfter bytes went out, until the
// test opens the gate (or two minutes passed): the object is then half sent.
HeldLayer GatedLayer(std::size_t holdAfter, std::atomic<bool>& open)
{
    return HeldLayer([holdAfter, &open](std::size_t sent) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (sent >= holdAfter && !open.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
}

TEST_F(OurStorageScp, AnObjectIsOnDiskUnderATemporaryNameWhileItArrives)
{
    StartScp();
    const std::string uid = "1.2.826.0.1.3680043.2.1125.41.12.1";
    DcmFileFormat big;
    ASSERT_TRUE(LoadObject(big, kXRay3DCraniofacial, uid, 32u << 20));
    // The sender stops after 8 MB of the 32 MB object until the test lets it go on.
    std::atomic<bool> open{false};
    HeldLayer layer = GatedLayer(8u << 20, open);
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kXRay3DCraniofacial, &layer));
    std::atomic<int> status{-1};
    std::thread sender([&] {
        status = own.Store(kXRay3DCraniofacial, uid, big.getDataset());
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
    own.Release();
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

// ---- A used SOP Instance UID ----

// The first object stays as it was stored: the same object again, as it was
// or encoded another way, is a normal receipt; a different object under its
// UID is refused with "duplicate SOP instance" and a comment, and reported.
TEST_F(OurStorageScp, AStoredObjectIsNeverReplacedAndTheSameObjectAgainIsAReceipt)
{
    const std::string dcmconv = peertest::FindTool("dcmconv");
    if (storescu.empty() || dcmconv.empty())
        GTEST_SKIP() << "storescu or dcmconv is not installed (Debian package dcmtk)";
    StartScp();
    const std::string uid = "1.2.826.0.1.3680043.2.1125.41.13.1";
    const auto objectIn = [&](const std::string& name, std::size_t pixels) {
        const std::string folder = source.Path + "/" + name;
        fs::create_directories(folder);
        return WriteObject(folder, kVlPhotographic, uid, pixels);
    };
    const std::string first = objectIn("first", 16);
    const std::string bigger = objectIn("bigger", 4096);  // a 4 KB image under the UID of a 16-byte one
    // The same size, one attribute apart.
    const std::string renamed = objectIn("renamed", 16);
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(renamed.c_str()).good());
        file.getDataset()->putAndInsertString(DCM_PatientName, "OTHER^PATIENT");
        ASSERT_TRUE(file.saveFile(renamed.c_str(), EXS_LittleEndianExplicit).good());
    }
    // The first object in big-endian order, and without explicit VRs.
    const std::string bigEndian = source.Path + "/first/big-endian.dcm";
    const std::string implicit = source.Path + "/first/implicit.dcm";
    std::string out;
    ASSERT_EQ(peertest::RunTool({dcmconv, "+tb", first, bigEndian}, out), 0) << out;
    ASSERT_EQ(peertest::RunTool({dcmconv, "+ti", first, implicit}, out), 0) << out;

    ASSERT_EQ(StoreScu({first}, out), 0) << out;
    const std::string stored = ReadBytes(Stored(uid));
    ASSERT_EQ(DataSetBytes(Stored(uid)), DataSetBytes(first));
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> options;
        bool same;
    };
    const std::vector<Case> cases = {
        {"the same file again", first, {}, true},
        {"the same object in big-endian order", bigEndian, {"-xb"}, true},
        {"the same object without explicit VRs", implicit, {"-xi"}, true},
        {"a bigger image under the used UID", bigger, {}, false},
        {"another patient's name under the used UID", renamed, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t errorsBefore = Errors().size();
        std::vector<std::string> options = c.options;
        options.push_back("-v");
        StoreScu({c.file}, out, options);
        // storescu itself says whether the SCP took the object (it has no
        // words of its own for 0x0111).
        if (c.same)
            EXPECT_NE(out.find("Received Store Response (Success)"), std::string::npos) << out;
        else
            EXPECT_NE(out.find("Received Store Response (Unknown Status: 0x111)"), std::string::npos) << out;
        EXPECT_EQ(ReadBytes(Stored(uid)), stored) << "the stored object is kept as it was";
        EXPECT_TRUE(NoPartFilesLeft());
        const auto errors = Errors();
        if (c.same) {
            EXPECT_EQ(errors.size(), errorsBefore) << errors.back();
        } else {
            ASSERT_EQ(errors.size(), errorsBefore + 1);
            EXPECT_NE(errors.back().find(uid + " from SENDER: the SOP Instance UID is in use by a different object"),
                      std::string::npos)
                << errors.back();
        }
    }
    // The caller reads the status and why: our own sender, as the queue sends.
    DcmFileFormat same, different;
    ASSERT_TRUE(same.loadFile(first.c_str()).good());
    ASSERT_TRUE(different.loadFile(bigger.c_str()).good());
    std::vector<int> statuses;
    std::vector<std::string> answers;
    const TDcmNetStatus status = SendOurselves({same.getDataset(), different.getDataset()}, 10, statuses, answers);
    ASSERT_TRUE(status.Ok) << status.Details;
    EXPECT_EQ(statuses, (std::vector<int>{0, 0x0111}));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].rfind("0x0111", 0), 0u) << answers[1];
    EXPECT_NE(answers[1].find(": SOP Instance UID in use by a different object"), std::string::npos) << answers[1];
    EXPECT_EQ(ReadBytes(Stored(uid)), stored);
}

// ---- Silent connections and the share of one address ----

// Whether the SCP has closed the socket (the peer's end reads as end of file).
bool ClosedByPeer(int fd)
{
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Any number of silent connections from one address, again and again, leave
// the workers beyond that address's share to the others: a canary from
// another address is echoed and stores within 5 s, though the silent ones
// would keep their workers for a minute.
TEST_F(OurStorageScp, SilentConnectionsFromOneAddressLeaveEveryOtherAddressServed)
{
    const std::string echoscu = peertest::FindTool("echoscu");
    if (storescu.empty() || echoscu.empty())
        GTEST_SKIP() << "storescu or echoscu is not installed (Debian package dcmtk)";
    config.TimeoutSeconds = 60;
    config.StorageScpRequestSeconds = 60;
    StartScp();
    const TDcmNetSettings defaults;
    const int share = defaults.StorageScpMaxAssociationsPerPeer;
    ASSERT_LT(share, defaults.StorageScpMaxAssociations);
    std::vector<int> silent;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first burst" : "the same again");
        for (int i = 0; i < 3 * defaults.StorageScpMaxAssociations; ++i) {
            const int fd = ConnectTo(config.StorageScpPort, "127.0.0.2");
            ASSERT_GE(fd, 0);
            silent.push_back(fd);
        }
        const auto start = std::chrono::steady_clock::now();
        std::string out;
        EXPECT_EQ(peertest::RunTool({echoscu, "-aec", config.AETitle, "-to", "30", "-ta", "30", "127.0.0.1",
                                     std::to_string(config.StorageScpPort)},
                                    out),
                  0)
            << out;
        const std::string uid = "1.2.826.0.1.3680043.2.1125.41.15." + std::to_string(round + 1);
        EXPECT_EQ(StoreScu({WriteObject(source.Path, kVlPhotographic, uid)}, out, {"-to", "30", "-ta", "30"}), 0)
            << out;
        EXPECT_TRUE(fs::exists(Stored(uid)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // The SCP closed every silent connection beyond the share; the share's
    // wait for their requests.
    const auto closedCount = [&] {
        return std::count_if(silent.begin(), silent.end(), [](int fd) { return ClosedByPeer(fd); });
    };
    EXPECT_TRUE(WaitUntil([&] { return closedCount() == static_cast<long>(silent.size()) - share; }, 30))
        << closedCount() << " of " << silent.size() << " closed";
    // Said once, not for each connection closed.
    int told = 0;
    for (const auto& error : Errors())
        told += error.find("peer 127.0.0.2 has " + std::to_string(share) + " associations") != std::string::npos;
    EXPECT_EQ(told, 1);
    for (int fd : silent)
        ::close(fd);
    // Once it holds fewer, the address itself is served again.
    const std::string request = AssociationRequest(config.AETitle);
    bool accepted = false;
    ASSERT_TRUE(WaitUntil([&] {
        const int fd = ConnectTo(config.StorageScpPort, "127.0.0.2");
        if (fd < 0)
            return false;
        timeval wait{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        unsigned char type = 0;
        accepted = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
                   ::recv(fd, &type, 1, 0) == 1 && type == 0x02;  // A-ASSOCIATE-AC
        ::close(fd);
        return accepted;
    }));
}

TEST_F(OurStorageScp, AConnectionWithoutItsRequestIsClosedAfterTheRequestTime)
{
    // The default leaves a few seconds for the request, far less than the
    // time-out of the commands.
    const TDcmNetSettings defaults;
    EXPECT_GE(defaults.StorageScpRequestSeconds, 2);
    EXPECT_LE(defaults.StorageScpRequestSeconds, 10);
    EXPECT_LT(defaults.StorageScpRequestSeconds, defaults.TimeoutSeconds);
    config.TimeoutSeconds = 120;
    config.StorageScpRequestSeconds = 2;
    StartScp();
    const int fd = ConnectTo(config.StorageScpPort, "127.0.0.2");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WaitUntil([&] { return ClosedByPeer(fd); }, 60));
    ::close(fd);
}

// The connections that the SCP reported as without a request, by its
// notifications: how many notifications, how many connections they sum.
struct TNoRequestReports {
    int Notifications = 0;
    int Connections = 0;
    std::vector<std::string> Texts;
};

TNoRequestReports NoRequestReports(const std::vector<std::string>& errors)
{
    TNoRequestReports reports;
    for (const auto& error : errors) {
        if (error.rfind("An association request was not received.", 0) != 0)
            continue;
        ++reports.Notifications;
        reports.Texts.push_back(error);
        const std::size_t many = error.find(" from ");
        const std::string rest = many == std::string::npos ? std::string() : error.substr(many + 6);
        reports.Connections += !rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])) &&
                                       rest.find(" connections of ") != std::string::npos
                                   ? std::stoi(rest)
                                   : 1;
    }
    return reports;
}

// A connection that brings no whole association request (a port check that
// connects and closes, two bytes, half a request, nothing or two bytes left
// hanging until the SCP closes it) is reported with the cause, never as a
// request of nothing refused for its title.
TEST_F(OurStorageScp, AConnectionWithoutARequestIsReportedWithItsCause)
{
    const std::string request = AssociationRequest(config.AETitle);
    struct Case {
        const char* what;
        std::string bytes;
        bool close;  // closed by the test after its bytes; else left to the SCP
        const char* cause;
    };
    const Case cases[] = {
        {"a connect and close", "", true, "from 127.0.0.1: no request received; closed by the peer"},
        {"two bytes and close", request.substr(0, 2), true, "from 127.0.0.1: no request received; closed by the peer"},
        {"half a request", request.substr(0, request.size() / 2), false,
         "from 127.0.0.1: no request received; the request time of 2 s passed"},
        {"a connect left to the request time", "", false,
         "from 127.0.0.1: no request received; the request time of 2 s passed"},
        {"two bytes left to the request time", request.substr(0, 2), false,
         "from 127.0.0.1: no request received; the request time of 2 s passed"},
    };
    config.TimeoutSeconds = 60;
    config.StorageScpRequestSeconds = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.StorageScpPort = peertest::FreePort();
        {
            std::lock_guard<std::mutex> lock(lock_);
            errors_.clear();
        }
        StartScp();
        const int fd = ConnectTo(config.StorageScpPort);
        ASSERT_GE(fd, 0);
        if (!c.bytes.empty()) {
            ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        }
        if (c.close)
            ::close(fd);
        EXPECT_TRUE(WaitUntil([&] { return NoRequestReports(Errors()).Notifications >= 1; }, 120));
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0], std::string("An association request was not received. ") + c.cause);
        if (!c.close) {
            EXPECT_TRUE(ClosedByPeer(fd));
            ::close(fd);
        }
        scp.reset();
    }
}

// A burst of connections without a request (a monitor, a scan) is reported
// summed: one notification at once and the rest together, not one each.
TEST_F(OurStorageScp, ConnectionsWithoutARequestAreReportedSummed)
{
    config.TimeoutSeconds = 60;
    StartScp();
    constexpr int kConnections = 50;
    for (int i = 0; i < kConnections; ++i) {
        const int fd = ConnectTo(config.StorageScpPort, i % 2 ? "127.0.0.2" : "127.0.0.3");
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_TRUE(WaitUntil([&] { return NoRequestReports(Errors()).Connections >= kConnections; }, 120))
        << ::testing::PrintToString(NoRequestReports(Errors()).Texts);
    const TNoRequestReports reports = NoRequestReports(Errors());
    EXPECT_EQ(reports.Connections, kConnections);
    EXPECT_LE(reports.Notifications, 3) << ::testing::PrintToString(reports.Texts);
    const std::string& summed = reports.Texts.back();
    EXPECT_NE(summed.find("connections of 2 addresses (127.0.0."), std::string::npos) << summed;
    EXPECT_NE(summed.find("closed by the peer"), std::string::npos) << summed;
    for (const auto& error : Errors())
        EXPECT_EQ(error.find("is not ours"), std::string::npos) << error;
}

// ---- Requests and messages out of order ----

// The first bytes the SCP sends on the connection until it closes it, or
// until the wait ends.
std::string AnswerUntilClosed(int fd, int seconds)
{
    timeval wait{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char buffer[256];
    while (true) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return got == 0 ? answer : answer + "<no end>";
        answer.append(buffer, static_cast<std::size_t>(got));
    }
}

// An ill-formed association request is answered at once with an A-ABORT of
// the service provider for an invalid PDU parameter value, and the SCP
// closes the connection, long before its request time; the SCP serves on.
TEST_F(OurStorageScp, AnIllFormedAssociationRequestIsAbortedAtOnce)
{
    const std::string context = PduItem(0x20, VerificationContextBody());
    const std::string user = PduItem(0x50, UserInformationBody());
    const std::string longName = std::string(UID_StandardApplicationContext) + std::string(60, '1');
    struct Case {
        const char* what;
        std::string items;
        const char* fault;
    };
    const Case cases[] = {
        {"a presentation context item whose length runs past the request",
         ApplicationContextItem() + user + PduItem(0x20, VerificationContextBody(), VerificationContextBody().size() + 40),
         "an item's length runs past the end of the request"},
        {"a presentation context whose sub-item runs past the item",
         ApplicationContextItem() +
             PduItem(0x20, std::string("\x01\0\0\0", 4) + PduItem(0x30, UID_VerificationSOPClass, 200)) + user,
         "a presentation context item's sub-item runs past the item"},
        {"an over-long application context name", PduItem(0x10, longName) + context + user,
         "the application context name is 81 bytes long (1 to 64)"},
        {"a user information item whose length runs past the request",
         ApplicationContextItem() + context + PduItem(0x50, UserInformationBody(), UserInformationBody().size() + 40),
         "an item's length runs past the end of the request"},
        {"an over-long maximum length sub-item",
         ApplicationContextItem() + context + PduItem(0x50, PduItem(0x51, std::string("\0\0\x40\0\0\0\0\0", 8))),
         "the maximum length sub-item is 8 bytes long (4)"},
    };
    config.TimeoutSeconds = 120;
    config.StorageScpRequestSeconds = 120;
    StartScp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = ConnectTo(config.StorageScpPort);
        ASSERT_GE(fd, 0);
        const std::string request = AssociationRequestOf(config.AETitle, c.items);
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        // Well within the request time of two minutes.
        const std::string answer = AnswerUntilClosed(fd, 60);
        ::close(fd);
        EXPECT_EQ(answer, std::string("\x07\0\0\0\0\x04\0\0\x02\x06", 10))
            << "A-ABORT, source service provider, reason invalid PDU parameter value";
        EXPECT_TRUE(WaitUntil([&] { return AnyErrorHas(Errors(), c.fault); })) << ::testing::PrintToString(Errors());
    }
    for (const auto& error : Errors())
        EXPECT_NE(error.find("its request is ill-formed"), std::string::npos) << error;
    // The well-formed request is accepted as before.
    const int fd = ConnectTo(config.StorageScpPort);
    ASSERT_GE(fd, 0);
    const std::string request = AssociationRequest(config.AETitle);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    timeval wait{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    unsigned char type = 0;
    EXPECT_EQ(::recv(fd, &type, 1, 0), 1);
    EXPECT_EQ(type, 0x02) << "A-ASSOCIATE-AC";
    ::close(fd);
}

// A data set sent on another presentation context than its command is not
// stored: the association is aborted at once, the object reported.
TEST_F(OurStorageScp, ADataSetOnAnotherContextThanItsCommandEndsTheAssociation)
{
    config.TimeoutSeconds = 60;
    StartScp();
    const std::string uid = "1.2.826.0.1.3680043.2.1125.41.35.1";
    DcmFileFormat image;
    ASSERT_TRUE(LoadObject(image, kVlPhotographic, uid, 256));
    const std::string stored = source.Path + "/dataset.dcm";
    ASSERT_TRUE(image.getDataset()->saveFile(stored.c_str(), EXS_LittleEndianExplicit).good());
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kVlPhotographic, nullptr,
                            kXRay3DCraniofacial));
    const T_ASC_PresentationContextID other = ASC_findAcceptedPresentationContextID(own.assoc, kXRay3DCraniofacial);
    ASSERT_NE(other, 0);
    ASSERT_NE(other, own.id);
    const std::string command = StoreCommandBytes(source.Path, kVlPhotographic, uid, own.assoc->nextMsgID++);
    ASSERT_FALSE(command.empty());
    ASSERT_TRUE(SendFragment(own.assoc, own.id, true, command).good());
    ASSERT_TRUE(SendFragment(own.assoc, other, false, ReadBytes(stored)).good());
    T_DIMSE_Message response{};
    T_ASC_PresentationContextID responseId = 0;
    const OFCondition answered = DIMSE_receiveCommand(own.assoc, DIMSE_NONBLOCKING, 60, &responseId, &response, nullptr);
    EXPECT_EQ(answered, DUL_PEERABORTEDASSOCIATION) << answered.text();
    EXPECT_FALSE(fs::exists(Stored(uid)));
    EXPECT_TRUE(NoPartFilesLeft());
    EXPECT_TRUE(WaitUntil([&] {
        return AnyErrorHas(Errors(), "the data set of " + uid + " came on presentation context " +
                                         std::to_string(other) + ", its command on " + std::to_string(own.id));
    })) << ::testing::PrintToString(Errors());
}

// The end of an association that waits too long, and of objects in flight
// when the SCP stops, name their cause.
TEST_F(OurStorageScp, AnAssociationIdleBetweenCommandsIsEndedWithItsCause)
{
    config.TimeoutSeconds = 4;
    config.StorageScpRequestSeconds = 2;  // the idle time: the larger of half the time-out and this
    StartScp();
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "IDLER", config.AETitle, kVlPhotographic));
    EXPECT_TRUE(WaitUntil([&] { return !Errors().empty(); }, 120));
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "An association was aborted. with IDLER at 127.0.0.1: it sent no command within the idle "
                         "time of 2 s");
}

// ---- What a killed receiver leaves ----

// A receiver in a process of its own is killed while a 32 MB object arrives:
// its hidden partial file stays. The next start removes it (and no file that
// a live writer holds, nor another name), and a resend of an object takes its
// own left-over partial file over.
TEST_F(OurStorageScp, PartialFilesOfAKilledReceiverGoAtStartAndAResendTakesItsOwnOver)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    ::signal(SIGPIPE, SIG_IGN);
    const std::string uid = "1.2.826.0.1.3680043.2.1125.41.16.1";
    DcmFileFormat big;
    const std::string bigFile = WriteObject(source.Path, kXRay3DCraniofacial, uid, 32u << 20);
    ASSERT_TRUE(big.loadFile(bigFile.c_str()).good());
    const pid_t receiver = ::fork();
    ASSERT_GE(receiver, 0);
    if (receiver == 0) {
        TDcmtkStorageScp child(config);
        std::string details;
        if (!child.Start(details))
            ::_exit(1);
        while (true)
            ::pause();
    }
    ASSERT_TRUE(WaitUntil([&] { return peertest::PortAccepts(config.StorageScpPort); }, 30));
    std::atomic<bool> open{false};
    HeldLayer layer = GatedLayer(8u << 20, open);
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "SENDER", config.AETitle, kXRay3DCraniofacial, &layer));
    std::thread sender([&] {
        own.Store(kXRay3DCraniofacial, uid, big.getDataset());
    });
    const auto partFiles = [&] {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(inbox.Path, error))
            if (entry.path().extension() == ".part")
                found.push_back(entry.path());
        return found;
    };
    const bool halfArrived = WaitUntil([&] {
        std::error_code error;
        for (const auto& part : partFiles())
            if (fs::file_size(part, error) > (4u << 20))
                return true;
        return false;
    });
    ::kill(receiver, SIGKILL);
    int status = 0;
    ::waitpid(receiver, &status, 0);
    open = true;
    sender.join();
    ASSERT_TRUE(halfArrived);
    ASSERT_EQ(partFiles().size(), 1u) << "the killed receiver's partial file";
    const fs::path leftOver = partFiles().front();
    EXPECT_FALSE(fs::exists(Stored(uid)));

    // A partial file a live writer holds (another SCP on this folder), and
    // files of other names, stay.
    const std::string held = inbox.Path + "/.1.2.826.0.1.3680043.2.1125.41.16.2.part";
    const int heldFd = ::open(held.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);
    for (const char* name : {".notes.part", "draft.part", "1.2.3.part"})
        std::ofstream(inbox.Path + "/" + name) << "not the receiver's";

    config.StorageScpPort = peertest::FreePort();
    StartScp();
    EXPECT_FALSE(fs::exists(leftOver)) << "removed at start";
    EXPECT_TRUE(fs::exists(held));
    for (const char* name : {".notes.part", "draft.part", "1.2.3.part"})
        EXPECT_TRUE(fs::exists(inbox.Path + "/" + name)) << name;
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Removed 1 partial files", 0), 0u) << log[0];

    // Left by a writer that died while this SCP runs: the resend of its
    // object writes over it, and leaves nothing half written.
    const std::string stale = inbox.Path + "/." + uid + ".part";
    std::ofstream(stale, std::ios::binary) << std::string(1u << 20, 'x');
    std::string out;
    EXPECT_EQ(StoreScu({bigFile}, out), 0) << out;
    ASSERT_TRUE(fs::exists(Stored(uid)));
    EXPECT_EQ(DataSetBytes(Stored(uid)), DataSetBytes(bigFile));
    EXPECT_FALSE(fs::exists(stale));
    for (const auto& part : partFiles())
        EXPECT_EQ(part.filename().string().find(uid), std::string::npos) << part;
    EXPECT_TRUE(fs::exists(held));
    ::close(heldFd);
}

// ---- Where the listeners listen ----

// 0 when a connection to the address and port is accepted, else errno.
int ConnectError(const char* to, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, to, &address.sin_addr);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// The storage SCP and the commitment port listen on the configured address
// alone ("0.0.0.0" on every one): a connection to another address of this
// machine is refused at connect, before any worker reads it.
TEST_F(OurStorageScp, TheListenersTakeConnectionsOnTheConfiguredAddressAlone)
{
    struct Case {
        const char* setting;
        bool onFirst;   // 127.0.0.1
        bool onSecond;  // 127.0.0.2
        const char* listed;  // as ss lists the listening socket
    };
    const Case cases[] = {
        {"127.0.0.1", true, false, "127.0.0.1:"},
        {"127.0.0.2", false, true, "127.0.0.2:"},
        {"0.0.0.0", true, true, "0.0.0.0:"},
        {" 127.0.0.2 ", false, true, "127.0.0.2:"},  // blanks typed around the address
    };
    const std::string ss = peertest::FindTool("ss");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        config.StorageScpAddress = c.setting;
        config.StorageScpPort = peertest::FreePort();
        config.CommitmentPort = peertest::FreePort();
        StartScp();
        TDcmStorageCommitment commitment([settings = config] { return settings; });
        std::string details;
        ASSERT_TRUE(commitment.StartListener(details)) << details;
        for (const int port : {config.StorageScpPort, config.CommitmentPort}) {
            SCOPED_TRACE(port == config.StorageScpPort ? "storage SCP" : "commitment port");
            EXPECT_EQ(ConnectError("127.0.0.1", port), c.onFirst ? 0 : ECONNREFUSED);
            EXPECT_EQ(ConnectError("127.0.0.2", port), c.onSecond ? 0 : ECONNREFUSED);
            if (!ss.empty()) {
                std::string out;
                ASSERT_EQ(peertest::RunTool({ss, "-Hltn", "sport", "=", ":" + std::to_string(port)}, out), 0) << out;
                EXPECT_NE(out.find(c.listed + std::to_string(port)), std::string::npos) << out;
                EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
            }
        }
        // Served where it listens.
        if (!storescu.empty()) {
            const std::string uid = std::string("1.2.826.0.1.3680043.2.1125.41.30.") + (c.onFirst ? "1" : "2");
            const std::string file = WriteObject(source.Path, kVlPhotographic, uid);
            std::string out;
            EXPECT_EQ(peertest::RunTool({storescu, "-aec", config.AETitle, c.onFirst ? "127.0.0.1" : "127.0.0.2",
                                         std::to_string(config.StorageScpPort), file},
                                        out),
                      0)
                << out;
            EXPECT_TRUE(fs::exists(Stored(uid)));
        }
        scp.reset();
    }
    // No address is no listener.
    config.StorageScpAddress = "";
    TDcmtkStorageScp unbound(config);
    std::string details;
    EXPECT_FALSE(unbound.Start(details));
    EXPECT_NE(details.find("no address"), std::string::npos) << details;
}

// ---- Many peers at once ----

// The loopback address of peer i (127.0.0.2 and up).
std::string PeerAddress(int i) { return "127.0.0." + std::to_string(2 + i); }

// Connections from many addresses that hold the SCP's workers in one of the
// ways a crowd of peers does, kept up by a thread of their own until the test
// ends them or their bound passes (a few minutes).
class PeerCrowd {
public:
    enum class TKind {
        Silent,            // connections that never send, opened again as they are closed
        Trickling,         // an association request one byte a second, again when cut
        IdleAssociations,  // valid associations that then send nothing
        // Valid associations that send nothing after their A-ASSOCIATE-AC,
        // each opened again as soon as the SCP ends it; the crowd never
        // waits for an answer, so every slot is kept up at once.
        ReopenedIdleAssociations,
    };

    PeerCrowd(TKind kind, int port, int addresses, int perAddress, const std::string& called)
        : Kind(kind), Port(port), Request(AssociationRequest(called))
    {
        for (int a = 0; a < addresses; ++a)
            for (int k = 0; k < perAddress; ++k)
                Slots.push_back({PeerAddress(a), -1, 0});
        Thread = std::thread([this] { Run(); });
    }
    ~PeerCrowd() { End(); }

    void End()
    {
        Quit = true;
        if (Thread.joinable())
            Thread.join();
        for (auto& slot : Slots)
            if (slot.Fd >= 0)
                ::close(slot.Fd);
        Slots.clear();
    }
    // Connections the SCP has ended so far (and that were opened again).
    int Closed() const { return ClosedCount.load(); }
    // Associations accepted so far (IdleAssociations).
    int Accepted() const { return AcceptedCount.load(); }
    // The bytes each trickling connection has been sent so far, at most.
    int BytesEach() const { return ByteRounds.load(); }
    // Whether the crowd still holds on: its bound has not passed.
    bool Holding() const { return !BoundPassed.load(); }
    int Size() const { return static_cast<int>(Slots.size()); }
    // Connections the SCP has not ended (IdleAssociations: the crowd reads
    // nothing after the acceptance, so only the end of the stream tells).
    int StillOpen() const
    {
        int open = 0;
        for (const auto& slot : Slots) {
            pollfd entry{slot.Fd, POLLRDHUP, 0};
            open += slot.Fd >= 0 && ::poll(&entry, 1, 0) == 0;
        }
        return open;
    }

private:
    struct TSlot {
        std::string From;
        int Fd;
        std::size_t Sent;
    };

    void Open(TSlot& slot)
    {
        slot.Fd = ConnectTo(Port, slot.From.c_str());
        slot.Sent = 0;
        if (slot.Fd >= 0 && Kind == TKind::IdleAssociations) {
            timeval wait{60, 0};
            ::setsockopt(slot.Fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            unsigned char type = 0;
            if (::send(slot.Fd, Request.data(), Request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Request.size()) &&
                ::recv(slot.Fd, &type, 1, 0) == 1 && type == 0x02) {
                ++AcceptedCount;
                // The rest of the A-ASSOCIATE-AC stays unread: the peer is silent from here.
            }
        } else if (slot.Fd >= 0 && Kind == TKind::ReopenedIdleAssociations) {
            if (::send(slot.Fd, Request.data(), Request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(Request.size())) {
                ::close(slot.Fd);
                slot.Fd = -1;
            }
        }
    }

    void Run()
    {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        for (auto& slot : Slots)
            Open(slot);
        auto nextByte = std::chrono::steady_clock::now();
        while (!Quit.load()) {
            if (std::chrono::steady_clock::now() >= bound) {
                BoundPassed = true;
                break;
            }
            const bool byteDue = Kind == TKind::Trickling && std::chrono::steady_clock::now() >= nextByte;
            if (byteDue) {
                nextByte += std::chrono::seconds(1);
                ++ByteRounds;
            }
            for (auto& slot : Slots) {
                if (Quit.load())
                    break;
                bool cut = slot.Fd < 0;
                if (!cut && Kind == TKind::ReopenedIdleAssociations) {
                    // What the SCP sends is read off (its answer, then an
                    // abort); the first byte of an A-ASSOCIATE-AC counts it.
                    char buffer[512];
                    const ssize_t got = ::recv(slot.Fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    cut = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                    if (got > 0 && slot.Sent == 0) {
                        slot.Sent = 1;
                        if (buffer[0] == 0x02)
                            ++AcceptedCount;
                    }
                } else if (!cut && Kind != TKind::IdleAssociations) {
                    char byte = 0;
                    const ssize_t got = ::recv(slot.Fd, &byte, 1, MSG_DONTWAIT);
                    cut = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                }
                if (!cut && byteDue && slot.Sent < Request.size()) {
                    cut = ::send(slot.Fd, Request.data() + slot.Sent, 1, MSG_NOSIGNAL) != 1;
                    ++slot.Sent;
                }
                if (cut) {
                    if (slot.Fd >= 0) {
                        ::close(slot.Fd);
                        ++ClosedCount;
                    }
                    Open(slot);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    TKind Kind;
    int Port;
    std::string Request;
    std::vector<TSlot> Slots;
    std::atomic<bool> Quit{false};
    std::atomic<bool> BoundPassed{false};
    std::atomic<int> ClosedCount{0};
    std::atomic<int> AcceptedCount{0};
    std::atomic<int> ByteRounds{0};
    std::thread Thread;
};

// Whatever a crowd of 64 addresses does with the workers, a store from
// another address is served while the crowd still holds on: the SCP's own
// request and command times (a minute) would keep the workers far longer
// than the store's wait, so the store was served by the connection idle the
// longest giving its worker up, not by a crowd that went away.
TEST_F(OurStorageScp, ACrowdOfAddressesHoldingTheWorkersLeavesAnotherPeersStoreServed)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    struct Case {
        const char* what;
        PeerCrowd::TKind kind;
        int perAddress;
    };
    const Case cases[] = {
        {"256 silent connections from 64 addresses, opened again as they are closed", PeerCrowd::TKind::Silent, 4},
        {"64 addresses sending their request one byte a second", PeerCrowd::TKind::Trickling, 1},
        {"64 valid associations from 64 addresses that send nothing", PeerCrowd::TKind::IdleAssociations, 1},
    };
    config.TimeoutSeconds = 120;
    config.StorageScpRequestSeconds = 60;
    const int workers = config.StorageScpMaxAssociations;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        config.StorageScpPort = peertest::FreePort();
        StartScp();
        PeerCrowd crowd(c.kind, config.StorageScpPort, 64, c.perAddress, config.AETitle);
        // The crowd holds every worker: the SCP has begun to take workers
        // back from the silent ones, the tricklers are under way, or it
        // holds an association per worker.
        if (c.kind == PeerCrowd::TKind::IdleAssociations)
            ASSERT_TRUE(WaitUntil([&] { return crowd.Accepted() >= workers; }, 120))
                << crowd.Accepted() << " associations accepted";
        else if (c.kind == PeerCrowd::TKind::Trickling)
            // As many as the workers: each is taken at once, and trickles on.
            ASSERT_TRUE(WaitUntil([&] { return crowd.BytesEach() >= 3; }, 120)) << crowd.BytesEach() << " bytes sent";
        else
            ASSERT_TRUE(WaitUntil([&] { return crowd.Closed() >= 1; }, 120)) << "no connection of the crowd ended";
        for (int k = 0; k < 2; ++k) {
            const std::string uid = "1.2.826.0.1.3680043.2.1125.41.31." + std::to_string(round) + "." +
                                    std::to_string(k + 1);
            const auto start = std::chrono::steady_clock::now();
            std::string out;
            EXPECT_EQ(StoreScu({WriteObject(source.Path, kVlPhotographic, uid)}, out,
                               {"-to", "120", "-ta", "120", "-td", "120"}),
                      0)
                << out;
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            RecordProperty("store_ms_" + std::to_string(round) + "_" + std::to_string(k + 1),
                           std::to_string(took.count()));
            std::cout << "[ figure   ] " << c.what << ": store " << k + 1 << " in " << took.count() << " ms\n";
            EXPECT_TRUE(fs::exists(Stored(uid)));
            EXPECT_TRUE(crowd.Holding());
        }
        if (c.kind == PeerCrowd::TKind::IdleAssociations) {
            // One idle association gave its worker up per store; the others
            // are still there, within their idle time.
            EXPECT_GE(crowd.StillOpen(), crowd.Size() - 2);
        }
        crowd.End();
        scp.reset();
    }
}

// A modality keeps one association open and stores an image as it acquires
// one, pausing between them, while 256 silent connections from 64 other
// addresses hold every worker and open again as they are closed: the SCP
// takes workers back from connections that never completed an association
// (and from addresses over their share) before an association that has
// stored images, so every image of the modality is stored on its one
// association.
TEST_F(OurStorageScp, ASenderPausingBetweenImagesKeepsItsAssociationUnderACrowd)
{
    config.TimeoutSeconds = 120;
    config.StorageScpRequestSeconds = 60;
    StartScp();
    PeerCrowd crowd(PeerCrowd::TKind::Silent, config.StorageScpPort, 64, 4, config.AETitle);
    ASSERT_TRUE(WaitUntil([&] { return crowd.Closed() >= 1; }, 120)) << "no connection of the crowd ended";
    TOwnAssociation modality;
    ASSERT_TRUE(modality.Request(config.StorageScpPort, "MODALITY", config.AETitle, kVlPhotographic));
    const std::string prefix = "1.2.826.0.1.3680043.2.1125.41.34.";
    EXPECT_EQ(StoreAsAcquired(modality, kVlPhotographic, source.Path, prefix, 4, std::chrono::seconds(2)),
              std::vector<int>(4, 0));
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(fs::exists(Stored(prefix + std::to_string(k))));
    EXPECT_TRUE(crowd.Holding());
    EXPECT_GT(crowd.Closed(), 256) << "the crowd was to go on being cut while the modality paused";
    modality.Release();
    crowd.End();
    for (const auto& error : Errors())
        EXPECT_EQ(error.find("MODALITY"), std::string::npos) << error;
}

// Modalities store an image as they acquire one, each over its one
// association, pausing 2, 5 and 10 s between them, under a crowd from 64
// other addresses that holds every worker and comes back as soon as it is
// dropped: valid associations that get their A-ASSOCIATE-AC and then send
// nothing, or connections that never send a request. The crowd gives its
// workers up before any association that has stored, however fresh the
// crowd's are, and although four modalities from one address hold more than
// an even share of the workers: every image is stored on its association.
struct TCrowdUnderModalities {
    const char* What;
    PeerCrowd::TKind Kind;
    int PerAddress;
    int Modalities;
};

void PrintTo(const TCrowdUnderModalities& c, std::ostream* os) { *os << c.What; }

class OurStorageScpUnderACrowd : public OurStorageScp, public ::testing::WithParamInterface<TCrowdUnderModalities> {};

TEST_P(OurStorageScpUnderACrowd, AssociationsThatHaveStoredKeepTheirWorkersWhileTheCrowdComesBack)
{
    const TCrowdUnderModalities& c = GetParam();
    // A quarter of the default workers, and as many for one address as the
    // modalities take: the crowd holds them all the same. The SCP's own
    // times outlast the test, so that only the choice of whom to give up
    // frees a worker.
    config.StorageScpMaxAssociations = 16;
    config.StorageScpMaxAssociationsPerPeer = 4;
    config.TimeoutSeconds = 120;
    config.StorageScpRequestSeconds = 60;
    const std::vector<std::chrono::seconds> pauses = {std::chrono::seconds(2), std::chrono::seconds(5),
                                                      std::chrono::seconds(10)};
    StartScp();
    PeerCrowd crowd(c.Kind, config.StorageScpPort, 64, c.PerAddress, config.AETitle);
    if (c.Kind == PeerCrowd::TKind::ReopenedIdleAssociations)
        ASSERT_TRUE(
            WaitUntil([&] { return crowd.Accepted() >= config.StorageScpMaxAssociations && crowd.Closed() >= 1; }, 120))
            << crowd.Accepted() << " associations accepted, " << crowd.Closed() << " ended";
    else
        ASSERT_TRUE(WaitUntil([&] { return crowd.Closed() >= 1; }, 120)) << "no connection of the crowd ended";
    const int closedBefore = crowd.Closed();
    std::vector<std::vector<int>> statuses(static_cast<std::size_t>(c.Modalities));
    std::vector<std::string> prefixes;
    std::vector<std::thread> senders;
    for (int m = 0; m < c.Modalities; ++m)
        prefixes.push_back("1.2.826.0.1.3680043.2.1125.41.38." + std::to_string(m + 1) + ".");
    for (int m = 0; m < c.Modalities; ++m) {
        senders.emplace_back([&, m] {
            TOwnAssociation modality;
            auto& mine = statuses[static_cast<std::size_t>(m)];
            if (!modality.Request(config.StorageScpPort, "MODALITY", config.AETitle, kVlPhotographic))
                return;
            for (std::size_t k = 0; k <= pauses.size(); ++k) {
                if (k > 0)
                    std::this_thread::sleep_for(pauses[k - 1]);
                const std::string uid = prefixes[static_cast<std::size_t>(m)] + std::to_string(k + 1);
                DcmFileFormat image;
                const bool written =
                    image.loadFile(WriteObject(source.Path, kVlPhotographic, uid, 4096).c_str()).good();
                mine.push_back(written ? modality.Store(kVlPhotographic, uid, image.getDataset()) : -1);
            }
            modality.Release();
        });
    }
    for (auto& sender : senders)
        sender.join();
    const std::size_t sent = static_cast<std::size_t>(c.Modalities) * (pauses.size() + 1);
    std::size_t stored = 0;
    for (const std::string& prefix : prefixes)
        for (std::size_t k = 1; k <= pauses.size() + 1; ++k)
            stored += fs::exists(Stored(prefix + std::to_string(k))) ? 1 : 0;
    std::cout << "[ figure   ] " << c.What << ", pausing 2, 5 and 10 s: " << stored << " of " << sent
              << " images stored\n";
    for (const auto& mine : statuses)
        EXPECT_EQ(mine, std::vector<int>(pauses.size() + 1, 0));
    EXPECT_EQ(stored, sent);
    EXPECT_TRUE(crowd.Holding());
    EXPECT_GT(crowd.Closed(), closedBefore) << "the crowd was to go on being dropped while the modalities paused";
    crowd.End();
    scp.reset();
    for (const auto& error : Errors())
        EXPECT_EQ(error.find("MODALITY"), std::string::npos) << error;
}

const TCrowdUnderModalities kCrowdsUnderModalities[] = {
    {"64 idle associations from 64 addresses, opened again when dropped, one modality",
     PeerCrowd::TKind::ReopenedIdleAssociations, 1, 1},
    {"64 idle associations from 64 addresses, opened again when dropped, four modalities from one address",
     PeerCrowd::TKind::ReopenedIdleAssociations, 1, 4},
    {"256 silent connections from 64 addresses, opened again when dropped, one modality", PeerCrowd::TKind::Silent, 4,
     1},
    {"256 silent connections from 64 addresses, opened again when dropped, four modalities from one address",
     PeerCrowd::TKind::Silent, 4, 4},
};

std::string CrowdCaseName(const ::testing::TestParamInfo<TCrowdUnderModalities>& info)
{
    const std::string crowd = info.param.Kind == PeerCrowd::TKind::Silent ? "SilentConnections" : "IdleAssociations";
    return crowd + (info.param.Modalities == 1 ? "OneModality" : "FourModalities");
}

INSTANTIATE_TEST_SUITE_P(Crowds, OurStorageScpUnderACrowd, ::testing::ValuesIn(kCrowdsUnderModalities), CrowdCaseName);

// Reads one whole PDU off the socket: its type, 0 when the read failed.
unsigned char ReadPdu(int fd)
{
    unsigned char head[6] = {};
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::recv(fd, head + got, sizeof head - got, 0);
        if (n <= 0)
            return 0;
        got += static_cast<std::size_t>(n);
    }
    std::size_t left = std::size_t(head[2]) << 24 | std::size_t(head[3]) << 16 | std::size_t(head[4]) << 8 | head[5];
    char buffer[4096];
    while (left > 0) {
        const ssize_t n = ::recv(fd, buffer, std::min(left, sizeof buffer), 0);
        if (n <= 0)
            return 0;
        left -= static_cast<std::size_t>(n);
    }
    return head[0];
}

// A C-ECHO-RQ on the verification context (1) of AssociationRequest, as one
// P-DATA-TF PDU.
std::string EchoRequestPdu(Uint16 messageId)
{
    const auto element = [](Uint16 group, Uint16 tag, const std::string& value) {
        std::string out;
        for (const Uint16 v : {group, tag}) {
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>(v >> 8);
        }
        const auto length = static_cast<Uint32>(value.size());
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((length >> (8 * i)) & 0xFF);
        return out + value;
    };
    const auto us = [](Uint16 v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    std::string uid = UID_VerificationSOPClass;
    if (uid.size() % 2)
        uid += '\0';
    const std::string body = element(0x0000, 0x0002, uid) + element(0x0000, 0x0100, us(0x0030)) +
                             element(0x0000, 0x0110, us(messageId)) + element(0x0000, 0x0800, us(0x0101));
    const auto groupLength = static_cast<Uint32>(body.size());
    std::string lengthValue;
    for (int i = 0; i < 4; ++i)
        lengthValue += static_cast<char>((groupLength >> (8 * i)) & 0xFF);
    const std::string command = element(0x0000, 0x0000, lengthValue) + body;
    const auto big = [](Uint32 v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
                           static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    };
    const std::string pdv = big(static_cast<Uint32>(command.size() + 2)) + std::string("\x01\x03", 2) + command;
    return std::string("\x04\0", 2) + big(static_cast<Uint32>(pdv.size())) + pdv;
}

// Associations from one address that echo every period and store nothing,
// each opened again when the SCP ends it, until the test ends them.
class ChattyPeers {
public:
    ChattyPeers(int port, const std::string& called, const char* from, int count, std::chrono::milliseconds period)
    {
        for (int i = 0; i < count; ++i)
            Threads.emplace_back([=, this] { Run(port, AssociationRequest(called), from, period); });
    }
    ~ChattyPeers()
    {
        Quit = true;
        for (auto& thread : Threads)
            thread.join();
    }
    // Echoes answered so far, and associations the SCP ended.
    int Answered() const { return AnsweredCount.load(); }
    int Ended() const { return EndedCount.load(); }

private:
    void Run(int port, const std::string& request, const char* from, std::chrono::milliseconds period)
    {
        Uint16 id = 1;
        while (!Quit.load()) {
            const int fd = ConnectTo(port, from);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            timeval wait{30, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            bool up = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
                      ReadPdu(fd) == 0x02;
            while (up && !Quit.load()) {
                for (auto slept = std::chrono::milliseconds(0); slept < period && !Quit.load();
                     slept += std::chrono::milliseconds(10))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const std::string echo = EchoRequestPdu(id++);
                up = !Quit.load() &&
                     ::send(fd, echo.data(), echo.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(echo.size()) &&
                     ReadPdu(fd) == 0x04;
                if (up)
                    ++AnsweredCount;
            }
            if (!Quit.load())
                ++EndedCount;
            ::close(fd);
        }
    }

    std::atomic<bool> Quit{false};
    std::atomic<int> AnsweredCount{0};
    std::atomic<int> EndedCount{0};
    std::vector<std::thread> Threads;
};

// With every worker held by associations (one address echoing more often
// than the modality stores, over its share of the workers) and other peers
// waiting, the ones given up are the echoing associations: the modality's,
// which has stored images, is the last to go, although it is idle longer.
TEST_F(OurStorageScp, AnAssociationThatStoresOutlastsBusierOnesThatStoreNothing)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    StartScpWithWorkers(4);
    TOwnAssociation modality;
    ASSERT_TRUE(modality.Request(config.StorageScpPort, "MODALITY", config.AETitle, kVlPhotographic));
    ChattyPeers chatty(config.StorageScpPort, config.AETitle, "127.0.0.2", 3, std::chrono::milliseconds(1300));
    ASSERT_TRUE(WaitUntil([&] { return chatty.Answered() >= 3; }, 120)) << chatty.Answered() << " echoes answered";
    std::atomic<bool> storing{true};
    std::atomic<int> others{0};
    std::atomic<int> othersStored{0};
    std::thread visitors([&] {
        while (storing.load()) {
            const int k = ++others;
            const std::string uid = "1.2.826.0.1.3680043.2.1125.41.37.2." + std::to_string(k);
            std::string out;
            if (StoreScu({WriteObject(source.Path, kVlPhotographic, uid)}, out, {"-to", "120", "-ta", "120"}) == 0 &&
                fs::exists(Stored(uid)))
                ++othersStored;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const std::string prefix = "1.2.826.0.1.3680043.2.1125.41.37.1.";
    EXPECT_EQ(StoreAsAcquired(modality, kVlPhotographic, source.Path, prefix, 4, std::chrono::seconds(2)),
              std::vector<int>(4, 0));
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(fs::exists(Stored(prefix + std::to_string(k))));
    storing = false;
    visitors.join();
    modality.Release();
    EXPECT_EQ(othersStored.load(), others.load()) << "every other peer's store was to be served";
    EXPECT_GE(chatty.Ended(), 1) << "the echoing associations were to give their workers up";
    for (const auto& error : Errors())
        EXPECT_EQ(error.find("MODALITY"), std::string::npos) << error;
}

// A sender that pauses for 1.5 s after every quarter megabyte it sends.
HeldLayer PacedLayer()
{
    return HeldLayer([next = std::size_t(256 * 1024)](std::size_t sent) mutable {
        if (sent >= next) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            next += 256 * 1024;
        }
    });
}

// An object sent slowly but steadily keeps its worker while every other
// worker is taken and other peers come and go: only idle associations give
// theirs up.
TEST_F(OurStorageScp, AnObjectSentSlowlyButSteadilyIsNeverCut)
{
    if (storescu.empty())
        GTEST_SKIP() << "storescu is not installed (Debian package dcmtk)";
    StartScpWithWorkers(4);
    const std::string uid = "1.2.826.0.1.3680043.2.1125.41.32.1";
    DcmFileFormat big;
    ASSERT_TRUE(LoadObject(big, kXRay3DCraniofacial, uid, 2u << 20));
    HeldLayer layer = PacedLayer();
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "STEADY", config.AETitle, kXRay3DCraniofacial, &layer));
    std::atomic<int> status{-1};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        status = own.Store(kXRay3DCraniofacial, uid, big.getDataset());
        done = true;
    });
    // The other three workers hold idle associations; two stores come while
    // the object is on its way.
    PeerCrowd crowd(PeerCrowd::TKind::IdleAssociations, config.StorageScpPort, 3, 1, config.AETitle);
    ASSERT_TRUE(WaitUntil([&] { return crowd.Accepted() >= 3; }, 120)) << crowd.Accepted();
    for (int k = 0; k < 2; ++k) {
        const std::string other = "1.2.826.0.1.3680043.2.1125.41.32." + std::to_string(k + 2);
        std::string out;
        EXPECT_EQ(StoreScu({WriteObject(source.Path, kVlPhotographic, other)}, out, {"-to", "120", "-ta", "120"}), 0)
            << out;
        EXPECT_TRUE(fs::exists(Stored(other)));
    }
    EXPECT_FALSE(done.load()) << "the object was to be still on its way while the others were stored";
    sender.join();
    EXPECT_EQ(status.load(), 0);
    own.Release();
    EXPECT_TRUE(fs::exists(Stored(uid)));
    for (const auto& error : Errors())
        EXPECT_EQ(error.find("STEADY"), std::string::npos) << error;
}

// An object in flight when the SCP stops is reported as lost for the stop.
TEST_F(OurStorageScp, AnObjectInFlightWhenTheScpStopsIsReportedAsStopped)
{
    config.TimeoutSeconds = 120;
    StartScp();
    const std::string uid = "1.2.826.0.1.3680043.2.1125.41.36.1";
    DcmFileFormat big;
    ASSERT_TRUE(LoadObject(big, kXRay3DCraniofacial, uid, 2u << 20));
    HeldLayer layer = PacedLayer();
    TOwnAssociation own;
    ASSERT_TRUE(own.Request(config.StorageScpPort, "SLOW", config.AETitle, kXRay3DCraniofacial, &layer));
    std::atomic<int> status{0};
    std::thread sender([&] { status = own.Store(kXRay3DCraniofacial, uid, big.getDataset()); });
    // Stopped while the object is on its way (its partial file is there).
    EXPECT_TRUE(WaitUntil([&] { return !NoPartFilesLeft(); }, 120));
    scp->Stop();
    sender.join();
    EXPECT_EQ(status.load(), -1);
    EXPECT_FALSE(fs::exists(Stored(uid)));
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "A received object was lost. " + uid + ": the storage SCP was stopping");
}

// A request over the address's share is refused as a temporary local limit
// (A-ASSOCIATE-RJ: rejected-transient, service provider (presentation),
// local limit exceeded), which the peer can read and try again.
TEST_F(OurStorageScp, ARequestOverItsAddressesShareIsRefusedAsATemporaryLocalLimit)
{
    config.StorageScpMaxAssociationsPerPeer = 2;
    config.TimeoutSeconds = 60;
    config.StorageScpRequestSeconds = 60;
    StartScp();
    std::vector<int> held;
    for (int i = 0; i < 2; ++i)
        held.push_back(ConnectTo(config.StorageScpPort, "127.0.0.2"));
    const std::string request = AssociationRequest(config.AETitle);
    // The share's own two connections are counted once a worker has them.
    unsigned char reject[10] = {};
    ASSERT_TRUE(WaitUntil([&] {
        const int fd = ConnectTo(config.StorageScpPort, "127.0.0.2");
        if (fd < 0)
            return false;
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::size_t got = 0;
        std::fill(std::begin(reject), std::end(reject), 0);
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
            while (got < sizeof reject) {
                const ssize_t n = ::recv(fd, reject + got, sizeof reject - got, 0);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
        ::close(fd);
        return got == sizeof reject && reject[0] == 0x03;
    })) << "no A-ASSOCIATE-RJ; first byte of the last answer " << int(reject[0])
        << "; the SCP reported: " << ::testing::PrintToString(Errors());
    EXPECT_EQ(reject[7], 2) << "result: rejected-transient";
    EXPECT_EQ(reject[8], 3) << "source: service provider (presentation)";
    EXPECT_EQ(reject[9], 2) << "reason: local limit exceeded";
    for (int fd : held)
        ::close(fd);
    // Another address is served meanwhile.
    const std::string echoscu = peertest::FindTool("echoscu");
    if (!echoscu.empty()) {
        std::string out;
        EXPECT_EQ(peertest::RunTool({echoscu, "-aec", config.AETitle, "127.0.0.1", std::to_string(config.StorageScpPort)},
                                    out),
                  0)
            << out;
    }
}

// ---- No room on the disk ----

// A file system of a few megabytes mounted for the test (root only), or a
// limit on the size of the files the process writes: either way an object
// that does not fit fails its writes while it arrives.
class NoRoom {
public:
    enum class TKind { SmallFileSystem, FileSizeLimit };
    NoRoom(TKind kind, const std::string& folder, std::size_t bytes) : Kind(kind), Folder(folder)
    {
        if (kind == TKind::SmallFileSystem) {
            const std::string options = "size=" + std::to_string(bytes);
            Ready = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
            if (!Ready)
                Why = std::string("cannot mount a small file system: ") + std::strerror(errno);
        } else {
            ::getrlimit(RLIMIT_FSIZE, &Before);
            rlimit limit = Before;
            limit.rlim_cur = bytes;
            // Writes past the limit fail (EFBIG) instead of ending the process.
            OldHandler = std::signal(SIGXFSZ, SIG_IGN);
            Ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            if (!Ready)
                Why = std::string("cannot limit the file size: ") + std::strerror(errno);
        }
    }
    ~NoRoom()
    {
        if (!Ready)
            return;
        if (Kind == TKind::SmallFileSystem) {
            ::umount2(Folder.c_str(), MNT_DETACH);
        } else {
            ::setrlimit(RLIMIT_FSIZE, &Before);
            std::signal(SIGXFSZ, OldHandler);
        }
    }
    bool Ready = false;
    std::string Why;

private:
    TKind Kind;
    std::string Folder;
    rlimit Before{};
    void (*OldHandler)(int) = SIG_DFL;
};

// An object that runs out of room while it streams is refused with "out of
// resources" (0xA700), nothing of it stays, and the association goes on:
// the next object of the same association is stored.
TEST_F(OurStorageScp, AnObjectThatRunsOutOfRoomIsRefusedAndTheAssociationGoesOn)
{
    struct Case {
        const char* what;
        NoRoom::TKind kind;
        const char* words;  // the system's word for the failed write
    };
    const Case cases[] = {
        {"a full file system", NoRoom::TKind::SmallFileSystem, "No space left on device"},
        {"a limit on the file size", NoRoom::TKind::FileSizeLimit, "File too large"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        const std::string prefix = "1.2.826.0.1.3680043.2.1125.41.33." + std::to_string(round);
        DcmFileFormat big, small;
        ASSERT_TRUE(LoadObject(big, kXRay3DCraniofacial, prefix + ".1", 12u << 20));
        ASSERT_TRUE(LoadObject(small, kVlPhotographic, prefix + ".2", 64 * 1024));
        peertest::TempFolder folder;
        NoRoom noRoom(c.kind, folder.Path, 4u << 20);
        if (!noRoom.Ready) {
            std::cout << "[ skipped  ] " << c.what << ": " << noRoom.Why << "\n";
            continue;
        }
        config.StorageScpFolder = folder.Path;
        config.StorageScpPort = peertest::FreePort();
        StartScp();
        std::vector<int> statuses;
        std::vector<std::string> answers;
        const TDcmNetStatus status = SendOurselves({big.getDataset(), small.getDataset()}, 30, statuses, answers);
        EXPECT_TRUE(status.Ok) << status.Details;
        EXPECT_EQ(statuses, (std::vector<int>{STATUS_STORE_Refused_OutOfResources, 0}));
        EXPECT_FALSE(fs::exists(fs::path(folder.Path) / (prefix + ".1.dcm")));
        EXPECT_TRUE(fs::exists(fs::path(folder.Path) / (prefix + ".2.dcm")));
        std::size_t left = 0;
        for (const auto& entry : fs::directory_iterator(folder.Path))
            left += entry.path().extension() == ".part";
        EXPECT_EQ(left, 0u);
        scp.reset();
        bool told = false;
        bool aborted = false;
        for (const auto& error : Errors()) {
            told = told || (error.find("could not be saved") != std::string::npos &&
                            error.find(c.words) != std::string::npos);
            aborted = aborted || error.find("aborted") != std::string::npos;
        }
        EXPECT_TRUE(told);
        EXPECT_FALSE(aborted);
    }
}

}  // namespace

}  // namespace dcmtk_storage_scp_peer_test
