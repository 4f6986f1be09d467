#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmnet/scp.h"

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmStream.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmStorage.h"
#include "dicomnet/DcmStorageQueue.h"
#include "dicomnet/DcmtkStorageScp.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "PeerProcess.h"
#include "TestScpListen.h"
#include "support/Sanitizers.h"
#include "support/dicom/CraftedDicom.h"

namespace fs = std::filesystem;

namespace {

std::string ImageXml(const std::string& sopClass, const std::string& uid, bool withDate = true)
{
    std::string xml =
        "<dicom_item>"
        "<dicom_tag group=\"0x0008\" element=\"0x0016\" vr=\"UI\">" +
        sopClass +
        "</dicom_tag>"
        "<dicom_tag group=\"0x0008\" element=\"0x0018\" vr=\"UI\">" +
        uid +
        "</dicom_tag>"
        "<dicom_tag group=\"0x0008\" element=\"0x0060\" vr=\"CS\">DX</dicom_tag>"
        "<dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\">STORE^ME</dicom_tag>"
        "<dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">S-1</dicom_tag>"
        "<dicom_tag group=\"0x0008\" element=\"0x1030\" vr=\"LO\">Check-up</dicom_tag>"
        "<dicom_tag group=\"0x0020\" element=\"0x000D\" vr=\"UI\">1.2.826.0.1.3680043.2.1125.9.1</dicom_tag>"
        "<dicom_tag group=\"0x0020\" element=\"0x000E\" vr=\"UI\">1.2.826.0.1.3680043.2.1125.9.2</dicom_tag>";
    if (withDate)
        xml += "<dicom_tag group=\"0x0008\" element=\"0x0023\" vr=\"DA\">20240315</dicom_tag>"
               "<dicom_tag group=\"0x0008\" element=\"0x0033\" vr=\"TM\">101112</dicom_tag>";
    return xml + "</dicom_item>";
}

CSafePtr<CImage> GreyImage(unsigned width, unsigned height)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, CImage::TypeGrey));
    auto* words = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (unsigned i = 0; i < width * height; ++i)
        words[i] = static_cast<std::uint16_t>((i * 37) & 0x0FFF);
    return image;
}

CSafePtr<CImage> ColourImage()
{
    CSafePtr<CImage> image(new CImage(2, 1, 8, 3, CImage::TypeColour));
    image->samplesPerPixel = 3;
    unsigned char* p = image->GetFrameBuffer(0);
    const unsigned char bgr[6] = {1, 2, 3, 4, 5, 6};  // memory order blue, green, red
    std::copy(bgr, bgr + 6, p);
    return image;
}

// The receiving node of the queue tests, our own storage SCP: "QLPEER" on a
// free loopback port, storing into inbox.
TDcmNetSettings StorageQueueNodeSettings(const std::string& inbox)
{
    TDcmNetSettings settings;
    settings.AETitle = "QLPEER";
    settings.TimeoutSeconds = 5;
    settings.StorageScpPort = peertest::FreePort();
    settings.StorageScpFolder = inbox;
    return settings;
}

// The sending side of the queue tests: "QLTEST", sending to the nodes.
TDcmNetSettings SenderSettings(std::vector<TDcmNetNode> nodes, int timeoutSeconds = 5)
{
    TDcmNetSettings settings;
    settings.AETitle = "QLTEST";
    settings.TimeoutSeconds = timeoutSeconds;
    settings.StorageNodes = std::move(nodes);
    return settings;
}

// Polls done, holding the lock, until it holds or the patience runs out:
// whether it held.
bool WaitHolding(std::mutex& lock, const std::function<bool()>& done, std::chrono::seconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (done())
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A queue test: its queue folder and the inbox (made) a receiving node
// stores into, in a temporary folder of its own; DCMTK's peer, when it is
// installed.
class StorageQueue : public ::testing::Test {
protected:
    StorageQueue()
    {
        EnsureDefaultDcmDictionaryLoaded();
        fs::create_directories(inbox);
    }

    const std::string storescp = peertest::FindTool("storescp");
    peertest::TempFolder folder;
    const std::string inbox = folder.Path + "/inbox";
    const std::string queue = folder.Path + "/queue";
};

struct ControlLog {
    std::vector<std::string> calls;
    std::vector<std::string> taskData;
    std::vector<std::string> bases;
    std::map<std::string, std::shared_ptr<const TDcmTaskContent>> contents;
};

class FakeStorageControl : public IDcmStorageControl {
public:
    explicit FakeStorageControl(ControlLog& log) : Log(log) {}
    int GetDestinationCount() override { return Destinations; }
    int GetCurrentDestIndex() override { return Current; }
    void SetCurrentDestIndex(int index) override
    {
        if (index >= 1 && index <= Destinations)
            Current = index;
    }
    int CallDialogDest() override
    {
        Log.calls.push_back("CallDialogDest");
        return DialogAnswer;
    }
    void StartSeries(int count) override { Log.calls.push_back("StartSeries " + std::to_string(count)); }
    void EndSeries() override { Log.calls.push_back("EndSeries"); }
    void SetTaskData(const std::string& a, const std::string& b, const std::string& c, const std::string& d) override
    {
        Log.taskData = {a, b, c, d};
    }
    std::string SaveTaskWithFileName(const std::string& base, const std::string& service,
                                     const std::string& modality) override
    {
        Log.calls.push_back("Save " + service + " " + modality);
        Log.bases.push_back(base);
        return base;
    }
    bool WantsTaskContent(std::size_t) override { return WantContent; }
    bool OfferTaskContent(const std::string& base, std::shared_ptr<const TDcmTaskContent> content) override
    {
        Log.contents[base] = content;
        return true;
    }
    ControlLog& Log;
    bool WantContent = false;
    int Destinations = 1;
    int Current = 1;
    int DialogAnswer = 0;
};

class StorageFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureDefaultDcmDictionaryLoaded();
        control = new FakeStorageControl(log);
        storage = std::make_unique<TDcmStorage>(std::unique_ptr<IDcmStorageControl>(control));
        storage->QueueFolder = folder.Path + "/StorageSCU";
        storage->OnError = [this](TDcmStorage*, TRQError& e) { errors.push_back(e.ErrorMessage); };
        storage->ShowBalloon = [this](const std::string& title, const std::string& text) {
            balloons.push_back(title + ": " + text);
        };
        storage->GetImageDataSet = [this](const CSafePtr<CImage>& image, std::string& xml) {
            auto it = xmlOf.find(image.Get());
            if (it == xmlOf.end())
                return false;
            xml = it->second;
            return true;
        };
    }
    peertest::TempFolder folder;
    ControlLog log;
    FakeStorageControl* control = nullptr;
    std::unique_ptr<TDcmStorage> storage;
    std::vector<TRQErrorMessage> errors;
    std::vector<std::string> balloons;
    std::map<const CImage*, std::string> xmlOf;
};

TEST_F(StorageFront, ServiceNamesComeFromTheTableElseTheDefaultWithOneSilentWarning)
{
    EXPECT_EQ(DcmServiceNameOfSopClass("1.2.840.10008.5.1.4.1.1.1.1"), "STANDARD_DX_PRESENT");
    EXPECT_EQ(DcmServiceNameOfSopClass("1.2.840.10008.5.1.4.1.1.1.3.1"), "STANDARD_IO_PROCESS");
    EXPECT_EQ(DcmServiceNameOfSopClass("1.2.840.10008.5.1.4.1.1.7.4"), "SC_MULTIFRAME_TRUE_COLOR");
    TDcmXmlInfo dx(ImageXml("1.2.840.10008.5.1.4.1.1.1.1", "1.2.3"));
    EXPECT_EQ(storage->GetServiceName(dx), "STANDARD_DX_PRESENT");
    EXPECT_TRUE(errors.empty());
    TDcmXmlInfo us(ImageXml("1.2.840.10008.5.1.4.1.1.6.1", "1.2.3"));
    storage->DefaultServiceName = "FALLBACK";
    EXPECT_EQ(storage->GetServiceName(us), "FALLBACK");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Type, 1);
    EXPECT_TRUE(errors[0].Silent);
    EXPECT_EQ(errors[0].Details, "SOP Class UID: 1.2.840.10008.5.1.4.1.1.6.1");
}

TEST_F(StorageFront, QueueFilesHoldTheStreamAndThePixelsWithRedAndBlueExchanged)
{
    auto grey = GreyImage(3, 2);
    auto colour = ColourImage();
    xmlOf[grey.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.1.1", "1.2.826.0.1.3680043.2.1125.9.10");
    xmlOf[colour.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.11", false);
    ASSERT_TRUE(storage->StoreImages({grey, colour}));
    ASSERT_EQ(log.bases.size(), 2u);
    EXPECT_EQ(log.calls.front(), "StartSeries 2");
    EXPECT_EQ(log.calls[1], "Save STANDARD_DX_PRESENT DX");
    EXPECT_EQ(log.calls.back(), "EndSeries");
    // The base path is the queue folder and a GUID.
    EXPECT_EQ(fs::path(log.bases[0]).parent_path(), fs::path(storage->QueueFolder));
    EXPECT_EQ(fs::path(log.bases[0]).filename().string().size(), 36u);
    // .tmp: the data set as a stream in Explicit VR Little Endian (no file
    // preamble), which the stream reads back and the queue loads.
    auto readAll = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto tmp = readAll(log.bases[0] + ".tmp");
    ASSERT_GT(tmp.size(), 132u);
    EXPECT_NE(std::string(tmp.begin() + 128, tmp.begin() + 132), "DICM");
    TDcmGlobalBuffer block;
    ASSERT_TRUE(block.Assign(tmp.data(), tmp.size()));
    TDcmStream stream;
    ASSERT_TRUE(stream.SetStream(block, 2));
    std::string streamed;
    ASSERT_TRUE(stream.GetXml(streamed, true, nullptr));
    EXPECT_NE(streamed.find("1.2.826.0.1.3680043.2.1125.9.10"), std::string::npos);
    EXPECT_NE(streamed.find("Check-up"), std::string::npos);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile((log.bases[0] + ".tmp").c_str()).good());
    EXPECT_EQ(file.getDataset()->getOriginalXfer(), EXS_LittleEndianExplicit);
    OFString uid;
    file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
    EXPECT_EQ(std::string(uid.c_str()), "1.2.826.0.1.3680043.2.1125.9.10");
    // .pix: grey frame unchanged, colour with red and blue exchanged.
    const auto greyBytes = readAll(log.bases[0] + ".pix");
    ASSERT_EQ(greyBytes.size(), 12u);
    EXPECT_TRUE(std::equal(greyBytes.begin(), greyBytes.end(), grey->GetFrameBuffer(0)));
    EXPECT_EQ(readAll(log.bases[1] + ".pix"), (std::vector<unsigned char>{3, 2, 1, 6, 5, 4}));
    // Task data: content date and time in display form; without them, now.
    EXPECT_EQ(log.taskData[0].empty(), false);
    EXPECT_EQ(log.taskData[2], "Check-up");
    EXPECT_EQ(log.taskData[3].size(), 19u);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0], "Storage: 2 images were sent to storage queue.");
}

// The queue reads a task's data set whether the stream wrote it (the data
// set alone) or the earlier queue did (a DICOM file with its meta header), so
// tasks left by an older run are still sent.
TEST_F(StorageFront, QueuedTasksAreReadInTheStreamFormatAndInTheEarlierFileFormat)
{
    auto grey = GreyImage(3, 2);
    xmlOf[grey.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.20");
    ASSERT_TRUE(storage->StoreImages({grey}));
    ASSERT_EQ(log.bases.size(), 1u);
    const std::string streamed = log.bases[0];

    // The same task as the earlier queue wrote it.
    const std::string earlier = folder.Path + "/StorageSCU/earlier-task";
    {
        DcmFileFormat file;
        DcmDataset* data = file.getDataset();
        data->putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.7");
        data->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1125.9.20");
        data->putAndInsertString(DCM_PatientName, "STORE^ME");
        data->putAndInsertUint16(DCM_Rows, 2);
        data->putAndInsertUint16(DCM_Columns, 3);
        data->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        data->putAndInsertUint16(DCM_BitsAllocated, 16);
        file.getMetaInfo()->putAndInsertString(DCM_TransferSyntaxUID, "1.2.840.10008.1.2.1");
        ASSERT_TRUE(file.saveFile((earlier + ".tmp").c_str(), EXS_LittleEndianExplicit).good());
        fs::copy_file(streamed + ".pix", earlier + ".pix");
    }
    for (const std::string& base : {streamed, earlier}) {
        SCOPED_TRACE(base);
        DcmDataset data;
        std::string details;
        ASSERT_TRUE(LoadQueuedDataset(base, data, details)) << details;
        OFString uid, name;
        data.findAndGetOFString(DCM_SOPInstanceUID, uid);
        data.findAndGetOFString(DCM_PatientName, name);
        EXPECT_EQ(std::string(uid.c_str()), "1.2.826.0.1.3680043.2.1125.9.20");
        EXPECT_EQ(std::string(name.c_str()), "STORE^ME");
        // Nothing of the file's meta information travels in the data set.
        EXPECT_FALSE(data.tagExists(DCM_TransferSyntaxUID));
        const Uint16* words = nullptr;
        unsigned long count = 0;
        ASSERT_TRUE(data.findAndGetUint16Array(DCM_PixelData, words, &count).good());
        ASSERT_EQ(count, 6u);
        EXPECT_TRUE(std::equal(words, words + 6, reinterpret_cast<const std::uint16_t*>(grey->GetFrameBuffer(0))));
    }
}

// The pixel file becomes the Pixel Data: wider samples as OW words, 8-bit
// samples as OB bytes (an even count read when the value is first used, an
// odd one at once); a pixel file shorter than the image, or none, is refused
// with the reason.
TEST_F(StorageFront, QueuedPixelsBecomeWordsOrBytesAndAShortPixelFileIsRefused)
{
    auto grey = GreyImage(5, 3);
    auto colour = ColourImage();
    CSafePtr<CImage> odd(new CImage(3, 1, 8, 1, CImage::TypeGrey));
    const unsigned char oddBytes[3] = {9, 200, 77};
    std::copy(oddBytes, oddBytes + 3, odd->GetFrameBuffer(0));
    xmlOf[grey.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.30");
    xmlOf[colour.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.31");
    xmlOf[odd.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.32");
    ASSERT_TRUE(storage->StoreImages({grey, colour, odd}));
    ASSERT_EQ(log.bases.size(), 3u);
    {
        DcmDataset data;
        std::string details;
        ASSERT_TRUE(LoadQueuedDataset(log.bases[2], data, details)) << details;
        const Uint8* bytes = nullptr;
        unsigned long count = 0;
        ASSERT_TRUE(data.findAndGetUint8Array(DCM_PixelData, bytes, &count).good());
        ASSERT_GE(count, 3u);
        EXPECT_EQ(std::vector<Uint8>(bytes, bytes + 3), (std::vector<Uint8>{9, 200, 77}));
    }
    {
        DcmDataset data;
        std::string details;
        ASSERT_TRUE(LoadQueuedDataset(log.bases[0], data, details)) << details;
        DcmElement* element = nullptr;
        ASSERT_TRUE(data.findAndGetElement(DCM_PixelData, element).good());
        EXPECT_EQ(element->getVR(), EVR_OW);
        EXPECT_EQ(element->getLength(), 30u);
        const Uint16* words = nullptr;
        unsigned long count = 0;
        ASSERT_TRUE(data.findAndGetUint16Array(DCM_PixelData, words, &count).good());
        ASSERT_EQ(count, 15u);
        EXPECT_TRUE(std::equal(words, words + 15, reinterpret_cast<const std::uint16_t*>(grey->GetFrameBuffer(0))));
    }
    {
        DcmDataset data;
        std::string details;
        ASSERT_TRUE(LoadQueuedDataset(log.bases[1], data, details)) << details;
        DcmElement* element = nullptr;
        ASSERT_TRUE(data.findAndGetElement(DCM_PixelData, element).good());
        EXPECT_EQ(element->getVR(), EVR_OB);
        const Uint8* bytes = nullptr;
        unsigned long count = 0;
        ASSERT_TRUE(data.findAndGetUint8Array(DCM_PixelData, bytes, &count).good());
        ASSERT_GE(count, 6u);
        EXPECT_EQ(std::vector<Uint8>(bytes, bytes + 6), (std::vector<Uint8>{3, 2, 1, 6, 5, 4}));
    }
    // One byte short, then no pixel file at all.
    fs::resize_file(log.bases[0] + ".pix", 29);
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "short" : "missing");
        if (!present)
            fs::remove(log.bases[0] + ".pix");
        DcmDataset data;
        std::string details;
        EXPECT_FALSE(LoadQueuedDataset(log.bases[0], data, details));
        EXPECT_EQ(details, "pixel file shorter than the image");
    }
}

// A control that sends from memory gets the content exactly as written to
// the two files, and the data set it builds from it equals the one read
// from the files: header, VR and pixels, for words, colour and an odd
// count of bytes; content shorter than the image is refused like a short file.
// A queued task whose data set file is deflated and declares 4 GB (the
// transfer syntax alone or after an element of another group) is refused
// before the library reserves the gigabytes.
TEST(StorageQueueFiles, DeflatedTaskDataSetDeclaringGigabytesIsRefusedUnread)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves address space of its own";
    const fs::path folder = fs::temp_directory_path() / ("ql-queue-deflated-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const dicomtest::CraftedMeta layout : {dicomtest::CraftedMeta::Plain, dicomtest::CraftedMeta::OtherGroupFirst}) {
        SCOPED_TRACE(static_cast<int>(layout));
        const std::string base = (folder / "task").string();
        dicomtest::WriteCraftedFile(base + ".tmp", dicomtest::CraftedDeflatedFileDeclaringGigabytes(layout));
        dicomtest::WriteCraftedFile(base + ".pix", std::string(16, '\0'));
        const dicomtest::CraftedReadOutcome read = dicomtest::ReadInChild([&] {
            DcmDataset data;
            std::string details;
            return LoadQueuedDataset(base, data, details);
        });
        ASSERT_TRUE(read.ran);
        EXPECT_FALSE(read.answer);
        EXPECT_LT(read.grown, std::uint64_t{400} << 20);
    }
    fs::remove_all(folder);
}

// A task whose data set the DICOM library throws on while it reads it (a
// directory record whose type is too long for the library's own check) is
// an unreadable task, from its files and from memory, with the library's
// failure as its reason.
TEST(StorageQueueFiles, ATaskDataSetTheLibraryThrowsOnIsUnreadable)
{
    const fs::path folder = fs::temp_directory_path() / ("ql-queue-throw-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string base = (folder / "task").string();
    const std::string uid = "1.2.826.0.1.3680043.2.1125.92.9.3";
    const std::string expected = "stream: the DICOM library failed on the data: basic_string::erase";
    dicomtest::WriteCraftedFile(base + ".tmp",
                                dicomtest::CraftedFileTheLibraryThrowsOn("1.2.840.10008.5.1.4.1.1.7", uid));
    dicomtest::WriteCraftedFile(base + ".pix", std::string(16, '\0'));
    DcmDataset data;
    std::string details;
    EXPECT_FALSE(LoadQueuedDataset(base, data, details));
    EXPECT_EQ(details.rfind(expected, 0), 0u) << details;

    const std::string bytes = dicomtest::CraftedDataSetTheLibraryThrowsOn("1.2.840.10008.5.1.4.1.1.7", uid);
    TDcmTaskContent content;
    content.Stream.assign(bytes.begin(), bytes.end());
    content.Pixels.assign(16, 0);
    details.clear();
    EXPECT_FALSE(LoadQueuedContent(content, data, details));
    EXPECT_EQ(details.rfind(expected, 0), 0u) << details;
    fs::remove_all(folder);
}

// A task whose data set nests its sequences 6,000 deep (the library's
// reader would overflow the stack of the queue's thread), or holds 100,000
// elements in descending tag order (its reading would take minutes), is an
// unreadable task, from its files and from memory, and says why.
TEST(StorageQueueFiles, ATaskDataSetNestedTooDeepIsUnreadable)
{
    const fs::path folder = fs::temp_directory_path() / ("ql-queue-deep-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string base = (folder / "task").string();
    const std::string uid = "1.2.826.0.1.3680043.2.1125.92.9.4";
    struct TaskCase {
        const char* name;
        std::string body;
        std::string expected;
    };
    const std::string deep = "stream: the data set's sequences nest more than 32 deep";
    const TaskCase cases[] = {
        {"nested, undefined lengths", dicomtest::CraftedNestedSequences(6000, false), deep},
        {"nested, defined lengths", dicomtest::CraftedNestedSequences(6000, true), deep},
        {"descending", dicomtest::CraftedDescendingElements(100000),
         "stream: the data set holds more than 64 elements out of tag order"},
    };
    for (const TaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        dicomtest::WriteCraftedFile(base + ".tmp", dicomtest::CraftedPart10File(uid, c.body));
        dicomtest::WriteCraftedFile(base + ".pix", std::string(16, '\0'));
        DcmDataset data;
        std::string details;
        EXPECT_FALSE(LoadQueuedDataset(base, data, details));
        EXPECT_EQ(details, c.expected);

        const std::string bytes = dicomtest::CraftedElement(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7") + c.body;
        TDcmTaskContent content;
        content.Stream.assign(bytes.begin(), bytes.end());
        content.Pixels.assign(16, 0);
        details.clear();
        EXPECT_FALSE(LoadQueuedContent(content, data, details));
        EXPECT_EQ(details, c.expected);
    }
    fs::remove_all(folder);
}

TEST_F(StorageFront, ContentKeptForSendingEqualsTheFilesAndTheDataSetReadFromThem)
{
    control->WantContent = true;
    auto grey = GreyImage(5, 3);
    auto colour = ColourImage();
    CSafePtr<CImage> odd(new CImage(3, 1, 8, 1, CImage::TypeGrey));
    const unsigned char oddBytes[3] = {9, 200, 77};
    std::copy(oddBytes, oddBytes + 3, odd->GetFrameBuffer(0));
    xmlOf[grey.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.35");
    xmlOf[colour.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.36");
    xmlOf[odd.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.37");
    ASSERT_TRUE(storage->StoreImages({grey, colour, odd}));
    ASSERT_EQ(log.bases.size(), 3u);
    ASSERT_EQ(log.contents.size(), 3u);
    auto readAll = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(log.contents[log.bases[1]]->Pixels, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
    for (const std::string& base : log.bases) {
        SCOPED_TRACE(base);
        const TDcmTaskContent& content = *log.contents[base];
        EXPECT_EQ(content.Stream, readAll(base + ".tmp"));
        EXPECT_EQ(content.Pixels, readAll(base + ".pix"));
        DcmDataset fromFiles, fromMemory;
        std::string details;
        ASSERT_TRUE(LoadQueuedDataset(base, fromFiles, details)) << details;
        ASSERT_TRUE(LoadQueuedContent(content, fromMemory, details)) << details;
        ASSERT_EQ(fromFiles.card(), fromMemory.card());
        for (unsigned long i = 0; i < fromFiles.card(); ++i) {
            DcmElement* a = fromFiles.getElement(i);
            DcmElement* b = fromMemory.getElement(i);
            EXPECT_EQ(a->getTag(), b->getTag());
            EXPECT_EQ(a->getVR(), b->getVR()) << a->getTag().toString().c_str();
            EXPECT_EQ(a->getLength(), b->getLength()) << a->getTag().toString().c_str();
            Uint8* aBytes = nullptr;
            Uint8* bBytes = nullptr;
            if (a->getTag() == DCM_PixelData) {
                ASSERT_TRUE(a->getUint8Array(aBytes).good());
                ASSERT_TRUE(b->getUint8Array(bBytes).good());
                EXPECT_TRUE(std::equal(aBytes, aBytes + content.Pixels.size(), bBytes));
            } else {
                OFString aText, bText;
                a->getOFStringArray(aText);
                b->getOFStringArray(bText);
                EXPECT_EQ(std::string(aText.c_str()), std::string(bText.c_str()));
            }
        }
    }
    TDcmTaskContent shortContent = *log.contents[log.bases[0]];
    shortContent.Pixels.pop_back();
    DcmDataset data;
    std::string details;
    EXPECT_FALSE(LoadQueuedContent(shortContent, data, details));
    EXPECT_EQ(details, "pixel file shorter than the image");
}

TEST_F(StorageFront, FailuresStopTheSeriesReportTheirMessageAndLeaveNoFiles)
{
    auto first = GreyImage(2, 2);
    auto second = GreyImage(2, 2);  // no DICOM data
    auto third = GreyImage(2, 2);
    xmlOf[first.Get()] = ImageXml("1.2.840.10008.5.1.4.1.1.1.1", "1.2.826.0.1.3680043.2.1125.9.20");
    xmlOf[third.Get()] = xmlOf[first.Get()];
    EXPECT_FALSE(storage->StoreImages({first, second, third}));
    EXPECT_EQ(log.bases.size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Message, "Cannot store image. DICOM data is missing.");
    EXPECT_EQ(errors[0].Component, "TDcmStorage");
    EXPECT_EQ(errors[0].Function, "StoreImage");
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0], "Storage: Image was sent to storage queue.");
    // An empty list starts no series.
    log.calls.clear();
    EXPECT_TRUE(storage->StoreImages({}));
    EXPECT_TRUE(log.calls.empty());
    // An empty queue folder is refused and nothing is written at the root.
    errors.clear();
    storage->QueueFolder.clear();
    EXPECT_FALSE(storage->StoreImage(first));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Message, "Cannot store image. DICOM stream could not be created.");
    // A failing pixel step removes the task's stream again.
    errors.clear();
    storage->QueueFolder = folder.Path + "/q2";
    CSafePtr<CImage> empty(new CImage(0, 0, 8, 1, CImage::TypeGrey));
    empty->frameCount = 1;
    xmlOf[empty.Get()] = xmlOf[first.Get()];
    storage->StoreImage(empty);
    if (fs::exists(storage->QueueFolder))
        for (const auto& entry : fs::directory_iterator(storage->QueueFolder))
            ADD_FAILURE() << "left behind: " << entry.path();
    // No destination selected.
    errors.clear();
    control->Current = -1;
    EXPECT_FALSE(storage->StoreImage(first));
    EXPECT_EQ(errors[0].Message, "Cannot store image. Store destination is not selected.");
}

TEST_F(StorageFront, DestinationSelection)
{
    // One destination without a forced dialog: needs a default chosen before.
    EXPECT_FALSE(storage->SelectDestination(false));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Details, "Default destination not configured.");
    EXPECT_TRUE(std::find(log.calls.begin(), log.calls.end(), "CallDialogDest") == log.calls.end());
    // Picking the default: Cancel (0) chooses nothing.
    control->Destinations = 2;
    control->DialogAnswer = 0;
    EXPECT_FALSE(storage->SelectDefaultDestination());
    EXPECT_EQ(storage->GetDefaultDestIndex(), -1);
    control->DialogAnswer = 2;
    EXPECT_TRUE(storage->SelectDefaultDestination());
    EXPECT_EQ(storage->GetDefaultDestIndex(), 2);
    EXPECT_EQ(control->Current, 1);  // the remembered index is selected again
    control->Destinations = 1;
    control->Destinations = 2;
    EXPECT_TRUE(storage->InitDefaultDestination());
    EXPECT_EQ(control->Current, 2);
    // Several destinations: the dialog decides.
    control->DialogAnswer = 0;
    EXPECT_FALSE(storage->SelectDestination(false));
    control->DialogAnswer = 1;
    EXPECT_TRUE(storage->SelectDestination(false));
    control->Destinations = 0;
    errors.clear();
    EXPECT_FALSE(storage->SelectDestination(true));
    EXPECT_EQ(errors[0].Message, "Store destination has not been configured.");
}

TEST_F(StorageQueue, SeriesReachStoreScpWithEqualPixelsAndFailedTasksStayForTheNextStart)
{
    if (storescp.empty())
        GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    const int port = peertest::FreePort();
    TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", port}});
    auto grey = GreyImage(5, 4);
    auto colour = ColourImage();
    std::map<const CImage*, std::string> xmlOf{
        {grey.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.30")},
        {colour.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.31")}};
    std::vector<int> statuses;
    {
        // No peer yet: the tasks fail and stay queued.
        auto* control = new TDcmtkStorageControl(
            [&] { return config; }, queue,
            {.OnTaskDone = [&](const std::string&, int status, bool) { statuses.push_back(status); }});
        TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
        storage.QueueFolder = queue;
        storage.GetImageDataSet = [&](const CSafePtr<CImage>& image, std::string& xml) {
            xml = xmlOf[image.Get()];
            return true;
        };
        control->SetCurrentDestIndex(1);
        ASSERT_TRUE(storage.StoreImages({grey, colour}));
        ASSERT_TRUE(control->WaitIdle(20000));
    }
    EXPECT_EQ(statuses, (std::vector<int>{-1, -1}));
    int left = 0;
    for (const auto& entry : fs::directory_iterator(queue))
        left += entry.path().extension() == ".task";
    EXPECT_EQ(left, 2);
    // The peer comes up; the next start sends both over one association and empties the queue.
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({storescp, "-aet", "PEER", "-od", inbox, "-dhl", std::to_string(port)}, folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port));
    statuses.clear();
    {
        // Its callbacks are there before the left-over tasks go out.
        TDcmtkStorageControl control([&] { return config; }, queue,
                                     {.OnTaskDone = [&](const std::string&, int status, bool removed) {
                                         statuses.push_back(status);
                                         EXPECT_TRUE(removed);
                                     }});
        ASSERT_TRUE(control.WaitIdle(20000));
    }
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    EXPECT_TRUE(fs::is_empty(queue));
    // Read back: pixels equal to the images (colour in DICOM's R, G, B order).
    auto find = [&](const std::string& uid) {
        for (const auto& entry : fs::directory_iterator(inbox))
            if (entry.path().filename().string().find(uid) != std::string::npos)
                return entry.path().string();
        return std::string();
    };
    DcmFileFormat greyFile, colourFile;
    ASSERT_TRUE(greyFile.loadFile(find("1.2.826.0.1.3680043.2.1125.9.30").c_str()).good());
    ASSERT_TRUE(colourFile.loadFile(find("1.2.826.0.1.3680043.2.1125.9.31").c_str()).good());
    const Uint16* words = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(greyFile.getDataset()->findAndGetUint16Array(DCM_PixelData, words, &count).good());
    ASSERT_EQ(count, 20u);
    EXPECT_TRUE(std::equal(words, words + 20, reinterpret_cast<const std::uint16_t*>(grey->GetFrameBuffer(0))));
    const Uint8* bytes = nullptr;
    ASSERT_TRUE(colourFile.getDataset()->findAndGetUint8Array(DCM_PixelData, bytes, &count).good());
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 6), (std::vector<unsigned char>{3, 2, 1, 6, 5, 4}));
    const std::string dcmdump = peertest::FindTool("dcmdump");
    if (!dcmdump.empty()) {
        std::string out;
        EXPECT_EQ(peertest::RunTool({dcmdump, find("1.2.826.0.1.3680043.2.1125.9.31")}, out), 0);
        EXPECT_NE(out.find("RGB"), std::string::npos);
    }
}

// A task goes to its node's settings at the time of sending: a corrected
// title or port reaches the tasks already queued, while the program runs.
struct CorrectionCase {
    const char* what;
    TDcmNetNode wrong;   // as first configured (port 0: the SCP's port)
};

class StorageQueueRetry : public StorageQueue, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(StorageQueueRetry, FailedTasksReachTheCorrectedNodeWithoutARestart)
{
    const TDcmNetSettings scpConfig = StorageQueueNodeSettings(inbox);
    TDcmtkStorageScp scp(scpConfig);
    std::string details;
    ASSERT_TRUE(scp.Start(details)) << details;

    std::mutex configLock;
    TDcmNetNode wrong = GetParam().wrong;
    if (wrong.Port == 0)
        wrong.Port = scpConfig.StorageScpPort;
    wrong.Name = "Archive";
    TDcmNetSettings config = SenderSettings({wrong});
    auto currentConfig = [&] {
        std::lock_guard<std::mutex> lock(configLock);
        return config;
    };
    std::mutex statusLock;
    std::vector<int> statuses;
    auto* control = new TDcmtkStorageControl(currentConfig, queue,
                                             {.OnTaskDone = [&](const std::string&, int status, bool) {
                                                 std::lock_guard<std::mutex> lock(statusLock);
                                                 statuses.push_back(status);
                                             }});
    control->SetRetryDelays(std::chrono::milliseconds(100), std::chrono::milliseconds(400));
    TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
    storage.QueueFolder = queue;
    auto grey = GreyImage(5, 4);
    auto colour = ColourImage();
    std::map<const CImage*, std::string> xmlOf{
        {grey.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.40")},
        {colour.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.41")}};
    storage.GetImageDataSet = [&](const CSafePtr<CImage>& image, std::string& xml) {
        xml = xmlOf[image.Get()];
        return true;
    };
    control->SetCurrentDestIndex(1);
    ASSERT_TRUE(storage.StoreImages({grey, colour}));
    // The wrong node refuses; the tasks wait for their retry, and are tried again.
    const auto failures = [&] {
        std::lock_guard<std::mutex> lock(statusLock);
        return std::count(statuses.begin(), statuses.end(), -1);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (failures() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(failures(), 4) << GetParam().what << ": failed tasks are retried while the queue runs";
    EXPECT_TRUE(fs::is_empty(inbox));
    // The user corrects the node; nothing restarts.
    {
        std::lock_guard<std::mutex> lock(configLock);
        config.StorageNodes = {{"QLPEER", "127.0.0.1", scpConfig.StorageScpPort, "Archive"}};
    }
    const auto queued = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(queue))
            n += entry.path().extension() == ".task";
        return n;
    };
    while (queued() > 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(queued(), 0) << GetParam().what;
    EXPECT_TRUE(fs::exists(fs::path(inbox) / "1.2.826.0.1.3680043.2.1125.9.40.dcm"));
    EXPECT_TRUE(fs::exists(fs::path(inbox) / "1.2.826.0.1.3680043.2.1125.9.41.dcm"));
    // A task's files go before it is reported: wait for both reports.
    const auto delivered = [&] {
        std::lock_guard<std::mutex> lock(statusLock);
        return std::count(statuses.begin(), statuses.end(), 0);
    };
    while (delivered() < 2 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(delivered(), 2);
    EXPECT_EQ(control->WaitingRetries(), 0u);
    scp.Stop();
}

INSTANTIATE_TEST_SUITE_P(Corrections, StorageQueueRetry,
                         ::testing::Values(CorrectionCase{"wrong called title", {"WRONGTITLE", "127.0.0.1", 0}},
                                           CorrectionCase{"wrong port", {"QLPEER", "127.0.0.1", 1}}));

TEST_F(StorageQueue, ASuccessfulStoreToANodeRetriesWhatFailedThereAtOnce)
{
    // The node refuses objects above 64 KB.
    TDcmNetSettings scpConfig = StorageQueueNodeSettings(inbox);
    scpConfig.StorageScpMaxObjectBytes = 64 * 1024;
    TDcmtkStorageScp scp(scpConfig);
    std::string details;
    ASSERT_TRUE(scp.Start(details)) << details;
    TDcmNetSettings config = SenderSettings({{"QLPEER", "127.0.0.1", scpConfig.StorageScpPort}});
    std::mutex statusLock;
    std::map<std::string, std::vector<int>> statuses;  // by task
    std::vector<std::string> refusals;
    auto* control = new TDcmtkStorageControl([&] { return config; }, queue,
                                             {.OnTaskDone =
                                                  [&](const std::string& base, int status, bool) {
                                                      std::lock_guard<std::mutex> lock(statusLock);
                                                      statuses[base].push_back(status);
                                                  },
                                              .OnError =
                                                  [&](const std::string& message, const std::string& details) {
                                                      std::lock_guard<std::mutex> lock(statusLock);
                                                      refusals.push_back(message + " " + details);
                                                  }});
    // Left to its backoff, the refused task would wait ten minutes.
    control->SetRetryDelays(std::chrono::minutes(10), std::chrono::minutes(10));
    TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
    storage.QueueFolder = queue;
    auto big = GreyImage(300, 300);
    auto small = GreyImage(5, 4);
    std::map<const CImage*, std::string> xmlOf{
        {big.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.50")},
        {small.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.51")}};
    storage.GetImageDataSet = [&](const CSafePtr<CImage>& image, std::string& xml) {
        xml = xmlOf[image.Get()];
        return true;
    };
    control->SetCurrentDestIndex(1);
    const auto attemptsOfRefused = [&] {
        std::lock_guard<std::mutex> lock(statusLock);
        for (const auto& [base, codes] : statuses)
            if (!codes.empty() && codes.front() != 0)
                return codes.size();
        return std::size_t(0);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ASSERT_TRUE(storage.StoreImages({big}));
    while (attemptsOfRefused() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(attemptsOfRefused(), 1u);
    EXPECT_EQ(control->WaitingRetries(), 1u);
    // Another object reaches the node: the refused one is tried again at once.
    ASSERT_TRUE(storage.StoreImages({small}));
    while (attemptsOfRefused() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(attemptsOfRefused(), 2u);
    EXPECT_TRUE(fs::exists(fs::path(inbox) / "1.2.826.0.1.3680043.2.1125.9.51.dcm"));
    {
        std::lock_guard<std::mutex> lock(statusLock);
        for (const auto& [base, codes] : statuses)
            if (codes.front() != 0) {
                EXPECT_EQ(codes, (std::vector<int>{0xA700, 0xA700}));
            }
        // Each refusal is reported with the node's status, its meaning and its comment.
        ASSERT_EQ(refusals.size(), 2u);
        for (const std::string& refusal : refusals) {
            EXPECT_EQ(refusal.rfind("The storage destination refused an image. C-STORE status 0xA700 (", 0), 0u)
                << refusal;
            EXPECT_NE(refusal.find("Refused: OutOfResources): object larger than 65536 bytes"), std::string::npos)
                << refusal;
        }
    }
    scp.Stop();
}

TEST_F(StorageQueue, ATaskFindsItsNodeByNameThenNumberAndAnExplicitAddressStays)
{
    TDcmNetSettings config;
    config.StorageNodes = {{"ONE", "10.0.0.1", 104, ""}, {"TWO", "10.0.0.2", 11112, "Archive"}};
    const TDcmNetNode stored{"OLD", "10.0.0.9", 4242, ""};
    struct Case {
        const char* what;
        std::string name;
        int destination;
        TDcmNetNode expected;
    };
    const std::vector<Case> cases = {
        {"by its name, wherever it moved", "Archive", 1, config.StorageNodes[1]},
        {"by the title of a node without a name", "ONE", 2, config.StorageNodes[0]},
        {"a renamed title falls back to the number", "WRONG", 1, config.StorageNodes[0]},
        {"a node that is gone keeps the stored address", "GONE", 5, stored},
        {"no name and no number keeps the stored address", "", 0, stored},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDcmtkStorageControl::ResolveTaskNode(config, c.name, c.destination, stored), c.expected) << c.what;
}

// A task listed in the queue folder but gone when its file is read (the
// cleaner removed it after delivery, or it was taken away from outside) is
// passed over: the worker goes on, and a task still there is sent.
TEST_F(StorageQueue, ATaskGoneBetweenTheListingAndItsReadingIsPassedOver)
{
    fs::create_directories(queue);
    // Listed as a task, but reading it finds no file.
    fs::create_symlink(folder.Path + "/nowhere", queue + "/gone.task");
    TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", peertest::FreePort()}}, 2);
    std::vector<int> statuses;
    {
        auto* control = new TDcmtkStorageControl(
            [&] { return config; }, queue,
            {.OnTaskDone = [&](const std::string&, int status, bool) { statuses.push_back(status); }});
        TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
        storage.QueueFolder = queue;
        storage.GetImageDataSet = [](const CSafePtr<CImage>&, std::string& xml) {
            xml = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.40");
            return true;
        };
        control->SetCurrentDestIndex(1);
        ASSERT_TRUE(control->WaitIdle(20000));
        // The worker is still there for what comes next (no peer: it fails
        // and stays queued).
        ASSERT_TRUE(storage.StoreImages({GreyImage(5, 4)}));
        ASSERT_TRUE(control->WaitIdle(20000));
    }
    EXPECT_EQ(statuses, (std::vector<int>{-1}));
    EXPECT_TRUE(fs::is_symlink(queue + "/gone.task"));
}

// A task acknowledged to the caller is on disk before it can be seen: the
// tasks of a series keep a temporary name until the series ends and then
// all get their ".task" names together; a task outside a series has its
// name when SaveTaskWithFileName returns.
TEST_F(StorageQueue, TasksOfASeriesAppearTogetherWhenItEndsAndASingleTaskAtOnce)
{
    TDcmNetSettings config = SenderSettings({{"NOBODY", "127.0.0.1", peertest::FreePort()}}, 2);  // nothing listens
    TDcmtkStorageControl control([&] { return config; }, queue);
    control.SetRetryDelays(std::chrono::minutes(10), std::chrono::minutes(10));
    control.SetCurrentDestIndex(1);
    auto grey = GreyImage(4, 4);
    const std::string xml = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.60");
    const auto writeFiles = [&](const std::string& base) {
        ASSERT_TRUE(TDcmStorage::CreateStreamFile(xml, "STANDARD_SEC_CAPTURE", base + ".tmp"));
        ASSERT_TRUE(TDcmStorage::WritePixelFile(base + ".pix", grey));
    };
    const auto names = [&](const std::string& extension) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(queue))
            if (entry.path().extension() == extension)
                found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    control.StartSeries(2);
    for (const std::string name : {"a", "b"}) {
        writeFiles(queue + "/" + name);
        control.SetTaskData("STORE^ME", "S-1", "", "2024-03-15 10:11:12");
        ASSERT_EQ(control.SaveTaskWithFileName(queue + "/" + name, "STANDARD_SEC_CAPTURE", "OT"), queue + "/" + name);
    }
    EXPECT_TRUE(names(".task").empty()) << "no task of an open series is visible";
    EXPECT_EQ(names(".part"), (std::vector<std::string>{".a.task.part", ".b.task.part"}));
    control.EndSeries();
    EXPECT_EQ(names(".task"), (std::vector<std::string>{"a.task", "b.task"}));
    EXPECT_TRUE(names(".part").empty());
    // What the ".task" says is what the queue reads after a restart.
    CXmlTreeNode task;
    ASSERT_TRUE(task.LoadXmlFile(queue + "/b.task"));
    EXPECT_EQ(task.AttributeValue("order"), "1");
    EXPECT_EQ(task.GetChildValue("node"), "NOBODY");
    EXPECT_EQ(task.GetChildValue("patient_name"), "STORE^ME");
    // Outside a series.
    writeFiles(queue + "/c");
    ASSERT_EQ(control.SaveTaskWithFileName(queue + "/c", "STANDARD_SEC_CAPTURE", "OT"), queue + "/c");
    EXPECT_EQ(names(".task"), (std::vector<std::string>{"a.task", "b.task", "c.task"}));
    EXPECT_TRUE(names(".part").empty());
}

// Images stored while the node answers go out from the memory the front end
// wrote them from (or, with no memory allowed, from their files) and arrive
// with the pixels of the images: words, colour with its samples in DICOM's
// order, an odd count of bytes. Nothing stays in the queue or in memory.
TEST_F(StorageQueue, ImagesSentFromMemoryOrFromTheirFilesArriveWithEqualPixels)
{
    for (const std::size_t limit : {std::size_t(128) << 20, std::size_t(0)}) {
        SCOPED_TRACE(limit ? "from memory" : "from the files");
        // Each pass sends from a queue of its own to an inbox of its own.
        const std::string passInbox = folder.Path + "/inbox-" + std::to_string(limit);
        const std::string passQueue = folder.Path + "/queue-" + std::to_string(limit);
        fs::create_directories(passInbox);
        const TDcmNetSettings scpConfig = StorageQueueNodeSettings(passInbox);
        TDcmtkStorageScp scp(scpConfig);
        std::string details;
        ASSERT_TRUE(scp.Start(details)) << details;
        TDcmNetSettings config = SenderSettings({{"QLPEER", "127.0.0.1", scpConfig.StorageScpPort}});
        std::mutex statusLock;
        std::vector<int> statuses;
        auto* control = new TDcmtkStorageControl([&] { return config; }, passQueue,
                                                 {.OnTaskDone = [&](const std::string&, int status, bool removed) {
                                                     std::lock_guard<std::mutex> lock(statusLock);
                                                     statuses.push_back(removed ? status : -2);
                                                 }});
        control->SetContentLimit(limit);
        TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
        storage.QueueFolder = passQueue;
        auto grey = GreyImage(7, 5);
        auto colour = ColourImage();
        CSafePtr<CImage> odd(new CImage(3, 1, 8, 1, CImage::TypeGrey));
        const unsigned char oddBytes[3] = {9, 200, 77};
        std::copy(oddBytes, oddBytes + 3, odd->GetFrameBuffer(0));
        std::map<const CImage*, std::string> xmlOf{
            {grey.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.70")},
            {colour.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.71")},
            {odd.Get(), ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.72")}};
        storage.GetImageDataSet = [&](const CSafePtr<CImage>& image, std::string& xml) {
            xml = xmlOf[image.Get()];
            return true;
        };
        control->SetCurrentDestIndex(1);
        ASSERT_TRUE(storage.StoreImages({grey, colour, odd}));
        ASSERT_TRUE(control->WaitIdle(30000));
        {
            std::lock_guard<std::mutex> lock(statusLock);
            EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0}));
        }
        EXPECT_TRUE(fs::is_empty(passQueue));
        EXPECT_EQ(control->ContentInMemory(), 0u);
        const auto pixels = [&](const std::string& uid) {
            DcmFileFormat file;
            EXPECT_TRUE(file.loadFile((passInbox + "/" + uid + ".dcm").c_str()).good()) << uid;
            DcmElement* element = nullptr;
            Uint8* bytes = nullptr;
            if (file.getDataset()->findAndGetElement(DCM_PixelData, element).bad() ||
                element->getUint8Array(bytes).bad() || !bytes)
                return std::vector<std::uint8_t>();
            return std::vector<std::uint8_t>(bytes, bytes + element->getLength());
        };
        const auto greyBytes = pixels("1.2.826.0.1.3680043.2.1125.9.70");
        ASSERT_EQ(greyBytes.size(), 70u);
        EXPECT_TRUE(std::equal(greyBytes.begin(), greyBytes.end(), grey->GetFrameBuffer(0)));
        EXPECT_EQ(pixels("1.2.826.0.1.3680043.2.1125.9.71"), (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
        const auto oddReceived = pixels("1.2.826.0.1.3680043.2.1125.9.72");
        ASSERT_GE(oddReceived.size(), 3u);
        EXPECT_EQ(std::vector<std::uint8_t>(oddReceived.begin(), oddReceived.begin() + 3),
                  (std::vector<std::uint8_t>{9, 200, 77}));
        scp.Stop();
    }
}

// A series goes out while it is being queued: a task offered with its
// content reaches the node, is reported and leaves no file before the series
// ends; a task of another class goes over an association of its own; at the
// end nothing stays in the queue folder.
TEST_F(StorageQueue, ASeriesGoesOutWhileItIsQueuedAndAnotherClassOverItsOwnAssociation)
{
    fs::create_directories(queue);
    const TDcmNetSettings scpConfig = StorageQueueNodeSettings(inbox);
    TDcmtkStorageScp scp(scpConfig);
    std::string details;
    ASSERT_TRUE(scp.Start(details)) << details;
    TDcmNetSettings config = SenderSettings({{"QLPEER", "127.0.0.1", scpConfig.StorageScpPort}});
    std::mutex doneLock;
    std::map<std::string, std::pair<int, bool>> done;
    TDcmtkStorageControl control([&] { return config; }, queue,
                                 {.OnTaskDone = [&](const std::string& base, int status, bool removed) {
                                     std::lock_guard<std::mutex> lock(doneLock);
                                     done[base] = {status, removed};
                                 }});
    control.SetCurrentDestIndex(1);
    auto grey = GreyImage(6, 4);
    const auto queueOne = [&](const std::string& name, const std::string& sopClass, const std::string& uid) {
        const std::string base = queue + "/" + name;
        // The image attributes the front end adds from the image: 6 x 4, 12 of 16 bits.
        std::string xml = ImageXml(sopClass, uid);
        xml.insert(xml.rfind("</dicom_item>"),
                   "<dicom_tag group=\"0x0028\" element=\"0x0002\" vr=\"US\">1</dicom_tag>"
                   "<dicom_tag group=\"0x0028\" element=\"0x0004\" vr=\"CS\">MONOCHROME2</dicom_tag>"
                   "<dicom_tag group=\"0x0028\" element=\"0x0010\" vr=\"US\">4</dicom_tag>"
                   "<dicom_tag group=\"0x0028\" element=\"0x0011\" vr=\"US\">6</dicom_tag>"
                   "<dicom_tag group=\"0x0028\" element=\"0x0100\" vr=\"US\">16</dicom_tag>"
                   "<dicom_tag group=\"0x0028\" element=\"0x0101\" vr=\"US\">12</dicom_tag>"
                   "<dicom_tag group=\"0x0028\" element=\"0x0102\" vr=\"US\">11</dicom_tag>"
                   "<dicom_tag group=\"0x0028\" element=\"0x0103\" vr=\"US\">0</dicom_tag>");
        auto content = std::make_shared<TDcmTaskContent>();
        ASSERT_TRUE(TDcmStorage::BuildTaskContent(xml, "STANDARD_SEC_CAPTURE", grey, *content));
        bool streamWritten = false;
        ASSERT_TRUE(TDcmStorage::WriteTaskFiles(base, *content, streamWritten));
        ASSERT_TRUE(control.WantsTaskContent(content->Pixels.size()));
        ASSERT_TRUE(control.OfferTaskContent(base, content));
        ASSERT_EQ(control.SaveTaskWithFileName(base, "STANDARD_SEC_CAPTURE", "DX"), base);
    };
    const auto doneOf = [&](const std::string& name) {
        std::lock_guard<std::mutex> lock(doneLock);
        const auto it = done.find(queue + "/" + name);
        return it == done.end() ? std::make_pair(-2, false) : it->second;
    };
    const auto waitFor = [&](const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (doneOf(name).first == -2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return doneOf(name);
    };
    control.StartSeries(3);
    queueOne("a", "1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.80");
    EXPECT_EQ(waitFor("a"), std::make_pair(0, true)) << "sent and reported while the series is open";
    EXPECT_TRUE(fs::exists(fs::path(inbox) / "1.2.826.0.1.3680043.2.1125.9.80.dcm"));
    for (const char* suffix : {".tmp", ".pix", ".task"})
        EXPECT_FALSE(fs::exists(queue + "/a" + suffix)) << suffix;
    EXPECT_FALSE(fs::exists(UnpublishedTaskPath(queue + "/a")));
    queueOne("b", "1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.81");
    queueOne("c", "1.2.840.10008.5.1.4.1.1.1.1", "1.2.826.0.1.3680043.2.1125.9.82");
    control.EndSeries();
    ASSERT_TRUE(control.WaitIdle(30000));
    EXPECT_EQ(doneOf("b"), std::make_pair(0, true));
    EXPECT_EQ(doneOf("c"), std::make_pair(0, true));
    EXPECT_TRUE(fs::exists(fs::path(inbox) / "1.2.826.0.1.3680043.2.1125.9.81.dcm"));
    EXPECT_TRUE(fs::exists(fs::path(inbox) / "1.2.826.0.1.3680043.2.1125.9.82.dcm"));
    EXPECT_TRUE(fs::is_empty(queue));
    EXPECT_EQ(control.ContentInMemory(), 0u);
    scp.Stop();
}

// ---- What a killed queue leaves ----

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Beside a queued task, what a kill leaves at each step of queueing and of
// removing a delivered task goes at the next start; the task goes out, and
// files the queue did not name (no GUID) stay.
TEST_F(StorageQueue, WhatAKilledQueueLeftBesideItsTasksGoesAtTheNextStart)
{
    if (storescp.empty())
        GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    const int port = peertest::FreePort();
    TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", port}});
    auto grey = GreyImage(5, 4);
    const std::string xml = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.90");
    {
        // No peer yet: the task stays queued.
        auto* control = new TDcmtkStorageControl([&] { return config; }, queue);
        TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
        storage.QueueFolder = queue;
        storage.GetImageDataSet = [&](const CSafePtr<CImage>&, std::string& out) {
            out = xml;
            return true;
        };
        control->SetCurrentDestIndex(1);
        ASSERT_TRUE(storage.StoreImages({grey}));
        ASSERT_TRUE(control->WaitIdle(20000));
    }
    const std::vector<std::string> queued = FolderNames(queue);
    ASSERT_EQ(queued.size(), 3u);
    const auto write = [&](const std::string& name) { std::ofstream(queue + "/" + name) << "left by a killed run"; };
    const std::string notQueued = CGuid().GetString();   // stream and pixels written, task not yet
    const std::string neverEnded = CGuid().GetString();  // a series that never ended
    const std::string delivered = CGuid().GetString();   // removal of a delivered task cut short
    const std::string halfWritten = CGuid().GetString(); // stopped between its two files
    for (const std::string& name : {notQueued + ".tmp", notQueued + ".pix", "." + neverEnded + ".task.part",
                                    neverEnded + ".tmp", neverEnded + ".pix", delivered + ".pix", halfWritten + ".tmp"})
        write(name);
    const std::vector<std::string> others = {".notes.task.part", "a.pix", "notes.tmp", "readme.txt"};
    for (const std::string& name : others)
        write(name);

    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({storescp, "-aet", "PEER", "-od", inbox, std::to_string(port)}, folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port));
    std::vector<int> statuses;
    {
        TDcmtkStorageControl control(
            [&] { return config; }, queue,
            {.OnTaskDone = [&](const std::string&, int status, bool) { statuses.push_back(status); }});
        ASSERT_TRUE(control.WaitIdle(20000));
    }
    EXPECT_EQ(statuses, (std::vector<int>{0}));
    EXPECT_EQ(FolderNames(queue), others);
    // The queued image arrived whole.
    const auto arrived = FolderNames(inbox);
    ASSERT_EQ(arrived.size(), 1u);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile((inbox + "/" + arrived.front()).c_str()).good());
    const Uint16* words = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(file.getDataset()->findAndGetUint16Array(DCM_PixelData, words, &count).good());
    ASSERT_EQ(count, 20u);
    EXPECT_TRUE(std::equal(words, words + 20, reinterpret_cast<const std::uint16_t*>(grey->GetFrameBuffer(0))));
}

// The queue of a process killed while it queues series and single images
// (wherever the kill falls) leaves whole tasks, all of which go out at the
// next start, and nothing else.
TEST_F(StorageQueue, AQueueKilledWhileItQueuesLeavesOnlyWholeTasksAndTheyAllArrive)
{
    if (storescp.empty())
        GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    fs::create_directories(queue);
    const int port = peertest::FreePort();
    TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", port}});
    const auto tasks = [&] {
        const auto names = FolderNames(queue);
        return std::count_if(names.begin(), names.end(),
                             [](const std::string& name) { return fs::path(name).extension() == ".task"; });
    };
    const pid_t sender = ::fork();
    ASSERT_GE(sender, 0);
    if (sender == 0) {
        // Nobody listens yet: every task stays queued.
        auto* control = new TDcmtkStorageControl([config] { return config; }, queue);
        TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
        storage.QueueFolder = queue;
        int n = 0;
        storage.GetImageDataSet = [&n](const CSafePtr<CImage>&, std::string& out) {
            out = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.91." + std::to_string(++n));
            return true;
        };
        control->SetCurrentDestIndex(1);
        auto grey = GreyImage(64, 64);
        while (true) {
            storage.StoreImages({grey, grey, grey});
            storage.StoreImage(grey);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tasks() < 40 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(sender, SIGKILL);
    int status = 0;
    ::waitpid(sender, &status, 0);
    const long left = tasks();
    ASSERT_GE(left, 40);

    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({storescp, "-aet", "PEER", "-od", inbox, std::to_string(port)}, folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port));
    std::mutex lock;
    std::vector<int> statuses;
    {
        TDcmtkStorageControl control([&] { return config; }, queue,
                                     {.OnTaskDone = [&](const std::string&, int code, bool) {
                                         std::lock_guard<std::mutex> guard(lock);
                                         statuses.push_back(code);
                                     }});
        ASSERT_TRUE(control.WaitIdle(120000));
    }
    EXPECT_EQ(statuses, std::vector<int>(static_cast<std::size_t>(left), 0));
    EXPECT_EQ(FolderNames(queue), std::vector<std::string>{}) << "nothing but whole tasks was left";
    EXPECT_EQ(static_cast<long>(FolderNames(inbox).size()), left);
}

// A task the destination has taken loses its ".task" file before the next
// object goes out, whatever the thread that removes the rest of its files is
// doing (here held inside the report of the first task): a crash after the
// answer sends it again only within that one step.
TEST_F(StorageQueue, ATaskTheDestinationTookLosesItsTaskFileBeforeTheNextGoesOut)
{
    if (storescp.empty())
        GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    const int port = peertest::FreePort();
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({storescp, "-aet", "PEER", "-od", inbox, std::to_string(port)}, folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port));
    TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", port}});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    auto* control = new TDcmtkStorageControl([config] { return config; }, queue,
                                             {.OnTaskDone = [&, released](const std::string&, int, bool) {
                                                 if (!held.exchange(true))
                                                     released.wait_for(std::chrono::minutes(3));
                                             }});
    TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
    storage.QueueFolder = queue;
    int n = 0;
    storage.GetImageDataSet = [&n](const CSafePtr<CImage>&, std::string& out) {
        out = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.95." + std::to_string(++n));
        return true;
    };
    control->SetCurrentDestIndex(1);
    auto grey = GreyImage(16, 16);
    constexpr int kImages = 4;
    for (int i = 0; i < kImages; ++i)
        ASSERT_TRUE(storage.StoreImage(grey));
    const auto taskFiles = [&] {
        const auto names = FolderNames(queue);
        return std::count_if(names.begin(), names.end(),
                             [](const std::string& name) { return fs::path(name).extension() == ".task"; });
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((FolderNames(inbox).size() < kImages || taskFiles() > 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(FolderNames(inbox).size(), static_cast<std::size_t>(kImages));
    EXPECT_EQ(taskFiles(), 0) << ::testing::PrintToString(FolderNames(queue));
    EXPECT_TRUE(held.load()) << "the report of the first task was to be held meanwhile";
    release.set_value();
    EXPECT_TRUE(control->WaitIdle(120000));
    EXPECT_EQ(FolderNames(queue), std::vector<std::string>{});
}

// ---- A SOP class the node refuses ----

// A node that takes only Secondary Capture: a series of DX images is refused
// at negotiation, named by its class and UID, and said once per series and
// node however often it is tried again, until the node's settings change. In
// a series of both classes the Secondary Capture image goes out.
TEST_F(StorageQueue, ARefusedSopClassIsNamedAndSaidOncePerSeriesAndNode)
{
    if (storescp.empty())
        GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    const std::string profile = folder.Path + "/only-sc.cfg";
    std::ofstream(profile) << "[[TransferSyntaxes]]\n[Uncompressed]\nTransferSyntax1 = LocalEndianExplicit\n"
                              "TransferSyntax2 = LittleEndianImplicit\n"
                              "[[PresentationContexts]]\n[OnlySC]\n"
                              "PresentationContext1 = SecondaryCaptureImageStorage\\Uncompressed\n"
                              "[[Profiles]]\n[OnlySC]\nPresentationContexts = OnlySC\n";
    const int port = peertest::FreePort();
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({storescp, "-aet", "PEER", "-od", inbox, "-xf", profile, "OnlySC", std::to_string(port)},
                           folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port));
    std::mutex lock;
    TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", port, "Archive"}});
    std::vector<std::string> reports;
    int attempts = 0;
    auto* control = new TDcmtkStorageControl(
        [&] {
            std::lock_guard<std::mutex> guard(lock);
            return config;
        },
        queue,
        {.OnTaskDone =
             [&](const std::string&, int, bool) {
                 std::lock_guard<std::mutex> guard(lock);
                 ++attempts;
             },
         .OnError =
             [&](const std::string& message, const std::string& details) {
                 std::lock_guard<std::mutex> guard(lock);
                 reports.push_back(message + " " + details);
             }});
    control->SetRetryDelays(std::chrono::milliseconds(20), std::chrono::milliseconds(40));
    TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
    storage.QueueFolder = queue;
    auto grey = GreyImage(5, 4);
    auto secondaryCapture = GreyImage(5, 4);
    int n = 0;
    storage.GetImageDataSet = [&](const CSafePtr<CImage>& image, std::string& out) {
        out = ImageXml(image.Get() == secondaryCapture.Get() ? "1.2.840.10008.5.1.4.1.1.7" : "1.2.840.10008.5.1.4.1.1.1.1",
                       "1.2.826.0.1.3680043.2.1125.9.92." + std::to_string(++n));
        return true;
    };
    control->SetCurrentDestIndex(1);
    ASSERT_TRUE(storage.StoreImages({grey, grey}));
    ASSERT_TRUE(storage.StoreImages({grey}));
    ASSERT_TRUE(storage.StoreImages({grey, secondaryCapture}));
    const auto waitFor = [&](const std::function<bool()>& done) {
        return WaitHolding(lock, done, std::chrono::seconds(60));
    };
    // Every refused task tried five times and more, and the four reports
    // given; then five attempts more, which report nothing again.
    int attemptsAtLastReport = 0;
    ASSERT_TRUE(waitFor([&] {
        attemptsAtLastReport = attempts;
        return attempts >= 21 && reports.size() >= 4;
    })) << "attempts " << attempts << ", reports " << reports.size();
    ASSERT_TRUE(waitFor([&] { return attempts >= attemptsAtLastReport + 5; })) << "attempts " << attempts;
    const std::string dx = "DigitalXRayImageStorageForPresentation (1.2.840.10008.5.1.4.1.1.1.1)";
    {
        std::lock_guard<std::mutex> guard(lock);
        // One per series; the series of both classes once more when its
        // Secondary Capture image has gone and the refused class is all
        // that is left of it.
        ASSERT_EQ(reports.size(), 4u);
        std::sort(reports.begin(), reports.end());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reports[i], "Images could not be stored. Association: No acceptable Presentation Contexts (PEER "
                                  "accepts none of the proposed SOP classes: " +
                                      dx + ")");
        EXPECT_EQ(reports[3], "Images could not be stored. No presentation context accepted for " + dx);
        // The node's address is corrected (the same peer, by name).
        config.StorageNodes[0].Host = "localhost";
        attempts = 0;
    }
    ASSERT_TRUE(waitFor([&] { return attempts >= 21; }));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(reports.size(), 7u) << "said again for the changed node, once per series";
    EXPECT_EQ(FolderNames(inbox).size(), 1u) << "the Secondary Capture image";
}

// ---- A node that is down ----

// While the node cannot be reached, the queue says so once, not once for
// every series it tries: six single-image series tried again and again give
// one report. When the node answers, everything goes out; a new outage is
// said once more.
TEST_F(StorageQueue, ANodeThatIsDownIsSaidOncePerOutage)
{
    if (storescp.empty())
        GTEST_SKIP() << "storescp is not installed (Debian package dcmtk)";
    const int port = peertest::FreePort();
    std::mutex lock;
    TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", port, "Archive"}});
    std::vector<std::string> reports;
    int attempts = 0, delivered = 0;
    TDcmtkStorageControl::TCallbacks callbacks;
    callbacks.OnError = [&](const std::string& message, const std::string& details) {
        std::lock_guard<std::mutex> guard(lock);
        reports.push_back(message + " " + details);
    };
    callbacks.OnTaskDone = [&](const std::string&, int status, bool) {
        std::lock_guard<std::mutex> guard(lock);
        ++attempts;
        delivered += status == 0 ? 1 : 0;
    };
    auto* control = new TDcmtkStorageControl(
        [&] {
            std::lock_guard<std::mutex> guard(lock);
            return config;
        },
        queue, callbacks);
    control->SetRetryDelays(std::chrono::milliseconds(20), std::chrono::milliseconds(40));
    TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
    storage.QueueFolder = queue;
    int n = 0;
    storage.GetImageDataSet = [&](const CSafePtr<CImage>&, std::string& out) {
        out = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.93." + std::to_string(++n));
        return true;
    };
    control->SetCurrentDestIndex(1);
    const auto waitFor = [&](const std::function<bool()>& done, const char* what) {
        if (WaitHolding(lock, done, std::chrono::seconds(120)))
            return true;
        std::lock_guard<std::mutex> guard(lock);
        ADD_FAILURE() << "waited for " << what << "; saw " << attempts << " attempts, " << delivered
                      << " delivered, " << reports.size() << " reports";
        return false;
    };
    // Each image is a series of its own (GreyImage gives each a new one).
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(storage.StoreImages({GreyImage(5, 4)}));
    ASSERT_TRUE(waitFor([&] { return attempts >= 30; }, "every series tried five times"));
    {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].rfind("Images could not be stored. Association: ", 0), 0u) << reports[0];
        EXPECT_NE(reports[0].find("Connection refused"), std::string::npos) << reports[0];
    }
    // The node comes up: everything goes out, nothing more is said.
    {
        peertest::PeerProcess peer;
        ASSERT_TRUE(peer.Start({storescp, "-aet", "PEER", "-od", inbox, std::to_string(port)}, folder.Path));
        ASSERT_TRUE(peer.WaitForPort(port));
        ASSERT_TRUE(waitFor([&] { return delivered >= 6; }, "the six images delivered"));
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(reports.size(), 1u);
    }
    // It goes down again: the new outage is said once.
    {
        std::lock_guard<std::mutex> guard(lock);
        attempts = 0;
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(storage.StoreImages({GreyImage(5, 4)}));
    ASSERT_TRUE(waitFor([&] { return attempts >= 15; }, "the three new series tried five times"));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(reports.size(), 2u);
}

// A storage destination of the test's own for secondary capture images: it
// takes each object whole and then answers it with the status given, or,
// with none, never answers (until the sender gives the association up).
class TStoreAnswerPeer : public DcmSCP {
public:
    TStoreAnswerPeer(std::atomic<bool>& stop, int status) : Stop(stop), Status(status) {}
    std::atomic<int> Received{0};

protected:
    OFBool stopAfterConnectionTimeout() override { return Stop.load(); }
    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        if (message->CommandField != DIMSE_C_STORE_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        T_DIMSE_C_StoreRQ& request = message->msg.CStoreRQ;
        DcmDataset* object = nullptr;
        OFCondition cond = receiveSTORERequest(request, info.presentationContextID, object);
        delete object;
        if (cond.bad())
            return cond;
        ++Received;
        if (Status >= 0)
            return sendSTOREResponse(info.presentationContextID, request, static_cast<Uint16>(Status));
        // Silent: the association stays until the sender ends it.
        while (!Stop.load()) {
            T_DIMSE_Message next{};
            T_ASC_PresentationContextID id = 0;
            DcmDataset* detail = nullptr;
            cond = receiveDIMSECommand(&id, &next, &detail, nullptr, 1);
            delete detail;
            if (cond != DIMSE_NODATAAVAILABLE)
                return cond.bad() ? cond : DIMSE_BADCOMMANDTYPE;
        }
        return DIMSE_NODATAAVAILABLE;
    }

private:
    std::atomic<bool>& Stop;
    int Status;
};

// What the queue says of a destination that refuses an image as a duplicate
// SOP instance (0x0111, as our own SCP answers another object under a UID in
// use) and of one that takes the image and never answers: the cause, as the
// status means it and as the wait ended, not the toolkit's "Unknown Status"
// or "No data available".
TEST_F(StorageQueue, ADuplicateSopInstanceAndADestinationThatNeverAnswersAreNamed)
{
    struct Case {
        const char* what;
        int status;  // -1: no answer
        const char* message;
        const char* says;
    };
    const Case cases[] = {
        {"0x0111", 0x0111, "The storage destination refused an image.",
         "C-STORE status 0x0111 (Duplicate SOP Instance: the destination already holds another object under this SOP "
         "Instance UID) ("},
        {"no answer", -1, "Images could not be stored.",
         "C-STORE: the destination did not answer within the time-out of 2 s"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        std::atomic<bool> stop{false};
        const int port = peertest::FreePort();
        TStoreAnswerPeer peer(stop, c.status);
        ASSERT_TRUE(peertest::ListenAsTestPeer(peer, port, "PEER", "1.2.840.10008.5.1.4.1.1.7"));
        std::thread listening([&] { peer.acceptAssociations(); });
        std::mutex lock;
        std::vector<std::string> reports;
        {
            TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", port}}, 2);
            TDcmtkStorageControl::TCallbacks callbacks;
            callbacks.OnError = [&](const std::string& message, const std::string& details) {
                std::lock_guard<std::mutex> guard(lock);
                reports.push_back(message + " " + details);
            };
            const std::string queueFolder = queue + std::to_string(round);
            auto* control = new TDcmtkStorageControl([config] { return config; }, queueFolder, callbacks);
            control->SetRetryDelays(std::chrono::minutes(5), std::chrono::minutes(5));
            TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
            storage.QueueFolder = queueFolder;
            storage.GetImageDataSet = [&](const CSafePtr<CImage>&, std::string& out) {
                out = ImageXml("1.2.840.10008.5.1.4.1.1.7", "1.2.826.0.1.3680043.2.1125.9.97." + std::to_string(round));
                return true;
            };
            control->SetCurrentDestIndex(1);
            ASSERT_TRUE(storage.StoreImage(GreyImage(5, 4)));
            ASSERT_TRUE(WaitHolding(
                lock, [&] { return !reports.empty(); }, std::chrono::seconds(120)));
        }
        stop = true;
        listening.join();
        EXPECT_EQ(peer.Received.load(), 1);
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        EXPECT_EQ(reports[0].rfind(std::string(c.message) + " " + c.says, 0), 0u) << reports[0];
        EXPECT_EQ(reports[0].find("Unknown Status"), std::string::npos) << reports[0];
        EXPECT_EQ(reports[0].find("No data available"), std::string::npos) << reports[0];
    }
}

// A storage destination of the test's own that answers every object with
// success and counts what it takes by SOP Instance UID; the answer to the
// object it takes as the holdAt-th (from 1; 0: none) waits until the test
// releases it, so that the sender can be killed while that object is sent
// but not answered.
class TGatePeer : public DcmSCP {
public:
    TGatePeer(std::atomic<bool>& stop, int holdAt) : Stop(stop), HoldAt(holdAt) {}

    // Whether the held object has arrived whole and waits for its answer.
    bool Holding() const { return HeldNow.load(); }
    void Release() { Released = true; }
    int Total() const { return TotalCount.load(); }
    std::map<std::string, int> Receipts()
    {
        std::lock_guard<std::mutex> guard(Lock);
        return ByUid;
    }

protected:
    OFBool stopAfterConnectionTimeout() override { return Stop.load(); }
    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        if (message->CommandField != DIMSE_C_STORE_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        T_DIMSE_C_StoreRQ& request = message->msg.CStoreRQ;
        DcmDataset* object = nullptr;
        const OFCondition cond = receiveSTORERequest(request, info.presentationContextID, object);
        delete object;
        if (cond.bad())
            return cond;
        {
            std::lock_guard<std::mutex> guard(Lock);
            ++ByUid[request.AffectedSOPInstanceUID];
        }
        if (++TotalCount == HoldAt) {
            HeldNow = true;
            while (!Released.load() && !Stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            HeldNow = false;
        }
        return sendSTOREResponse(info.presentationContextID, request, STATUS_Success);
    }

private:
    std::atomic<bool>& Stop;
    const int HoldAt;
    std::atomic<bool> HeldNow{false};
    std::atomic<bool> Released{false};
    std::atomic<int> TotalCount{0};
    std::mutex Lock;
    std::map<std::string, int> ByUid;
};

// A queue killed while an image is sent and not yet answered sends that
// image again at its next start, and that image alone: the images answered
// before it lost their tasks before it went out, the images after it had not
// gone yet. The window in which a kill sends an image twice is its own send.
TEST_F(StorageQueue, AKillWhileAnImageIsSentSendsThatImageAgainAndNoOther)
{
    constexpr int kImages = 3;
    const std::string sopClass = "1.2.840.10008.5.1.4.1.1.7";
    std::mutex lock;  // for WaitHolding; the peer keeps its own
    for (int heldAt = 1; heldAt <= kImages; ++heldAt) {
        SCOPED_TRACE("killed while image " + std::to_string(heldAt) + " waits for its answer");
        const std::string queueFolder = queue + std::to_string(heldAt);
        fs::create_directories(queueFolder);
        const std::string prefix = "1.2.826.0.1.3680043.2.1125.9.98." + std::to_string(heldAt) + ".";
        const std::string queued = queueFolder + ".queued";
        const int port = peertest::FreePort();
        const TDcmNetSettings config = SenderSettings({{"PEER", "127.0.0.1", port}}, 30);
        const pid_t sender = ::fork();
        ASSERT_GE(sender, 0);
        if (sender == 0) {
            // The series goes out over one association, in order, until the kill.
            auto* control = new TDcmtkStorageControl([config] { return config; }, queueFolder);
            control->SetRetryDelays(std::chrono::milliseconds(50), std::chrono::milliseconds(200));
            TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
            storage.QueueFolder = queueFolder;
            int n = 0;
            storage.GetImageDataSet = [&](const CSafePtr<CImage>&, std::string& out) {
                out = ImageXml(sopClass, prefix + std::to_string(++n));
                return true;
            };
            control->SetCurrentDestIndex(1);
            auto grey = GreyImage(8, 8);
            // Queued (acknowledged to the caller) once StoreImages returns.
            if (storage.StoreImages(std::vector<CSafePtr<CImage>>(kImages, grey)))
                std::ofstream(queued) << "queued";
            while (true)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        std::atomic<bool> stop{false};
        TGatePeer peer(stop, heldAt);
        ASSERT_TRUE(peertest::ListenAsTestPeer(peer, port, "PEER", sopClass.c_str()));
        std::thread listening([&] { peer.acceptAssociations(); });
        const bool held = WaitHolding(
            lock, [&] { return peer.Holding() && fs::exists(queued); }, std::chrono::seconds(120));
        ::kill(sender, SIGKILL);
        int status = 0;
        ::waitpid(sender, &status, 0);
        peer.Release();
        EXPECT_TRUE(held) << "the held image never arrived, or the series was never queued";
        // The next start sends what the killed queue had not had answered.
        {
            TDcmtkStorageControl control([config] { return config; }, queueFolder);
            control.SetRetryDelays(std::chrono::milliseconds(50), std::chrono::milliseconds(200));
            EXPECT_TRUE(WaitHolding(
                lock, [&] { return peer.Total() >= kImages + 1; }, std::chrono::seconds(120)))
                << peer.Total() << " objects received";
            EXPECT_TRUE(control.WaitIdle(120000));
        }
        stop = true;
        listening.join();
        std::map<std::string, int> expected;
        for (int k = 1; k <= kImages; ++k)
            expected[prefix + std::to_string(k)] = k == heldAt ? 2 : 1;
        EXPECT_EQ(peer.Receipts(), expected);
        const auto names = FolderNames(queueFolder);
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& name) { return fs::path(name).extension() == ".task"; }),
                  0)
            << ::testing::PrintToString(names);
    }
}

}  // namespace
