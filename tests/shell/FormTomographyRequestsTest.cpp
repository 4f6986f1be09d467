/*
 * Sends tomography requests to a TRQFormManager and checks its answers, its messages and the calls
 * that reach the fakes behind it. The fixture plugs a database, a message sink and a computer name
 * into manager.Tomography, while the queue, the fiducial tools and the slice generator stay
 * unplugged until a test sets them. The fakes write their calls into logs, so a test can compare
 * the exact order of calls as well as the results. Output arguments often start with the opposite
 * of the expected value, which shows that the manager really wrote them.
 */
#include "shell/RQFormManager.h"

#include "database/RQLiteDatabase.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace form_tomography_requests_test {

namespace {

// The folder database with reconstruction programs and series of our own.
class CRecoDatabase : public TRQLiteDatabase {
public:
    // Logs each lookup before deciding. Just the GUID in Known yields a program made here; any
    // other GUID goes on to the real folder database, so the failure path runs against its own
    // answer.
    bool GetRecoProgram(std::string guid, CSafePtr<CVTRecoProgram>& program) override
    {
        Log.push_back("program:" + guid);
        if (guid != Known) {
            return TRQLiteDatabase::GetRecoProgram(guid, program);
        }
        program = CSafePtr<CVTRecoProgram>(new CVTRecoProgram());
        program->SetName("Fine detail");
        Program = program.Get();
        return true;
    }
    bool RefreshRecoProgram(CSafePtr<CVTRecoProgram>) override
    {
        Log.push_back("refresh");
        return true;
    }
    // Keeps the task even when InsertAnswer refuses it. The handle is shared with the manager's,
    // so a test can read the task's fields after the request has returned.
    bool InsertRecoTask(CSafePtr<CVTRecoTask>& task) override
    {
        Log.push_back("insert");
        Task = task;
        return InsertAnswer;
    }
    // Answers from Panorama alone, without a log entry and without asking the base class. A false
    // here is what makes the manager look for the series in the open forms instead.
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override
    {
        if (guid != Panorama.first) {
            return false;
        }
        series = Panorama.second;
        return true;
    }
    std::string Known = "11111111-2222-3333-4444-555555555555";
    const CVTRecoProgram* Program = nullptr;
    CSafePtr<CVTRecoTask> Task;
    bool InsertAnswer = true;
    std::pair<std::string, CSafePtr<CImageSeries>> Panorama;
    std::vector<std::string> Log;
};

// Joins the three GUIDs in the order of the queue interface (patient, study, projection) and
// records the call even when Answer is false.
class CFakeQueue : public IRQRecoQueue {
public:
    bool StartReconstruction(const std::string& patient, const std::string& study,
                             const std::string& projection) override
    {
        Log.push_back(patient + "/" + study + "/" + projection);
        return Answer;
    }
    bool Answer = true;
    std::vector<std::string> Log;
};

// All calls share one Log, so the order between the request flag and the search can be checked,
// not just that both happened.
class CFakeFinder : public IRQFiducialFinder {
public:
    bool InitializeCalibrationData(const CSafePtr<CImageSeries>&) override { return Record("init"); }
    bool UpdateCalibrationData(const CSafePtr<CImageSeries>&) override { return Record("update"); }
    bool ResetCalibrationData(const CSafePtr<CImageSeries>&) override { return Record("reset"); }
    void SetRequestFlag(bool value) override { Log.push_back(value ? "request" : "no-request"); }
    bool FindFiducials(bool& found, const CSafePtr<CImageSeries>&) override
    {
        found = true;
        return Record("find");
    }
    bool Record(const std::string& call)
    {
        Log.push_back(call);
        return true;
    }
    std::vector<std::string> Log;
};

// Stands in for both the manual search and the editor, which use the same interface. The log shows
// whether the series was set before Execute and released after it.
class CFakeDialog : public IRQFiducialDialog {
public:
    void SetSeries(const CSafePtr<CImageSeries>& series) override { Log.push_back(series.Get() ? "series" : "none"); }
    void SetMode(int mode) override { Log.push_back("mode:" + std::to_string(mode)); }
    bool Execute() override
    {
        Log.push_back("execute");
        return true;
    }
    void ReleaseSeries() override { Log.push_back("release"); }
    std::vector<std::string> Log;
};

// Makes a new 2x2 image on each call, gives it a GUID and remembers that GUID in Made. A test can
// then tell whether the manager kept the generator's GUID or replaced it.
class CFakeGenerator : public IRQSliceScoutGenerator {
public:
    bool Generate(const CSafePtr<CImageSeries>& panorama, const CSafePtr<CXmlTreeNode>&, const CSafePtr<CXmlTreeNode>&,
                  CSafePtr<CImage>& image) override
    {
        From.push_back(panorama.Get());
        image = CSafePtr<CImage>(new CImage(2, 2, 8, 1, CImage::TypeGrey));
        SetNewImageGuid(image);
        Made.push_back(GetImageGuid(image->info));
        return true;
    }
    // Raw pointers, used to compare identity: they tell which series object was handed in, and do
    // not keep it alive.
    std::vector<const CImageSeries*> From;
    std::vector<std::string> Made;
};

// A panorama form that gives its series by GUID.
class CPanoramaForm : public CFakeForm {
public:
    // Hands out the series just for a GUID the form shows, and an empty pointer otherwise, so a
    // request with another GUID finds nothing in this form.
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) const override
    {
        return ShowsItem(guid) ? Series : CSafePtr<CImageSeries>();
    }
    CSafePtr<CImageSeries> Series{new CImageSeries(CGuid())};
};

// The callback for the database captures this, so a fixture has to stay where it was constructed;
// a copy would still point at the first object's database.
struct FormTomographyRequestsFixture {
    FormTomographyRequestsFixture()
    {
        manager.State = &state;
        manager.Tomography.GetDatabase = [this] { return static_cast<TRQDatabaseInterface*>(&database); };
        manager.Tomography.Messages = &messages;
        manager.Tomography.ComputerName = [] { return std::string("WORKSTATION-7"); };
    }
    CFakeArea area;
    CFakeMetrics metrics;
    // Takes the addresses of area and metrics, which are therefore declared above it: they are
    // built earlier and destroyed later than the manager.
    TRQFormManager manager{&area, nullptr, &metrics};
    TRQState state;
    CRecoDatabase database;
    CFakeMessages messages;
    CFakeQueue queue;
    CFakeFinder finder;
    CFakeDialog manual, editor;
    CFakeGenerator generator;
};

// The three GUIDs differ in their last digit alone, so patient, study and projection are all valid
// GUIDs and a mix-up between them shows in the comparisons.
const char* const kPatient = "aaaaaaaa-0000-0000-0000-000000000001";
const char* const kStudy = "aaaaaaaa-0000-0000-0000-000000000002";
const char* const kProjection = "aaaaaaaa-0000-0000-0000-000000000003";

}  // namespace

// An empty program GUID selects the queue path. The three rounds go from no queue, through a queue
// that refuses, to one that accepts; the started state may be marked in the last round alone.
TEST(TomographyRequests, AnEmptyProgramGoesToTheQueueAndMarksTheStart)
{
    FormTomographyRequestsFixture f;
    bool started = false;
    // Without the queue (this edition): false, nothing marked.
    f.manager.FormStartReconstruction(nullptr, kPatient, started, "", kProjection, kStudy);
    EXPECT_FALSE(started);
    EXPECT_FALSE(f.state.GetReconstructionStarted());

    f.manager.Tomography.RecoQueue = &f.queue;
    // A refusal by the queue has to look the same to the caller as a missing queue: started stays
    // false and the shared state is left unmarked.
    f.queue.Answer = false;
    f.manager.FormStartReconstruction(nullptr, kPatient, started, "", kProjection, kStudy);
    EXPECT_FALSE(started);
    EXPECT_FALSE(f.state.GetReconstructionStarted());

    f.queue.Answer = true;
    f.manager.FormStartReconstruction(nullptr, kPatient, started, "", kProjection, kStudy);
    EXPECT_TRUE(started);
    EXPECT_TRUE(f.state.GetReconstructionStarted());
    // The request names the projection before the study, but the queue takes the study first.
    // Comparing the joined text catches the two being swapped on the way.
    EXPECT_EQ(f.queue.Log.back(), std::string(kPatient) + "/" + kStudy + "/" + kProjection);
    // On the queue path no program is looked up and no task is inserted, in any of the three
    // rounds.
    EXPECT_TRUE(f.database.Log.empty());
}

TEST(TomographyRequests, AnUnknownProgramIsReportedOnce)
{
    FormTomographyRequestsFixture f;
    f.manager.Tomography.RecoQueue = &f.queue;
    // Starts as true, so the false expected below must have been written by the manager.
    bool started = true;
    f.manager.FormStartReconstruction(nullptr, kPatient, started, "99999999-0000-0000-0000-000000000000", kProjection,
                                      kStudy);
    EXPECT_FALSE(started);
    // An assertion that ends the test on failure, because the next two lines index the first
    // message.
    ASSERT_EQ(f.messages.Messages.size(), 1u);
    EXPECT_EQ(f.messages.Messages[0].first, "VT reconstruction cannot be started. Program information was not found.");
    EXPECT_EQ(f.messages.Messages[0].second, rqmtError);
    // A program that cannot be found must not fall back to the queue, although one is plugged in
    // here.
    EXPECT_TRUE(f.queue.Log.empty());
    EXPECT_EQ(f.database.Log, (std::vector<std::string>{"program:99999999-0000-0000-0000-000000000000"}));
}

TEST(TomographyRequests, AKnownProgramGetsATaskForTheDatabase)
{
    FormTomographyRequestsFixture f;
    bool started = false;
    // The empty text at the end is the study GUID; the program is given, so this request takes the
    // database path and needs no queue.
    f.manager.FormStartReconstruction(nullptr, kPatient, started, f.database.Known, kProjection, "");
    EXPECT_TRUE(started);
    // The program is refreshed after it is found and before the task is inserted, so the order of
    // these entries is part of the check.
    EXPECT_EQ(f.database.Log, (std::vector<std::string>{"program:" + f.database.Known, "refresh", "insert"}));
    CVTRecoTask* task = f.database.Task.Get();
    ASSERT_NE(task, nullptr);
    // Both sides are turned into a CGuid, so the values are compared as GUIDs and not by the way
    // their text is written.
    EXPECT_EQ(CGuid(task->GetProjectionSeriesGuid()), CGuid(std::string(kProjection)));
    EXPECT_EQ(CGuid(task->GetPatientGuid()), CGuid(std::string(kPatient)));
    EXPECT_EQ(task->GetStudyGuid(), CGuid(1).GetString());  // an empty text: the null GUID
    EXPECT_EQ(task->GetPriority(), 20);
    EXPECT_EQ(task->GetOwner(), "WORKSTATION-7");
    // The program is embedded as a copy of its element.
    TVTRecoProgramPtr embedded = task->GetVTRecoProgram();
    ASSERT_TRUE(embedded.Get());
    EXPECT_EQ(embedded->GetName(), "Fine detail");
    // The values arrive in this order: projection, patient, study, program, priority, owner.
    std::vector<std::string> order;
    // Walks the direct children of the task's XML node. Guid heads the list, followed by the six
    // values, so the check fails on an extra child as well as on a changed order.
    for (std::size_t i = 0; i < task->GetXmlNode()->GetChildCount(); ++i) {
        order.push_back(task->GetXmlNode()->GetChildAt(i)->GetName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Guid", "ProjectionSeriesGuid", "PatientGuid", "StudyGuid",
                                               "VTRecoTaskParameters", "Priority", "Owner"}));
    // A task put into the database answers started as true yet leaves the shared state alone; the
    // queue path is the one that marks it.
    EXPECT_FALSE(f.state.GetReconstructionStarted());

    // A refused insertion answers false without a message of its own.
    f.database.InsertAnswer = false;
    // The variable still holds true from the first request, so the false below belongs to this
    // one.
    f.manager.FormStartReconstruction(nullptr, kPatient, started, f.database.Known, kProjection, kStudy);
    EXPECT_FALSE(started);
    EXPECT_TRUE(f.messages.Messages.empty());
}

TEST(TomographyRequests, TheAutomaticProgramOnlyWhenSwitchedOn)
{
    FormTomographyRequestsFixture f;
    f.manager.Tomography.AutoRecoProgramGuid = [] { return std::string("program-1"); };
    for (bool on : {false, true}) {
        // Captures the loop variable by value, because the manager stores the callback beyond the
        // statement that creates it.
        f.manager.Tomography.AutoStartRecoAfterFiducialSearch = [on] { return on; };
        // Both outputs start out wrong on purpose. With the switch off, found must go from true to
        // false and guid from "left" to empty, so neither may be left untouched.
        bool found = !on;
        std::string guid = "left";
        f.manager.FormGetAutoRecoProgram(nullptr, found, guid);
        EXPECT_EQ(found, on);
        EXPECT_EQ(guid, on ? "program-1" : "");
    }
}

TEST(TomographyRequests, FiducialRequestsNeedASeriesAndTheirTool)
{
    FormTomographyRequestsFixture f;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    CSafePtr<CImageSeries> none;
    // Both start as true, so a request that returned early without writing its outputs would fail
    // the checks that follow.
    bool result = true, found = true;
    // The tools are missing: false without a call.
    f.manager.FormInitializeCalibrationData(nullptr, result, series);
    EXPECT_FALSE(result);
    f.manager.FormFindFiducials(nullptr, found, result, series);
    EXPECT_FALSE(found || result);

    f.manager.Tomography.FiducialFinder = &f.finder;
    f.manager.Tomography.ManualFiducialFinder = &f.manual;
    f.manager.Tomography.FiducialEditor = &f.editor;
    // An empty series: false, the tools untouched.
    f.manager.FormUpdateCalibrationData(nullptr, result, none);
    EXPECT_FALSE(result);
    f.manager.FormFindFiducialsManually(nullptr, 2, result, none);
    EXPECT_FALSE(result);
    f.manager.FormEditFiducials(nullptr, result, none);
    EXPECT_FALSE(result);
    // The three tools are plugged in by now, so empty logs show that the series is checked before
    // any call to a tool.
    EXPECT_TRUE(f.finder.Log.empty() && f.manual.Log.empty() && f.editor.Log.empty());

    f.manager.FormInitializeCalibrationData(nullptr, result, series);
    f.manager.FormUpdateCalibrationData(nullptr, result, series);
    f.manager.FormResetCalibrationData(nullptr, result, series);
    f.manager.FormFindFiducials(nullptr, found, result, series);
    EXPECT_TRUE(found && result);
    // FormFindFiducials accounts for the last two entries: it raises the request flag and then
    // searches. The three calibration requests make one call each and do not touch the flag.
    EXPECT_EQ(f.finder.Log, (std::vector<std::string>{"init", "update", "reset", "request", "find"}));
    f.manager.FormFindFiducialsManually(nullptr, 2, result, series);
    EXPECT_TRUE(result);
    // The 2 passed in comes back as "mode:2", set between the series and Execute. The release
    // comes last, so the dialog does not hold on to the series after it closes.
    EXPECT_EQ(f.manual.Log, (std::vector<std::string>{"series", "mode:2", "execute", "release"}));
    f.manager.FormEditFiducials(nullptr, result, series);
    // Editing follows the same sequence without a mode.
    EXPECT_EQ(f.editor.Log, (std::vector<std::string>{"series", "execute", "release"}));
}

TEST(TomographyRequests, SliceScoutImagesComeFromThePanoramaOfTheStudy)
{
    FormTomographyRequestsFixture f;
    const std::string panorama = "bbbbbbbb-0000-0000-0000-000000000001";
    // Just "vt-1" has a panorama. Any other study gets an empty text, which the manager has to
    // treat as no panorama.
    f.manager.Tomography.GetPanoramaGuid = [&](const std::string& study) {
        return study == "vt-1" ? panorama : std::string();
    };
    CSafePtr<CXmlTreeNode> a(new CXmlTreeNode("geometry")), b(new CXmlTreeNode("geometry"));
    // Starts as a real image, so the check after the first request shows that the output is
    // cleared and not just left alone.
    CSafePtr<CImage> image(new CImage(1, 1, 8, 1, CImage::TypeGrey));
    bool generated = true;

    // Not asked to generate, no panorama, or no generator: nothing.
    f.manager.Tomography.SliceScoutGenerator = &f.generator;
    // Study, generator and both nodes are all in place here; the final false alone stops the
    // generation.
    f.manager.FormGenerateSliceScoutImage(nullptr, "vt-1", generated, image, a, b, false);
    EXPECT_FALSE(generated);
    EXPECT_FALSE(image.Get());
    f.manager.FormGenerateSliceScoutImage(nullptr, "vt-2", generated, image, a, b, true);
    EXPECT_FALSE(generated);
    EXPECT_TRUE(f.generator.From.empty());

    // The panorama open in a form (the database does not have it).
    CPanoramaForm form;
    form.Items = {panorama};
    f.area.Forms = {&form};
    // The GUID comes from GetPanoramaGuid, the database answers false for it, and the form showing
    // that GUID supplies the series.
    f.manager.FormGenerateSliceScoutImage(nullptr, "vt-1", generated, image, a, b, true);
    EXPECT_TRUE(generated);
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(f.generator.From, (std::vector<const CImageSeries*>{form.Series.Get()}));
    // A fresh image GUID.
    EXPECT_NE(GetImageGuid(image->info), f.generator.Made.back());
    // The usual text of a GUID has 36 characters: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(GetImageGuid(image->info).size(), 36u);

    // The database's series comes first; a missing geometry node: nothing.
    f.database.Panorama = {panorama, CSafePtr<CImageSeries>(new CImageSeries(CGuid()))};
    f.manager.FormGenerateSliceScoutImage(nullptr, "vt-1", generated, image, a, b, true);
    EXPECT_EQ(f.generator.From.back(), f.database.Panorama.second.Get());
    f.manager.FormGenerateSliceScoutImage(nullptr, "vt-1", generated, image, a, CSafePtr<CXmlTreeNode>(), true);
    EXPECT_FALSE(generated);
    // One call came from the form's series and one from the database's. The request with the
    // missing node added none, so it ended before reaching the generator.
    EXPECT_EQ(f.generator.From.size(), 2u);
}

TEST(TomographyRequests, DatabaseLookups)
{
    FormTomographyRequestsFixture f;
    CSafePtr<CXmlTreeNode> rules;
    bool result = false;
    f.manager.FormGetSeriesRecoValidation(nullptr, rules, result);
    TRQVTStudyTaskCounts record;
    // A value other than zero, so that the 0 checked below proves the record was overwritten.
    record.Counts[2] = 9;
    f.manager.FormGetSeriesVTRecord(nullptr, "any", result, record);
    // The folder database zeroes the record and answers true.
    EXPECT_TRUE(result);
    EXPECT_EQ(record.Counts[2], 0);
    std::vector<std::string> guids;
    f.manager.FormGetVTStudyGuidsForSeries(nullptr, "unknown", result, guids);
    EXPECT_TRUE(guids.empty());

    // Without a database callback the request has to answer false instead of calling the empty
    // function; result is set to true first to make that visible.
    f.manager.Tomography.GetDatabase = nullptr;
    result = true;
    f.manager.FormGetSeriesVTRecord(nullptr, "any", result, record);
    EXPECT_FALSE(result);
}

}  // namespace form_tomography_requests_test
