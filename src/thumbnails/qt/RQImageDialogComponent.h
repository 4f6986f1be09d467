#pragma once
// The image dialog as the program's component: the shell's port over
// TRQImageDialog, whose form is TFormImageDialog. It also takes the options'
// tooth numbering and stack view mode, and opens on one study of a patient
// for the study manager.

#include <string>
#include <vector>

#include "container/OptionsEvents.h"
#include "container/StudyManagerPorts.h"
#include "shell/ExportPorts.h"
#include "shell/ShellPorts.h"
#include "thumbnails/RQImageDialog.h"

class TRQImageDialogComponent : public IRQImageDialog,
                                public IRQToothNumbering,
                                public IRQStackViewOptions,
                                public IRQStudyImageDialog,
                                public IRQImageDialogExports {
public:
    explicit TRQImageDialogComponent(const std::string& settingsPath = std::string());

    TRQImageDialog& Dialog() { return FDialog; }

    void SetReadOnly(bool value) override { FDialog.ReadOnly = value; }
    void SetShowExportButton(bool value) override { FDialog.ShowExportButton = value; }
    void SetShowStoreButton(bool value) override { FDialog.ShowStoreButton = value; }
    void SetDICOMMode(bool value) override { FDialog.DICOMMode = value; }
    // Row names without letter case: "Panorama", "Cephalo", "Intra", "FMS",
    // "Photo", "VT", "CBCT"; unknown names are ignored.
    void SetVisibleRows(const std::vector<std::string>& rows) override;
    // Shows the dialog for the patient, then releases it.
    bool Execute(const CSafePtr<CPatient>& patient) override;
    void SetToothPreselection(int toothNumber, int toothQuadrant) override
    {
        FDialog.SelectToothNumber = toothNumber;
        FDialog.SelectToothQuadrant = toothQuadrant;
    }

    // Binds the dialog's events to the port's events that are assigned
    // (Execute does it first).
    void BindPortEvents();

    // The options: tooth numbers in the dialog's captions; image groups
    // shown singly (0) or as stacks (1; any other value is single).
    void SetToothNumberSystem(TRQToothNumberSystem system) override { FDialog.ToothNumberSystem = system; }
    void SetStackImageViewMode(int mode) override
    {
        FDialog.StackImageViewMode = mode == rqsivmStack ? rqsivmStack : rqsivmSingle;
    }

    // The dialog on one study of a patient (the study manager's double
    // click): patient, study and preselected tooth kept until Clear.
    void SetPatientAndStudy(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study) override;
    void SetSelectTooth(int toothNumber, int toothQuadrant) override { SetToothPreselection(toothNumber, toothQuadrant); }
    bool ExecuteDialog() override;
    void Clear() override { FDialog.Clear(); }

private:
    TRQImageDialog FDialog;
};

// The row set of a list of row names.
TRQThumbnailTypes ThumbnailTypesFromNames(const std::vector<std::string>& rows);
