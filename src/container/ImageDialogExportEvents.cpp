// The image dialog's exports, answered through the file manager: a series
// written as DICOM files (with the success message), the export target of a
// multilayer stack export, and each prepared layer image written to its
// file. The edition without a file manager exports nothing.

#include "container/HandlerSupport.h"
#include "container/RQComponentContainer.h"
#include "database/ExportParams.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "shell/ExportPorts.h"

using namespace containerhandlers;

namespace {

// A dynamic_cast of a null pointer gives null, so an absent manager and one without the studies
// interface look the same, and callers need just one test.
IRQStudyManagerStudies* StudiesOf(IRQStudyManager* manager) { return dynamic_cast<IRQStudyManagerStudies*>(manager); }

}  // namespace

void TRQComponentContainer::RQImageDialogExport(const CSafePtr<CImageSeries>& series,
                                                const CSafePtr<CPatient>& patient)
{
    IRQFileManager* files = FileManager ? FileManager->AsFileManager() : nullptr;
    if (!files || !series.Get()) {
        return;
    }
    CSafePtr<CStudy> study;
    if (IRQStudyManagerStudies* studies = StudiesOf(StudyManager.get())) {
        // The lookup counts only when the call succeeds and also fills the handle. In any other
        // case the handle is emptied first, so nothing from the failed lookup remains when the
        // default study is asked for.
        if (!(studies->GetStudy(series->GetInfoValue("study_guid"), study) && study.Get())) {
            study.Reset();
            studies->GetDefaultStudy(study);
        }
    }
    // The study can still be empty here, for example without a studies interface. A false answer
    // ends the export with no message from this method.
    if (files->DICOMExport(patient, study, series)) {
        Message(*this, "Image was exported successfully.", rqmtInformation, rqmbOK);
    }
}

void TRQComponentContainer::RQImageDialogGetExportParameters(TRQExportParams& params, bool& result)
{
    IRQFileManager* files = FileManager ? FileManager->AsFileManager() : nullptr;
    // The short circuit gives false without a file manager, and params then stays as the caller
    // passed it.
    result = files && files->SelectExportFile(params);
}

void TRQComponentContainer::RQImageDialogExportSingleImage(const std::string& fileName, const TRQExportParams& params,
                                                           const CSafePtr<CImage>& image,
                                                           const CSafePtr<CImageSeries>& series,
                                                           const CSafePtr<CPatient>& patient, bool& result)
{
    // Set before the first return, so that a missing file manager reads as a failed export.
    result = false;
    IRQFileManager* files = FileManager ? FileManager->AsFileManager() : nullptr;
    if (!files) {
        return;
    }
    CSafePtr<CStudy> study;
    // The series is tested because its study_guid is read next. Unlike the series export, a failed
    // lookup gets no default study: Export receives an empty one.
    if (IRQStudyManagerStudies* studies = StudiesOf(StudyManager.get()); studies && series.Get()) {
        if (!(studies->GetStudy(series->GetInfoValue("study_guid"), study) && study.Get())) {
            study.Reset();
        }
    }
    result = files->Export(fileName, params, patient, study, series, image);
}
