// The single-image window's requests to its host that the form manager
// answers: defaults, the database, studies, exports, tomography studies,
// calibration and the windows of image groups. Each event asks the manager
// while the window is bound and gives the document's fallback answer (false,
// nothing found) otherwise.

#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "shell/ExportPorts.h"
#include "shell/RQFormManager.h"

namespace {

// The window showing a document, when it is a single-image window.
IRQDocumentForm* FormOfDocument(TRQImageDocument* doc) { return dynamic_cast<IRQDocumentForm*>(doc); }
// The document and the form interface are two bases of one window object, so the cast goes
// sideways between them and gives null when the object lacks the wanted base.
TRQImageDocument* DocumentOfForm(IRQDocumentForm* form) { return dynamic_cast<TRQImageDocument*>(form); }

}  // namespace

bool TRQShellImageForm::InitializeNewSeries(int, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                            const CSafePtr<CPatient>& patient)
{
    return series.Get() && Initialize(patient, study, series);
}

// Connects the document's requests to the manager. The handlers read Manager when they are called,
// not when they are set, so after closeEvent has cleared it they fall back without being unbound.
// They capture this, so they must not be called once the window is gone. The manager answers
// through reference arguments, often a flag that starts as false; the handler returns that flag,
// so a request the manager leaves alone counts as refused.
void TRQShellImageForm::BindManagerRequests()
{
    TRQSingleImageDocument& doc = Self();
    using Series = CSafePtr<CImageSeries>;

    // ---- Defaults and settings ----
    doc.OnRequestActiveTool = [this](TRQImageDocument*, int tool) {
        if (Manager)
            Manager->FormActiveToolChanged(this, tool);
    };
    doc.OnGetSoftwareVersion = [this](TRQImageDocument*, std::string& version) {
        // The manager call gives no success flag, so a text that is not empty is what counts as an
        // answer.
        if (!Manager)
            return false;
        Manager->FormGetProductNameAndVersion(this, version);
        return !version.empty();
    };
    doc.OnIsDatabaseConnected = [this](TRQImageDocument*) {
        bool connected = false;
        if (Manager)
            Manager->FormIsDatabaseConnected(this, connected);
        return connected;
    };
    // Without a manager the map is left as the document passed it, and there is no result to tell
    // the two cases apart.
    doc.OnGetDefaultColorMap = [this](TRQImageDocument*, TColorMapPtr& map) {
        if (Manager)
            Manager->FormGetPseudoColorMap(this, map);
    };
    doc.OnGetDefaultImageSettings = [this](TRQImageDocument*, const CSafePtr<CImage>& image, const Series& series,
                                           bool initializing, TRQDisplaySettings& settings, bool& useQAWindowing) {
        if (!Manager)
            return;
        // The current settings go in as starting values and come back afterwards, so a field that
        // the manager does not touch keeps its value. A setting added to this exchange has to be
        // copied in both directions.
        TRQImageDisplayDefaults defaults;
        defaults.BaseOp = settings.BaseOperation;
        defaults.WindowingPriority = settings.WindowingPriority;
        defaults.Brightness = settings.Brightness;
        defaults.Contrast = settings.Contrast;
        defaults.Squeeze = settings.Squeeze;
        defaults.Gamma = settings.Gamma;
        defaults.UseQAWindowing = useQAWindowing;
        Manager->FormGetImageDisplayDefaults(this, initializing, series, image, defaults);
        // These two settings are stored in one byte, so the values the manager chooses have to lie
        // between 0 and 255.
        settings.BaseOperation = static_cast<std::uint8_t>(defaults.BaseOp);
        settings.WindowingPriority = static_cast<std::uint8_t>(defaults.WindowingPriority);
        settings.Brightness = defaults.Brightness;
        settings.Contrast = defaults.Contrast;
        settings.Squeeze = defaults.Squeeze;
        settings.Gamma = defaults.Gamma;
        useQAWindowing = defaults.UseQAWindowing;
    };
    doc.OnGetDefaultCalibration = [this](TRQImageDocument*, const CSafePtr<CImage>& image, double& width,
                                         double& height) {
        if (!Manager)
            return false;
        // The size is read into locals so that the document's own width and height change only
        // when both values are usable. A result of 0.1 by 0, for example, is refused and leaves
        // them as they were.
        double w = 0.0;
        double h = 0.0;
        // This is a static function and would run without a manager object; the check above is
        // what makes an unbound window answer false.
        TRQFormManager::FormGetPixelSize(this, image, w, h);
        if (w <= 0.0 || h <= 0.0)
            return false;
        width = w;
        height = h;
        return true;
    };

    // ---- Database and studies ----
    doc.OnLoadSeriesByGuid = [this](TRQImageDocument*, const std::string& guid, Series& series, bool lock) {
        // The manager takes its arguments in another order than the document's request, here the
        // flag and the lock before the series. Check both orders when changing either signature.
        bool found = false;
        if (Manager)
            Manager->FormGetSeries(this, guid, found, lock, series);
        return found;
    };
    doc.OnUpdateSeries = [this](TRQImageDocument*, const Series& series) {
        bool result = false;
        if (Manager)
            Manager->FormUpdateSeries(this, result, series);
        return result;
    };
    doc.OnInsertSeries = [this](TRQImageDocument*, const Series& series, const CSafePtr<CStudy>& study) {
        bool ok = false;
        // The manager works on a copy of the pointer. If it puts another series there, the
        // document is not told; only the success flag goes back.
        Series inserted = series;
        if (Manager)
            Manager->FormInsertSeries(this, inserted, ok, study);
        return ok;
    };
    // The id is written by the manager directly into the document's variable; without a manager it
    // keeps the value it came with.
    doc.OnGetDatabaseID = [this](TRQImageDocument*, int kind, const Series& series, int& id) {
        bool result = false;
        if (Manager)
            Manager->FormGetImageIdentication(this, kind, result, id, series);
        return result;
    };
    doc.OnCheckStorageDestination = [this](TRQImageDocument*, bool useDefault) {
        // Starting from false means that an unbound window reports no storage destination, whether
        // or not the default was asked for.
        bool ok = false;
        if (Manager)
            Manager->FormSelectStorageDestination(this, useDefault, ok);
        return ok;
    };
    doc.OnStudyUpdated = [this](TRQImageDocument*, const std::string& studyGuid) {
        if (Manager)
            Manager->FormUpdateStudyStatus(this, studyGuid);
    };

    // ---- Exports ----
    doc.OnSelectExportFile = [this](TRQImageDocument*, TRQExportParams& params) {
        // The manager fills in the document's own params, so the choices made there are available
        // to the caller afterwards.
        bool ok = false;
        if (Manager)
            Manager->FormSelectExportFile(this, params, ok);
        return ok;
    };
    doc.OnExportImage = [this](TRQImageDocument*, bool asDicom, bool anonymous, const CSafePtr<CPatient>& patient,
                               const CSafePtr<CStudy>& study, const Series& series, const CSafePtr<CImage>& image) {
        bool ok = false;
        // The two yes or no values become bits of one number: DICOM and anonymous together give
        // rqeoDicom | rqeoAnonymous, neither gives 0.
        const int options = (asDicom ? rqeoDicom : 0) | (anonymous ? rqeoAnonymous : 0);
        if (Manager)
            Manager->FormExportImageWithDialog(this, options, ok, image, series, study, patient);
        return ok;
    };
    // Unlike the request above, this one comes with the file name and parameters already chosen,
    // so it uses the manager's export without the dialog. The records are passed in reverse order,
    // from the image up to the patient.
    doc.OnExportImages = [this](TRQImageDocument*, const std::string& fileName, const TRQExportParams& params,
                                const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study, const Series& series,
                                const CSafePtr<CImage>& image) {
        bool ok = false;
        if (Manager)
            Manager->FormExportImage(this, fileName, ok, params, image, series, study, patient);
        return ok;
    };
    // The manager receives the index and file list along with the parameters; patient and study go
    // last, with the study first.
    doc.OnRequestSeriesRawDataExport = [this](TRQImageDocument*, const std::string& seriesGuid, TRQExportParams& params,
                                              const CSafePtr<CXmlTreeNode>& index, std::vector<std::string>& files,
                                              const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) {
        bool ok = false;
        if (Manager)
            Manager->FormRequestSeriesRawDataExport(this, seriesGuid, ok, params, index, files, study, patient);
        return ok;
    };

    // ---- Tomography studies, panoramas and reconstruction ----
    doc.OnGetAssociatedPanorama = [this](TRQImageDocument*, const std::string& vtStudyGuid, std::string& panoramaGuid) {
        bool found = false;
        if (Manager)
            Manager->FormGetAssociatedPanorama(this, vtStudyGuid, found, panoramaGuid);
        return found;
    };
    // The panorama id is passed by reference, so the manager can hand one back as well as read it.
    doc.OnAssociatePanorama = [this](TRQImageDocument*, const std::string& vtStudyGuid, std::string& panoramaGuid) {
        bool associated = false;
        if (Manager)
            Manager->FormAssociatePanorama(this, vtStudyGuid, associated, panoramaGuid);
        return associated;
    };
    doc.OnRemovePanoramaAssociation = [this](TRQImageDocument*, const std::string& vtStudyGuid) {
        bool removed = false;
        if (Manager)
            Manager->FormRemovePanoramaAssociation(this, vtStudyGuid, removed);
        return removed;
    };
    doc.OnGetVTStudyInfo = [this](TRQImageDocument*, const std::string& vtStudyGuid, std::vector<std::string>& first,
                                  std::vector<std::string>& second, std::vector<std::string>& third,
                                  std::string& referenceSeriesGuid, std::string& panoramaGuid) {
        // The three lists and both ids are filled in place. Their order has to be the same in both
        // signatures: the lists share one type, so swapping two of them would still compile.
        bool found = false;
        if (Manager)
            Manager->FormGetVTStudyInfo(this, vtStudyGuid, found, first, second, third, referenceSeriesGuid,
                                        panoramaGuid);
        return found;
    };
    doc.OnGetAutoRecoProgramGuid = [this](TRQImageDocument*, std::string& programGuid) {
        bool found = false;
        if (Manager)
            Manager->FormGetAutoRecoProgram(this, found, programGuid);
        return found;
    };

    // ---- Calibration and fiducials ----
    using SeriesRequest = void (TRQFormManager::*)(IRQDocumentForm*, bool&, const Series&);
    // Builds a handler for the manager calls that share one signature: form, result flag, series.
    // The pointer to the manager's method is captured by value, because the returned handler lives
    // on after this local helper is gone.
    auto seriesRequest = [this](SeriesRequest handler) {
        return [this, handler](TRQImageDocument*, const Series& series) {
            bool result = false;
            if (Manager)
                (Manager->*handler)(this, result, series);
            return result;
        };
    };
    doc.OnUpdateCalibration = seriesRequest(&TRQFormManager::FormUpdateCalibrationData);
    doc.OnRestoreCalibration = seriesRequest(&TRQFormManager::FormResetCalibrationData);
    doc.OnEditFiducials = seriesRequest(&TRQFormManager::FormEditFiducials);
    // The shared helper does not fit here, since the manager reports two flags. Only the result is
    // returned; whether fiducials were found is not passed on to the document.
    doc.OnFindFiducials = [this](TRQImageDocument*, const Series& series) {
        bool found = false;
        bool result = false;
        if (Manager)
            Manager->FormFindFiducials(this, found, result, series);
        return result;
    };

    // ---- Other windows ----
    doc.OnTileForm = [this](TRQImageDocument*, TRQImageDocument* form, int position, int count) {
        // The manager deals in forms, so the document to be placed is turned into its form first;
        // it is null when that document is not a form.
        if (Manager)
            Manager->FormTileForm(this, FormOfDocument(form), position, count);
    };
    // A copy of an image comes as a new series to open in a window of its own.
    doc.OnOpenImageCopy = [this](TRQImageDocument*, const CSafePtr<CImage>&, const Series& series,
                                 const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) {
        // The flag is needed for the call only: the request has no return value, so the document
        // does not learn whether a window opened. The series carries the copy, which is why the
        // image argument is unused.
        bool opened = false;
        if (Manager)
            Manager->FormOpenNewSeries(this, opened, series, study, patient);
    };
    doc.OnCloseSeriesElsewhere = [this](TRQImageDocument*, const std::string& seriesGuid) {
        bool closed = false;
        if (Manager)
            Manager->FormCloseImageForm(this, seriesGuid, closed);
        return closed;
    };
    doc.OnRetrieveImages = [this](TRQImageDocument*, const std::string& groupGuid, int index, CSafePtr<CStudy>& study,
                                  Series& series, CSafePtr<CImage>& image, IRQDocumentView*& view,
                                  TRQImageDocument*& form) {
        // The manager may find the image in an open window or only as records. Its position in the
        // group is required by the call but not passed on.
        bool found = false;
        IRQDocumentForm* shown = nullptr;
        int position = 0;
        if (Manager)
            Manager->FormFindGroupImage(this, groupGuid, found, shown, position, image, series, study, index);
        // An image shown in another window answers that window and its view.
        auto* single = dynamic_cast<TRQSingleImageDocument*>(shown);
        // Both outputs are written on each call, so nothing old is left in them. A single-image
        // window gives its document and view; a window of another kind gives its document, if it
        // has one, and a null view; no window gives null for both, even when the image was found.
        form = shown ? DocumentOfForm(shown) : nullptr;
        view = single ? single->GetView() : nullptr;
        return found;
    };
}

#endif
