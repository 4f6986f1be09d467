/*
 * Checks how a single-image window passes its document's events to the form manager it is bound
 * to, how it closes with and without the save question, and how linked windows close together. A
 * table of cases drives two of the tests: each case gives a fresh manager a recording answer,
 * raises one event on the document, and has both the log and the answer compared, once while bound
 * and once after unbinding. The recorders write to a string that lives for one case, so the window
 * has to be unbound before that case ends. The MDI parent and the message function are global, so
 * they are reset after use.
 */
#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "../DocumentFixtures.h"
#include "documents/DocumentMessages.h"
#include "image/ImageSeries.h"
#include "processing/ColorMap.h"
#include "shell/ExportPorts.h"
#include "shell/RQFormManager.h"
#include "shell/TomographyPorts.h"
#include "support/qt/QtTestSupport.h"
#include "tomo/qt/ZQMWindowHost.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A single-image window on an intraoral series in an MDI area, bound to a
// form manager that has no document area of its own: the manager's answers
// come from its callbacks, which the cases record.
class ShellImageFormBinding : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qttest::EnsureQtApplication(); }
    void SetUp() override
    {
        Area.resize(800, 600);
        SetGlobalMDIParent(&Area);
        // The cast gives null for another kind of window. The assertion then ends SetUp and the
        // test body is skipped, but TearDown still runs.
        Form = dynamic_cast<TRQShellImageForm*>(Factory.CreateForm(rqfkImage));
        ASSERT_NE(Form, nullptr);
        Series = docfix::MakeSeries(docfix::MakeImage("intra", 60, 40));
        ASSERT_TRUE(Form->LoadSeries(Series, false));
    }
    void TearDown() override
    {
        // Form is null here when SetUp failed before it got its window.
        if (Form) {
            // Unbound first, so that nothing raised by the close reaches a manager.
            Form->BindFormEvents(nullptr);
            Form->CloseForm();
        }
        // Lets the events posted by the close run before the remaining sub-windows are deleted.
        QApplication::processEvents();
        SetGlobalMDIParent(nullptr);
        // subWindowList returns a list by value, so deleting a sub-window does not disturb the
        // loop.
        for (QMdiSubWindow* sub : Area.subWindowList())
            delete sub;
        docmsg::SetMessageFunction({});
        docmsg::SetOptionsFunction({});
    }
    // The window is itself the document whose events the cases raise. Valid only after SetUp has
    // succeeded, since Form is dereferenced.
    TRQSingleImageDocument& Doc() { return *Form; }

    QMdiArea Area;
    TRQDocumentFormFactory Factory;
    // Serves the sender test. The table tests make their own manager for each case, so no callback
    // carries over from one case to the next.
    TRQFormManager Manager{nullptr, nullptr, nullptr};
    TRQShellImageForm* Form = nullptr;
    CSafePtr<CImageSeries> Series;
};

// Recording fiducial finder and file manager: each call adds its name and
// answers true.
class CRecordingFinder : public IRQFiducialFinder {
public:
    // Not owned. Add writes through it without a check, so a case has to point it at its own log
    // before the finder is called.
    std::string* Log = nullptr;
    bool InitializeCalibrationData(const CSafePtr<CImageSeries>&) override { return Add("init"); }
    bool UpdateCalibrationData(const CSafePtr<CImageSeries>&) override { return Add("update"); }
    bool ResetCalibrationData(const CSafePtr<CImageSeries>&) override { return Add("reset"); }
    // The trailing space separates this entry from the next one: a flag set to true followed by a
    // search reads "flag find".
    void SetRequestFlag(bool value) override { Add(value ? "flag " : "noflag "); }
    bool FindFiducials(bool& found, const CSafePtr<CImageSeries>&) override
    {
        found = true;
        return Add("find");
    }

private:
    bool Add(const std::string& text)
    {
        *Log += text;
        return true;
    }
};

class CRecordingFiles : public IRQFileManager {
public:
    // Not owned, and set by each case that uses this object, as in the finder above.
    std::string* Log = nullptr;
    bool Export(const std::string& fileName, TRQExportParams, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                const CSafePtr<CImageSeries>&, const CSafePtr<CImage>&) override
    {
        *Log += "export " + fileName;
        return true;
    }
    bool SelectExportFile(TRQExportParams&) override
    {
        *Log += "select";
        return true;
    }
    void SetPatient(const CSafePtr<CPatient>&) override {}
    void SetStudy(const CSafePtr<CStudy>&) override {}
    void ReleasePatient() override {}
    void SetWindowImage(const CSafePtr<CImage>&) override {}
    void SetTeethNumbers(bool) override {}
    // Records the options number, so a case can tell which export choices arrived: 3 is logged as
    // "dialog 3".
    bool ExportWithDialog(int options, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&,
                          const CSafePtr<CPatient>&) override
    {
        *Log += "dialog " + std::to_string(options);
        return true;
    }
    // The calls from here on answer false and leave the log alone.
    bool ImportWithDialog(int, const CSafePtr<CImageSeries>&) override { return false; }
    bool QuickExport(const std::vector<TRQQuickExportImageFormInfo>&) override { return false; }
    bool DICOMExport(const CSafePtr<CPatient>&, const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&) override
    {
        return false;
    }
};

struct Fakes {
    CRecordingFinder Finder;
    CRecordingFiles Files;
};
// One shared pair, made on the first call and kept until the program ends. The managers hold plain
// pointers to these objects, which therefore outlive every manager; only the Log pointers change
// from case to case.
Fakes& TheFakes()
{
    static Fakes fakes;
    return fakes;
}

// One row of the table: how to prepare the manager, how to raise the event, and what must come
// out. The functions get the manager, the log and the document as arguments, so a row keeps no
// state and both table tests can run it.
struct BindingCase {
    const char* name;
    // Gives the manager a recording answer.
    std::function<void(TRQFormManager&, std::string& log)> arrange;
    // Raises the document's event; returns what the document was answered.
    std::function<std::string(TRQSingleImageDocument&, const CSafePtr<CImageSeries>&)> raise;
    // Empty where the manager answers without calling a recorder, as with the product text.
    std::string expectedLog;
    // The answer as text; "-" stands for an event that returns nothing.
    std::string expectedAnswer;
    // The answer while no manager is bound (the document's own fallback).
    std::string unboundAnswer;
};

std::string Flag(bool value) { return value ? "true" : "false"; }

// Built on the first call and shared by both table tests. The values in each row follow the order
// of the members of BindingCase.
const std::vector<BindingCase>& Cases()
{
    static const std::vector<BindingCase> cases = {
        {"active tool",
         [](TRQFormManager& m, std::string& log) {
             m.OnActiveToolChanged = [&log](IRQDocumentForm*, int tool) { log += "tool " + std::to_string(tool); };
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>&) {
             // Called without checking that the event is set, so it has to be set in both table
             // tests, also after the window is unbound.
             d.OnRequestActiveTool(&d, 7);
             return std::string("-");
         },
         "tool 7", "-", "-"},
        {"software version", [](TRQFormManager& m, std::string&) { m.ProductText = "Viewer 4.2"; },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>&) {
             std::string version;
             // Testing the event before calling it makes an unset event count as "not given".
             // Unbound, the version stays empty, which leaves "false " with its trailing space.
             const bool given = d.OnGetSoftwareVersion && d.OnGetSoftwareVersion(&d, version);
             return Flag(given) + " " + version;
         },
         "", "true Viewer 4.2", "false "},
        {"database connected",
         [](TRQFormManager& m, std::string& log) {
             m.OnIsDatabaseConnected = [&log] {
                 log += "asked";
                 return true;
             };
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>&) {
             return Flag(d.OnIsDatabaseConnected && d.OnIsDatabaseConnected(&d));
         },
         "asked", "true", "false"},
        {"study status",
         [](TRQFormManager& m, std::string& log) {
             m.Requests.UpdateStudyStatus = [&log](const std::string& guid) { log += "study " + guid; };
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>&) {
             if (d.OnStudyUpdated)
                 d.OnStudyUpdated(&d, "{S1}");
             return std::string("-");
         },
         "study {S1}", "-", "-"},
        {"pixel size", [](TRQFormManager&, std::string&) {},
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>&) {
             double width = 0.0;
             double height = 0.0;
             // Nothing was arranged, so 0.039 is what the manager answers without a callback.
             // to_string writes six decimals, hence "0.039000". Unbound, both sizes keep their
             // starting 0.0.
             const bool given = d.OnGetDefaultCalibration && d.OnGetDefaultCalibration(&d, d.GetImage(), width, height);
             return Flag(given) + " " + std::to_string(width) + " " + std::to_string(height);
         },
         "", "true 0.039000 0.039000", "false 0.000000 0.000000"},
        {"image display defaults",
         [](TRQFormManager& m, std::string& log) {
             m.OnGetImageDisplayDefaults = [&log](IRQDocumentForm*, bool initializing, const CSafePtr<CImageSeries>&,
                                                  const CSafePtr<CImage>&, TRQImageDisplayDefaults& defaults) {
                 // Logged before the values are overwritten, so the log shows what the document
                 // sent in (brightness 40) and the answer shows what came back (70).
                 log += "init " + Flag(initializing) + " brightness " + std::to_string(defaults.Brightness);
                 defaults.Brightness = 70;
                 defaults.Contrast = -5;
                 defaults.Gamma = 1.5;
                 // Comes back to the document through the separate qa argument, not through the
                 // settings.
                 defaults.UseQAWindowing = true;
             };
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>& series) {
             TRQDisplaySettings settings;
             settings.Brightness = 40;
             bool qa = false;
             if (d.OnGetDefaultImageSettings)
                 d.OnGetDefaultImageSettings(&d, d.GetImage(), series, true, settings, qa);
             // Unbound, the settings come back as they went in: the brightness of 40 set above,
             // contrast 0 and gamma 1.0.
             return std::to_string(settings.Brightness) + " " + std::to_string(settings.Contrast) + " " +
                    std::to_string(settings.Gamma) + " " + Flag(qa);
         },
         "init true brightness 40", "70 -5 1.500000 true", "40 0 1.000000 false"},
        {"pseudo colour map",
         [](TRQFormManager& m, std::string& log) {
             m.OnGetPseudoColorMap = [&log](IRQDocumentForm*, CSafePtr<CColorMap>& map) {
                 log += "map";
                 // Handed back through the reference; the case only checks that the document
                 // receives a map at all.
                 map = CSafePtr<CColorMap>(new CColorMap());
             };
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>&) {
             TColorMapPtr map;
             if (d.OnGetDefaultColorMap)
                 d.OnGetDefaultColorMap(&d, map);
             return Flag(map.Get() != nullptr);
         },
         "map", "true", "false"},
        {"series update without a database",
         [](TRQFormManager& m, std::string& log) {
             m.Requests.GetDatabase = [&log]() -> TRQDatabaseInterface* {
                 log += "database";
                 // The log proves that the manager asked for the database; with none to write to,
                 // the update is answered with false.
                 return nullptr;
             };
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>& series) {
             return Flag(d.OnUpdateSeries && d.OnUpdateSeries(&d, series));
         },
         "database", "false", "false"},
        {"close a series elsewhere without an area", [](TRQFormManager&, std::string&) {},
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>&) {
             // The manager was made with no area, so there is no other window to close and the
             // answer is false whether bound or not.
             return Flag(d.OnCloseSeriesElsewhere && d.OnCloseSeriesElsewhere(&d, "{X}"));
         },
         "", "false", "false"},
        {"calibration update",
         [](TRQFormManager& m, std::string& log) {
             // The log is connected before the finder is handed over, because the finder writes to
             // it on its first call.
             TheFakes().Finder.Log = &log;
             m.Tomography.FiducialFinder = &TheFakes().Finder;
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>& series) {
             return Flag(d.OnUpdateCalibration && d.OnUpdateCalibration(&d, series));
         },
         "update", "true", "false"},
        {"calibration restore",
         [](TRQFormManager& m, std::string& log) {
             TheFakes().Finder.Log = &log;
             m.Tomography.FiducialFinder = &TheFakes().Finder;
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>& series) {
             // A restore arrives at the finder as ResetCalibrationData, which is why the log reads
             // "reset".
             return Flag(d.OnRestoreCalibration && d.OnRestoreCalibration(&d, series));
         },
         "reset", "true", "false"},
        {"fiducial search",
         [](TRQFormManager& m, std::string& log) {
             TheFakes().Finder.Log = &log;
             m.Tomography.FiducialFinder = &TheFakes().Finder;
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>& series) {
             // The expected log fixes the order: the request flag is set to true before the search
             // starts.
             return Flag(d.OnFindFiducials && d.OnFindFiducials(&d, series));
         },
         "flag find", "true", "false"},
        {"export file dialog",
         [](TRQFormManager& m, std::string& log) {
             TheFakes().Files.Log = &log;
             m.Exports.FileManager = &TheFakes().Files;
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>&) {
             TRQExportParams params;
             // The file manager's answer is passed back as the event's result, so true means that
             // a file was selected.
             return Flag(d.OnSelectExportFile && d.OnSelectExportFile(&d, params));
         },
         "select", "true", "false"},
        {"anonymous DICOM export with the dialog",
         [](TRQFormManager& m, std::string& log) {
             TheFakes().Files.Log = &log;
             m.Exports.FileManager = &TheFakes().Files;
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>& series) {
             return Flag(d.OnExportImage &&
                         d.OnExportImage(&d, true, true, d.GetPatient(), d.GetStudy(), series, d.GetImage()));
         },
         "dialog 3", "true", "false"},
        {"plain export with the dialog",
         [](TRQFormManager& m, std::string& log) {
             TheFakes().Files.Log = &log;
             m.Exports.FileManager = &TheFakes().Files;
         },
         [](TRQSingleImageDocument& d, const CSafePtr<CImageSeries>& series) {
             return Flag(d.OnExportImage &&
                         d.OnExportImage(&d, false, false, d.GetPatient(), d.GetStudy(), series, d.GetImage()));
         },
         "dialog 0", "true", "false"},
    };
    return cases;
}

TEST_F(ShellImageFormBinding, DocumentRequestsReachTheManager)
{
    for (const BindingCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string log;
        // Declared after the log, so it is destroyed before the string its callbacks refer to.
        TRQFormManager manager(nullptr, nullptr, nullptr);
        c.arrange(manager, log);
        Form->BindFormEvents(&manager);
        EXPECT_EQ(c.raise(Doc(), Series), c.expectedAnswer);
        EXPECT_EQ(log, c.expectedLog);
        // The window outlives this manager and its log, so it lets go of them before the next case
        // begins.
        Form->BindFormEvents(nullptr);
    }
}

TEST_F(ShellImageFormBinding, UnboundWindowGivesTheFallbackAnswers)
{
    // Bound once, then let go: the events stay but no longer reach the
    // manager, whose recorders stay silent.
    for (const BindingCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string log;
        TRQFormManager manager(nullptr, nullptr, nullptr);
        c.arrange(manager, log);
        // Binding first matters: it tests a window that has let go of its manager, not one that
        // never had one.
        Form->BindFormEvents(&manager);
        Form->BindFormEvents(nullptr);
        EXPECT_EQ(c.raise(Doc(), Series), c.unboundAnswer);
        EXPECT_EQ(log, "");
    }
}

TEST_F(ShellImageFormBinding, TheWindowIsTheSenderOfItsRequests)
{
    // Starts as null, so a callback that never runs fails the comparison below.
    IRQDocumentForm* sender = nullptr;
    Manager.OnActiveToolChanged = [&](IRQDocumentForm* form, int) { sender = form; };
    Form->BindFormEvents(&Manager);
    Doc().OnRequestActiveTool(&Doc(), 1);
    // Compared as the interface pointer, the type in which the callback receives its sender.
    EXPECT_EQ(sender, static_cast<IRQDocumentForm*>(Form));
}


// Closing without the question (the window's study is removed, its images
// moved) asks nothing, also for an unsaved image; the window's own close
// still asks, and the window stays when the answer is Cancel.
TEST(ShellImageFormClose, WithoutTheQuestionAsksNothingAndTheOwnCloseStillAsks)
{
    qttest::EnsureQtApplication();
    QMdiArea area;
    area.resize(800, 600);
    SetGlobalMDIParent(&area);
    TRQDocumentFormFactory factory;
    std::vector<std::string> questions;
    // Every question is recorded and answered with Cancel, so a window that asks stays open.
    docmsg::SetMessageFunction([&questions](const std::string& text, int, int) {
        questions.push_back(text);
        return docmsg::ResultCancel;
    });
    // Hands the window back through a reference because the ASSERT macros need a function that
    // returns void. They leave only this lambda, so the callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    auto open = [&](TRQShellImageForm*& form) {
        form = dynamic_cast<TRQShellImageForm*>(factory.CreateForm(rqfkImage));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->LoadSeries(docfix::MakeSeries(docfix::MakeImage("intra", 60, 40), "unsaved"), false));
        form->ShowForm();
        QApplication::processEvents();
    };
    TRQShellImageForm* asked = nullptr;
    ASSERT_NO_FATAL_FAILURE(open(asked));
    // Expected to ask once; the Cancel answer keeps the window in the area.
    asked->CloseForm();
    QApplication::processEvents();
    EXPECT_EQ(questions.size(), 1u) << "the unsaved image closed without the save question";
    EXPECT_EQ(area.subWindowList().size(), 1);

    // Forgets the first window's question, so that what is recorded next belongs to the second
    // window.
    questions.clear();
    TRQShellImageForm* quiet = nullptr;
    ASSERT_NO_FATAL_FAILURE(open(quiet));
    ASSERT_EQ(area.subWindowList().size(), 2);
    EXPECT_TRUE(quiet->CloseFormWithoutQuery());
    QApplication::processEvents();
    EXPECT_TRUE(questions.empty()) << "asked: " << (questions.empty() ? std::string() : questions.front());
    // Counts the windows still shown instead of the length of the list, as a closed sub-window may
    // be hidden but still listed. Only the first window should remain.
    int shown = 0;
    for (QMdiSubWindow* sub : area.subWindowList())
        shown += sub->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 1);

    // Closed without the question, since an ordinary close would be cancelled again.
    asked->CloseFormWithoutQuery();
    QApplication::processEvents();
    SetGlobalMDIParent(nullptr);
    for (QMdiSubWindow* sub : area.subWindowList())
        delete sub;
    // The installed function refers to the local list of questions, so it is removed before that
    // list goes away.
    docmsg::SetMessageFunction({});
}


// A window opened from another window's image closes with the last window it
// is linked to; one linked to another open window only drops the link.
TEST(ShellImageFormLinks, AWindowClosesWithTheLastWindowItIsLinkedTo)
{
    qttest::EnsureQtApplication();
    QMdiArea mdi;
    mdi.resize(800, 600);
    mdi.show();
    SetGlobalMDIParent(&mdi);
    TRQDocumentFormFactory factory;
    // The windows of the area as the form manager walks them.
    zqmtest::CArea area;
    // Unlike the managers above, this one gets an area, through which it can find the other open
    // windows.
    TRQFormManager manager(&area, nullptr, nullptr);
    // A window that asked before closing would be cancelled and stay open, which the visibility
    // checks below would show.
    docmsg::SetMessageFunction([](const std::string&, int, int) { return docmsg::ResultCancel; });
    // QPointer turns null when its widget is deleted, so the checks work whether a closed window
    // is hidden or destroyed.
    std::vector<QPointer<QWidget>> windows;
    // Uses EXPECT and an explicit null return, because an ASSERT cannot be used in a lambda that
    // returns a value.
    auto open = [&](const char* name) {
        auto* form = dynamic_cast<TRQShellImageForm*>(factory.CreateForm(rqfkImage));
        EXPECT_NE(form, nullptr);
        if (!form)
            return form;
        EXPECT_TRUE(form->LoadSeries(docfix::MakeSeries(docfix::MakeImage(name, 60, 40)), false));
        form->BindFormEvents(&manager);
        form->ShowForm();
        // Added by hand so that the manager sees the window. The index in windows follows the
        // order of opening: series 0, other 1, slot 2, shared 3.
        area.Forms.push_back(form);
        windows.emplace_back(form->WindowWidget());
        QApplication::processEvents();
        return form;
    };
    TRQShellImageForm* series = open("intra");
    TRQShellImageForm* other = open("intra");
    TRQShellImageForm* slot = open("intra");
    TRQShellImageForm* shared = open("intra");
    ASSERT_TRUE(series && other && slot && shared);
    for (std::size_t i = 0; i < windows.size(); ++i)
        ASSERT_TRUE(windows[i] && windows[i]->isVisible()) << i;
    // A link belongs to the window that makes it: slot becomes linked to series, while series
    // itself reports no linked forms. shared gets two links, so it can outlast one of them.
    slot->LinkForm(series);
    shared->LinkForm(series);
    shared->LinkForm(other);
    EXPECT_TRUE(slot->IsLinkedTo(series));
    EXPECT_FALSE(slot->IsLinkedTo(other));
    EXPECT_TRUE(slot->HasLinkedForms());
    EXPECT_FALSE(series->HasLinkedForms());

    // slot loses its only link and closes too; shared drops this link but stays open because of
    // other.
    series->CloseForm();
    QApplication::processEvents();
    auto visible = [&](std::size_t i) { return windows[i] && windows[i]->isVisible(); };
    EXPECT_FALSE(visible(0));
    EXPECT_FALSE(visible(2)) << "the window opened from the closed one stayed open";
    EXPECT_TRUE(visible(3));
    EXPECT_FALSE(shared->IsLinkedTo(series));
    EXPECT_TRUE(shared->IsLinkedTo(other));

    // This was the last link shared had left, so now it closes as well.
    other->CloseForm();
    QApplication::processEvents();
    EXPECT_FALSE(visible(3));

    // These windows are never unbound, so they are deleted here, while the manager and the area
    // still exist.
    for (QMdiSubWindow* sub : mdi.subWindowList())
        delete sub;
    SetGlobalMDIParent(nullptr);
    docmsg::SetMessageFunction({});
}

}  // namespace

#endif
