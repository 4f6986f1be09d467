// The DICOM information dialog answers the document windows' requests that
// reach the form manager: the image and its records go to the dialog, its
// answer back to the window; without the dialog the answer is false.

#include "container/RQComponentContainer.h"
#include "shell/DicomInfoDialogPort.h"

void TRQComponentContainer::BindDicomInfoDialog()
{
    if (!FormManager) {
        return;
    }
    FormManager->OnShowDicomInfo = [this](IRQDocumentForm*, const CSafePtr<CImage>& image,
                                          const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                          const CSafePtr<CPatient>& patient) {
        auto* dialog = dynamic_cast<IRQDicomInfoDialog*>(DicomInfoDialog.get());
        return dialog ? dialog->Execute(image, series, study, patient) : false;
    };
}
