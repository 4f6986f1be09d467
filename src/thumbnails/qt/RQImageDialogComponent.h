#pragma once
// The image dialog as the program's component: the shell's port over
// TRQImageDialog, whose form is TFormImageDialog.

#include <string>
#include <vector>

#include "shell/ShellPorts.h"
#include "thumbnails/RQImageDialog.h"

class TRQImageDialogComponent : public IRQImageDialog {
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

private:
    TRQImageDialog FDialog;
};

// The row set of a list of row names.
TRQThumbnailTypes ThumbnailTypesFromNames(const std::vector<std::string>& rows);
