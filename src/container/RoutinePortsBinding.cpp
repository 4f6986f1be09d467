// The ports and hooks of the action handler's routines (saving, printing,
// the image tools, patients and imports) answered by the container and its
// components.

#include "container/RQComponentContainer.h"

#include "image/ImageSeries.h"
#include "metadata/TempData.h"
#include "settings/AppInfo.h"
#include "settings/IniWrapper.h"
#include "shell/FormRequestPorts.h"

namespace {

// The product-feedback pages of the two brands, unless the settings name
// others.
constexpr const char* kQuentarFeedbackPage = "https://quentar.example.com/feedback";
constexpr const char* kRequantFeedbackPage = "https://requant.example.com/feedback";

}  // namespace

// The lambdas that capture this must not be called after the container is gone. They look up the
// components behind them at call time, so those may be made or replaced after binding;
// UpdateRoutinePorts handles the ones stored as pointers.
void TRQComponentContainer::BindRoutinePorts()
{
    TRQRoutinePorts& routines = Components.Routines;
    routines.UpdateStudyDateFromSeries = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study) {
        UpdateStudyDateFromSeries(series, study);
    };
    routines.UpdateStudyStatusBar = [this](const CSafePtr<CStudy>& study) { UpdateStudyStatusBar(study); };
    routines.StoreCapturedImage = [this](const CSafePtr<CPatient>& patient, const CSafePtr<CImage>& image,
                                         const CSafePtr<CImageSeries>& series) {
        // An empty series is logged with source 0, so the captured image still gets its entry in
        // the event log.
        const int source = series.Get() ? static_cast<int>(GetSeriesReceivedFrom(series->GetInfo())) : 0;
        WriteImageEventLog(source, patient, image);
    };
    routines.SetStatusViewMapType = [this](bool child) {
        if (auto* chart = dynamic_cast<IRQToothChart*>(Components.StatusView)) {
            chart->SetMapType(child);
        }
    };
    routines.GetVTStudyPanoramaGuid = [this](const std::string& vtStudyGuid) {
        std::string panorama, reference;
        // Failure returns an empty text, whatever the query left in panorama. The reference is
        // asked for but not passed on.
        IRQVTStudyAssociations* studies = FormManager ? FormManager->Requests.VTStudies : nullptr;
        if (!studies || !studies->GetPanoramaAssociation(vtStudyGuid, panorama, reference)) {
            panorama.clear();
        }
        return panorama;
    };
    routines.GetLaunchFile = [this] { return OptionsDialog ? OptionsDialog->GetLaunchFile() : std::string(); };
    routines.IsQuentarVariant = [] { return GetRQAppInfo().IsQuentar; };
    routines.GetFeedbackPage = [this](bool quentar) {
        // The built-in page is set first and also handed to ReadString as both of its last
        // arguments, so it stays the answer when GetIniWrapper gives nothing.
        std::string page = quentar ? kQuentarFeedbackPage : kRequantFeedbackPage;
        if (TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml); ini.Get()) {
            ini->ReadString(SettingsPath + "General", quentar ? "feedback_page_quentar" : "feedback_page_requant", page,
                            page);
        }
        return page;
    };
}

// These ports are pointers to the present components, so this has to run again after one of them
// is made, replaced or destroyed. A component that does not implement the wanted interface gives a
// null port.
void TRQComponentContainer::UpdateRoutinePorts()
{
    TRQRoutinePorts& routines = Components.Routines;
    routines.PatientEditor = dynamic_cast<IRQPatientEditor*>(PatientEditor.get());
    routines.StudyEditor = dynamic_cast<IRQStudyEditor*>(StudyEditor.get());
    routines.PrintDialog = dynamic_cast<IRQPrintDialog*>(PrintDialog.get());
    routines.ColorMaps = ColorMapContainer.get();
}
