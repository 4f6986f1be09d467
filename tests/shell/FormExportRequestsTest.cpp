/*
 * Tests the form manager's export, import, insertion and storage requests against fakes that log
 * the calls they get. A raw data export finds its series by GUID in an open form or in the
 * database, compares the image count with the number of file names, gives each image the index and
 * passes it to the file manager until one is refused. The fixture connects the fakes to the
 * manager's Exports services and collects errors, progress and saved scout files. The logs are
 * mostly compared as whole lists, so both the calls and their order are checked.
 */
#include "shell/RQFormManager.h"

#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/XmlFields.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

namespace {

// A file manager that records each call; exports answer by file name.
class CFakeFileManager : public IRQFileManager {
public:
    // The call is logged before the throw, so a throwing export shows in Log but leaves nothing in
    // Exported or ExportedXml. A refused name is recorded in all three and only then answered with
    // false. The XML is kept as a string because the image is shared and its info can change after
    // the call.
    bool Export(const std::string& fileName, TRQExportParams, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                const CSafePtr<CImageSeries>&, const CSafePtr<CImage>& image) override
    {
        Log.push_back("export:" + fileName);
        if (fileName == Throw) {
            throw std::runtime_error("disk gone");
        }
        Exported.push_back(image);
        // What the image carried when it was exported.
        tXmlTreeNodePtr exported = image->info->GetChild("exported_images");
        ExportedXml.push_back(exported.Get() ? exported->GetXml() : std::string());
        return Refused.count(fileName) == 0;
    }
    bool SelectExportFile(TRQExportParams& params) override
    {
        Log.push_back("select-file");
        params.Folder = "/chosen";
        return Answer;
    }
    // Logs whether a patient came, not which one; a null patient is still a call and appears as
    // no-patient.
    void SetPatient(const CSafePtr<CPatient>& patient) override
    {
        Log.push_back(patient.Get() ? "patient" : "no-patient");
    }
    void SetStudy(const CSafePtr<CStudy>& study) override { Log.push_back(study.Get() ? "study" : "no-study"); }
    void ReleasePatient() override { Log.push_back("release"); }
    void SetWindowImage(const CSafePtr<CImage>& picture) override
    {
        Log.push_back(picture.Get() ? "window-image" : "no-window-image");
    }
    void SetTeethNumbers(bool shown) override { Log.push_back(shown ? "teeth" : "no-teeth"); }
    bool ExportWithDialog(int options, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&,
                          const CSafePtr<CPatient>&) override
    {
        Log.push_back("export-dialog:" + std::to_string(options));
        return Answer;
    }
    // An accepted import adds one image to the caller's series, which gives the manager something
    // to log afterwards; a refused one leaves the series as it was. The options are logged in
    // decimal, so 0x20 appears as import:32.
    bool ImportWithDialog(int options, const CSafePtr<CImageSeries>& series) override
    {
        Log.push_back("import:" + std::to_string(options));
        if (Answer && series.Get()) {
            series->AddImage(CSafePtr<CImage>(new CImage(2, 2, 8, 1, CImage::TypeGrey)));
        }
        return Answer;
    }
    // Flattens the forms into one entry per series GUID, so a test can look for its series without
    // knowing how the forms were grouped.
    bool QuickExport(const std::vector<TRQQuickExportImageFormInfo>& forms) override
    {
        for (const auto& form : forms) {
            for (const std::string& guid : form.SeriesGuids) {
                Log.push_back("quick-export:" + guid);
            }
        }
        return true;
    }
    bool DICOMExport(const CSafePtr<CPatient>&, const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&) override
    {
        return false;
    }
    std::vector<std::string> Log;
    std::vector<CSafePtr<CImage>> Exported;
    std::vector<std::string> ExportedXml;
    std::set<std::string> Refused;
    std::string Throw;
    // Shared answer of the three dialog calls; Export goes by Refused and Throw instead.
    bool Answer = true;
};

// The name node in the image's info lets a test tell images apart after they went through the
// manager.
CSafePtr<CImage> NamedImage(const std::string& name, unsigned frames = 1)
{
    CSafePtr<CImage> image(new CImage(2, 2, 8, 1, frames, CImage::TypeGrey));
    image->info->GetOrAddChild("name")->SetText(name);
    return image;
}

// A tomography form showing one series, with its images ready for export.
class CExportForm : public CFakeForm {
public:
    explicit CExportForm(TRQFormKind kind) : CFakeForm(kind) {}
    // Answers only for its own series, so a foreign GUID in Items makes a form that claims to show
    // a series and then yields none.
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) const override
    {
        return guid == Series->GetGuid().GetString() ? Series : CSafePtr<CImageSeries>();
    }
    // Fills the list whatever it answers, so setting Prepared to false tests the answer itself and
    // not an empty list.
    bool PrepareImagesForExport(const CSafePtr<CImageSeries>&, std::vector<CSafePtr<CImage>>& images) override
    {
        images = Images;
        return Prepared;
    }
    CSafePtr<CImage> GetSliceScoutImage() const override { return Scout; }
    CSafePtr<CImageSeries> Series{new CImageSeries(CGuid())};
    std::vector<CSafePtr<CImage>> Images;
    CSafePtr<CImage> Scout;
    bool Prepared = true;
};

// A database holding one series whose images are loaded on request and
// released; records both.
class CExportDatabase : public TRQLiteDatabase {
public:
    // The null check has to come first, because reading the GUID of an unset series would go
    // through a null pointer. On false the caller's series is left untouched.
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override
    {
        if (!Series.Get() || guid != Series->GetGuid().GetString()) {
            return false;
        }
        series = Series;
        return true;
    }
    // Only notes the call and keeps the image objects, so a test can still look at them after the
    // export.
    bool ReleaseImages(CSafePtr<CImageSeries>) override
    {
        Log.push_back("release");
        return true;
    }
    bool InsertSeries(CSafePtr<CImageSeries>&, CSafePtr<CStudy>) override
    {
        Log.push_back("insert");
        return InsertAnswer;
    }
    bool RefreshSeries(CSafePtr<CImageSeries>) override
    {
        Log.push_back("refresh");
        return true;
    }
    CSafePtr<CImageSeries> Series;
    std::vector<std::string> Log;
    bool InsertAnswer = true;
};

// The services are lambdas that capture this, so the fixture must not be copied or moved. They
// read its fields when called, so a test can set ScoutSaveThrows or InsertAnswer after
// construction and still change the outcome.
struct FormExportRequestsFixture {
    FormExportRequestsFixture()
    {
        manager.Exports.FileManager = &files;
        manager.Exports.GetDatabase = [this] { return static_cast<TRQDatabaseInterface*>(&database); };
        // Counts on the manager having attached exported_images to the scout image before it saves
        // it. A save that throws records nothing.
        manager.Exports.SaveImageFile = [this](const std::string& name, const CSafePtr<CImage>& image) {
            if (ScoutSaveThrows) {
                throw std::runtime_error("scout not saved");
            }
            saved.push_back(name);
            savedXml.push_back(image->info->GetChild("exported_images")->GetXml());
        };
        // Joins message and details with a bar, so an error without details ends in one.
        manager.OnError = [this](TRQError& error) {
            errors.push_back(error.ErrorMessage.Message + "|" + error.ErrorMessage.Details);
        };
        index->GetOrAddChild("export_type")->SetText("vt");
        params.OnProgress = [this](const TRQExportParams& p) { progress.push_back(p.ProgressPosition); };
    }
    // Adds a form with one series and images named image1, image2 and so on. The unique_ptr keeps
    // each form at a fixed address when the vector grows, which the plain pointers in area.Forms
    // depend on. The GUID in Items is what leads the manager to the form.
    CExportForm* AddForm(TRQFormKind kind, int images)
    {
        forms.push_back(std::make_unique<CExportForm>(kind));
        CExportForm* form = forms.back().get();
        form->Items = {form->Series->GetGuid().GetString()};
        for (int i = 0; i < images; ++i) {
            form->Images.push_back(NamedImage("image" + std::to_string(i + 1)));
        }
        area.Forms.push_back(form);
        return form;
    }
    // Starts from true, so a false result was written by the manager. The params and the index
    // belong to the fixture, so the progress position can be read after the call, and a second
    // call in the same test goes on with what the first left in them.
    bool Export(const std::string& guid, const std::vector<std::string>& names)
    {
        bool ok = true;
        manager.FormRequestSeriesRawDataExport(nullptr, guid, ok, params, index, names, CSafePtr<CStudy>(),
                                               CSafePtr<CPatient>());
        return ok;
    }

    CFakeArea area;
    CFakeMetrics metrics;
    TRQFormManager manager{&area, nullptr, &metrics};
    CFakeFileManager files;
    CExportDatabase database;
    std::vector<std::unique_ptr<CExportForm>> forms;
    TRQExportParams params;
    CSafePtr<CXmlTreeNode> index{new CXmlTreeNode("exported_images")};
    std::vector<std::string> errors, saved, savedXml;
    std::vector<int> progress;
    bool ScoutSaveThrows = false;
};

}  // namespace

TEST(RawDataExport, ACountMismatchIsReportedWithBothCountsAndWritesNothing)
{
    FormExportRequestsFixture f;
    CExportForm* form = f.AddForm(rqfkProjSeries, 3);
    // The form prepares 3 images for 5 names, so the details read 3<>5, images first and names
    // second. The empty file log shows that the counts are compared before the first export.
    EXPECT_FALSE(f.Export(form->Series->GetGuid().GetString(),
                          {"/out/1.png", "/out/2.png", "/out/3.png", "/out/4.png", "/out/5.png"}));
    EXPECT_EQ(f.errors,
              (std::vector<std::string>{"Export failed. Image count is not what it was expected to be.|3<>5"}));
    EXPECT_TRUE(f.files.Log.empty());
}

TEST(RawDataExport, TheFirstRefusedExportStopsTheSeries)
{
    FormExportRequestsFixture f;
    CExportForm* form = f.AddForm(rqfkProjSeries, 3);
    f.files.Refused = {"/out/2.png"};
    EXPECT_FALSE(f.Export(form->Series->GetGuid().GetString(), {"/out/1.png", "/out/2.png", "/out/3.png"}));
    EXPECT_EQ(f.files.Log, (std::vector<std::string>{"export:/out/1.png", "export:/out/2.png"}));
    // The position counts the refused file as well: it is 1 for the first name and 2 for the
    // second, and the third is not reached. A refusal by the file manager is passed on as false
    // without an error report.
    EXPECT_EQ(f.params.ProgressPosition, 2);
    EXPECT_EQ(f.progress, (std::vector<int>{1, 2}));
    EXPECT_TRUE(f.errors.empty());
}

TEST(RawDataExport, EveryImageCarriesTheIndexAndAReconstructionItsSliceScout)
{
    // The two passes differ only in the scout, which ties the temp_image entry in the index to its
    // presence. A new fixture for each pass keeps the logs apart.
    for (bool withScout : {false, true}) {
        SCOPED_TRACE(withScout);
        FormExportRequestsFixture f;
        CExportForm* form = f.AddForm(rqfkRecoSeries, 2);
        if (withScout) {
            form->Scout = NamedImage("scout");
        }
        // The scout's file name comes from the image's: the folder stays, the extension goes and
        // _scout.png is added. So /out/b.dcm gives /out/b_scout.png, a PNG although the image
        // itself has another extension.
        EXPECT_TRUE(f.Export(form->Series->GetGuid().GetString(), {"/out/a.png", "/out/b.dcm"}));
        ASSERT_EQ(f.files.ExportedXml.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string& xml = f.files.ExportedXml[i];
            EXPECT_NE(xml.find("export_type"), std::string::npos);
            EXPECT_EQ(xml.find("temp_image") != std::string::npos, withScout);
        }
        if (withScout) {
            EXPECT_NE(f.files.ExportedXml[0].find("a_scout.png"), std::string::npos);
            EXPECT_NE(f.files.ExportedXml[0].find("VT_slicescout"), std::string::npos);
            EXPECT_NE(f.files.ExportedXml[1].find("b_scout.png"), std::string::npos);
            EXPECT_EQ(f.saved, (std::vector<std::string>{"/out/a_scout.png", "/out/b_scout.png"}));
            // The scout file carries the index of the image it belongs to.
            EXPECT_NE(f.savedXml[1].find("b_scout.png"), std::string::npos);
            // The form's own scout image is left as it was (a copy is saved).
            EXPECT_FALSE(form->Scout->info->GetChild("exported_images").Get());
        } else {
            EXPECT_TRUE(f.saved.empty());
        }
    }
}

TEST(RawDataExport, AnExceptionBeforeTheExportAnswersFalse)
{
    FormExportRequestsFixture f;
    CExportForm* form = f.AddForm(rqfkProjSeries, 2);
    // The manager has to catch this exception, because one that escaped would fail the test. It
    // becomes a false answer, and the position still counts the attempt.
    f.files.Throw = "/out/1.png";
    EXPECT_FALSE(f.Export(form->Series->GetGuid().GetString(), {"/out/1.png", "/out/2.png"}));
    // The series stops there.
    EXPECT_EQ(f.files.Log, (std::vector<std::string>{"export:/out/1.png"}));
    EXPECT_EQ(f.params.ProgressPosition, 1);
}

TEST(RawDataExport, AFailedSliceScoutFileEndsOnlyThatImagesWork)
{
    FormExportRequestsFixture f;
    CExportForm* form = f.AddForm(rqfkRecoSeries, 2);
    form->Scout = NamedImage("scout");
    // Saving now throws for both scouts, yet both image exports are logged, the position reaches 2
    // and the answer is true: a scout that cannot be written does not fail the series.
    f.ScoutSaveThrows = true;
    EXPECT_TRUE(f.Export(form->Series->GetGuid().GetString(), {"/out/1.png", "/out/2.png"}));
    EXPECT_EQ(f.files.Log, (std::vector<std::string>{"export:/out/1.png", "export:/out/2.png"}));
    EXPECT_EQ(f.params.ProgressPosition, 2);
}

TEST(RawDataExport, FormRefusalsAreReported)
{
    FormExportRequestsFixture f;
    CExportForm* form = f.AddForm(rqfkProjSeries, 1);
    form->Prepared = false;
    EXPECT_FALSE(f.Export(form->Series->GetGuid().GetString(), {"/out/1.png"}));
    // A form that shows the GUID but gives no series.
    form->Prepared = true;
    form->Items.push_back("other-guid");
    EXPECT_FALSE(f.Export("other-guid", {"/out/1.png"}));
    EXPECT_EQ(f.errors, (std::vector<std::string>{"Export failed. Images could not be prepared for exporting.|",
                                                  "Export failed. Attemp to export a series that doesn't exist.|"}));
    EXPECT_TRUE(f.files.Log.empty());
}

TEST(RawDataExport, ADatabaseSeriesIsExportedOneImageAtATime)
{
    FormExportRequestsFixture f;
    // No form is added, so the database is the only place where the manager can find the GUID.
    f.database.Series = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
    SetSeriesModality(f.database.Series->GetInfo(), rqitProjection);
    for (const char* name : {"one", "gone", "two"}) {
        CSafePtr<CImage> image = NamedImage(name);
        // The missing image sits between the other two, so the checks below show both that it is
        // skipped and that the order of the rest is kept.
        if (std::string(name) == "gone") {
            SetNonExistingImage(image->info, true);
        }
        // Gives each image temporary data, so that the last check has something to find missing.
        xmlfields::WriteGroupAttr(image->info, "temp_data", "received_from", "4");
        f.database.Series->AddImage(image);
    }
    const std::string guid = f.database.Series->GetGuid().GetString();
    // Only the existing images count.
    EXPECT_FALSE(f.Export(guid, {"/out/1.png", "/out/2.png", "/out/3.png"}));
    EXPECT_EQ(f.errors.back(), "Export failed. Image count is not what it was expected to be.|2<>3");

    // Drops what the refused call logged, so the releases below belong to the second call alone.
    // The file log is not cleared, so its two entries also show that the refused call exported
    // nothing.
    f.database.Log.clear();
    EXPECT_TRUE(f.Export(guid, {"/out/1.png", "/out/2.png"}));
    EXPECT_EQ(f.files.Log, (std::vector<std::string>{"export:/out/1.png", "export:/out/2.png"}));
    // Each image's data goes back before the next one is loaded.
    EXPECT_EQ(f.database.Log, (std::vector<std::string>{"release", "release", "release", "release", "release"}));
    ASSERT_EQ(f.files.Exported.size(), 2u);
    EXPECT_EQ(f.files.Exported[0]->info->GetChild("name")->GetValue(), "one");
    EXPECT_EQ(f.files.Exported[1]->info->GetChild("name")->GetValue(), "two");
    // The temporary data does not travel.
    EXPECT_FALSE(f.files.Exported[0]->info->GetChild("temp_data").Get());
}

TEST(RawDataExport, CancellingTheProgressStopsTheExport)
{
    // Step lets the work go on at 0 and stops it at 1, so only the first of the three images is
    // exported. The object is declared before the fixture and so outlives the manager that is
    // given its address.
    class CCancel : public IRQWorkProgress {
    public:
        void Start(const std::string&, int total) override { Total = total; }
        bool Step(int done) override { return done < 1; }
        void End() override { Ended = true; }
        int Total = 0;
        bool Ended = false;
    } cancel;
    FormExportRequestsFixture f;
    f.manager.Exports.Progress = &cancel;
    CExportForm* form = f.AddForm(rqfkProjSeries, 3);
    EXPECT_FALSE(f.Export(form->Series->GetGuid().GetString(), {"/1", "/2", "/3"}));
    EXPECT_EQ(cancel.Total, 3);
    EXPECT_TRUE(cancel.Ended);
    EXPECT_EQ(f.files.Log, (std::vector<std::string>{"export:/1"}));
}

TEST(RawDataExport, WithoutAFileManagerNothingHappens)
{
    FormExportRequestsFixture f;
    // Unlike a count mismatch, a missing file manager is answered with a plain false and no error
    // message.
    f.manager.Exports.FileManager = nullptr;
    CExportForm* form = f.AddForm(rqfkProjSeries, 1);
    EXPECT_FALSE(f.Export(form->Series->GetGuid().GetString(), {"/1"}));
    EXPECT_TRUE(f.errors.empty());
}

TEST(FormExportRequests, FileManagerRequestsPassTheirAnswersOrFalseWithoutIt)
{
    FormExportRequestsFixture f;
    CFakeForm active;
    f.area.Forms = {&active};
    f.area.Active = &active;
    bool ok = false;
    f.manager.FormExportImage(&active, "/x.png", ok, f.params, NamedImage("x"), CSafePtr<CImageSeries>(),
                              CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_TRUE(ok);
    // The dialog gets its context first: patient, study, window image and teeth setting are passed
    // on before it opens, null values included, and the patient is released once it returns. The
    // two option flags combine to 3 in the log.
    f.manager.FormExportImageWithDialog(&active, rqeoDicom | rqeoAnonymous, ok, NamedImage("x"),
                                        CSafePtr<CImageSeries>(), CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_TRUE(ok);
    f.manager.FormSelectExportFile(&active, f.params, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.params.Folder, "/chosen");
    EXPECT_EQ(f.area.Updates, 1);
    EXPECT_EQ(f.files.Log, (std::vector<std::string>{"export:/x.png", "no-patient", "no-study", "no-window-image",
                                                     "no-teeth", "export-dialog:3", "release", "select-file"}));

    f.manager.Exports.FileManager = nullptr;
    for (int i = 0; i < 3; ++i) {
        // Reset in each pass, so every one of the three requests has to write the false itself.
        ok = true;
        if (i == 0) {
            f.manager.FormExportImage(&active, "/x.png", ok, f.params, NamedImage("x"), CSafePtr<CImageSeries>(),
                                      CSafePtr<CStudy>(), CSafePtr<CPatient>());
        } else if (i == 1) {
            f.manager.FormExportImageWithDialog(&active, 0, ok, NamedImage("x"), CSafePtr<CImageSeries>(),
                                                CSafePtr<CStudy>(), CSafePtr<CPatient>());
        } else {
            f.manager.FormSelectExportFile(&active, f.params, ok);
        }
        EXPECT_FALSE(ok) << i;
    }
}

TEST(FormExportRequests, ImportOptionsByImageType)
{
    // For types 1 to 6 the option is a single bit, 1 << (type + 1): type 4 gives 1 << 5, which is
    // 0x20. Type 0 and types 7 and 8 have no option and give 0.
    const int expected[] = {0, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0, 0};
    for (int type = 0; type <= 8; ++type) {
        EXPECT_EQ(TRQFormManager::ImportOptionsOfType(type), expected[type]) << type;
    }
}

TEST(FormExportRequests, AnImportIsLoggedAndDatesTheStudy)
{
    FormExportRequestsFixture f;
    CSafePtr<CStudy> study(new CStudy());
    CSafePtr<CPatient> patient(new CPatient());
    std::vector<std::string> log;
    f.manager.Exports.GetActivePatient = [&] { return patient; };
    f.manager.Exports.GetActiveStudy = [&] { return study; };
    // The lambda compares addresses, so the log shows whether the patient that came through is the
    // very object the manager got from GetActivePatient.
    f.manager.Exports.StoreCapturedImage = [&](int source, const CSafePtr<CPatient>& p, const CSafePtr<CImage>& i) {
        log.push_back("log:" + std::to_string(source) + (p.Get() == patient.Get() ? ":patient" : "") +
                      (i.Get() ? ":image" : ""));
    };
    f.manager.Exports.UpdateStudyDate = [&](const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>& s) {
        log.push_back(s.Get() == study.Get() ? "date:active" : "date:other");
    };
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    SetSeriesReceivedFrom(series->GetInfo(), rqcsImport);
    bool imported = false;
    f.manager.FormImportImage(nullptr, rqitPhoto, imported, series);
    EXPECT_TRUE(imported);
    // The 11 is the number of rqcsImport, the source set on the series above, and the image is the
    // one the fake import added. The capture is logged before the study gets its date.
    EXPECT_EQ(log, (std::vector<std::string>{"log:11:patient:image", "date:active"}));
    EXPECT_EQ(f.files.Log, (std::vector<std::string>{"patient", "study", "import:32"}));

    // The imported flag is still true from the first run, so the manager has to clear it, and
    // neither of the two follow-up services may be called.
    f.files.Answer = false;
    log.clear();
    f.manager.FormImportImage(nullptr, rqitPhoto, imported, series);
    EXPECT_FALSE(imported);
    EXPECT_TRUE(log.empty());
}

TEST(FormExportRequests, InsertedCapturedSeriesAreExportedAtOnceWhenTheirTypeIsEnabled)
{
    // Each row after the first changes what decides about the instant export: the source, the open
    // form or the image type. Insertion, refresh and the stored notice are expected in every row;
    // only the quick export differs.
    struct Case {
        TRQImageType Type;
        TRQCaptureSource Source;
        bool FormOpen;
        bool Exported;
    } cases[] = {
        {rqitIntra, rqcsZentaM, true, true},        // a sensor's capture from an open form
        {rqitIntra, rqcsImport, true, false},       // an imported file
        {rqitIntra, rqcsZentaM, false, false},      // not stored from an open form
        {rqitPanorama, rqcsVozerIvi, true, false},  // type not enabled
        {rqitProjection, rqcsCBCT, true, false},    // tomography never
    };
    for (const Case& c : cases) {
        FormExportRequestsFixture f;
        CFakeForm form;
        f.area.Forms = {&form};
        // One bit for each image type. The projection bit is set, so its row shows that tomography
        // stays out in spite of the mask, while the panorama row fails because its bit is missing.
        f.manager.Exports.InstantExportEnabled = [] { return (1u << rqitIntra) | (1u << rqitProjection); };
        std::vector<std::string> log;
        f.manager.Exports.SeriesStored = [&](const CSafePtr<CImageSeries>&) { log.push_back("stored"); };
        // With no images known for the patient so far, the manager is expected to call
        // UpdatePatientHasImages after the insertion.
        f.manager.Exports.PatientHasImages = [] { return false; };
        f.manager.Exports.UpdatePatientHasImages = [&] { log.push_back("has-images"); };
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        SetSeriesModality(series->GetInfo(), c.Type);
        SetSeriesReceivedFrom(series->GetInfo(), c.Source);
        bool ok = false;
        f.manager.FormInsertSeries(c.FormOpen ? &form : nullptr, series, ok, CSafePtr<CStudy>());
        EXPECT_TRUE(ok);
        EXPECT_EQ(f.database.Log, (std::vector<std::string>{"insert", "refresh"}));
        EXPECT_EQ(log, (std::vector<std::string>{"stored", "has-images"}));
        const bool exported = std::find(f.files.Log.begin(), f.files.Log.end(),
                                        "quick-export:" + GetSeriesGuid(series->GetInfo())) != f.files.Log.end();
        EXPECT_EQ(exported, c.Exported) << c.Type << "/" << static_cast<int>(c.Source);
    }

    // A refused insertion stops there.
    FormExportRequestsFixture f;
    f.database.InsertAnswer = false;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    bool ok = true;
    f.manager.FormInsertSeries(nullptr, series, ok, CSafePtr<CStudy>());
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.database.Log, (std::vector<std::string>{"insert"}));
}

TEST(FormExportRequests, StorageRequestsNeedTheFrontEnd)
{
    class CStorage : public IRQDicomStorage {
    public:
        bool SelectDestination(bool ask) override
        {
            Log.push_back(ask ? "select:ask" : "select");
            return true;
        }
        bool StoreImages(const TRQDicomImageList& images) override
        {
            Log.push_back("store:" + std::to_string(images.size()));
            return true;
        }
        bool StoreImagesToDefaultDestination(const TRQDicomImageList& images) override
        {
            Log.push_back("store-default:" + std::to_string(images.size()));
            return true;
        }
        std::vector<std::string> Log;
    } storage;
    FormExportRequestsFixture f;
    bool ok = true;
    // No storage is set yet, so both requests must turn ok to false; it goes back to true in
    // between to make the second check count.
    f.manager.FormSelectStorageDestination(nullptr, true, ok);
    EXPECT_FALSE(ok);
    ok = true;
    f.manager.FormStoreImages(nullptr, "", ok, false, {NamedImage("a")});
    EXPECT_FALSE(ok);

    f.manager.Exports.Storage = &storage;
    f.manager.FormSelectStorageDestination(nullptr, true, ok);
    EXPECT_TRUE(ok);
    // Without asking, the request does not reach SelectDestination: the expected log goes from
    // select:ask straight to store:2.
    f.manager.FormSelectStorageDestination(nullptr, false, ok);
    // The flag before the image list picks the storage call: false stores to the selected
    // destination, true to the default one. The text argument leaves no trace in the log.
    f.manager.FormStoreImages(nullptr, "ignored", ok, false, {NamedImage("a"), NamedImage("b")});
    f.manager.FormStoreImages(nullptr, "ignored", ok, true, {NamedImage("a")});
    EXPECT_EQ(storage.Log, (std::vector<std::string>{"select:ask", "store:2", "store-default:1"}));
}
