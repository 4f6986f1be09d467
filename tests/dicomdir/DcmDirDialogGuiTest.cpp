// The DICOMDIR dialog on screen (offscreen platform): the browser and form
// over a DICOMDIR made by dcmmkdir, import and export end to end through
// TDcmDir with the real processor, writer and saver, Cancel, the overwrite
// question, settings and the destructor during a running thread.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QToolButton>
#include <QLabel>
#include <QTimer>
#include <QPainter>
#include <QProgressBar>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "DcmDirTestFiles.h"
#include "ThreadGate.h"
#include "controls/qt/RQProgressForm.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomTag.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"
#include "dicomdir/DcmDir.h"
#include "dicomdir/DcmDirTree.h"
#include "dicomdir/ThumbLoadThread.h"
#include "dicomdir/qt/DcmDirBrowser.h"
#include "dicomdir/qt/DcmDirDialogForm.h"
#include "dicomdir/qt/DcmDirDialogGui.h"
#include "dicomdir/qt/DcmDirProgressAdapter.h"
#include "image/ImageSeries.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageInfo.h"
#include "settings/IniWrapper.h"
#include "settings/qt/QtMainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "support/qt/QtTestSupport.h"

using namespace dcmdirtest;

namespace {

// The Qt invoker with a hook a worker passes before each call it posts, so
// that a test can hold a worker between two reports.
class TGatedInvoker : public IRQMainThreadInvoker {
public:
    explicit TGatedInvoker(std::shared_ptr<IRQMainThreadInvoker> inner) : Inner(std::move(inner)) {}
    // The hook runs on the calling worker thread before the call is queued. While a hook blocks,
    // that report has not yet reached the main thread, and the worker can't go on to the next one.
    bool Post(std::function<void()> call) override
    {
        // Posts from the main thread skip the hook. A hook that waits would otherwise stop the
        // very thread that has to release it.
        if (BeforeWorkerPost && !Inner->IsMainThread())
            BeforeWorkerPost();
        return Inner->Post(std::move(call));
    }
    // Invoke passes straight through, so a hook holds back posted calls but not synchronous ones.
    bool Invoke(std::function<void()> call) override { return Inner->Invoke(std::move(call)); }
    bool IsMainThread() const override { return Inner->IsMainThread(); }
    int ProcessPending() override { return Inner->ProcessPending(); }
    void WaitServing(const std::function<bool()>& done) override { Inner->WaitServing(done); }
    void Notify() override { Inner->Notify(); }

    // Set and cleared only while no worker runs.
    std::function<void()> BeforeWorkerPost;

private:
    std::shared_ptr<IRQMainThreadInvoker> Inner;
};

// The first call wraps the Qt invoker and installs the wrapper with SetMainThreadInvoker. Later
// calls return the same object, so a hook set here is seen by code that posts through the
// installed invoker.
TGatedInvoker& GatedInvoker()
{
    static std::shared_ptr<TGatedInvoker> invoker;
    if (!invoker) {
        invoker = std::make_shared<TGatedInvoker>(MakeQtMainThreadInvoker(&qttest::EnsureQtApplication()));
        SetMainThreadInvoker(invoker);
    }
    return *invoker;
}

// The application object has to exist before widgets are made, and the gated invoker has to be in
// place before a dialog starts a thread that reports through it.
void EnsureGui()
{
    qttest::EnsureQtApplication();
    GatedInvoker();
}

// Polls the condition while running the event loop, because calls posted by worker threads are
// delivered there; a plain sleep would keep them waiting. A condition that already holds returns
// true without processing an event. Once the time is up the result is false, and the caller has to
// assert on it.
bool WaitFor(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Clicks the button of a message box whose text is the given one.
void ClickButton(QWidget* modal, const QString& text)
{
    // Qt marks the shortcut letter with an ampersand, so "&Yes" has to become "Yes" before the
    // comparison.
    for (QPushButton* button : modal->findChildren<QPushButton*>())
        if (button->text().remove('&') == text) {
            // The click may close the box, so the function returns at once and touches neither the
            // box nor its other buttons again.
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Answers the next message box (a modal window other than the dialog form)
// with a button, keeping its text.
void AnswerNextBox(const QString& button, std::string* text)
{
    // The box blocks whoever opens it, so this function has to be called before the action that
    // shows it. The timer then fires inside the event loop of the box. It has no parent and
    // deletes itself on both ways out. The string behind text must live until then.
    auto* timer = new QTimer();
    // Counts nominal time in steps of 10 ms, so about 1000 ticks without a box end in a failure.
    // It is shared because the lambda outlives this function.
    auto elapsed = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, button, text] {
        *elapsed += 10;
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog form is itself an active modal window while it runs, so it has to be passed
        // over, or the search for the button would start in the form.
        if (modal && modal->isVisible() && !qobject_cast<TDcmDirDialogForm*>(modal)) {
            // Stopped before the click, so that this timer can't also answer a second box that
            // opens as a result of it.
            timer->stop();
            if (text)
                for (QLabel* label : modal->findChildren<QLabel*>())
                    *text += label->text().toStdString();
            ClickButton(modal, button);
            timer->deleteLater();
        } else if (*elapsed > 10000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no message box showed";
        }
    });
    timer->start(10);
}

// Runs dcmdump for one tag and collects what stands between the first "[" and the last "]" of each
// output line: "(0010,0020) LO [P1]" gives "P1". Lines without brackets are skipped. An empty
// result can also mean that the program didn't start or returned an error.
std::vector<std::string> DumpValues(const std::string& file, const std::string& tag)
{
    std::string output;
    int exitCode = -1;
    std::vector<std::string> values;
    if (!testprocess::RunProgram({"dcmdump", "+P", tag, file}, output, exitCode) || exitCode != 0)
        return values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto open = line.find('['), close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            values.push_back(line.substr(open + 1, close - open - 1));
    }
    return values;
}

// A DICOMDIR of two patients: Doe (a CT study of 40 slices, a DX study) and
// Roe (an IO study of five images in one series).
void MakeMedium(const TTempFolder& folder)
{
    // Counts over the whole medium, so that the SOP instance UIDs stay unique across studies: the
    // CT slices take 1 to 40, the DX image 41 and the IO images 42 to 46.
    int n = 0;
    auto write = [&](const std::string& sub, TFileSpec spec) {
        spec.SopUid = "1.2.826.0.1.3680043.9.7.9." + std::to_string(++n);
        ASSERT_TRUE(WriteDicomFile(folder / ("MEDIA/" + sub), spec));
    };
    // File numbers and instance numbers run together from 1, with two digits in the name: i = 8
    // gives IM09 with instance 9, and i = 9 gives IM10 with instance 10. The import test relies on
    // this when it looks for IM21.
    for (int i = 0; i < 40; ++i) {
        TFileSpec ct;
        ct.SopClass = UID_CTImageStorage;
        ct.Modality = "CT";
        ct.StudyUid = "1.2.826.0.1.3680043.9.7.2";
        ct.SeriesUid = "1.2.826.0.1.3680043.9.7.2.1";
        ct.InstanceNumber = std::to_string(i + 1);
        ct.StudyDate = ct.SeriesDate = "20240301";
        write("CT/IM" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1), ct);
    }
    // No patient is set here or for the CT slices, so both studies take the default patient of
    // TFileSpec and land under one PATIENT record. The modality is a default as well.
    TFileSpec dx;
    dx.StudyUid = "1.2.826.0.1.3680043.9.7.3";
    dx.SeriesUid = "1.2.826.0.1.3680043.9.7.3.1";
    dx.StudyDate = dx.SeriesDate = "20230505";
    write("DX/IM1", dx);
    // The five images share one study UID and one series UID, so the DICOMDIR holds a single IO
    // series. That lets the import test tell a series broken up into slots from five separate
    // series.
    for (int i = 0; i < 5; ++i) {
        TFileSpec io;
        io.PatientId = "P2";
        io.PatientName = "Roe^Rick";
        io.SopClass = UID_DigitalIntraOralXRayImageStorageForPresentation;
        io.Modality = "IO";
        io.StudyUid = "1.2.826.0.1.3680043.9.7.4";
        io.SeriesUid = "1.2.826.0.1.3680043.9.7.4.1";
        io.InstanceNumber = std::to_string(i + 1);
        write("IO/IM" + std::to_string(i + 1), io);
    }
    std::string output;
    int exitCode = -1;
    // MEDIA is given relative to the input folder, so the file IDs in the records start with
    // "MEDIA\" and resolve against the folder that holds the DICOMDIR.
    ASSERT_TRUE(testprocess::RunProgram(
        {"dcmmkdir", "+r", "+I", "+id", folder.Path().string(), "+D", folder / "DICOMDIR", "MEDIA"}, output, exitCode));
    ASSERT_EQ(exitCode, 0) << output;
}

// Builds a fresh TDcmDir and its dialog for each test. The pointers are filled in SetUp and not by
// initialisers, because the form needs the application and the invoker that EnsureGui provides.
struct TGuiFixture : ::testing::Test {
    TTempFolder folder;
    std::unique_ptr<TDcmDir> dir;
    std::unique_ptr<TDcmDirDialogGui> gui;
    // Messages passed to OnError, in order. A test that replaces the handler leaves this list
    // empty.
    std::vector<std::string> errors;

    void SetUp() override
    {
        EnsureGui();
        dir = std::make_unique<TDcmDir>();
        gui = std::make_unique<TDcmDirDialogGui>(*dir);
        // Image files are read with LoadDicomImage, so thumbnails of a medium come from the real
        // files on disk.
        dir->Dialog().LoadImageFile = [](const std::string& name) { return LoadDicomImage(name.c_str()); };
        dir->OnError = [this](TDcmDir*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    }
    void TearDown() override
    {
        // The dialog was built on a reference to *dir, so it has to go first.
        gui.reset();
        dir.reset();
    }
    TDcmDirDialogForm& Form() { return gui->Form(); }
    TDcmDirBrowser& Browser() { return *Form().Browser; }
    // A slot counts as arrived once it no longer shows the loading text, which includes a slot
    // that shows some other message. Tests that need a picture also ask SlotHasImage.
    bool ThumbnailsArrived()
    {
        for (int i = 0; i < Browser().GetSlotCount(); ++i)
            if (Browser().GetSlotMessage(i) == "Loading image file")
                return false;
        // Without slots there is nothing to wait for yet, so the answer is false and a wait can't
        // end before the slots have been made.
        return Browser().GetSlotCount() > 0;
    }
    // A press on a row of a list: on its check box or on its text.
    void Press(QTreeWidget* list, int row, bool checkBox)
    {
        // The rectangle of a row is only valid while the row is in view, so the list is scrolled
        // first.
        list->scrollToItem(list->topLevelItem(row));
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        // An x of 6 falls inside the check box, while 20 pixels past the state image falls on the
        // text. The browser's handlers are called directly with these coordinates, so no mouse
        // event is sent.
        const int x = checkBox ? 6 : TDcmDirBrowser::kStateImageWidth + 20;
        if (list == Browser().Frame->CheckListViewPat)
            Browser().OnPatientMouseDown(x, rect.center().y());
        else
            Browser().OnStudyMouseDown(x, rect.center().y());
    }
};


// The driver's function runs while ImportFromFile is blocked in the modal form. It checks the
// lists and the slots, ticks Doe and starts the import. The callbacks set up before it collect
// what is added, and the rest of the test compares that with the medium and with dcmdump's reading
// of the same DICOMDIR.
TEST_F(TGuiFixture, ImportShowsTheMediumAndAddsTheCheckedRecords)
{
    if (!testprocess::HasProgram("dcmmkdir") || !testprocess::HasProgram("dcmdump"))
        GTEST_SKIP() << "DCMTK's tools are not installed";
    MakeMedium(folder);
    std::vector<std::string> patientIds, studyUids, seriesModalities;
    std::vector<int> ctInstances;
    dir->OnAddPatient = [&](TDcmDir*, const TPatientPtr& patient, bool& ok) {
        patientIds.push_back(patient->GetValue("patient_id"));
        ok = true;
    };
    dir->OnAddStudy = [&](TDcmDir*, const TStudyPtr& study, const TPatientPtr&, bool& ok) {
        std::string data;
        // The study UID is read back from the DICOM data stored with the study, so the check also
        // covers what the import has put there.
        GetDefaultDcmDataUtils()->GetStudyDicomData(study.Get(), data);
        TDcmXmlInfo info(data);
        studyUids.push_back(info.GetTagValue(TDicomTag(0x0020, 0x000D)));
        ok = true;
    };
    dir->OnAddSeries = [&](TDcmDir*, const TSeriesPtr& series, const TStudyPtr&, const TPatientPtr&, bool& ok) {
        std::string data;
        GetDefaultDcmDataUtils()->GetSeriesDicomData(series->GetInfo(), data);
        TDcmXmlInfo info(data);
        seriesModalities.push_back(info.GetTagValue(TDicomTag(0x0008, 0x0060)));
        ok = true;
    };
    // A CT series arrives here as a list of slices from which one image is to be made. The first
    // slice serves as that image, and the instance numbers are kept so that the order of the
    // slices can be checked afterwards.
    dir->OnCreateCBCTImage = [&](TDcmDir*, const TCBCTImportInfoVector& slices, TImagePtr& image, bool& result) {
        for (const TCBCTImportInfo& slice : slices)
            ctInstances.push_back(slice.InstanceNumber);
        image = LoadDicomImage(slices.front().FileName.c_str());
        result = image.Get() != nullptr;
    };

    // Set near the end of the driver's function. A failed ASSERT leaves the lambda early, so the
    // flag stays false and the test stops after the import instead of comparing half a run.
    bool checked = false;
    qttest::ModalDialogDriver driver(
        [&](QWidget* modal) {
            ASSERT_EQ(modal, &Form());
            EXPECT_EQ(Form().windowTitle().toStdString(), "Import DICOMDIR");
            EXPECT_FALSE(Form().btnAddPatients->isVisible());
            EXPECT_FALSE(Form().cbAnonymize->isVisible());
            // In import mode the 3D modality choice stays hidden despite the CT study.
            EXPECT_FALSE(Form().ComboBoxModalities->isVisible());
            QTreeWidget* pat = Browser().Frame->CheckListViewPat;
            QTreeWidget* stu = Browser().Frame->CheckListViewStu;
            ASSERT_EQ(pat->topLevelItemCount(), 2);
            std::set<std::string> names = {pat->topLevelItem(0)->text(1).toStdString(),
                                           pat->topLevelItem(1)->text(1).toStdString()};
            EXPECT_EQ(names, (std::set<std::string>{"P1", "P2"}));
            // The order of the patients in the list is left open, so Doe's row is found by the ID
            // in column 1: with "P1" in row 1, doe is 1 and roe is 0.
            const int doe = pat->topLevelItem(0)->text(1) == "P1" ? 0 : 1;
            const int roe = 1 - doe;
            // The text of a row only selects the patient.
            Press(pat, roe, false);
            // Row states are 0 for ticked, 1 for partly ticked and 2 for unticked. A press on the
            // text leaves the state at 2.
            EXPECT_EQ(Browser().GetPatientRowState(roe), 2);
            ASSERT_EQ(stu->topLevelItemCount(), 1);
            EXPECT_EQ(stu->topLevelItem(0)->text(0).toStdString(), "IO");
            // Import breaks a series of IO images up: five slots, one per image.
            EXPECT_EQ(Browser().GetSlotCount(), 5);
            ASSERT_TRUE(WaitFor([&] { return ThumbnailsArrived(); }));
            Press(pat, doe, false);
            ASSERT_EQ(stu->topLevelItemCount(), 2);
            // CT (40 slices, one series) and DX: two slots.
            ASSERT_EQ(Browser().GetSlotCount(), 2);
            ASSERT_TRUE(WaitFor([&] { return ThumbnailsArrived(); }));
            EXPECT_FALSE(!Browser().SlotHasImage(0));
            // The CT slot shows the middle slice (instance 21 of 40).
            const std::vector<std::string> records = Browser().GetModel().GetSlotImageRecords();
            // Counted from 0, the middle of 40 slices is index 20, which is instance 21 and
            // therefore the file IM21.
            ASSERT_EQ(records.size(), 2u);
            // The file IDs are joined with a ";" after each, so the search doesn't depend on the
            // order of the slots, and "IM1;" can't match the start of "IM10".
            std::string ids;
            for (const std::string& record : records) {
                TDcmXmlInfo middle(record);
                ids += middle.GetTagValue(TDicomTag(0x0004, 0x1500)) + ";";
            }
            EXPECT_NE(ids.find("MEDIA\\CT\\IM21;"), std::string::npos) << ids;
            EXPECT_NE(ids.find("MEDIA\\DX\\IM1;"), std::string::npos) << ids;
            // The check box ticks the patient, its studies and every slot.
            Press(pat, doe, true);
            EXPECT_EQ(Browser().GetPatientRowState(doe), 0);
            EXPECT_EQ(Browser().GetStudyRowState(0), 0);
            EXPECT_EQ(Browser().GetStudyRowState(1), 0);
            EXPECT_TRUE(Browser().IsSlotSelected(0));
            EXPECT_TRUE(Browser().IsSlotSelected(1));
            // A pressed slot unticks its series; the patient is then partly ticked.
            Browser().OnImageSlotClick(1);
            EXPECT_FALSE(Browser().IsSlotSelected(1));
            EXPECT_EQ(Browser().GetPatientRowState(doe), 1);
            // The second press ticks the series again. Without it the DX series would be missing
            // from the import checked below.
            Browser().OnImageSlotClick(1);
            EXPECT_EQ(Browser().GetPatientRowState(doe), 0);
            qttest::SaveScreenshot(&Form(), "dicomdir_import");
            checked = true;
            // In import mode this also ends the form, so no press on Close follows as it does in
            // the export tests.
            Form().btnPerform->click();
        },
        60000);
    ASSERT_TRUE(dir->ImportFromFile(folder / "DICOMDIR"));
    ASSERT_TRUE(checked);
    EXPECT_FALSE(Form().isVisible());
    // The message after << is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(errors.empty()) << errors.front();

    // Doe's records, keyed as dcmdump reads them from the DICOMDIR.
    const std::vector<std::string> dumpedPatients = DumpValues(folder / "DICOMDIR", "0010,0020");
    EXPECT_NE(std::find(dumpedPatients.begin(), dumpedPatients.end(), "P1"), dumpedPatients.end());
    ASSERT_EQ(patientIds.size() >= 1, true);
    EXPECT_EQ(patientIds.front(), "P1");
    const std::vector<std::string> dumpedStudies = DumpValues(folder / "DICOMDIR", "0020,000d");
    std::set<std::string> dumped(dumpedStudies.begin(), dumpedStudies.end());
    // Sets are compared, so neither the order of the studies nor a repeated call counts here. The
    // series below are compared as a multiset, where a series added twice would fail.
    EXPECT_EQ(std::set<std::string>(studyUids.begin(), studyUids.end()),
              (std::set<std::string>{"1.2.826.0.1.3680043.9.7.2", "1.2.826.0.1.3680043.9.7.3"}));
    for (const std::string& uid : studyUids)
        EXPECT_TRUE(dumped.count(uid)) << uid;
    EXPECT_EQ(std::multiset<std::string>(seriesModalities.begin(), seriesModalities.end()),
              (std::multiset<std::string>{"CT", "DX"}));
    // The size is asserted before the loop indexes the list. Together they demand the slices 1 to
    // 40 in rising order, with none missing or repeated.
    ASSERT_EQ(ctInstances.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ctInstances[static_cast<std::size_t>(i)], i + 1);
}

// The records are walked in sequence, and a series belongs to the study read last under the
// current patient. A new PATIENT record must therefore drop the study before it, or the second
// series would be filed under the wrong patient.
TEST_F(TGuiFixture, SeriesRightAfterANewPatientIsRefused)
{
    // All three callbacks write into one list, so the order between patients, studies and series
    // is checked as well as their number.
    std::vector<std::string> added;
    dir->OnAddPatient = [&](TDcmDir*, const TPatientPtr&, bool& ok) {
        ok = true;
        added.push_back("patient");
    };
    dir->OnAddStudy = [&](TDcmDir*, const TStudyPtr&, const TPatientPtr&, bool& ok) {
        ok = true;
        added.push_back("study");
    };
    dir->OnAddSeries = [&](TDcmDir*, const TSeriesPtr&, const TStudyPtr&, const TPatientPtr&, bool& ok) {
        ok = true;
        added.push_back("series");
    };
    // Makes a record with its type and a series UID derived from that type, so both SERIES records
    // carry "1.2.3.SERIES". No record has a patient or study UID, which leaves their order as the
    // link between them.
    auto record = [](const std::string& type) {
        TDcmXmlInfo info;
        WriteDicomValue(info, TDicomTag(0x0004, 0x1430), type);
        WriteDicomValue(info, TDicomTag(0x0020, 0x000E), "1.2.3." + type);
        return info.GetXml();
    };
    const std::string xml = MakeDirectoryRecordXml(record("PATIENT") + record("STUDY") + record("SERIES") +
                                                   record("PATIENT") + record("SERIES"));
    EXPECT_FALSE(dir->Dialog().CreateClassesFromXml(xml));
    // The first patient's series has no image, so it is not offered; the
    // series after the new PATIENT record has no study of its patient and
    // ends the walk with an error.
    EXPECT_EQ(added, (std::vector<std::string>{"patient", "study", "patient"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Erroneous directory record xml.");
}


// Makes a series of count images with the given type and date. The seed rises by one per image, so
// the pictures of a series differ: Alpha's intraoral series uses the seeds 1 and 2. Types other
// than rqitPanorama get an intraoral picture.
TSeriesPtr SampleSeries(TRQImageType type, int count, unsigned seed, const std::string& date)
{
    dbsample::ExportSeries sample = dbsample::MakeExportSeries(type, {}, date);
    for (int i = 0; i < count; ++i) {
        TImagePtr image = type == rqitPanorama ? dbsample::MakePanoramicImage(160, 80, seed + i)
                                               : dbsample::MakeIntraoralImage(64, 48, seed + i);
        // The modality and the date are written into this node, so it has to be there before the
        // next two calls.
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        SetImageModality(image->info, type);
        SetImageDateTime(image->info, date, "09:45:00", "");
        SetNewImageGuid(image);
        sample.Series->AddImage(image);
    }
    return sample.Series;
}

// Two patients of the sample database: Alpha (an intraoral series of two
// pictures and a panoramic one) and Beta (one intraoral series).
struct TExportGuiFixture : TGuiFixture {
    TPatientPtr alpha, beta;
    TStudyPtr alphaStudy, betaStudy;
    // What OnGetStudySerieses hands out for a study. The keys are plain pointers, kept valid by
    // alphaStudy and betaStudy. A test can replace an entry before the study is listed to export
    // other series.
    std::map<CStudy*, dcmdir::TSeriesList> seriesOf;
    std::string target;
    // Runs on through all exports of a test and isn't reset between them, so a hook that asks for
    // a certain count fires in one run only.
    int imageChanges = 0;
    // Called after the count has been raised, so the first image is seen as 1.
    std::function<void()> OnImageChange;

    void SetUp() override
    {
        // The base has to run first, since it creates the dir whose callbacks are set below.
        TGuiFixture::SetUp();
        alpha = dbsample::MakePatient("Ann", "Alpha", "A-1", "1970-02-03", "F");
        beta = dbsample::MakePatient("Bob", "Beta", "B-2", "1980-04-05", "M");
        alphaStudy = dbsample::MakeStudy(alpha, "2024-03-01", "Check-up");
        betaStudy = dbsample::MakeStudy(beta, "2024-04-01", "Pain");
        seriesOf[alphaStudy.Get()] = {SampleSeries(rqitIntra, 2, 1, "2024-03-01"),
                                      SampleSeries(rqitPanorama, 1, 5, "2024-03-02")};
        seriesOf[betaStudy.Get()] = {SampleSeries(rqitIntra, 1, 9, "2024-04-01")};
        // Supplies the patient listed when the export dialog opens, while the callback below
        // supplies the one that the Add button asks for.
        dir->OnGetActivePatient = [this](TDcmDir*, TPatientPtr& patient, TStudyList& studies) {
            patient = alpha;
            studies = {alphaStudy};
        };
        dir->OnGetExportPatient = [this](TDcmDir*, TPatientPtr& patient, TStudyList& studies, bool& oneMore) {
            patient = beta;
            studies = {betaStudy};
            // Ends the adding after Beta, so one press on the button takes the list from one
            // patient to two.
            oneMore = false;
        };
        dir->OnGetStudySerieses = [this](TDcmDir*, const TStudyPtr& study, dcmdir::TSeriesList& series, TBoolVector& archived) {
            series = seriesOf[study.Get()];
            // Runs parallel to the series list, with one flag per series, so its size has to
            // follow that list.
            archived.assign(series.size(), false);
        };
        dir->OnImageDataChange = [this](TDcmDir*, const TImagePtr&, const TSeriesPtr&) {
            ++imageChanges;
            if (OnImageChange)
                OnImageChange();
        };
        // The export gets a folder of its own, so WrittenFiles can count what is there without
        // meeting other test files.
        std::filesystem::create_directories(folder.Path() / "out");
        target = (folder.Path() / "out" / "DICOMDIR").string();
    }

    // Lists both patients, ticks them and names the DICOMDIR.
    void PrepareExport(bool screenshot)
    {
        QTreeWidget* pat = Browser().Frame->CheckListViewPat;
        ASSERT_EQ(pat->topLevelItemCount(), 1);
        Press(pat, 0, false);
        // One slot for each of Alpha's two series; the two intraoral pictures share a slot.
        ASSERT_EQ(Browser().GetSlotCount(), 2);
        // The thumbnail thread fills the slots of the database series.
        ASSERT_TRUE(WaitFor([&] { return ThumbnailsArrived(); }));
        EXPECT_TRUE(Browser().SlotHasImage(0));
        EXPECT_TRUE(Browser().SlotHasImage(1));
        Form().btnAddPatients->click();
        ASSERT_EQ(pat->topLevelItemCount(), 2);
        // Perform stays disabled without a path and with the path of a folder, and is enabled by
        // the full path of the DICOMDIR, even before anything is ticked. Repeated exports in one
        // test pass through here as well, so a path must not carry over from the previous run.
        EXPECT_FALSE(Form().btnPerform->isEnabled());
        Form().SetDirText(folder.Path().string());
        EXPECT_FALSE(Form().btnPerform->isEnabled());
        Form().SetDirText(target);
        EXPECT_TRUE(Form().btnPerform->isEnabled());
        Press(pat, 0, true);
        Press(pat, 1, true);
        EXPECT_EQ(Browser().GetPatientRowState(0), 0);
        EXPECT_EQ(Browser().GetPatientRowState(1), 0);
        ASSERT_TRUE(WaitFor([&] { return ThumbnailsArrived(); }));
        if (screenshot)
            qttest::SaveScreenshot(&Form(), "dicomdir_export");
    }

    // Lists the exported images without the DICOMDIR itself. A folder that can't be opened gives
    // an empty list through the error code.
    std::vector<std::string> WrittenFiles() const
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder.Path() / "out", ec);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->is_regular_file() && it->path().filename() != "DICOMDIR")
                files.push_back(it->path().string());
        // The order of a directory walk is unspecified, so the paths are sorted to make two
        // listings comparable and front() the same file each time.
        std::sort(files.begin(), files.end());
        return files;
    }
};


// Exports both patients through the form, then reads the result back in independent ways: with the
// program's own DICOMDIR reader and, where they are installed, with dcmdump for the patient IDs
// and dciodvfy for each image file.
TEST_F(TExportGuiFixture, TwoPatientsGiveADicomDirThatDcmtkAccepts)
{
    bool ran = false;
    qttest::ModalDialogDriver driver(
        [&](QWidget*) {
            EXPECT_EQ(Form().windowTitle().toStdString(), "Export DICOMDIR");
            EXPECT_TRUE(Form().cbAnonymize->isVisible());
            PrepareExport(true);
            // The progress window while the run goes on (its first image made).
            OnImageChange = [&] {
                // The progress window is examined at the first image alone; the later images pass
                // without new screenshots.
                if (imageChanges != 1)
                    return;
                QWidget* progress = gui->Progress().Window();
                EXPECT_TRUE(progress->isVisible());
                qttest::SaveScreenshot(progress, "dicomdir_export_progress");
                // Each window is grabbed on its own, so the progress window is painted over the
                // picture of the form to show both together. The painter has to end before the
                // picture is saved.
                QImage shot = qttest::GrabImage(&Form());
                QPainter painter(&shot);
                painter.drawImage(QPoint(190, 200), qttest::GrabImage(progress));
                painter.end();
                qttest::SaveScreenshot(shot, "dicomdir_export_midrun");
            };
            Form().btnPerform->click();
            ran = true;
            // The export form stays open after a run, and Export returns only once the form is
            // closed.
            Form().btnClose->click();
        },
        120000);
    ASSERT_TRUE(dir->Export());
    ASSERT_TRUE(ran);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(std::filesystem::exists(target));
    const std::vector<std::string> files = WrittenFiles();
    // Alpha has two intraoral pictures and a panoramic one, Beta has one picture: 2 + 1 + 1 = 4
    // files.
    ASSERT_EQ(files.size(), 4u);

    // The landed reader: two patients, four images.
    std::string xml, readErrors;
    ASSERT_TRUE(LoadDicomDirXml(target, xml, readErrors)) << readErrors;
    TDirItemList read;
    ASSERT_TRUE(FillPatientList(xml, read, false, nullptr));
    ASSERT_EQ(read.size(), 2u);
    // The tree goes from patients to studies to series, and the children of a series are its
    // images.
    int images = 0;
    for (const TDirItemPtr& p : read)
        for (const TDirItemPtr& s : p->Children)
            for (const TDirItemPtr& r : s->Children)
                images += static_cast<int>(r->Children.size());
    EXPECT_EQ(images, 4);
    if (testprocess::HasProgram("dcmdump")) {
        const std::vector<std::string> ids = DumpValues(target, "0010,0020");
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), (std::set<std::string>{"A-1", "B-2"}));
    }
    if (testprocess::HasProgram("dciodvfy"))
        for (const std::string& file : files) {
            std::string output;
            int exitCode = -1;
            ASSERT_TRUE(testprocess::RunProgram({"dciodvfy", file}, output, exitCode));
            std::istringstream lines(output);
            std::string line;
            // A match at position 0 means that the line starts with "Error"; other lines, such as
            // warnings, are accepted. The exit code isn't checked.
            while (std::getline(lines, line))
                EXPECT_EQ(line.rfind("Error", 0), std::string::npos) << file << ": " << line;
        }
}

// Four exports run one after the other into the same target, and each builds on what the previous
// one left: nothing after the Cancel, then a complete export, the same export untouched after No,
// and a replaced one after Yes.
TEST_F(TExportGuiFixture, CancelMidRunLeavesNoFilesAndTheOverwriteQuestionGuardsAnEarlierExport)
{
    // A first export, cancelled while its images are made.
    OnImageChange = [this] {
        // Cancels at the second of four images, when the run has work both behind it and ahead of
        // it.
        if (imageChanges == 2)
            gui->Progress().Window()->DoCancel();
    };
    qttest::ModalDialogDriver first(
        [&](QWidget*) {
            PrepareExport(false);
            Form().btnPerform->click();
            Form().btnClose->click();
        },
        120000);
    // Export returns true although the run was cancelled. The files on disk are what tell the two
    // outcomes apart.
    ASSERT_TRUE(dir->Export());
    EXPECT_GE(imageChanges, 2);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(WrittenFiles().empty());

    // A finished export, then another one onto it: No keeps everything, Yes
    // replaces the earlier files.
    OnImageChange = nullptr;
    qttest::ModalDialogDriver second(
        [&](QWidget*) {
            PrepareExport(false);
            Form().btnPerform->click();
            Form().btnClose->click();
        },
        120000);
    ASSERT_TRUE(dir->Export());
    ASSERT_TRUE(std::filesystem::exists(target));
    const std::vector<std::string> earlier = WrittenFiles();
    ASSERT_EQ(earlier.size(), 4u);
    // A rewritten file could have the same name, so the time of the last write is kept to show
    // that No left the file alone.
    const auto stamp = std::filesystem::last_write_time(earlier.front());

    std::string question;
    qttest::ModalDialogDriver third(
        [&](QWidget*) {
            PrepareExport(false);
            // Armed before the click, because the question blocks inside it.
            AnswerNextBox("No", &question);
            Form().btnPerform->click();
            Form().btnClose->click();
        },
        120000);
    ASSERT_TRUE(dir->Export());
    EXPECT_NE(question.find("DICOMDIR file already exists"), std::string::npos) << question;
    EXPECT_NE(question.find(std::filesystem::path(earlier.front()).filename().string()), std::string::npos) << question;
    EXPECT_EQ(WrittenFiles(), earlier);
    EXPECT_EQ(std::filesystem::last_write_time(earlier.front()), stamp);

    qttest::ModalDialogDriver fourth(
        [&](QWidget*) {
            PrepareExport(false);
            AnswerNextBox("Yes", nullptr);
            Form().btnPerform->click();
            Form().btnClose->click();
        },
        120000);
    ASSERT_TRUE(dir->Export());
    // Four files and not eight: the new export takes the place of the earlier one instead of
    // adding to it.
    EXPECT_EQ(WrittenFiles().size(), 4u);
    EXPECT_TRUE(std::filesystem::exists(target));
}

// Takes the dialog down while its thumbnail thread is held between two reports. The thread has to
// stop before it has done all thirty series, and reports still queued must not reach the destroyed
// dialog.
TEST_F(TExportGuiFixture, DestroyingTheDialogWhileTheThumbnailThreadRuns)
{
    // Many series, so that the thread is still at work when everything goes.
    dcmdir::TSeriesList many;
    for (int i = 0; i < 30; ++i)
        many.push_back(SampleSeries(rqitPanorama, 1, 100 + static_cast<unsigned>(i), "2024-03-01"));
    seriesOf[alphaStudy.Get()] = many;
    int released = 0;
    // Counts the series whose images were released. It serves as the visible sign that a report of
    // the thread was handled.
    dir->OnReleaseImages = [&released](TDcmDir*, const TSeriesPtr&) { ++released; };
    TPatientPtr patient = alpha;
    std::string xml;
    // The form is filled directly and not through Export, so no modal loop runs and the test
    // decides when events are processed.
    ASSERT_TRUE(dir->Dialog().AddPatientToExportList(patient, {alphaStudy}, xml));
    dir->Dialog().SetDialogMode(dddmExport);
    Form().SetXml(xml);
    // The thread is held before its second report until the dialog goes, so
    // it is still at work then however the machine schedules it.
    auto gate = std::make_shared<TGate>();
    auto posts = std::make_shared<std::atomic<int>>(0);
    GatedInvoker().BeforeWorkerPost = [gate, posts] {
        // The first report passes, the second and later ones wait at the gate. The counter is
        // atomic because the hook runs on the worker thread.
        if (++*posts >= 2)
            gate->Wait();
    };
    // Whatever happens below, the thread is let go and has ended before the
    // hook is cleared.
    struct TAtEnd {
        // The destructor also runs when an ASSERT leaves the test early. It is declared after the
        // gate and the counters and is therefore destroyed before them, while they are still
        // valid.
        std::function<void()> Run;
        ~TAtEnd() { Run(); }
    } atEnd{[&] {
        // The gate opens first, since a thread that is held here couldn't end while the dialog is
        // being destroyed. After a normal run the resets find empty pointers and do nothing.
        gate->Release();
        gui.reset();
        dir.reset();
        GatedInvoker().BeforeWorkerPost = nullptr;
    }};
    Press(Browser().Frame->CheckListViewPat, 0, false);
    ASSERT_EQ(Browser().GetSlotCount(), 30);
    // WaitFor processes events, which is how the first report gets handled on this thread.
    ASSERT_TRUE(WaitFor([&] { return released > 0; }));
    // Exactly one, because the second report is still held before it is posted.
    EXPECT_EQ(released, 1);
    gate->Release();
    gui.reset();
    dir.reset();
    const int seen = released;
    EXPECT_LT(seen, 30);
    // The reports it posted before it stopped find the dialog gone.
    QApplication::processEvents();
    // A report that still reached the dialog during the event processing above would have raised
    // the count.
    EXPECT_EQ(released, seen);
}


// Builds the XML of one directory record from its type and further tag values.
// MakeDirectoryRecordXml then takes such records joined in sequence.
std::string Record(const std::string& type, const std::vector<std::pair<TDicomTag, std::string>>& values)
{
    TDcmXmlInfo info;
    WriteDicomValue(info, TDicomTag(0x0004, 0x1430), type);
    for (const auto& [tag, value] : values)
        WriteDicomValue(info, tag, value);
    return info.GetXml();
}

// One patient with a study of one series of the modality and one image.
std::string OnePatient(const std::string& id, const std::string& modality)
{
    // The order PATIENT, STUDY, SERIES, IMAGE makes each record the child of the one before. The
    // UIDs contain the ID, so "P1" gives the study "1.2.3.P1" and doesn't clash with "P2". The
    // file ID is text only, and no image file is written for it.
    return MakeDirectoryRecordXml(
        Record("PATIENT", {{TDicomTag(0x0010, 0x0010), "Test^" + id}, {TDicomTag(0x0010, 0x0020), id}}) +
        Record("STUDY", {{TDicomTag(0x0020, 0x000D), "1.2.3." + id}, {TDicomTag(0x0008, 0x0020), "20240102"}}) +
        Record("SERIES", {{TDicomTag(0x0008, 0x0060), modality}, {TDicomTag(0x0020, 0x000E), "1.2.3.4." + id}}) +
        Record("IMAGE", {{TDicomTag(0x0004, 0x1500), "IMG\\" + id}}));
}


// Loads widths from prepared settings, saves changed ones, and reads them back both as text and
// through a second form.
TEST_F(TGuiFixture, ColumnWidthsAndSplittersRoundTripThroughTheSettings)
{
    // The section joins the path of the XML file with the path of the nodes inside it.
    const std::string section = (folder / "settings.xml") + "\\Settings\\DicomDirForm";
    TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml);
    // Covers three ways a width can be unusable: "abc" isn't a number, 0 isn't a valid width, and
    // the patient ID column is missing altogether. Those columns are expected to stay at 100.
    ini->WriteString(section, "DicomdirBrowserColumns",
                     "<DicomdirBrowserColumns><PatNameColumn>120</PatNameColumn><StudyDateColumn>abc"
                     "</StudyDateColumn><StudyTimeColumn>0</StudyTimeColumn></DicomdirBrowserColumns>");
    SaveIniWrapper();
    Form().SetSettings(section, rqiwXml);
    Form().LoadSettings();
    // Only the valid width applies; the others keep their design widths.
    EXPECT_EQ(Browser().GetPatColumnWidth(pcName), 120);
    EXPECT_EQ(Browser().GetPatColumnWidth(pcPatId), 100);
    EXPECT_EQ(Browser().GetStudyColumnWidth(scDate), 100);
    EXPECT_EQ(Browser().GetStudyColumnWidth(scTime), 100);
    // A column outside the list changes nothing; its name is empty.
    Browser().SetPatColumnWidth(2, 300);
    EXPECT_EQ(TDcmDirBrowser::GetPatColumnName(2), "");

    // The first two widths belong to the patient list and the other five to the study list, in the
    // order of the names below: study column 1 takes widths[3] = 91, saved as StudyDateColumn.
    const int widths[] = {131, 72, 88, 91, 97, 150, 133};
    for (int i = 0; i < 2; ++i)
        Browser().SetPatColumnWidth(i, widths[i]);
    for (int i = 0; i < 5; ++i)
        Browser().SetStudyColumnWidth(i, widths[2 + i]);
    Browser().SetVertSplitterPos(140);
    Browser().SetHorzSplitterPos(170);
    Form().SaveSettings();
    SaveIniWrapper();
    std::string saved;
    ASSERT_TRUE(ini->ReadString(section, "DicomdirBrowserColumns", saved, ""));
    const char* names[] = {"PatNameColumn",
                           "PatIDColumn",
                           "StudyModalitiesColumn",
                           "StudyDateColumn",
                           "StudyTimeColumn",
                           "StudyDescriptionColumn",
                           "StudyRequestingPhysicianColumn"};
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(saved.find(std::string("<") + names[i] + ">" + std::to_string(widths[i]) + "</" + names[i] + ">"),
                  std::string::npos)
            << names[i] << " in " << saved;

    // A new form starts with its design widths, so matching values can only have come from the
    // settings.
    TDcmDirDialogForm other;
    other.SetSettings(section, rqiwXml);
    other.LoadSettings();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(other.Browser->GetPatColumnWidth(i), widths[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(other.Browser->GetStudyColumnWidth(i), widths[2 + i]);
    // The defaults of 0 differ from the saved positions, so a missing entry fails the comparison.
    int vert = 0, horz = 0;
    ini->ReadInteger(section, "VerticalSplitterPos", vert, 0);
    ini->ReadInteger(section, "HorizontalSplitterPos", horz, 0);
    EXPECT_EQ(vert, 140);
    EXPECT_EQ(horz, 170);
}

TEST_F(TGuiFixture, ModalityChoiceShowsOnlyForACtStudyInExportMode)
{
    Form().SetModalityNames({"Enhanced CT", "CT"});
    Form().SetDialogMode(dddmImport);
    Form().SetXml(OnePatient("P1", "CT"));
    // The form isn't shown in this test, and isVisible would be false for its children in any
    // case. isHidden tells whether the control itself has been hidden.
    EXPECT_TRUE(Form().ComboBoxModalities->isHidden());
    // The mode alone changes here, so the choice has to be worked out again for the patient
    // already listed.
    Form().SetDialogMode(dddmExport);
    EXPECT_FALSE(Form().ComboBoxModalities->isHidden());
    EXPECT_FALSE(Form().LabelModalities->isHidden());
    ASSERT_EQ(Form().ComboBoxModalities->count(), 2);
    EXPECT_EQ(Form().GetModalityIndex(), 0);
    Form().SetModalityIndex(1);
    // Another patient keeps the user's choice.
    EXPECT_TRUE(Form().AddPatientXml(OnePatient("P2", "DX")));
    EXPECT_EQ(Form().GetModalityIndex(), 1);
    // Without a CT study there is no choice.
    Form().SetXml(OnePatient("P3", "IO"));
    EXPECT_TRUE(Form().ComboBoxModalities->isHidden());
    // The names are removed from the list as well, not merely hidden.
    EXPECT_EQ(Form().ComboBoxModalities->count(), 0);
}

// The patient is listed but not ticked. In both modes Perform has to answer with a message and
// stop before the progress window opens.
TEST_F(TGuiFixture, PerformWithoutSelectionReportsAndShowsNoProgress)
{
    TDcmDirDialog& dialog = dir->Dialog();
    struct Case {
        TDcmDirDialogMode mode;
        const char* text;
    } cases[] = {{dddmImport, "No images have been selected for importing."},
                 {dddmExport, "No images have been selected for exporting."}};
    for (const Case& c : cases) {
        dialog.SetDialogMode(c.mode);
        Form().SetXml(OnePatient("P1", "DX"));
        Form().SetDirText(folder / "DICOMDIR");
        std::string text;
        // Set up first, because the message box blocks inside OnDcmDirPerformClick.
        AnswerNextBox("OK", &text);
        int shown = 0;
        // Counts openings of the window, so one that opened and closed again before the checks
        // would be noticed too.
        gui->Progress().Window()->OnShown = [&shown](TRQProgressForm*) { ++shown; };
        dialog.OnDcmDirPerformClick();
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(shown, 0);
        EXPECT_FALSE(gui->Progress().IsShowing());
    }
}

TEST_F(TGuiFixture, ADamagedDicomDirIsReportedOnceAndLeavesTheDialogUsable)
{
    {
        // The inner block closes the stream, so the whole file is on disk before the dialog reads
        // it.
        std::ofstream damaged(folder / "DICOMDIR", std::ios::binary);
        // A DICOM file starts with 128 bytes of preamble and the letters "DICM". With these in
        // place the file looks like DICOM at first, and the reading has to fail in the 200000
        // bytes that follow.
        std::string junk(128, '\0');
        junk += "DICM";
        junk += std::string(200000, 'x');
        damaged << junk;
    }
    std::vector<TRQError> reported;
    // Keeps whole errors, since the details are checked as well as the message.
    dir->OnError = [&reported](TDcmDir*, TRQError& error) { reported.push_back(error); };
    dir->Dialog().LoadDicomDir(folder / "DICOMDIR");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].ErrorMessage.Message, "Failed to read DICOMDIR file.");
    EXPECT_EQ(reported[0].ErrorMessage.Details.rfind("FileName: " + (folder / "DICOMDIR"), 0), 0u);
    // The details are bounded at 65536 + 512 = 66048 bytes, so the text of a large damaged file
    // can't end up in the message in full.
    EXPECT_LE(reported[0].ErrorMessage.Details.size(), 64u * 1024u + 512u);
    EXPECT_EQ(Browser().GetModel().Patients.size(), 0u);
    EXPECT_EQ(Form().GetDirText(), folder / "DICOMDIR");
    // The folder of the DICOMDIR is kept with a closing slash, ready for file IDs to be appended,
    // even when the reading fails.
    EXPECT_EQ(dir->Dialog().ImportFileName, folder.Path().string() + "/");
    // Still usable: a good medium reads afterwards.
    if (testprocess::HasProgram("dcmmkdir")) {
        MakeMedium(folder);
        reported.clear();
        dir->Dialog().LoadDicomDir(folder / "DICOMDIR");
        EXPECT_TRUE(reported.empty());
        EXPECT_EQ(Browser().GetModel().Patients.size(), 2u);
    }
}

// Two modal loops are nested here, the form and the file dialog on top of it. Abort has to end
// both, the inner one first.
TEST_F(TGuiFixture, AbortClosesAnOpenFileDialogAndEndsTheForm)
{
    bool fileDialogSeen = false;
    int formResult = -1;
    qttest::ModalDialogDriver driver(
        [&](QWidget*) {
            // Started before the click, because the click doesn't return while the file dialog is
            // open. The timer fires inside the loop of that dialog.
            QTimer::singleShot(300, [&] {
                fileDialogSeen = Form().OpenFileDialog && Form().OpenFileDialog->isVisible();
                dir->Abort();
            });
            // The file button opens the open dialog, which the Abort closes.
            Form().btnSelectDir->click();
            // Reached after Abort has closed the file dialog, so the pointer to it has to be empty
            // by then.
            EXPECT_TRUE(Form().OpenFileDialog.isNull());
        },
        20000);
    // An empty name opens the form without a DICOMDIR. The call returns true after an abort as
    // well, and the form's result is what tells how it ended.
    ASSERT_TRUE(dir->ImportFromFile(""));
    formResult = Form().result();
    EXPECT_TRUE(fileDialogSeen);
    EXPECT_EQ(formResult, ddmrAbort);
    EXPECT_FALSE(Form().isVisible());
}

TEST(DcmDirProgressAdapter, PositionsShowAsPercentRoundedHalfUp)
{
    // 1 of 8 is 12.5 and shows as 13, 1 of 200 is 0.5 and shows as 1, and 1 of 3 is 33.3 and shows
    // as 33. A maximum of 0 gives 0 instead of a division, and positions outside the range are
    // held at 0 and 100.
    const struct {
        int position, max, percent;
    } cases[] = {{1, 8, 13},  {0, 8, 0}, {8, 8, 100}, {1, 3, 33}, {2, 3, 67},
                 {1, 200, 1}, {5, 0, 0}, {-1, 4, 0},  {9, 8, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(TDcmDirProgressAdapter::Percent(c.position, c.max), c.percent) << c.position << "/" << c.max;
    // Percent works without Qt, but the adapter below has a window and needs the application.
    EnsureGui();
    TDcmDirProgressAdapter progress;
    // The maximum is set first, so that position 1 is measured against 8 and the bar stands at 13.
    progress.SetMaxProgress(8);
    progress.SetProgress(1);
    EXPECT_EQ(progress.Window()->ProgressBar()->value(), 13);
}

}  // namespace
