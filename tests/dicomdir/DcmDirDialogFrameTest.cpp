// The frame of the DICOMDIR dialog without a screen: the file name rule of
// export, the reading hint's cycle, the files of an earlier export, modes
// and Abort, through a recording form.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <gtest/gtest.h>

#include <fstream>

#include "DcmDirTestFiles.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDirDialog.h"
#include "dicomdir/DcmDirProcessor.h"
#include "dicomdir/DcmDirTree.h"
#include "dicomdir/DcmDirWriter.h"
#include "dicomdir/ThumbLoadThread.h"

using namespace dcmdirtest;

namespace {

// Stands in for the dialog's window and keeps what the dialog sends it in public fields, so the
// tests need no screen. A test attaches it with SetForm, drives the dialog and then reads the
// fields. Most input is real: DICOM files written to a temporary folder and a DICOMDIR built from
// them, which the dialog loads or searches. The Abort test needs no files and adds a progress
// object that passes a cancel click back to the dialog.
class TRecordingForm : public IDcmDirForm {
public:
    // Keeps each delivery; the tests read the last one as what the window shows.
    void SetXml(const std::string& xml) override { Xml.push_back(xml); }
    void AddPatient(const std::string&) override {}
    void UpdatePatientCheckBoxes() override {}
    std::vector<std::string> GetModalityNames() const override { return {}; }
    void SetModalityNames(const std::vector<std::string>&) override {}
    void SetDefaultModality(const std::string&) override {}
    int GetModalityIndex() const override { return -1; }
    void SetModalityIndex(int) override {}
    bool IsAnonymizeChecked() const override { return false; }
    void SetDialogMode(TDcmDirDialogMode mode) override { Mode = mode; }
    void SetPerformEnabled(bool enabled) override { PerformEnabled = enabled; }
    std::string GetDirText() const override { return Dir; }
    void SetDirText(const std::string& text) override { Dir = text; }
    void SetReadingHintPosition(int position) override { HintPositions.push_back(position); }
    // This maximum sets the length of the hint's cycle and the value of the full bar at the end.
    int GetReadingHintMax() const override { return 100; }
    void AbortModal() override { ++Aborts; }

    std::vector<std::string> Xml;
    TDcmDirDialogMode Mode = dddmImport;
    bool PerformEnabled = true;
    std::string Dir;
    std::vector<int> HintPositions;
    int Aborts = 0;
};

}  // namespace

TEST(DcmDirDialogFrame, ExportFileNameEnablesPerformOnlyForANewNameInAnExistingFolder)
{
    TTempFolder folder;
    std::filesystem::create_directories(folder.Path() / "sub");
    TDcmDirDialog dialog;
    TRecordingForm form;
    dialog.SetForm(&form);
    dialog.SetDialogMode(dddmExport);
    EXPECT_EQ(form.Mode, dddmExport);
    // In turn: a new name in an existing folder, the name of an existing folder, a folder with no
    // name after the slash, a name in a folder that does not exist, a name of blanks only, and no
    // text at all. Only the first may enable the button.
    const struct {
        std::string path;
        bool enabled;
    } cases[] = {
        {folder / "DICOMDIR", true},
        {folder / "sub", false},
        {folder / "sub/", false},
        {folder / "missing/DICOMDIR", false},
        {folder.Path().string() + "/  ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The text is set straight in the form and the change handler called by hand, as there is
        // no edit field to raise the event.
        form.Dir = c.path;
        dialog.OnDcmDirSelectDirChange();
        EXPECT_EQ(form.PerformEnabled, c.enabled) << c.path;
    }
    // Import mode leaves the button alone.
    dialog.SetDialogMode(dddmImport);
    // Starts from true with a path that export mode refuses, so a handler that still applied the
    // rule would turn the flag to false.
    form.PerformEnabled = true;
    form.Dir = folder / "sub";
    dialog.OnDcmDirSelectDirChange();
    EXPECT_TRUE(form.PerformEnabled);
}

TEST(DcmDirDialogFrame, ReadingHintAdvancesEverySixCallsAndCycles)
{
    TTempFolder folder;
    std::string list;
    for (int i = 0; i < 12; ++i) {
        // A fresh spec in each round, so the suffixes do not pile up: the files get ".1" to ".12"
        // on the same base UID and stay distinct images of one series.
        TFileSpec spec;
        spec.SopUid += "." + std::to_string(i + 1);
        spec.InstanceNumber = std::to_string(i + 1);
        ASSERT_TRUE(WriteDicomFile(folder / ("IM" + std::to_string(i + 1)), spec));
        list += (folder / ("IM" + std::to_string(i + 1))) + "\n";
    }
    std::string errors;
    TDcmDirIdCounters counters;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", list, errors, nullptr, counters)) << errors;
    TDcmDirDialog dialog;
    TRecordingForm form;
    dialog.SetForm(&form);
    dialog.LoadDicomDir(folder / "DICOMDIR");
    // With no progress calls the loop below would check nothing and still pass.
    ASSERT_GT(dialog.DumpProgressCount, 0);
    // The reset, one position per progress call, then the full bar.
    ASSERT_EQ(form.HintPositions.size(), static_cast<std::size_t>(dialog.DumpProgressCount) + 2);
    // Index 0 holds the reset, so call k is at index k. Calls 1 to 5 give 0, call 6 gives 1, call
    // 12 gives 2, and call 600 would start again at 0.
    for (int k = 1; k <= dialog.DumpProgressCount; ++k)
        EXPECT_EQ(form.HintPositions[static_cast<std::size_t>(k)], (k / 6) % 100) << k;
    EXPECT_EQ(form.HintPositions.front(), 0);
    EXPECT_EQ(form.HintPositions.back(), 100);
    EXPECT_EQ(form.Dir, folder / "DICOMDIR");
    // Despite its name, the field holds the folder with a closing slash, not the path of the
    // DICOMDIR.
    EXPECT_EQ(dialog.ImportFileName, folder.Path().string() + "/");
    ASSERT_FALSE(form.Xml.empty());
    EXPECT_NE(form.Xml.back().find("dicom_item"), std::string::npos);
}

// The pass that removes inactive records runs only when a record's in-use
// flag asks for it; either way the form receives the records in use.
TEST(DcmDirDialogFrame, ReadingRemovesInactiveRecordsOnlyWhenAFlagAsksForIt)
{
    TTempFolder folder;
    std::string list;
    for (int i = 0; i < 2; ++i) {
        // Each round makes a separate patient with its own study, series and image, the UIDs
        // nested by suffix: for i = 1 they end in ".1", ".1.1" and ".1.1.1". Dropping one patient
        // therefore leaves the other's records whole.
        TFileSpec spec;
        spec.PatientId = "P" + std::to_string(i);
        spec.PatientName = "Flag^" + std::to_string(i);
        spec.StudyUid += "." + std::to_string(i);
        spec.SeriesUid = spec.StudyUid + ".1";
        spec.SopUid = spec.SeriesUid + ".1";
        ASSERT_TRUE(WriteDicomFile(folder / ("IM" + std::to_string(i)), spec));
        list += (folder / ("IM" + std::to_string(i))) + "\n";
    }
    std::string errors;
    TDcmDirIdCounters counters;
    ASSERT_TRUE(CreateDicomDirFile(folder / "WRITTEN", list, errors, nullptr, counters)) << errors;

    // The in-use flag of the first patient record: kept, a value, or removed.
    enum class EFlag { Kept, Removed };
    // Only a stored zero marks the patient inactive and takes the count from 2 to 1; 0xFFFF, 1 and
    // a missing flag all count as in use. The value is not used in the rows "as written" and "no
    // flag", so their 0 is never stored.
    const struct {
        const char* name;
        EFlag flag;
        Uint16 value;
        bool mayHaveInactive;
        int patients;
    } cases[] = {
        {"as written", EFlag::Kept, 0, false, 2},
        {"in use", EFlag::Kept, 0xFFFF, false, 2},
        {"other non-zero", EFlag::Kept, 1, false, 2},
        {"inactive", EFlag::Kept, 0, true, 1},
        {"no flag", EFlag::Removed, 0, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DcmFileFormat file;
        // Each case loads the untouched WRITTEN again and saves its change as DICOMDIR, so no case
        // sees the flag of the one before.
        ASSERT_TRUE(file.loadFile((folder / "WRITTEN").c_str()).good());
        DcmSequenceOfItems* records = nullptr;
        ASSERT_TRUE(file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, records).good());
        DcmItem* patient = nullptr;
        // The records of all levels lie in one flat sequence, so the type has to be read to find a
        // patient. The loop ends at the first one; the pointer leads into the loaded file, and
        // edits through it are what saveFile writes.
        for (unsigned long i = 0; i < records->card() && !patient; ++i) {
            OFString type;
            records->getItem(i)->findAndGetOFString(DCM_DirectoryRecordType, type);
            if (type == "PATIENT")
                patient = records->getItem(i);
        }
        ASSERT_NE(patient, nullptr);
        if (c.flag == EFlag::Removed) {
            patient->findAndDeleteElement(DCM_RecordInUseFlag);
        } else if (std::string(c.name) != "as written") {
            // putAndInsertUint16 replaces an element that is already there, so the record keeps a
            // single flag.
            ASSERT_TRUE(patient->putAndInsertUint16(DCM_RecordInUseFlag, c.value).good());
        }
        ASSERT_TRUE(file.saveFile((folder / "DICOMDIR").c_str(), EXS_LittleEndianExplicit).good());

        std::string xml;
        // Starts as the opposite of the expected value, so the check below fails if the load
        // leaves it unset.
        bool mayHaveInactive = !c.mayHaveInactive;
        ASSERT_TRUE(LoadDicomDirXml(folder / "DICOMDIR", xml, errors, nullptr, &mayHaveInactive));
        EXPECT_EQ(mayHaveInactive, c.mayHaveInactive);
        std::string active;
        // The reference result: here the removal runs in every case, whatever the flag says. The
        // dialog's output must match it whether or not the dialog ran that pass.
        ASSERT_TRUE(TDcmDataUtils::RemoveInactiveDicomDirRecords(xml, active));

        TDcmDirDialog dialog;
        TRecordingForm form;
        dialog.SetForm(&form);
        dialog.LoadDicomDir(folder / "DICOMDIR");
        ASSERT_FALSE(form.Xml.empty());
        const std::string& shown = form.Xml.back();
        EXPECT_EQ(TDcmDataUtils::CountDicomDirRecords(shown, ddlPatient, false), c.patients);
        // Compares the levels below the patient too, since an inactive patient must take its
        // study, series and image along.
        for (unsigned char level : {ddlPatient, ddlStudy, ddlSeries, ddlImage})
            EXPECT_EQ(TDcmDataUtils::CountDicomDirRecords(shown, level, false),
                      TDcmDataUtils::CountDicomDirRecords(active, level, false))
                << int(level);
        TDirItemList shownPatients, activePatients;
        ASSERT_TRUE(FillPatientList(shown, shownPatients, false, nullptr));
        ASSERT_TRUE(FillPatientList(active, activePatients, false, nullptr));
        // Stops on a difference, because the loop uses one index for both lists.
        ASSERT_EQ(shownPatients.size(), activePatients.size());
        for (std::size_t i = 0; i < shownPatients.size(); ++i)
            EXPECT_EQ(shownPatients[i]->Children.size(), activePatients[i]->Children.size());
    }
}

TEST(DcmDirDialogFrame, EarlierExportFilesAreTheOnesItsDicomDirNamesInsideTheFolder)
{
    TTempFolder folder;
    TFileSpec spec;
    ASSERT_TRUE(WriteDicomFile(folder / "OLD/IM1", spec));
    // A second image in the same series; with the same UID the two files would be the same
    // instance.
    spec.SopUid += ".2";
    ASSERT_TRUE(WriteDicomFile(folder / "OLD/IM2", spec));
    std::string errors;
    TDcmDirIdCounters counters;
    // The names are separated by a newline, with none after the last one; the other tests end
    // their lists with one, and both forms are accepted.
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", (folder / "OLD/IM1") + "\n" + (folder / "OLD/IM2"), errors,
                                   nullptr, counters));
    // A file beside them that no record names stays out of the list.
    std::ofstream(folder / "OLD/NOTE") << "x";
    TDcmDirDialog dialog;
    std::vector<std::string> files = dialog.FindEarlierExportFiles(folder / "DICOMDIR");
    // Must hold before the two entries are read by index. The order is checked as well: IM1 comes
    // before IM2, as in the list the DICOMDIR was made from.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0].find("IM1"), std::string::npos);
    EXPECT_NE(files[1].find("IM2"), std::string::npos);
    // A DICOMDIR that does not exist gives an empty list, so a first export has nothing to report.
    EXPECT_TRUE(dialog.FindEarlierExportFiles(folder / "missing/DICOMDIR").empty());
}

TEST(DcmDirDialogFrame, AbortCancelsTheRunAndEndsTheWindow)
{
    class TProgress : public IDcmDirProgress {
    public:
        void SetText(const std::string&) override {}
        int GetProgress() const override { return 0; }
        void SetProgress(int) override {}
        int GetMaxProgress() const override { return 1; }
        void ForceUpdate() override {}
        void ProcessMessages() override {}
        void ClickOk() override {}
        void ClickCancel() override
        {
            // The callback may be empty, and calling an empty std::function throws.
            if (OnCancelClick)
                OnCancelClick();
        }
        void TriggerError() override {}
    } progress;
    TDcmDirDialog dialog;
    TRecordingForm form;
    dialog.SetForm(&form);
    dialog.SetProgress(&progress);
    bool cancelled = false;
    // Set after SetProgress, so this handler is the one in place when Abort runs. It must pass the
    // click on to the dialog itself.
    progress.OnCancelClick = [&] {
        cancelled = true;
        dialog.ProgressCancelClickOccurred();
    };
    // The flag cancelled can only be set through ClickCancel, so it proves that Abort went by way
    // of the progress object. The window must be ended exactly once.
    EXPECT_TRUE(dialog.Abort());
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(dialog.AbortRequested);
    EXPECT_EQ(form.Aborts, 1);
    // Both loaders must be at rest when Abort returns, also when nothing was being loaded, as
    // here.
    EXPECT_TRUE(dialog.GetThumbLoader().IsIdle());
    EXPECT_TRUE(dialog.GetImportLoader().IsIdle());
}
