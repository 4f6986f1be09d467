#pragma once
// DICOM printing as the print dialog asks for it: the dialog's DICOM print
// events, the film page set-up and the print front end. The container
// answers the events; a front end this edition does not create is null and
// the events then answer false.

#include <functional>

#include "coretal/SafePtr.h"
#include "dicom/DcmPageSetupInfo.h"
#include "dicom/DcmBitmap.h"

// The film page set-up with its own settings dialog.
class IRQDicomPageSetup {
public:
    virtual ~IRQDicomPageSetup() = default;
    // The set-up form, modal; true for OK.
    virtual bool Execute() = 0;
    virtual bool SaveSettings() = 0;
    virtual TDcmPageSetupInfo GetPageSetupInfo() const = 0;
    // The page size in millimetres.
    virtual double GetPageWidth() const = 0;
    virtual double GetPageHeight() const = 0;
};

// The print job on the DICOM printer.
class IRQDicomPrint {
public:
    virtual ~IRQDicomPrint() = default;
    // Whether the front end can print at all.
    virtual bool IsAvailable() const = 0;
    virtual void SetMode(int mode) = 0;
    virtual void SetColumns(int columns) = 0;
    virtual void SetRows(int rows) = 0;
    // Starts a job with the film settings.
    virtual void Initialize(TDcmPageSetupInfo info) = 0;
    virtual bool AddImage(const TDcmBitmapPtr& image) = 0;
    virtual bool ClearPrintJob() = 0;
    virtual bool Print() = 0;
};

// The DICOM print events of the print dialog (a print dialog offers them by
// implementing this interface).
class IRQPrintDialogDicomEvents {
public:
    virtual ~IRQPrintDialogDicomEvents() = default;
    std::function<void(bool& okPressed, double& pageWidth, double& pageHeight)> OnShowDicomPageSetup;
    std::function<void(int mode, int rows, int columns, bool& initialized)> OnInitializeDicomPrint;
    std::function<void(const TDcmBitmapPtr& image, bool& added)> OnAddDicomPrintImage;
    std::function<void()> OnCancelDicomPrint;
    std::function<void(bool& successful)> OnExecuteDicomPrint;
};
