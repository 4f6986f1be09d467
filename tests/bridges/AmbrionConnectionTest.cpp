// The connection to the outside 3D program against the stand-in imaging
// program: the patient sent, the patient's images fetched and imported as
// series (single images and a CT folder the DICOM toolkit writes), the
// received files deleted, one closing box; and the same end to end through
// the container's setter and the shell's two actions.

#include "bridges/AmbrionConnection.h"
#include "bridges/CBCTImportRules.h"
#include "bridges/IniFile.h"

#include "TestFolder.h"
#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "shell/ShellFakes.h"
#include "support/dicom/DicomFixtures.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Image2D writes this UID into each of its files; DicomLayersAndTheSeriesModule expects to read
// the same value back from the imported series.
const std::string kSeriesUid = "1.2.826.0.1.3680043.2.1143.501";

// Counts direct entries only, without descending into subfolders. With the error_code overload a
// folder that can't be opened yields an end iterator, so a missing folder counts as 0 just like an
// empty one.
int CountEntries(const std::string& folder)
{
    int n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) (void)e, ++n;
    return n;
}

// One image of the stand-in's store.
struct CStored {
    std::string Id;
    // Drives the kind of import: in these tests 3 gives a panorama, 4 and 29 a cephalo, 31 a
    // volume when a folder is delivered, and 7 is refused as unknown.
    int TypeNr;
    std::string Source;  // a file or folder of the store, copied when asked for
    std::string Path;    // or a path answered as it is
};

class AmbrionTest : public ::testing::Test {
protected:
    CBridgeScratch Root;
    std::string MMIFolder, TempRoot, Store, LogFolder;
    CSafePtr<CPatient> Patient{new CPatient()};
    CSafePtr<CStudy> Study;
    // Handed out by OnGetImageSeries as the series the patient already has; a test fills it to
    // simulate an earlier import.
    std::list<CSafePtr<CImageSeries>> Existing;
    std::vector<CSafePtr<CImageSeries>> Imported;
    std::vector<TRQError> Errors;
    std::vector<std::string> Boxes;

    // Runs once, before the first SetUp of this fixture. The plain TEST cases in between do not go
    // through it.
    static void SetUpTestSuite() { RegisterAllImageFormats(); }

    void SetUp() override
    {
        MMIFolder = Root.Path() + "/mmi";
        TempRoot = Root.Path() + "/tmp";
        Store = Root.Path() + "/store";
        LogFolder = Root.Path() + "/log";
        // The command folder TempRoot/VDDS is deliberately not among these: the client makes it,
        // so a test that puts files there itself must call ValidateTempPath first.
        for (const std::string& f : {MMIFolder, TempRoot, Store, LogFolder}) fs::create_directories(f);
        // All three commands (patient data in, image information out, image files out) are
        // registered with the same executable. The section name LOMVAR_3DTrova is the key the
        // connection looks up, so it must match in NAME1 and in the section header.
        const std::string p = QL_VDDS_IPS_PATH;
        Root.Write("mmi/VDDS_MMI.INI", "[BVS]\r\nNAME1=LOMVAR_3DTrova\r\n[LOMVAR_3DTrova]\r\nNAME=Ambrion\r\n"
                                       "PATDATIMPORT=" + p + "\r\nMMOINFEXPORT=" + p + "\r\nMMOEXPORT=" + p + "\r\n");
        setenv("QL_VDDS_IPS_MODE", "store", 1);
        setenv("QL_VDDS_IPS_STORE", Store.c_str(), 1);
        setenv("QL_VDDS_IPS_LOG", LogFolder.c_str(), 1);
        Patient->SetValue("patient_id", "P-3D");
        Patient->SetValue("last_name", "Volume");
        Study = CSafePtr<CStudy>(new CStudy(Patient->GetGuid()));
        // Writes COUNT=0, so a retrieval gets a valid answer without images unless the test
        // describes its own store.
        SetStore({});
    }
    void TearDown() override
    {
        // Removed again so that later tests in the same process do not inherit this store.
        unsetenv("QL_VDDS_IPS_MODE");
        unsetenv("QL_VDDS_IPS_STORE");
        unsetenv("QL_VDDS_IPS_LOG");
    }

    // Rewrites mmos.ini completely, so a second call replaces the earlier store instead of adding
    // to it. For example {"m1", 3, "pan.dcm", ""} gives COUNT=1 and a section [MMO1] with
    // MMOID=m1, TYPENR=3 and SOURCE=pan.dcm, without a PATH line.
    void SetStore(const std::vector<CStored>& images, bool pathError = false)
    {
        std::string text = "[MMOS]\r\nCOUNT=" + std::to_string(images.size()) + "\r\n";
        // Has to be added before the loop: an INI key belongs to the section header above it, and
        // after the first [MMO1] it would no longer be part of [MMOS].
        if (pathError) text += "PATHERROR=1\r\n";
        for (std::size_t i = 0; i < images.size(); ++i) {
            // Sections are numbered from 1 while the vector counts from 0.
            text += "[MMO" + std::to_string(i + 1) + "]\r\nMMOID=" + images[i].Id + "\r\nTYPENR=" +
                    std::to_string(images[i].TypeNr) + "\r\nDATE=20240105\r\n";
            // An empty Source or Path leaves its key out altogether, so each entry states only the
            // way its file is delivered.
            if (!images[i].Source.empty()) text += "SOURCE=" + images[i].Source + "\r\n";
            if (!images[i].Path.empty()) text += "PATH=" + images[i].Path + "\r\n";
        }
        Root.Write("store/mmos.ini", text);
    }

    // A 2D DICOM image in the store; the Series Date is left out, the
    // Series Instance UID given.
    std::string Image2D(const std::string& name, const std::string& modality)
    {
        dicomtest::ImageSpec spec;
        spec.width = 8;
        spec.height = 6;
        auto file = dicomtest::MakeImage(spec);
        DcmDataset* data = file->getDataset();
        // putAndInsertString replaces an element that is already there, so these values win over
        // whatever MakeImage has set.
        data->putAndInsertString(DCM_Modality, modality.c_str());
        data->putAndInsertString(DCM_SeriesInstanceUID, kSeriesUid.c_str());
        // Removing the date lets DicomLayersAndTheSeriesModule see that the import fills the gap;
        // the Content Date below carries the day expected there.
        data->findAndDeleteElement(DCM_SeriesDate);
        data->putAndInsertString(DCM_ContentDate, "20240105");
        data->putAndInsertString(DCM_ContentTime, "101500");
        const std::string path = Store + "/" + name;
        // A name may contain a subfolder, as "kept/pan.dcm" does, and it must exist before the
        // file is saved.
        fs::create_directories(fs::path(path).parent_path());
        dicomtest::SaveFile(*file, path);
        // The full path, for direct imports and PATH entries; SOURCE entries use the name relative
        // to the store instead.
        return path;
    }

    // A CT slice of 4x4 16-bit samples.
    void Slice(const std::string& name, int instance)
    {
        dicomtest::ImageSpec spec;
        spec.width = spec.height = 4;
        spec.bitsAllocated = 16;
        spec.bitsStored = 12;
        spec.sopClassUid = kCTImageStorageUid;
        // Each slice is an object of its own and needs its own SOP Instance UID, while the Series
        // Instance UID below is the same for all and holds them together.
        spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.9." + std::to_string(instance);
        // Every sample of a slice has the same value, so one sample identifies it: instance 3 is
        // filled with 30. The values stay far below the 12-bit limit of 4095.
        spec.samples.assign(16, instance * 10);
        auto file = dicomtest::MakeImage(spec);
        DcmDataset* data = file->getDataset();
        data->putAndInsertString(DCM_Modality, "CT");
        data->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.777");
        data->putAndInsertString(DCM_InstanceNumber, std::to_string(instance).c_str());
        // The backslash separates the values of a DICOM element. Rows run along x and columns
        // along y, so the slices stack along z, the only coordinate of the position that changes.
        data->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
        // Slices lie 0.5 mm apart: instance 1 is at z = 0.5, instance 2 at 1.0, instance 3 at 1.5.
        data->putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(instance * 0.5)).c_str());
        data->putAndInsertString(DCM_PixelSpacing, "0.25\\0.25");
        const std::string path = Store + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        dicomtest::SaveFile(*file, path);
    }

    // A connection whose owner keeps every series it is handed.
    std::unique_ptr<TRQAmbrionConnection> MakeConnection()
    {
        auto c = std::make_unique<TRQAmbrionConnection>(MMIFolder, TempRoot);
        // The owner answers through the list and the ok flag. Tests set this handler to null to
        // see the retrieval stop when the existing series are unknown.
        c->OnGetImageSeries = [this](void*, std::list<CSafePtr<CImageSeries>>& list, const CSafePtr<CPatient>&,
                                     bool& ok) {
            list = Existing;
            ok = true;
        };
        // Setting ok is what makes an import count as successful; the stored pointer keeps the
        // series alive for the checks after the call.
        c->OnSeriesImported = [this](void*, bool& ok, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                                     const CSafePtr<CImageSeries>& series) {
            Imported.push_back(series);
            ok = true;
        };
        c->OnError = [this](void*, TRQError& error) { Errors.push_back(error); };
        // Takes the place of the message box, so the tests run without a user and can check the
        // exact text.
        c->ShowInformation = [this](const std::string& text) { Boxes.push_back(text); };
        return c;
    }
    std::string CommandFolder() const { return TempRoot + "/VDDS"; }
    static std::string Message(const TRQError& e) { return e.ErrorMessage.Message; }
    // Joins the program key and the image id stored in the series, for example
    // "LOMVAR_3DTrova/m-pan", so one comparison covers both.
    static std::string VddsId(const CSafePtr<CImageSeries>& s)
    {
        std::string source, id;
        GetSeriesVddsInfo(s->GetInfo(), source, id);
        return source + "/" + id;
    }
};

TEST_F(AmbrionTest, SendPatientHandsTheCommandFileToTheProgram)
{
    auto c = MakeConnection();
    c->GetVddsClient().PracticeNumber = "PR9";
    EXPECT_TRUE(c->SendPatientInfo(Patient));
    TRQIniFile sent(LogFolder + "/1.ini");
    EXPECT_EQ(sent.ReadString("PATIENT", "BVS", ""), "LOMVAR_3DTrova");
    EXPECT_EQ(sent.ReadString("PATIENT", "PATID", ""), "P-3D");
    EXPECT_EQ(sent.ReadString("PATIENT", "LASTNAME", ""), "Volume");
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(CountEntries(CommandFolder()), 0);
}

TEST_F(AmbrionTest, SendToAnUnregisteredProgramReportsTheWholeResult)
{
    // Overwrites the registration from SetUp with one that lists another program only, so the
    // lookup of LOMVAR_3DTrova finds nothing.
    Root.Write("mmi/VDDS_MMI.INI", "[BVS]\r\nNAME1=Other\r\n[Other]\r\nNAME=x\r\n");
    auto c = MakeConnection();
    EXPECT_FALSE(c->SendPatientInfo(Patient));
    ASSERT_EQ(Errors.size(), 1u);
    const TRQErrorMessage& e = Errors[0].ErrorMessage;
    EXPECT_EQ(e.Message, "Patient information could not be sent.");
    EXPECT_EQ(e.Type, 2);
    EXPECT_EQ(e.Component, "TRQAmbrionConnection");
    EXPECT_EQ(e.Function, "SendPatientInfo");
    // The details are the text ResultToText makes of the failed result: the message, then each
    // detail on a line of its own, indented by two spaces.
    EXPECT_EQ(e.Details, "Patient could not be sent to another application. Application may not be configured "
                         "correctly.\r\n  IPS: LOMVAR_3DTrova");
    EXPECT_FALSE(e.Silent);
}

TEST(AmbrionResultText, EarlierFailuresFollowLatestFirst)
{
    TRQResult r;
    // Each SetError puts a new failure on top and keeps the earlier ones. The three calls cover
    // the forms with a list of details, without details and with a single one; the codes and the
    // "M1" and "S" arguments do not show up in the text.
    r.SetError(1, "First.", std::vector<std::string>{"a", "b"}, "M1", "S");
    r.SetError(1, "Second.", "M2", "S");
    r.SetError(1, "General.", "detail", "M3", "S");
    EXPECT_EQ(TRQAmbrionConnection::ResultToText(r), "General.\r\n  detail\r\nSecond.\r\nFirst.\r\n  a\r\n  b");
    const TRQError e = TRQAmbrionConnection::MakeResultError(r, "Image paths could not be retrieved.", "F");
    EXPECT_EQ(e.ErrorMessage.Details, TRQAmbrionConnection::ResultToText(r));
    EXPECT_EQ(e.ErrorMessage.Function, "F");
}

TEST(AmbrionAlreadyImported, MatchesSourceAndIdExactly)
{
    // With both arguments empty the series gets no VDDS information at all, like one that was
    // never received from another program.
    auto series = [](const std::string& source, const std::string& id) {
        CSafePtr<CImageSeries> s(new CImageSeries(CGuid()));
        if (!source.empty() || !id.empty()) SetSeriesVddsInfo(s->GetInfo(), source, id);
        return s;
    };
    // The list mixes a series without VDDS information, one from another program, one that matches
    // and a null pointer, which the search has to step over.
    const std::list<CSafePtr<CImageSeries>> list{series("", ""), series("OTHER", "m1"), series("LOMVAR_3DTrova", "m2"),
                                                 CSafePtr<CImageSeries>()};
    // "m1" exists only under the source OTHER, "M2" differs in case, and the empty id must not
    // match the series that has no id.
    struct Case {
        const char* Id;
        bool Expected;
    } cases[] = {{"m2", true}, {"m1", false}, {"M2", false}, {"", false}, {"m3", false}};
    for (const Case& c : cases) EXPECT_EQ(TRQAmbrionConnection::IsImageAlreadyImported(c.Id, list), c.Expected) << c.Id;
}

TEST_F(AmbrionTest, RetrievalImportsEveryKindAndCleansUp)
{
    Image2D("pan.dcm", "PX");
    Image2D("ceph.dcm", "DX");
    Image2D("photo.dcm", "OT");
    // Written out of order on purpose: the frames of the volume must follow the slices' order and
    // not the order in which the files were made.
    for (int i : {3, 1, 2}) Slice("ct/s" + std::to_string(i) + ".dcm", i);
    Image2D("odd.dcm", "OT");
    // Type 31 appears twice, once delivered as a folder and once as a single file; both are
    // importable. Type 7 is the one that must fail without stopping the rest.
    SetStore({{"m-pan", 3, "pan.dcm", ""},
              {"m-ceph", 29, "ceph.dcm", ""},
              {"m-ct", 31, "ct", ""},
              {"m-file31", 31, "photo.dcm", ""},
              {"m-odd", 7, "odd.dcm", ""}});
    auto c = MakeConnection();
    c->GetPatientImages(Patient, Study);

    // Pan, ceph, CT folder and the single file of type 31, in the order of the store; m-odd is
    // missing.
    ASSERT_EQ(Imported.size(), 4u);
    EXPECT_EQ(VddsId(Imported[0]), "LOMVAR_3DTrova/m-pan");
    EXPECT_EQ(VddsId(Imported[2]), "LOMVAR_3DTrova/m-ct");
    const TRQImageType kinds[] = {rqitPanorama, rqitCephalo, rqitCBCTVolume};
    for (int i = 0; i < 3; ++i) {
        // The three CT files become one image with three frames, not three images.
        ASSERT_EQ(Imported[i]->GetImageCount(), 1u);
        EXPECT_EQ(GetImageModality(Imported[i]->GetImage(0)->info), kinds[i]) << i;
        EXPECT_EQ(Imported[i]->GetInfoValue("study_guid"), Study->GetGuid().GetString());
        EXPECT_EQ(GetSeriesCreator(Imported[i]->GetInfo()), static_cast<TRQSeriesCreator>(7)) << i;
        EXPECT_EQ(GetSeriesReceivedFrom(Imported[i]->GetInfo()), static_cast<TRQCaptureSource>(11)) << i;
    }
    const CSafePtr<CImage> volume = Imported[2]->GetImage(0);
    EXPECT_EQ(volume->frameCount, 3u);
    // The frame buffer is viewed as 16-bit samples. Frame 0 starts with 10 and frame 2 with 30, so
    // instances 1 and 3 ended up first and last.
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(volume->GetFrameBuffer(0))[0], 10);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(volume->GetFrameBuffer(2))[0], 30);

    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Message(Errors[0]), "Unknown image type.");
    EXPECT_EQ(Errors[0].ErrorMessage.Details, "Type=7");
    EXPECT_EQ(Errors[0].ErrorMessage.Function, "ImportImage");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "4 image(s) were successfully imported.\r\n1 image(s) could not be imported.");
    // Thumbnails, files and the CT folder are gone; the store keeps its own.
    EXPECT_EQ(CountEntries(CommandFolder()), 0);
    EXPECT_TRUE(fs::exists(Store + "/ct/s1.dcm"));

    // A second retrieval finds the four imported and fetches only the fifth.
    for (const auto& s : Imported) Existing.push_back(s);
    // Existing now holds the series, so the lists can be emptied and the next checks see the
    // second retrieval alone.
    Imported.clear();
    Errors.clear();
    Boxes.clear();
    c->GetPatientImages(Patient, Study);
    EXPECT_TRUE(Imported.empty());
    // With nothing imported the success line is left out, rather than shown with a zero.
    EXPECT_EQ(Boxes, std::vector<std::string>{"1 image(s) could not be imported."});
    // Each retrieval sends two requests, first for the image information and then for the paths.
    // The first run made 1.ini and 2.ini, the second 3.ini and 4.ini, so this is the second path
    // request.
    TRQIniFile asked(LogFolder + "/4.ini");
    EXPECT_EQ(asked.ReadString("MMOIDS", "COUNT", ""), "1");
    EXPECT_EQ(asked.ReadString("MMOIDS", "MMOID1", ""), "m-odd");
}

TEST_F(AmbrionTest, EverythingImportedAsksForNoPathAndDeletesNothing)
{
    Image2D("pan.dcm", "PX");
    SetStore({{"m1", 3, "pan.dcm", ""}});
    // Stands for an earlier import: only the source and the id are set, as these two decide
    // whether an image is known.
    CSafePtr<CImageSeries> done(new CImageSeries(CGuid()));
    SetSeriesVddsInfo(done->GetInfo(), "LOMVAR_3DTrova", "m1");
    Existing.push_back(done);
    auto c = MakeConnection();
    c->GetPatientImages(Patient, Study);
    EXPECT_EQ(Boxes, std::vector<std::string>{"All images for this patient have already been imported."});
    // The path request would have been the second command file; its absence shows that the
    // retrieval stopped after the image information.
    EXPECT_FALSE(fs::exists(LogFolder + "/2.ini"));
    EXPECT_TRUE(fs::exists(CommandFolder() + "/thumb-m1.bmp"));  // an early end deletes nothing
}

TEST_F(AmbrionTest, EarlyEnds)
{
    auto c = MakeConnection();
    c->GetPatientImages(Patient, Study);
    EXPECT_EQ(Boxes, std::vector<std::string>{"No images were found for this patient."});
    // A patient without images is a normal outcome, told in the box and not reported as an error.
    EXPECT_TRUE(Errors.empty());

    Image2D("pan.dcm", "PX");
    SetStore({{"m1", 3, "pan.dcm", ""}});
    Boxes.clear();
    // Without this handler it can't be known which images are already there, so the retrieval ends
    // with an error before it imports anything, and shows no box.
    c->OnGetImageSeries = nullptr;
    c->GetPatientImages(Patient, Study);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Message(Errors[0]), "Existing image series could not be read.");
    EXPECT_EQ(Errors[0].ErrorMessage.Function, "GetPatientImages");
    EXPECT_TRUE(Boxes.empty());

    // The program does not answer at all: its result chain is the details.
    setenv("QL_VDDS_IPS_MODE", "error5", 1);
    // OnGetImageSeries is still null here, yet the error below is about the image information: the
    // program is asked before the existing series are read.
    Errors.clear();
    c->GetPatientImages(Patient, Study);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Message(Errors[0]), "Image information could not be retrieved.");
    EXPECT_NE(Errors[0].ErrorMessage.Details.find("Error code 5. Disk full"), std::string::npos);
}

TEST_F(AmbrionTest, AFailedPathRequestIsReportedAndTheDescriptionsFilesGo)
{
    Image2D("pan.dcm", "PX");
    SetStore({{"m1", 3, "pan.dcm", ""}}, true);
    auto c = MakeConnection();
    c->GetPatientImages(Patient, Study);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Message(Errors[0]), "Image paths could not be retrieved.");
    // rfind with position 0 finds the text only at the very start, so this checks a prefix; the
    // causes that follow in the details may vary.
    EXPECT_EQ(Errors[0].ErrorMessage.Details.rfind("Image paths could not be retrieved from another application.", 0),
              0u)
        << Errors[0].ErrorMessage.Details;
    EXPECT_TRUE(Imported.empty());
    // The thumbnails delivered with the image information are removed although the paths never
    // came.
    EXPECT_EQ(CountEntries(CommandFolder()), 0);
    EXPECT_EQ(Boxes, std::vector<std::string>{
                         "All images for this patient have already been imported, that were available for import."});
}

TEST_F(AmbrionTest, APathOutsideTheCommandFolderIsReadButNeverDeleted)
{
    const std::string outside = Image2D("kept/pan.dcm", "PX");
    // The file stays in the store and its full path is given as it is, so nothing is copied into
    // the command folder.
    SetStore({{"m1", 4, "", outside}});
    auto c = MakeConnection();
    c->GetPatientImages(Patient, Study);
    ASSERT_EQ(Imported.size(), 1u);
    // The file says Modality PX but type 4 was announced; the type number decides, not the DICOM
    // header.
    EXPECT_EQ(GetImageModality(Imported[0]->GetImage(0)->info), rqitCephalo);
    EXPECT_TRUE(fs::exists(outside));
    // One file gives two errors, as deletion is tried twice: right after the 2D import and again
    // in the clean-up of GetPatientImages. Both refuse a path outside the command folder.
    ASSERT_EQ(Errors.size(), 2u);
    EXPECT_EQ(Message(Errors[0]), "Failed to delete temporary file or folder.");
    EXPECT_EQ(Errors[0].ErrorMessage.Type, 1);
    EXPECT_EQ(Errors[0].ErrorMessage.Details, outside);
    EXPECT_EQ(Message(Errors[1]), "Failed to delete temporary file or folder.");
    EXPECT_EQ(Errors[1].ErrorMessage.Function, "GetPatientImages");
    // The refused deletions do not count against the import itself.
    EXPECT_EQ(Boxes, std::vector<std::string>{"1 image(s) were successfully imported."});
}

TEST_F(AmbrionTest, ImportFailuresOfSingleImagesAndFolders)
{
    auto c = MakeConnection();
    // Creates the command folder. The copy below needs it, because fs::copy makes the target
    // folder "one" but not its parents.
    ASSERT_TRUE(c->GetVddsClient().ValidateTempPath().Succeeded());
    struct Case {
        std::string Path;
        int TypeNr;
        std::string Message;
    };
    Slice("one/s1.dcm", 1);
    fs::copy(Store + "/one", CommandFolder() + "/one");
    Root.Write("tmp/VDDS/junk.dcm", "no image");
    // One failure for each stage: no file at the path, a file that is no image, and a folder that
    // is readable but has too few slices for a volume.
    const Case cases[] = {
        {CommandFolder() + "/missing.dcm", 3, "No files were found."},
        {CommandFolder() + "/junk.dcm", 4, "Image could not be loaded."},
        {CommandFolder() + "/one", 31, "Only one slice was found for 3D volume."},
    };
    for (const Case& k : cases) {
        Errors.clear();
        TRQVDDSImageInfo info;
        info.MmoId = "x";
        info.TypeNr = k.TypeNr;
        info.ImageData = k.Path;
        EXPECT_FALSE(c->ImportImage(info, Patient, Study)) << k.Path;
        // Only the first error is compared, since further ones may follow it, for instance from
        // deleting the file.
        ASSERT_FALSE(Errors.empty()) << k.Path;
        EXPECT_EQ(Message(Errors[0]), k.Message);
    }
    EXPECT_FALSE(fs::exists(CommandFolder() + "/junk.dcm"));  // a 2D file goes right after its import
    EXPECT_TRUE(fs::exists(CommandFolder() + "/one/s1.dcm"));  // a folder only with the retrieval's clean-up
    EXPECT_TRUE(Imported.empty());
}

TEST_F(AmbrionTest, DicomLayersAndTheSeriesModule)
{
    auto c = MakeConnection();
    const std::string file = Image2D("pan.dcm", "PX");
    ASSERT_TRUE(c->Import2DImage(file, "m1", Patient, Study, 0));
    ASSERT_EQ(Imported.size(), 1u);
    const CSafePtr<CImageSeries>& series = Imported[0];
    const CSafePtr<CImage> image = series->GetImage(0);
    TDcmDataUtils& utils = *GetDefaultDcmDataUtils();
    std::string current, original;
    ASSERT_TRUE(utils.GetImageDicomData(current, image->info));
    ASSERT_TRUE(utils.GetImageDicomOriginalData(original, image->info));
    // Right after the import the current data and the preserved original are identical; nothing
    // has been edited yet.
    EXPECT_EQ(original, current);
    std::string module;
    ASSERT_TRUE(utils.GetSeriesDicomData(series->GetInfo(), module));
    TDcmXmlInfo data(module);
    // (0020,000E) is the Series Instance UID and (0008,0021), checked next, the Series Date, which
    // Image2D has removed from the file.
    EXPECT_EQ(data.GetTagValue(TDicomTag(0x0020, 0x000E)), kSeriesUid);  // present: kept
    // The missing Series Date comes from the series, which took the image's.
    EXPECT_EQ(data.GetTagValue(TDicomTag(0x0008, 0x0021)), "20240105") << module;
    EXPECT_TRUE(fs::exists(file));  // a direct import deletes nothing
}

TEST_F(AmbrionTest, ACarriedSeriesIsTakenOverWithANewIdentityInTheTargetStudy)
{
    CSafePtr<CImage> picture(new CImage(6, 4, 8, 1, CImage::TypeGrey));
    // The image's own XML carries a complete series with an old GUID, an old study and an extra
    // node. The import should take over the node but neither of the two identifiers.
    picture->info->ParseXml("<image><exported_images><current_series><image_series>"
                            "<Attribute name=\"guid\">0f0e0d0c-0000-4000-8000-00000000abcd</Attribute>"
                            "<Attribute name=\"study_guid\">old-study</Attribute><note>kept</note>"
                            "</image_series></current_series></exported_images></image>",
                            false);
    const std::string file = Store + "/carried.png";
    // The PNG has to carry the XML along, as the import below sees nothing but this file.
    CImageFormatContainer().Save(file.c_str(), picture, "", -1, false);
    auto c = MakeConnection();
    ASSERT_TRUE(c->Import2DImage(file, "m9", Patient, Study, 0));
    ASSERT_EQ(Imported.size(), 1u);
    const CSafePtr<CImageSeries>& series = Imported[0];
    const CSafePtr<CImage> image = series->GetImage(0);
    EXPECT_EQ(GetImageModality(image->info), rqitPhoto);  // the file names none
    // Once taken over by the series, the carried block is dropped from the image, so the old
    // identity does not live on there.
    EXPECT_FALSE(image->info->GetChild("exported_images").Get());
    ASSERT_TRUE(series->GetInfo()->GetChild("note").Get()) << series->GetXml();
    EXPECT_EQ(series->GetInfo()->GetChild("note")->GetValue(), "kept");
    // One identity: the series' own new GUID, also in its XML.
    EXPECT_EQ(GetSeriesGuid(series->GetInfo()), series->GetGuid().GetString());
    // Keeping the carried GUID would give this series the same identity as the one it was exported
    // from.
    EXPECT_NE(series->GetGuid().GetString(), "0f0e0d0c-0000-4000-8000-00000000abcd");
    EXPECT_EQ(series->GetInfoValue("study_guid"), Study->GetGuid().GetString());
    EXPECT_FALSE(series->GetInfoValue("DICOM_uid").empty());
    EXPECT_EQ(VddsId(series), "LOMVAR_3DTrova/m9");
    EXPECT_EQ(GetSeriesCreator(series->GetInfo()), static_cast<TRQSeriesCreator>(7));
}

TEST_F(AmbrionTest, WithoutAnOwnerToKeepTheSeriesNothingCountsAsImported)
{
    auto c = MakeConnection();
    // With no handler nobody sets ok, so both imports below must return false although the files
    // themselves are good.
    c->OnSeriesImported = nullptr;
    EXPECT_FALSE(c->Import2DImage(Image2D("pan.dcm", "PX"), "m1", Patient, Study, 0));
    // Two slices, because a single one would be refused for that reason and the result would say
    // nothing about the missing owner.
    for (int i : {1, 2}) Slice("ct/s" + std::to_string(i) + ".dcm", i);
    EXPECT_FALSE(c->Import3DImage(Store + "/ct", "m2", Patient, Study));
}

// ---- Through the container's setter and the shell's actions ----

class CSeriesDatabase : public TRQLiteDatabase {
public:
    using TRQLiteDatabase::GetSeries;
    // Returns every stored series whatever the patient or flag, so a second retrieval recognises
    // what the first one inserted.
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CPatient>, bool) override
    {
        list = Stored;
        return true;
    }
    // Appends to both lists together, so Stored[i] was inserted into the study Studies[i].
    bool InsertSeries(CSafePtr<CImageSeries>& series, CSafePtr<CStudy> study) override
    {
        Stored.push_back(series);
        Studies.push_back(study->GetGuid().GetString());
        return true;
    }
    std::list<CSafePtr<CImageSeries>> Stored;
    std::vector<std::string> Studies;
};

// A patient list reduced to the one question the actions ask: which patient is active. An empty
// Active stands for no open patient; closing always succeeds and changes nothing.
class CActivePatient : public IRQPatientList {
public:
    void AddPatient(const CSafePtr<CPatient>&, bool) override {}
    int GetPatientCount() const override { return Active.Get() ? 1 : 0; }
    CSafePtr<CPatient> GetActivePatient() const override { return Active; }
    bool CloseAllPatients() override { return true; }
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
    CSafePtr<CPatient> Active;
};

TEST_F(AmbrionTest, TheShellsActionsRunOnTheContainersConnection)
{
    TRQComponentContainer container;
    auto database = std::make_unique<CSeriesDatabase>();
    // The container takes over the database on the next line; this plain pointer lets the test
    // look inside and is valid only while the container keeps it.
    CSeriesDatabase* db = database.get();
    container.SetDatabase(std::move(database));
    CFakeMessages messages;
    container.SetMessageDialogs(&messages);
    std::vector<std::string> errors;
    container.OnError = [&](TRQComponentContainer*, TRQError& error) { errors.push_back(Message(error)); };
    CActivePatient* patients = nullptr;
    // Must be set before CreatePatientList, which calls it; the pointer kept here lets the test
    // switch the active patient later.
    container.Creators.PatientList = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<CActivePatient>();
        patients = made.get();
        return std::unique_ptr<IRQPatientList>(std::move(made));
    };
    container.CreatePatientList();
    container.Components.GetActiveStudy = [this] { return Study; };
    // Runs an action by its name as the shell would, with a fresh handler each time, so no state
    // passes from one call to the next except through the container.
    auto run = [&](const char* name) {
        TRQActionHandler handler(container.Components);
        TRQAction action(container.GetActionContainer(), name);
        handler.HandleAction(&action);
    };

    // The viewer edition: no connection, both actions do nothing.
    run("ActionAmbrionSendPatient");
    // No command file in the log means the program was never started.
    EXPECT_FALSE(fs::exists(LogFolder + "/1.ini"));

    container.SetAmbrionConnection(std::make_unique<TRQAmbrionConnection>(MMIFolder, TempRoot));
    ASSERT_NE(container.GetAmbrionConnection(), nullptr);
    run("ActionAmbrionSendPatient");  // no active patient yet
    EXPECT_FALSE(fs::exists(LogFolder + "/1.ini"));

    patients->Active = Patient;
    run("ActionAmbrionSendPatient");
    // The two earlier attempts sent nothing, so this is the first request and gets the number 1.
    EXPECT_EQ(TRQIniFile(LogFolder + "/1.ini").ReadString("PATIENT", "PATID", ""), "P-3D");

    Image2D("pan.dcm", "PX");
    for (int i : {1, 2}) Slice("ct/s" + std::to_string(i) + ".dcm", i);
    SetStore({{"m-pan", 3, "pan.dcm", ""}, {"m-ct", 31, "ct", ""}});
    run("ActionAmbrionRetrieveImages");
    ASSERT_EQ(db->Stored.size(), 2u);
    EXPECT_EQ(db->Studies, (std::vector<std::string>{Study->GetGuid().GetString(), Study->GetGuid().GetString()}));
    EXPECT_EQ(VddsId(db->Stored.back()), "LOMVAR_3DTrova/m-ct");
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].first, "2 image(s) were successfully imported.");
    EXPECT_EQ(messages.Messages[0].second, rqmtInformation);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(CountEntries(CommandFolder()), 0);

    // Both images now come back from the database as existing series, so nothing is inserted
    // twice.
    run("ActionAmbrionRetrieveImages");
    ASSERT_EQ(messages.Messages.size(), 2u);
    EXPECT_EQ(messages.Messages[1].first, "All images for this patient have already been imported.");
    EXPECT_EQ(db->Stored.size(), 2u);

    // Taking the connection away must also clear the pointer in Components, or the actions would
    // go on using a destroyed object.
    container.SetAmbrionConnection(nullptr);
    EXPECT_EQ(container.Components.AmbrionConnection, nullptr);
}

}  // namespace
