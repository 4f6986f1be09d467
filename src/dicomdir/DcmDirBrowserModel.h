#pragma once
// The plain model of the DICOMDIR browser: the patients read from a browser
// XML, the study rows of the active patient, the series shown as thumbnail
// slots, the texts of the rows, the check states and the presses that tick
// or untick records. The browser widget only shows what this model answers.

#include <string>
#include <vector>

#include "dicomdir/DcmDirTree.h"
#include "settings/RQError.h"

struct TDcmDirPatientRow {
    std::string Name;
    std::string Id;
};

struct TDcmDirStudyRow {
    std::string Modalities;
    std::string Date;
    std::string Time;
    std::string Description;
    std::string Physician;
};

class TDcmDirBrowserModel {
public:
    TDirItemList Patients;
    // The study each study row stands for (studies with at least one series).
    std::vector<TDirItem*> StudyRows;
    // The series of the slots, slot i for series i.
    TDirItemList ShownSeries;
    bool BreakUpSeriesesWithMultipleImages = false;

    // Replaces everything; false (no patient) after an error.
    bool SetXml(const std::string& xml, const TRQErrorEvent& onError, void* sender = nullptr);
    // SetXml over the data set tree the text would be written from.
    bool SetXmlTree(const CSafePtr<CXmlTreeNode>& tree, const TRQErrorEvent& onError, void* sender = nullptr);
    // SetXmlTree over the read records the tree would be written from.
    bool SetDicomDirRecords(const TDicomDirRecordsPtr& records, const TRQErrorEvent& onError,
                            void* sender = nullptr);
    // Appends one patient; false (nothing added) after an error.
    bool AddPatient(const std::string& xml, const TRQErrorEvent& onError, void* sender = nullptr);
    void Clear();

    TDcmDirPatientRow GetPatientRow(int patient) const;
    // 0 ticked, 1 partly, 2 not; 2 out of range.
    int GetPatientState(int patient) const;

    // The study rows of a patient (clears the slots' series first) and the
    // slots of all its series; nothing for an index out of range.
    void FillStudyRows(int patient);
    TDcmDirStudyRow GetStudyRow(int row) const;
    int GetStudyState(int row) const;
    // The series of the patient, or of the study of a row (row -1: all).
    void FillShownSeries(int patient, int studyRow);
    bool IsSlotSelected(int slot) const;
    // One image record XML per slot: the series' middle image (count / 2),
    // or the series record itself when it has no image.
    std::vector<std::string> GetSlotImageRecords() const;
    // The items whose XML GetSlotImageRecords gives, in slot order.
    TDirItemList GetSlotImageItems() const;

    // Presses: the check box of a patient or study row ticks it unless it is
    // ticked, then unticks it; a slot ticks its series unless selected.
    void TogglePatient(int patient);
    void ToggleStudy(int row);
    void ToggleSlot(int slot);
    void SetAllPatients(bool checked);

    std::string GetResultXml() const;
    std::vector<std::string> GetActiveModalities() const;
};

// A DICOM date (or time) in the locale's short form when valid, else as read.
std::string DcmDirDisplayDate(const std::string& dicomDate);
std::string DcmDirDisplayTime(const std::string& dicomTime);
// The first non-empty trimmed value of the tags in the record XML.
std::string FirstRecordValue(const std::string& recordXml, const std::vector<unsigned>& tags);
// The image date of a thumbnail: series, study, content, acquisition date.
std::string DcmDirImageDateText(const std::string& dicomXml);
// The same date read straight from an image's XML (its dicom_data layer);
// false when the image has no such layer.
bool DcmDirImageDateOfImage(const CXmlTreeNode* imageXml, std::string& date);
