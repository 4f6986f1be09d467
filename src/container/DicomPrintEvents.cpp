// The print dialog's DICOM print events, answered with the page set-up and
// the print front end.

#include "container/HandlerSupport.h"

void TRQComponentContainer::BindPrintDialogDicomEvents()
{
    auto* dialog = dynamic_cast<IRQPrintDialogDicomEvents*>(PrintDialog.get());
    if (!dialog) {
        return;
    }
    dialog->OnShowDicomPageSetup = [this](bool& okPressed, double& width, double& height) {
        RQPrintDialogShowDicomPageSetup(okPressed, width, height);
    };
    dialog->OnInitializeDicomPrint = [this](int mode, int rows, int columns, bool& initialized) {
        RQPrintDialogInitializeDicomPrint(mode, rows, columns, initialized);
    };
    dialog->OnAddDicomPrintImage = [this](const TDcmBitmapPtr& image, bool& added) {
        RQPrintDialogAddDicomPrintImage(image, added);
    };
    dialog->OnCancelDicomPrint = [this] { RQPrintDialogCancelDicomPrint(); };
    dialog->OnExecuteDicomPrint = [this](bool& successful) { RQPrintDialogExecuteDicomPrint(successful); };
}

void TRQComponentContainer::RQPrintDialogShowDicomPageSetup(bool& okPressed, double& pageWidth, double& pageHeight)
{
    okPressed = DicomPageSetup && DicomPageSetup->Execute();
    if (okPressed) {
        DicomPageSetup->SaveSettings();
        pageWidth = DicomPageSetup->GetPageWidth();
        pageHeight = DicomPageSetup->GetPageHeight();
    }
}

void TRQComponentContainer::RQPrintDialogInitializeDicomPrint(int mode, int rows, int columns, bool& initialized)
{
    initialized = true;
    if (!DicomPrint || !DicomPrint->IsAvailable()) {
        initialized = false;
        return;
    }
    try {
        DicomPrint->SetMode(mode);
        DicomPrint->SetColumns(columns);
        DicomPrint->SetRows(rows);
        DicomPrint->Initialize(DicomPageSetup ? DicomPageSetup->GetPageSetupInfo() : TDcmPageSetupInfo());
    } catch (...) {
        initialized = false;
    }
}

void TRQComponentContainer::RQPrintDialogAddDicomPrintImage(const TDcmBitmapPtr& image, bool& added)
{
    added = DicomPrint && DicomPrint->AddImage(image);
}

void TRQComponentContainer::RQPrintDialogCancelDicomPrint()
{
    if (DicomPrint) {
        DicomPrint->ClearPrintJob();
    }
}

void TRQComponentContainer::RQPrintDialogExecuteDicomPrint(bool& successful)
{
    successful = DicomPrint && DicomPrint->Print();
    if (DicomPrint && !successful) {
        // The next job starts empty.
        DicomPrint->ClearPrintJob();
    }
}
