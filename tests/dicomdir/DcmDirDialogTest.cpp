// The DICOMDIR dialog's plain model: database entries and their XML, file
// names of exported images, the import walk and the export run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "DcmDirTestFiles.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDirDialog.h"
#include "dicomdir/DcmDirProcessor.h"
#include "dicomdir/DcmDirTree.h"
#include "dicomdir/DcmDirWriter.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "image/dicom/DicomConverter.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageInfo.h"

namespace dcm_dir_dialog_test {

using namespace dcmdirtest;

namespace {

// Builds the smallest image the tests need: 4 by 4 pixels, 8 bit, one constant grey. The info node
// is assigned before the modality, because SetImageModality writes into that node. SetNewImageGuid
// runs for each image, so the images of one series stay distinguishable.
TImagePtr GreyImage(TRQImageType type)
{
    TImagePtr image(new CImage(4, 4, 8, 1, CImage::TypeGrey));
    image->Fill(7);
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetNewImageGuid(image);
    SetImageModality(image->info, type);
    return image;
}

// Derives the ID from the last name, so Patient("Smith") carries "ID-Smith". Each call makes a new
// object, even for a name used before; a test that needs the same patient twice has to keep the
// pointer.
TPatientPtr Patient(const std::string& last)
{
    TPatientPtr patient(new CPatient(CGuid(0)));
    patient->SetValue("last_name", last);
    patient->SetValue("first_name", "Ann");
    patient->SetValue("patient_id", "ID-" + last);
    return patient;
}

// Gives the series as many separate one-frame images as asked for. The default type, rqitCephalo,
// is the one the expected file names of the export tests rest on: its images come out with the
// prefix DX.
TSeriesPtr Series(int images, TRQImageType type = rqitCephalo)
{
    TSeriesPtr series(new CImageSeries(CGuid(0)));
    for (int i = 0; i < images; ++i)
        series->AddImage(GreyImage(type));
    return series;
}

// Counts the items of sequence (0004,1220), the directory records, in document order. The result
// -1 means that the sequence could not be opened, so it stays apart from 0, an existing but empty
// directory. Found guids are appended to the vector, which is not cleared first.
int RecordCount(const std::string& xml, std::vector<std::string>* guids = nullptr)
{
    TDcmXmlInfo info(xml);
    if (!info.OpenSequence(false, TDicomTag(0x0004, 0x1220)))
        return -1;
    int n = 0;
    // The argument of OpenNextItem is false on the first call and true on every later one.
    // CloseItem at the end of each pass has to come before the next item is opened.
    for (bool first = true; info.OpenNextItem(!first); first = false) {
        ++n;
        if (guids) {
            // The guid is an attribute of the item element itself and not a DICOM tag, so the
            // item's XML is parsed again as a plain node to reach it.
            CXmlTreeNode node;
            node.ParseXml(info.GetCurrentItemXml());
            guids->push_back(node.AttributeValue("ItemGuid"));
        }
        info.CloseItem();
    }
    return n;
}

// A progress dialog that records and can cancel after a number of pumps.
class TFakeProgress : public IDcmDirProgress {
public:
    void SetText(const std::string& text) override { Texts.push_back(text); }
    int GetProgress() const override { return Position; }
    void SetProgress(int position) override { Position = position; }
    int GetMaxProgress() const override { return 100; }
    void ForceUpdate() override {}
    // Runs OnPump inside the dialog's own message pump, which lets a test act in the middle of a
    // run as a user's click would. An empty OnPump is allowed; the pump is then only counted.
    void ProcessMessages() override
    {
        ++Pumps;
        if (OnPump)
            OnPump();
    }
    // The three flags are only ever set here, never cleared. A test that runs the dialog twice has
    // to reset them itself, or it sees the result of the first run.
    void ClickOk() override { Ok = true; }
    void ClickCancel() override { Cancelled = true; }
    void TriggerError() override { ErrorTriggered = true; }

    std::vector<std::string> Texts;
    int Position = 0;
    int Pumps = 0;
    bool Ok = false;
    bool Cancelled = false;
    bool ErrorTriggered = false;
    std::function<void()> OnPump;
};

// Keeps what the dialog hands to its form and answers with what a test put in. Index and Anonymize
// play the user's choices and are written directly by the tests. Index starts at -1, so that a 0
// chosen by the dialog can be told from no choice at all.
class TFakeForm : public IDcmDirForm {
public:
    void SetXml(const std::string& xml) override { Xml = xml; }
    void AddPatient(const std::string& xml) override { Added.push_back(xml); }
    void UpdatePatientCheckBoxes() override {}
    std::vector<std::string> GetModalityNames() const override { return Names; }
    void SetModalityNames(const std::vector<std::string>& names) override { Names = names; }
    void SetDefaultModality(const std::string&) override {}
    int GetModalityIndex() const override { return Index; }
    void SetModalityIndex(int index) override { Index = index; }
    bool IsAnonymizeChecked() const override { return Anonymize; }

    std::string Xml;
    std::vector<std::string> Added;
    std::vector<std::string> Names;
    int Index = -1;
    bool Anonymize = false;
};

// Writes synchronously; names listed in Fail are reported as not written.
class TFakeSaver : public IDcmDirImageSaver {
public:
    // Reports each file and then the end of the batch before it returns, so IsBusy can answer
    // false at all times. Nothing reaches the disk. The names are read by the index of the images,
    // so both vectors need the same length. The result is true even when single files are reported
    // as not written.
    bool Start(const std::vector<TImagePtr>& images, const std::vector<std::string>& names) override
    {
        for (std::size_t k = 0; k < images.size(); ++k) {
            const bool written = Fail.count(names[k]) == 0;
            // Records each name handed over, including those listed in Fail. An empty Written
            // therefore shows that the dialog never got as far as saving.
            Written.push_back(names[k]);
            if (OnFileReady)
                OnFileReady(names[k], written);
        }
        if (OnAllFilesReady)
            OnAllFilesReady();
        return true;
    }
    bool IsBusy() const override { return false; }
    void Stop() override {}
    std::vector<std::string> Written;
    // Used as a set: only the presence of a key counts, not its number. The key has to equal the
    // full path the dialog passes, folder and slashes included.
    std::map<std::string, int> Fail;
};


// ---- Entries ----

TEST(DcmDirEntries, XmlOfEntriesAndSelectedSeries)
{
    // No entries still give a document with an empty sequence, hence 0 and not -1.
    EXPECT_EQ(RecordCount(GetDicomDirXml({})), 0);
    TPatientPtr patient = Patient("Smith");
    TDBEntryPtr patientEntry(new TDBEntry(false));
    patientEntry->Patient = patient;
    EXPECT_EQ(RecordCount(GetDicomDirXml({patientEntry})), 1);

    TSeriesPtr series = Series(3);
    TDBEntryPtr seriesEntry(new TDBEntry(true));
    seriesEntry->Series = series;
    TDBEntryPtr studyEntry(new TDBEntry(false));
    studyEntry->Study = TStudyPtr(new CStudy(patient->GetGuid()));
    studyEntry->Children.push_back(seriesEntry);
    patientEntry->Children.push_back(studyEntry);
    std::vector<std::string> guids;
    // One patient, one study, one series and three images make 6 records, listed parent before
    // child. Index 0 is the patient, 1 the study, 2 the series and 3 to 5 the images.
    EXPECT_EQ(RecordCount(GetDicomDirXml({patientEntry}), &guids), 6);
    // Image records carry the guid of their series and not one of their own, so a checked image
    // leads back to the series that has to be exported.
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(guids[i], series->GetGuid().GetString());

    const std::string guid = series->GetGuid().GetString();
    // The list holds one guid per line, and the blank after the guid must not prevent the match.
    // The two checks further down fix the other side: the comparison respects letter case, and an
    // empty list contains nothing.
    EXPECT_TRUE(IsGuidInList(guid, "x\n" + guid + " \ny"));
    std::string upper = guid;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(IsGuidInList(guid, upper));
    EXPECT_FALSE(IsGuidInList(guid, ""));

    int calls = 0;
    // An empty selection visits nothing: the callback is not called, and a null pointer is
    // accepted for the list of found entries.
    EXPECT_TRUE(CollectSelectedSeries(
                    patientEntry, "", TPatientPtr(), TStudyPtr(),
                    [&](const TSeriesPtr&, const TPatientPtr&, const TStudyPtr&) { ++calls; }, nullptr)
                    .empty());
    EXPECT_EQ(calls, 0);
    std::vector<TDBEntry*> found;
    // The walk starts with a null patient and a null study. The callback still receives both,
    // because they are picked up from the entries passed on the way down to the series.
    dcmdir::TSeriesList list = CollectSelectedSeries(
        patientEntry, guid, TPatientPtr(), TStudyPtr(),
        [&](const TSeriesPtr&, const TPatientPtr& p, const TStudyPtr& s) {
            ++calls;
            EXPECT_EQ(p.Get(), patient.Get());
            EXPECT_EQ(s.Get(), studyEntry->Study.Get());
        },
        &found);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(found.size(), 1u);
    // The found entries are plain pointers to the nodes of the tree passed in, not copies, so they
    // are valid only as long as that tree is held.
    EXPECT_EQ(found[0], seriesEntry.Get());
}

// ---- Names ----

TEST(DcmDirNames, FileIdsAndFolders)
{
    // Stores DICOM data with the given modality in the image's info, while the image type stays
    // rqitCephalo. The file prefix can thus be traced to tag (0008,0060). An empty argument leaves
    // the tag out altogether instead of writing an empty one.
    auto withModality = [](const std::string& modality) {
        TImagePtr image = GreyImage(rqitCephalo);
        TDcmXmlInfo data;
        if (!modality.empty())
            data.SetTagValue(modality, TDicomTag(0x0008, 0x0060));
        GetDefaultDcmDataUtils()->SetImageDicomData(data.GetXml(), image->info);
        return image;
    };
    // An ID has exactly eight characters. Two letters of modality leave six digits, so 12 becomes
    // IO000012. The number 99999999 fills all eight places and the prefix is dropped; 123456789
    // has nine digits and keeps its first eight. Without a modality the number is padded with
    // zeros to eight.
    EXPECT_EQ(MakeDicomImageFileId(1, withModality("DX")), "DX000001");
    EXPECT_EQ(MakeDicomImageFileId(12, withModality("IO")), "IO000012");
    EXPECT_EQ(MakeDicomImageFileId(123456789, withModality("DX")), "12345678");
    EXPECT_EQ(MakeDicomImageFileId(99999999, withModality("DX")), "99999999");
    EXPECT_EQ(MakeDicomImageFileId(1, withModality("")), "00000001");

    // The first number counts patients, the second series. An anonymised folder starts with PAT
    // instead of letters of the name; the parts are joined by a backslash, as in a DICOM file ID,
    // and not by the separator of the file system.
    EXPECT_EQ(MakeDicomImageFolder(1, 1, true, Patient("Smith")), "PAT00001\\S0000001");
    EXPECT_EQ(MakeDicomImageFolder(3, 1, false, Patient("Smith")), "SMI00003\\S0000001");
    // A name shorter than three letters leaves more room for digits: NG takes two places, so 12 is
    // padded to six digits and the part still has eight characters.
    EXPECT_EQ(MakeDicomImageFolder(12, 2, false, Patient("Ng")), "NG000012\\S0000002");
    // The two bytes C3 BC are one letter in UTF-8 and give one underscore. The three characters
    // taken from the name are therefore M, underscore and L, not M and two underscores.
    EXPECT_EQ(MakeDicomImageFolder(1, 1, false, Patient("M\xC3\xBCller")), "M_L00001\\S0000001");
    // Letters are raised to upper case and the hyphen is replaced by the given text, while the
    // space stays.
    EXPECT_EQ(FilterDicomFileIdChars("ab-c d", "_"), "AB_C D");
}

// ---- Export ----


struct TExportFixture : ::testing::Test {
    TTempFolder folder;
    TDcmDirDialog dialog;
    TFakeProgress progress;
    TFakeForm form;
    // Only observes the saver, which the dialog owns. It must not be used after a test has
    // installed another saver.
    TFakeSaver* saver = nullptr;
    // Stands for the database: the series of each study with their archived flags, keyed by the
    // address of the study. A study that was never entered yields two empty lists.
    std::map<CStudy*, std::pair<dcmdir::TSeriesList, TBoolVector>> seriesOf;

    TExportFixture()
    {
        dialog.SetProgress(&progress);
        dialog.SetForm(&form);
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
        auto fake = std::make_unique<TFakeSaver>();
        saver = fake.get();
        dialog.SetImageSaver(std::move(fake));
        dialog.OnGetStudySerieses = [this](TDcmDirDialog*, const TStudyPtr& study, dcmdir::TSeriesList& series,
                                           TBoolVector& archived) {
            series = seriesOf[study.Get()].first;
            archived = seriesOf[study.Get()].second;
        };
        // The folder of this path is where the exported tree goes; the expected file names below
        // are built from it.
        dialog.DicomDirPath = (folder.Path() / "DICOMDIR").string();
    }

    // Lists a patient with one study of the given series; answers the XML.
    std::string AddPatient(const TPatientPtr& patient, const dcmdir::TSeriesList& series, const TBoolVector& archived)
    {
        TStudyPtr study(new CStudy(patient->GetGuid()));
        // Has to be filled before the dialog is called, because the dialog asks OnGetStudySerieses
        // for the series while it adds the patient.
        seriesOf[study.Get()] = {series, archived};
        std::string xml;
        EXPECT_TRUE(dialog.AddPatientToExportList(patient, {study}, xml));
        return xml;
    }

    // Everything listed, as the browser's result.
    void SelectAll(const std::vector<std::string>& patientXml)
    {
        // One list collects the patients of all the XML texts, since FillPatientList adds to what
        // is already there. A failing ASSERT leaves only this helper, so SelectionXml then keeps
        // its earlier value.
        TDirItemList patients;
        for (const std::string& xml : patientXml)
            ASSERT_TRUE(FillPatientList(xml, patients, false, nullptr));
        // Checking the patient is enough: its studies, series and images are selected with it, as
        // the exported files of the tests show.
        for (const TDirItemPtr& p : patients)
            SetItemChecked(*p, true);
        dialog.SelectionXml = GetResultXml(patients);
    }
};


TEST_F(TExportFixture, TwoPatientsAnonymisedGiveTheDescribedFileTree)
{
    std::vector<std::string> xml;
    xml.push_back(AddPatient(Patient("Smith"), {Series(2)}, {false}));
    xml.push_back(AddPatient(Patient("Jones"), {Series(2)}, {false}));
    // Patient, study, series and two images: 1 + 1 + 1 + 2 = 5.
    EXPECT_EQ(RecordCount(xml[0]), 5);
    SelectAll(xml);
    // Set after the patients were listed, so the choice takes effect when the run names its
    // folders.
    form.Anonymize = true;
    ASSERT_TRUE(dialog.RunExport());
    EXPECT_TRUE(progress.Ok);
    const std::string base = folder.Path().string();
    // The patient number goes on from 1 to 2, while series and image numbers start again at 1 for
    // each patient. On disk the parts are joined by slashes, and the list has no newline after its
    // last name.
    const std::string expected = base + "/PAT00001/S0000001/DX000001\n" + base + "/PAT00001/S0000001/DX000002\n" +
                                 base + "/PAT00002/S0000001/DX000001\n" + base + "/PAT00002/S0000001/DX000002";
    EXPECT_EQ(dialog.ExportedFiles, expected);
    // A completed run empties the list of entries, so the next export starts from nothing.
    EXPECT_TRUE(dialog.ExportEntries.empty());
}

TEST_F(TExportFixture, UnwrittenFileIsLeftOutAndCancelStopsTheRun)
{
    std::vector<std::string> xml;
    xml.push_back(AddPatient(Patient("Smith"), {Series(2), Series(2)}, {false, false}));
    SelectAll(xml);
    const std::string base = folder.Path().string();
    // Hits the second image of the first series. The run still succeeds: the file moves to
    // FailedFiles, the other three stay in the list, and the numbering of the second series is not
    // affected.
    saver->Fail[base + "/SMI00001/S0000001/DX000002"] = 1;
    ASSERT_TRUE(dialog.RunExport());
    EXPECT_EQ(dialog.ExportedFiles, base + "/SMI00001/S0000001/DX000001\n" + base + "/SMI00001/S0000002/DX000001\n" +
                                        base + "/SMI00001/S0000002/DX000002");
    ASSERT_EQ(dialog.FailedFiles.size(), 1u);

    // Cancel during the first series: no further series starts.
    xml.clear();
    saver->Written.clear();
    xml.push_back(AddPatient(Patient("Smith"), {Series(2), Series(2)}, {false, false}));
    SelectAll(xml);
    // Still true from the first run; without the reset the last check would judge the wrong run.
    progress.Ok = false;
    // Asks for the abort on every pump, so it is requested at the first chance the dialog gives.
    progress.OnPump = [this] { dialog.RequestExportAbort(); };
    EXPECT_FALSE(dialog.RunExport());
    // The limit is an upper bound, not an exact count: the first series has two images, and
    // whether they are written depends on when the request is noticed. A third name could only
    // come from the second series.
    EXPECT_LE(saver->Written.size(), 2u);
    EXPECT_FALSE(progress.Ok);
}

TEST_F(TExportFixture, MissingFolderArchivedSeriesAndRefusedPatients)
{
    std::vector<std::string> boxes;
    dialog.ShowErrorBox = [&boxes](const std::string& text) { boxes.push_back(text); };
    std::vector<std::string> xml;
    TPatientPtr smith = Patient("Smith");
    xml.push_back(AddPatient(smith, {Series(1)}, {false}));
    xml.push_back(AddPatient(Patient("Jones"), {Series(1)}, {false}));
    SelectAll(xml);
    dialog.DicomDirPath = (folder.Path() / "missing" / "DICOMDIR").string();
    dialog.RunExport();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(saver->Written.empty());

    // The same patient again is refused.
    std::string again;
    // Hands over the same object that is already listed and leaves the studies and the flag as
    // they came in.
    dialog.OnGetExportPatient = [&](TDcmDirDialog*, TPatientPtr& patient, TStudyList&, bool&) { patient = smith; };
    xml.clear();
    // Puts smith on the list directly, with a study that has no series. AddPatientToExportList
    // accepts him; it is the click below that finds him already listed, shows one box and adds
    // nothing to the form.
    xml.push_back(AddPatient(smith, {}, {}));
    boxes.clear();
    form.Added.clear();
    dialog.OnDcmDirAddExportPatientClick();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(form.Added.empty());

    // An archived series without a restore handler ends the run.
    dialog.ExportEntries.clear();
    xml.clear();
    xml.push_back(AddPatient(Patient("Brown"), {Series(1)}, {true}));
    SelectAll(xml);
    // Back to the folder that exists, so that the run gets as far as the archived series and does
    // not end at the folder.
    dialog.DicomDirPath = (folder.Path() / "DICOMDIR").string();
    std::vector<std::string> errors;
    dialog.OnError = [&errors](TDcmDirDialog*, TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
    saver->Written.clear();
    EXPECT_FALSE(dialog.RunExport());
    EXPECT_TRUE(saver->Written.empty());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Error generating images for dicom export"), errors.end());

    // An archived-list shorter than the series list refuses the patient.
    std::string none;
    TStudyPtr study(new CStudy(smith->GetGuid()));
    // Two series but one flag. The dialog is called directly here, because the fixture's
    // AddPatient expects success. The refused patient leaves the XML text empty.
    seriesOf[study.Get()] = {{Series(1), Series(1)}, {false}};
    EXPECT_FALSE(dialog.AddPatientToExportList(Patient("White"), {study}, none));
    EXPECT_EQ(none, "");
}

TEST_F(TExportFixture, VolumeExportTypeFollowsTheModalityChoiceAndReplacementsPerRun)
{
    dialog.UpdateModalities();
    // The two choices are, in this order, enhanced CT at index 0 and CT at index 1, as the runs
    // below confirm. UpdateModalities selects the one named by Default3DDcmModality.
    EXPECT_EQ(form.Names.size(), 2u);
    EXPECT_EQ(form.Index, 0);
    dialog.Default3DDcmModality = "CT";
    dialog.UpdateModalities();
    EXPECT_EQ(form.Index, 1);

    TSeriesPtr volume(new CImageSeries(CGuid(0)));
    // The 3 is the number of frames, on which the counts below depend: the same volume gives three
    // images as CT and a single one as enhanced CT.
    TImagePtr image(new CImage(4, 4, 12, 2, 3, CImage::TypeGrey));
    image->Fill(100);
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetNewImageGuid(image);
    SetImageModality(image->info, rqitCBCTVolume);
    volume->AddImage(image);
    std::list<TImagePtr> images;
    // Plays the user changing the choice. Generating the images reads the index from the form and
    // writes the chosen name back to Default3DDcmModality.
    form.Index = 1;
    dialog.GenerateExportableDicomImages(volume, Patient("A"), TStudyPtr(new CStudy(CGuid(0))), images);
    EXPECT_EQ(images.size(), 3u);  // CT: one per frame
    EXPECT_EQ(dialog.Default3DDcmModality, "CT");
    // Emptied so that the next count covers the second call alone.
    images.clear();
    form.Index = 0;
    dialog.GenerateExportableDicomImages(volume, Patient("A"), TStudyPtr(new CStudy(CGuid(0))), images);
    EXPECT_EQ(images.size(), 1u);  // enhanced CT
    EXPECT_EQ(dialog.Default3DDcmModality, "Enhanced CT");
}

// ---- Import ----


struct TImportFixture : ::testing::Test {
    TTempFolder folder;
    TDcmDirDialog dialog;
    TFakeProgress progress;
    TFakeForm form;
    std::vector<std::string> events;
    std::vector<std::string> loaded;

    TImportFixture()
    {
        dialog.SetProgress(&progress);
        dialog.SetForm(&form);
        // The name is recorded before loading, so an attempt that fails is counted as well. The
        // file itself is really read.
        dialog.LoadImageFile = [this](const std::string& name) {
            loaded.push_back(name);
            return LoadDicomImage(name.c_str());
        };
        dialog.OnAddPatient = [this](TDcmDirDialog*, const TPatientPtr&, bool& ok) {
            events.push_back("patient");
            ok = true;
        };
        dialog.OnAddStudy = [this](TDcmDirDialog*, const TStudyPtr&, const TPatientPtr&, bool& ok) {
            events.push_back("study");
            ok = true;
        };
        // Records the number of images in the event's name, so "series1" is a series of one image.
        // The flag is left as the dialog passed it, unlike in the two handlers above.
        dialog.OnAddSeries = [this](TDcmDirDialog*, const TSeriesPtr& series, const TStudyPtr&, const TPatientPtr&,
                                    bool&) { events.push_back("series" + std::to_string(series->GetImageCount())); };
        // File IDs are resolved against the folder of this file, so IMG\IM1 means IMG/IM1 beside
        // the DICOMDIR.
        dialog.ImportFileName = (folder.Path() / "DICOMDIR").string();
    }

    // Uses EXPECT and not ASSERT, because a googletest ASSERT returns without a value and cannot
    // stand in a function that returns a string.
    std::string DicomDirXml()
    {
        std::string xml, errors;
        EXPECT_TRUE(LoadDicomDirXml(folder / "DICOMDIR", xml, errors)) << errors;
        return RemoveInactiveRecords(xml);
    }
};


TEST_F(TImportFixture, DicomDirOfDcmtkImportsTreeEventsAndImages)
{
    if (!testprocess::HasProgram("dcmmkdir"))
        GTEST_SKIP() << "dcmmkdir (Debian package dcmtk) is not installed";
    // The three files differ only in their instance UID and number, so the tool sorts them under
    // one patient, one study and one series.
    for (int i = 0; i < 3; ++i) {
        TFileSpec spec;
        spec.StudyDate = "20240102";
        spec.Extra = {{DCM_StudyID, "S1"}, {DCM_PatientSex, "F"}, {DCM_PatientBirthDate, "19800101"}};
        spec.SopUid += "." + std::to_string(i + 1);
        spec.InstanceNumber = std::to_string(i + 1);
        ASSERT_TRUE(WriteDicomFile(folder / ("IMG/IM" + std::to_string(i + 1)), spec));
    }
    std::string output;
    // Starts at -1, so a program that never ran cannot pass for one that ended with 0.
    int exitCode = -1;
    ASSERT_TRUE(testprocess::RunProgram(
        {"dcmmkdir", "+r", "+I", "+id", folder.Path().string(), "+D", folder / "DICOMDIR", "IMG"}, output, exitCode));
    ASSERT_EQ(exitCode, 0) << output;
    dialog.SelectionXml = DicomDirXml();
    dialog.PerformImport();
    EXPECT_FALSE(progress.Cancelled);
    // Three non-CT images of one SERIES record: three series of one image.
    // The first image's sex and birth date, which the PATIENT record lacks,
    // offer the patient once more.
    EXPECT_EQ(events, (std::vector<std::string>{"patient", "study", "series1", "patient", "series1", "series1"}));
    // Each file is opened once, although the patient is offered twice.
    EXPECT_EQ(loaded.size(), 3u);
    EXPECT_TRUE(dialog.ImportEntries.empty());
}

// A medium whose files are named in lower case, as a copy from another
// system leaves them, and whose DICOMDIR dcmmkdir wrote with its IDs mapped to
// upper case: each ID finds its file without letter case.
TEST_F(TImportFixture, UpperCaseIdsOfDcmtkFindFilesNamedInLowerCase)
{
    if (!testprocess::HasProgram("dcmmkdir") || !testprocess::HasProgram("dcmdump"))
        GTEST_SKIP() << "dcmmkdir and dcmdump (Debian package dcmtk) are not installed";
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        TFileSpec spec;
        spec.SopUid += "." + std::to_string(i + 1);
        spec.InstanceNumber = std::to_string(i + 1);
        const std::string name = folder / ("img/im" + std::to_string(i + 1));
        ASSERT_TRUE(WriteDicomFile(name, spec));
        // The canonical form needs an existing file, so it is taken after writing. It makes the
        // comparison below independent of how the dialog spells the path.
        files.push_back(std::filesystem::canonical(name).string());
    }
    std::string output;
    int exitCode = -1;
    ASSERT_TRUE(testprocess::RunProgram(
        {"dcmmkdir", "+r", "+m", "+I", "+id", folder.Path().string(), "+D", folder / "DICOMDIR", "img"}, output,
        exitCode));
    ASSERT_EQ(exitCode, 0) << output;
    // The IDs as the reference wrote them: upper case, unlike the names.
    ASSERT_TRUE(testprocess::RunProgram({"dcmdump", folder / "DICOMDIR"}, output, exitCode));
    // Confirms the premise of the test: had the tool kept the lower case, the import would succeed
    // without any matching across letter case.
    EXPECT_NE(output.find("[IMG\\IM1]"), std::string::npos) << output;
    EXPECT_NE(output.find("[IMG\\IM2]"), std::string::npos) << output;
    dialog.SelectionXml = DicomDirXml();
    dialog.PerformImport();
    EXPECT_FALSE(progress.Cancelled);
    std::vector<std::string> opened;
    for (const std::string& name : loaded)
        opened.push_back(std::filesystem::canonical(name).string());
    // The expected files were collected in ascending order, so sorting makes the check independent
    // of the order of loading.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, files);
}

// The patient of a DICOMDIR is its record's Patient ID (as dcmdump reads it)
// with the alphabetic group of its name, unless its image files are this
// system's own: then the first of their Other Patient IDs is the patient's
// number and the third the social security number.
TEST_F(TImportFixture, ThePatientIdOfAnotherMakersMediumIsItsPatientId)
{
    // Both passes use the same patient data; only the private creator added for the second one
    // differs. The different results can therefore come from nothing else.
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "this system's files" : "another maker's files");
        TTempFolder medium;
        TFileSpec spec;
        spec.PatientId = "X-9";
        // The name has three groups separated by equals signs. Only the first, alphabetic one may
        // reach last_name and first_name. The character set added below declares the text as
        // UTF-8.
        spec.PatientName = "Yamada^Tarou=\u5C71\u7530^\u592A\u90CE=\u3084\u307E\u3060^\u305F\u308D\u3046";
        // In the file the value reads P-OWN, two backslashes, S-55. The backslash separates
        // values, so there are three: P-OWN, an empty one and S-55. That is why the number of the
        // social security is the third.
        spec.Extra = {{DCM_SpecificCharacterSet, "ISO_IR 192"}, {DCM_RETIRED_OtherPatientIDs, "P-OWN\\\\S-55"}};
        if (own)
            spec.Extra.push_back({DcmTagKey(0x000D, 0x0010), GetOwnPrivateCreatorCode()});
        ASSERT_TRUE(WriteDicomFile(medium / "IMG/IM1", spec));
        std::string errors;
        ASSERT_TRUE(CreateDicomDirFile(medium / "DICOMDIR", (medium / "IMG/IM1") + "\n", errors)) << errors;
        std::string dump;
        int exitCode = -1;
        // The tool only confirms that the directory record holds X-9. Where it is not installed
        // the check is passed over and the test goes on.
        if (testprocess::RunProgram({"dcmdump", "-q", "+U8", medium / "DICOMDIR"}, dump, exitCode)) {
            EXPECT_NE(dump.find("(0010,0020) LO [X-9]"), std::string::npos) << dump;
        }

        // A new dialog for each pass, so nothing of the first import carries over into the second;
        // only progress and form are shared.
        TDcmDirDialog importer;
        importer.SetProgress(&progress);
        importer.SetForm(&form);
        importer.LoadImageFile = [](const std::string& name) { return LoadDicomImage(name.c_str()); };
        // Keeps the patient offered last, since the dialog may offer one again when an image adds
        // data that its record lacks.
        TPatientPtr offered;
        importer.OnAddPatient = [&offered](TDcmDirDialog*, const TPatientPtr& patient, bool& ok) {
            offered = patient;
            ok = true;
        };
        importer.OnAddStudy = [](TDcmDirDialog*, const TStudyPtr&, const TPatientPtr&, bool& ok) { ok = true; };
        importer.OnAddSeries = [](TDcmDirDialog*, const TSeriesPtr&, const TStudyPtr&, const TPatientPtr&,
                                  bool& ok) { ok = true; };
        importer.ImportFileName = (medium.Path() / "DICOMDIR").string();
        std::string xml;
        ASSERT_TRUE(LoadDicomDirXml(medium / "DICOMDIR", xml, errors)) << errors;
        importer.SelectionXml = RemoveInactiveRecords(xml);
        importer.PerformImport();
        ASSERT_TRUE(offered.Get());
        // The Patient ID is kept in DICOM_patient_id in both cases. Only for own files do the
        // other IDs take over patient_id and social_security; otherwise the latter stays empty.
        EXPECT_EQ(offered->GetValue("patient_id"), own ? "P-OWN" : "X-9");
        EXPECT_EQ(offered->GetValue("DICOM_patient_id"), "X-9");
        EXPECT_EQ(offered->GetValue("social_security"), own ? "S-55" : "");
        EXPECT_EQ(offered->GetValue("last_name"), "Yamada");
        EXPECT_EQ(offered->GetValue("first_name"), "Tarou");
    }
}

TEST_F(TImportFixture, RefusedStudyAndFileIdsOutsideTheFolder)
{
    {
        std::ofstream canary((folder.Path().parent_path() / "canary").string());
        canary << "secret";
    }
    // Values go into the XML as they are, without escaping, so they must not contain markup
    // characters.
    auto tag = [](const char* e, const std::string& v) {
        return std::string("<dicom_tag group=\"0x0004\" element=\"") + e + "\">" + v + "</dicom_tag>";
    };
    auto record = [&](const std::string& type, const std::string& more = "") {
        return "<dicom_item>" + tag("0x1430", type) + more + "</dicom_item>";
    };
    // Two file IDs that lead out of the medium's folder: one climbs to its parent, where the
    // canary file really exists, the other is an absolute path. As the first target exists, an
    // empty list of loaded names shows that the ID was refused and not merely unmatched.
    const std::string xml = MakeDirectoryRecordXml(
        record("PATIENT") + record("STUDY") + record("SERIES") +
        record("IMAGE", tag("0x1500", "..\\canary") + tag("0x1510", "1.2.840.10008.5.1.4.1.1.1.1")) +
        record("IMAGE", tag("0x1500", "/etc/passwd")));
    // Replaces the fixture's handler, so that the patient is accepted but its study is not.
    dialog.OnAddStudy = [](TDcmDirDialog*, const TStudyPtr&, const TPatientPtr&, bool& ok) { ok = false; };
    std::vector<std::string> errors;
    dialog.OnError = [&errors](TDcmDirDialog*, TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
    EXPECT_FALSE(dialog.CreateClassesFromXml(xml));
    EXPECT_TRUE(loaded.empty());
    ASSERT_EQ(dialog.ImportEntries.size(), 1u);
    // What was accepted loses its check mark and what was refused keeps it. The entries stay
    // listed, and the form receives XML for them again.
    EXPECT_FALSE(dialog.ImportEntries[0]->Checked);
    ASSERT_GE(dialog.ImportEntries[0]->Children.size(), 1u);
    EXPECT_TRUE(dialog.ImportEntries[0]->Children[0]->Checked);
    EXPECT_FALSE(form.Xml.empty());
    // Has to be an ASSERT, because back() on an empty vector is undefined. Only the first 38
    // characters of the message are compared.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().substr(0, 38), "Errors occurred while adding data to d");

    // A SERIES after a new PATIENT without its STUDY is erroneous XML.
    errors.clear();
    dialog.OnAddStudy = [](TDcmDirDialog*, const TStudyPtr&, const TPatientPtr&, bool& ok) { ok = true; };
    // The second PATIENT ends the first one's study, so the SERIES that follows has no study to
    // belong to and must not be attached to the earlier one.
    const std::string orphan =
        MakeDirectoryRecordXml(record("PATIENT") + record("STUDY") + record("PATIENT") + record("SERIES"));
    EXPECT_FALSE(dialog.CreateClassesFromXml(orphan));
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Erroneous directory record xml."), errors.end());
}

TEST_F(TImportFixture, CtSlicesGoSortedToTheVolumeBuilder)
{
    // Takes the group as well, because the instance number lies in group 0020 and not in 0004 like
    // the record tags.
    auto tag = [](const char* g, const char* e, const std::string& v) {
        return std::string("<dicom_tag group=\"") + g + "\" element=\"" + e + "\">" + v + "</dicom_tag>";
    };
    std::string records = "<dicom_item>" + tag("0x0004", "0x1430", "PATIENT") + "</dicom_item>" + "<dicom_item>" +
                          tag("0x0004", "0x1430", "STUDY") + "</dicom_item>" + "<dicom_item>" +
                          tag("0x0004", "0x1430", "SERIES") + "</dicom_item>";
    // The order 3, none, 1 is deliberately unsorted. An empty number becomes -1 and so sorts to
    // the front, which gives -1, 1, 3. The blanks around the class UID must not keep the slices
    // from being recognised as CT.
    for (const char* number : {"3", "", "1"})
        records += "<dicom_item>" + tag("0x0004", "0x1430", "IMAGE") +
                   tag("0x0004", "0x1510", " 1.2.840.10008.5.1.4.1.1.2 ") + tag("0x0020", "0x0013", number) +
                   "</dicom_item>";
    std::vector<int> order;
    // Takes the place of the volume builder: it notes the order of the slices and returns one
    // image, so three slices end as a series of one image.
    dialog.OnCreateCBCTImage = [&](TDcmDirDialog*, const TCBCTImportInfoVector& slices, TImagePtr& image,
                                   bool& result) {
        for (const TCBCTImportInfo& slice : slices)
            order.push_back(slice.InstanceNumber);
        image = GreyImage(rqitCBCTVolume);
        result = true;
    };
    EXPECT_TRUE(dialog.CreateClassesFromXml(MakeDirectoryRecordXml(records)));
    EXPECT_EQ(order, (std::vector<int>{-1, 1, 3}));
    EXPECT_EQ(events.back(), "series1");
}

// ---- Every export type on DICOMDIR media ----

TEST(DcmDirMedia, ExportTypesWithTheRealSaverMakeADicomDirThatDcmtkReads)
{
    TTempFolder folder;
    // The export types are set on the default object, since the test hands the dialog none of its
    // own.
    TDcmDataUtils& utils = *GetDefaultDcmDataUtils();
    TDcmDirDialog dialog;
    TFakeProgress progress;
    TFakeForm form;
    dialog.SetProgress(&progress);
    dialog.SetForm(&form);
    dialog.SetImageSaver(CreateDicomImageSaver());
    dialog.DicomDirPath = (folder.Path() / "DICOMDIR").string();
    const struct {
        TRQImageType imageType;
        TDcmExportType exportType;
    } kinds[] = {{rqitCephalo, 1}, {rqitPanorama, 3}, {rqitIntra, 5},
                 {rqitPhoto, 7},   {rqitCephalo, 10}, {rqitPhoto, 11}};
    dcmdir::TSeriesList seriesList;
    TBoolVector archived;
    for (const auto& kind : kinds) {
        utils.SetImageTypeExportType(kind.imageType, kind.exportType);
        TSeriesPtr series(new CImageSeries(CGuid(0)));
        series->AddImage(GreyImage(kind.imageType));
        // One flag is added for each series, because the dialog refuses a patient whose flags are
        // fewer than the series.
        seriesList.push_back(series);
        archived.push_back(false);
    }
    TPatientPtr patient = Patient("Media");
    TStudyPtr study(new CStudy(patient->GetGuid()));
    dialog.OnGetStudySerieses = [&](TDcmDirDialog*, const TStudyPtr&, dcmdir::TSeriesList& series, TBoolVector& flags) {
        series = seriesList;
        flags = archived;
    };
    std::string xml;
    ASSERT_TRUE(dialog.AddPatientToExportList(patient, {study}, xml));
    TDirItemList patients;
    ASSERT_TRUE(FillPatientList(xml, patients, false, nullptr));
    SetItemChecked(*patients[0], true);
    dialog.SelectionXml = GetResultXml(patients);
    ASSERT_TRUE(dialog.RunExport());
    EXPECT_TRUE(dialog.FailedFiles.empty());
    // Put back at once after the run, as other tests use the same default object.
    utils.SetDefaultExportTypeMappings();

    // DCMTK's own structured report and presentation state join them.
    std::string list = dialog.ExportedFiles + "\n";
    TFileSpec sr;
    sr.SopClass = UID_BasicTextSRStorage;
    sr.Modality = "SR";
    sr.WithPixels = false;
    sr.SopUid += ".8";
    sr.SeriesUid += ".8";
    // Copied from the report, so it has no pixels either. Its UIDs also start from the report's: a
    // UID that ended in .8 now ends in .89, which keeps the two files apart.
    TFileSpec pr = sr;
    pr.SopClass = UID_GrayscaleSoftcopyPresentationStateStorage;
    pr.Modality = "PR";
    pr.SopUid += "9";
    pr.SeriesUid += "9";
    ASSERT_TRUE(WriteDicomFile(folder / "OTHER/SR000001", sr));
    ASSERT_TRUE(WriteDicomFile(folder / "OTHER/PR000001", pr));
    list += (folder / "OTHER/SR000001") + "\n" + (folder / "OTHER/PR000001") + "\n";
    std::string errors;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", list, errors));
    EXPECT_EQ(errors, "");

    // Read back: the exported files as IMAGE records below one patient.
    std::string dirXml, readErrors;
    ASSERT_TRUE(LoadDicomDirXml(folder / "DICOMDIR", dirXml, readErrors));
    TDirItemList read;
    ASSERT_TRUE(FillPatientList(dirXml, read, false, nullptr));
    int images = 0;
    // Goes down patient, study and series and adds up the items below each series. The six
    // exported images are expected; the report and the presentation state do not count among them.
    for (const TDirItemPtr& p : read)
        for (const TDirItemPtr& s : p->Children)
            for (const TDirItemPtr& r : s->Children)
                images += static_cast<int>(r->Children.size());
    EXPECT_EQ(images, 6);

    std::string output;
    int exitCode = -1;
    // Checks with an independent reader that both extra files have records of their own kind.
    // Without the tool only this part is left out.
    if (testprocess::RunProgram({"dcmdump", folder / "DICOMDIR"}, output, exitCode)) {
        EXPECT_EQ(exitCode, 0);
        EXPECT_NE(output.find("SR DOCUMENT"), std::string::npos);
        EXPECT_NE(output.find("PRESENTATION"), std::string::npos);
    }
    TFileSpec more;
    more.SopUid += ".77";
    ASSERT_TRUE(WriteDicomFile(folder / "MORE/IM000001", more));
    // Lets the tool append a file to the finished DICOMDIR. It has to read and rewrite the
    // existing records for that, a stricter check than merely printing them.
    if (testprocess::RunProgram(
            {"dcmmkdir", "+A", "+I", "+id", folder.Path().string(), "+D", folder / "DICOMDIR", "MORE/IM000001"}, output,
            exitCode)) {
        EXPECT_EQ(exitCode, 0) << output;
    }
}

TEST_F(TExportFixture, PreviewGetsACopyOfEachImagesInfo)
{
    TSeriesPtr series = Series(2);
    const std::string xml = AddPatient(Patient("Copy"), {series}, {false});
    EXPECT_EQ(RecordCount(xml), 5);
    // Fetched after the patient was added, since listing the series is what fills the preview's
    // info.
    TImagePtr preview = series->GetPreviewImage();
    ASSERT_TRUE(preview.Get());
    CSafePtr<CXmlTreeNode> last = series->GetImageInfo(1);
    ASSERT_TRUE(last.Get());
    // The nodes are different objects with equal content, taken from the last of the two images.
    // The equality is checked before the change below, which must touch the preview alone.
    EXPECT_NE(preview->info.Get(), last.Get());
    EXPECT_EQ(preview->info->GetXml(), last->GetXml());
    preview->info->GetOrAddChild("general")->SetAttributeChildValue("image_notes", "changed on the preview");
    EXPECT_EQ(last->GetXml().find("changed on the preview"), std::string::npos);
}

TEST_F(TExportFixture, UnwritableFolderEndsTheRunWithAnErrorAndWritesNothing)
{
    std::vector<std::string> xml;
    xml.push_back(AddPatient(Patient("Smith"), {Series(1)}, {false}));
    SelectAll(xml);
    // A file where the patient's folder would go.
    {
        // SMI00001 is the name the run would give the first patient's folder. A plain file of that
        // name keeps the directory from being created. The block closes the stream, so the file is
        // complete before the run.
        std::ofstream blocker((folder.Path() / "SMI00001").string());
        blocker << "x";
    }
    dialog.SetImageSaver(CreateDicomImageSaver());
    std::vector<std::string> errors;
    dialog.OnError = [&errors](TDcmDirDialog*, TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
    EXPECT_FALSE(dialog.RunExport());
    EXPECT_TRUE(progress.ErrorTriggered);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Error generating images for dicom export"), errors.end());
    // A path below a plain file counts as not existing, so exists() answers false here and does
    // not throw.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "SMI00001" / "S0000001"));
}

// Image files that do not load are reported with their reason, and a series
// whose only image failed is not offered as an empty series.
TEST_F(TImportFixture, FailedImagesAreReportedAndEmptySeriesNotAdded)
{
    TFileSpec good;
    ASSERT_TRUE(WriteDicomFile(folder / "IMG/IM1", good));
    {
        // A DICOM file cut inside its pixel data, and one that is no DICOM.
        std::ifstream in(folder / "IMG/IM1", std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream cut(folder / "IMG/IM2", std::ios::binary);
        // Twenty bytes are cut from the end, so the header is intact and the failure appears only
        // at the pixel data.
        cut.write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 20));
        std::ofstream text(folder / "IMG/IM3", std::ios::binary);
        text << "not an image at all";
    }
    auto tag = [](const char* g, const char* e, const std::string& v) {
        return std::string("<dicom_tag group=\"") + g + "\" element=\"" + e + "\">" + v + "</dicom_tag>";
    };
    auto record = [&](const std::string& type, const std::string& more = "") {
        return "<dicom_item>" + tag("0x0004", "0x1430", type) + more + "</dicom_item>";
    };
    auto image = [&](const std::string& id) {
        return record("IMAGE", tag("0x0004", "0x1500", id) + tag("0x0004", "0x1510", "1.2.840.10008.5.1.4.1.1.1.1"));
    };
    // The first series has one good and one cut file and survives with one image. The second has a
    // text file and an ID without a file, IM4, and so ends up with none.
    const std::string xml = MakeDirectoryRecordXml(
        record("PATIENT") + record("STUDY") + record("SERIES", tag("0x0020", "0x000E", "1.2.3.1")) +
        image("IMG\\IM1") + image("IMG\\IM2") + record("SERIES", tag("0x0020", "0x000E", "1.2.3.2")) +
        image("IMG\\IM3") + image("IMG\\IM4"));
    std::vector<std::string> errors;
    dialog.OnError = [&errors](TDcmDirDialog*, TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
    EXPECT_FALSE(dialog.CreateClassesFromXml(xml));

    // Only the series with the loaded image reaches the owner.
    EXPECT_EQ(events, (std::vector<std::string>{"patient", "study", "series1"}));
    // Files that failed leave no entries behind to be tried again, although the walk itself
    // answers false.
    EXPECT_TRUE(dialog.ImportEntries.empty());
    ASSERT_EQ(dialog.ImportFailures.size(), 3u);
    // A file that was found is reported by its full path. IM4 matches no file, so its ID is
    // reported as it stands in the record.
    EXPECT_EQ(dialog.ImportFailures[0].FileName, folder / "IMG/IM2");
    EXPECT_EQ(dialog.ImportFailures[1].FileName, folder / "IMG/IM3");
    EXPECT_EQ(dialog.ImportFailures[2].FileName, "IMG\\IM4");
    for (const auto& failure : dialog.ImportFailures)
        EXPECT_FALSE(failure.Reason.empty()) << failure.FileName;
    EXPECT_NE(dialog.ImportFailures[1].Reason.find("not dcm format"), std::string::npos)
        << dialog.ImportFailures[1].Reason;

    // One report naming every file and its reason.
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so the result 0 means that the message
    // begins with this text.
    EXPECT_EQ(errors[0].rfind("These image files could not be loaded and were not imported:", 0), 0u);
    for (const auto& failure : dialog.ImportFailures)
        EXPECT_NE(errors[0].find(failure.FileName + ": " + failure.Reason), std::string::npos) << errors[0];

    // A walk without failures starts with an empty list.
    errors.clear();
    // The three failures of the first walk are still stored in the dialog at this point; the new
    // walk has to drop them.
    EXPECT_TRUE(dialog.CreateClassesFromXml(MakeDirectoryRecordXml(record("PATIENT") + record("STUDY") +
                                                                  record("SERIES") + image("IMG\\IM1"))));
    EXPECT_TRUE(dialog.ImportFailures.empty());
    EXPECT_TRUE(errors.empty());
}

}  // namespace

}  // namespace dcm_dir_dialog_test
