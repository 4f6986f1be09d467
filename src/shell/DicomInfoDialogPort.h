#pragma once
// The DICOM information dialog as the component container holds it: for a
// document window's request it shows the DICOM data of one image (with its
// series, study and patient) and answers true when its window closed with OK.

#include "coretal/SafePtr.h"
#include "shell/ShellPorts.h"

class CImage;
class CImageSeries;
class CStudy;
class CPatient;

class IRQDicomInfoDialog : public IRQComponent {
public:
    // Hands the four records to the dialog, runs it and lets the records go.
    virtual bool Execute(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                         const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) = 0;
};
