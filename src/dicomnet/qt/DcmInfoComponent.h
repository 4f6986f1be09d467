#pragma once
// The DICOM information dialog as a component of the component container:
// the container creates it with its settings section ("...DicomInfoDialog\")
// and, for a document window's request, runs Execute with the image and its
// series, study and patient. The data set it shows is the one the image
// would be exported with (the conversion service's image data set).

#include <string>

#include "dicomnet/DcmInfoDialog.h"
#include "shell/DicomInfoDialogPort.h"

class TRQDicomInfoDialogComponent : public IRQDicomInfoDialog {
public:
    explicit TRQDicomInfoDialogComponent(const std::string& settingsPath);
    void LoadSettings() override;
    // SetImage, SetSeries, SetStudy, SetPatient, Execute, ClearRecords.
    bool Execute(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                 const CSafePtr<CPatient>& patient) override;
    TDcmInfoDialog& Dialog() { return Info; }

private:
    TDcmInfoDialog Info;
};
