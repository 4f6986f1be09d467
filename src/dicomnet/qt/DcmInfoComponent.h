#pragma once
// The DICOM information dialog as a component of the component container:
// the container creates it with its settings section ("...DicomInfoDialog\")
// and, for a document window's request, runs Execute with the image and its
// series, study and patient.

#include <string>

#include "dicomnet/DcmInfoDialog.h"
#include "shell/ShellPorts.h"

class TRQDicomInfoDialogComponent : public IRQComponent {
public:
    explicit TRQDicomInfoDialogComponent(const std::string& settingsPath);
    void LoadSettings() override;
    // SetImage, SetSeries, SetStudy, SetPatient, Execute, ClearRecords.
    bool Execute(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                 const CSafePtr<CPatient>& patient);
    TDcmInfoDialog& Dialog() { return Info; }

private:
    TDcmInfoDialog Info;
};
