// The form manager's answer to a document window's request for the DICOM
// information of its image.

#include "shell/RQFormManager.h"

void TRQFormManager::FormShowDicomInfo(IRQDocumentForm* sender, bool& result, const CSafePtr<CImage>& image,
                                       const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                       const CSafePtr<CPatient>& patient)
{
    result = OnShowDicomInfo ? OnShowDicomInfo(sender, image, series, study, patient) : false;
}
