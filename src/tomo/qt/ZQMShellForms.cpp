#include "tomo/qt/ZQMShellForms.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include "documents/qt/ShellFormCommonImpl.h"
#include "database/DatabaseInterface.h"
#include "image/ImageSeries.h"
#include "shell/RQFormManager.h"

template class TRQShellFormCommon<TRQProjSeriesForm, TRQProjSeriesDocument>;
template class TRQShellFormCommon<TRQRecoSeriesForm, TRQRecoSeriesDocument>;

namespace {

// The operations both series windows perform alike: the view modes of the
// stack and matrix actions, then the common ones.
template <class Document>
bool PerformViewMode(Document& doc, const std::string& operation, int argument)
{
    if (operation == "SetViewMode") {
        doc.SetViewMode(argument);
    } else if (operation == "SetStackView") {
        doc.SetViewMode(1);
    } else if (operation == "SetMatrixView") {
        doc.SetViewMode(2);
    } else {
        return false;
    }
    return true;
}

template <class Document>
CSafePtr<CImageSeries> SeriesForExport(Document& doc, const std::string& guid)
{
    return doc.GetSeriesByGuid(guid);
}

template <class Document>
bool ImagesForExport(Document& doc, const CSafePtr<CImageSeries>& series, std::vector<CSafePtr<CImage>>& images)
{
    images.clear();
    return series.Get() && doc.GetSeriesImagesForExport(series->GetGuid().GetString(), images);
}

template <class Form>
IRQDocumentForm* MakeHidden(const TRQSeriesRecordResolver& resolve)
{
    auto* form = new Form();
    form->ResolveRecords = resolve;
    if (!GetGlobalMDIParent()) {
        form->AttachToMDIParent(nullptr);
    }
    form->WindowWidget()->hide();
    return form;
}

}  // namespace

bool ZQMQuerySeriesImageMask(TRQFormManager* manager, const std::string& seriesGuid, std::string& mask)
{
    mask.clear();
    if (!manager) {
        return false;
    }
    CSafePtr<CImageSeries> series;
    IRQDocumentArea* area = manager->GetArea();
    for (int i = 0; area && i < area->GetChildCount() && !series.Get(); ++i) {
        IRQDocumentForm* child = area->GetChildForm(i);
        if (child && TRQFormManager::GetFormKind(child) != rqfkNone && child->ShowsItem(seriesGuid)) {
            series = child->GetSeriesByGuid(seriesGuid);
        }
    }
    if (series.Get()) {
        mask = ZQMSeriesImageMask(series);
        return true;
    }
    TRQDatabaseInterface* database = manager->Exports.GetDatabase ? manager->Exports.GetDatabase() : nullptr;
    if (!database || !database->GetSeriesByGuid(seriesGuid, series) || !series.Get()) {
        return false;
    }
    mask = ZQMSeriesImageMask(series, true);
    database->ReleaseImages(series);
    return true;
}

// ---- projection series ----

TRQShellProjSeriesForm::TRQShellProjSeriesForm(QWidget* parent) : TRQShellFormCommon(parent) {}

void TRQShellProjSeriesForm::BindFormEvents(TRQFormManager* manager)
{
    TRQShellFormCommon::BindFormEvents(manager);
    TRQFormManager* const& bound = Manager;
    IRQDocumentForm* self = this;
    OnGetReconstructionLimits = [self, &bound](TRQImageDocument*, CSafePtr<CXmlTreeNode>& limits) {
        bool result = false;
        if (bound) {
            bound->FormGetSeriesRecoValidation(self, limits, result);
        }
        return result;
    };
    OnRequestReconstruction = [self, &bound](TRQImageDocument*, const std::string& seriesGuid,
                                             const std::string& programGuid, const std::string& studyGuid,
                                             const std::string& patientGuid) {
        bool started = false;
        if (bound) {
            bound->FormStartReconstruction(self, patientGuid, started, programGuid, seriesGuid, studyGuid);
        }
        return started;
    };
    OnQueryImageMask = [&bound](TRQImageDocument*, const std::string& seriesGuid, std::string& mask) {
        return ZQMQuerySeriesImageMask(bound, seriesGuid, mask);
    };
}

CSafePtr<CImageSeries> TRQShellProjSeriesForm::GetSeriesByGuid(const std::string& guid) const
{
    return SeriesForExport(Doc(), guid);
}

bool TRQShellProjSeriesForm::PrepareImagesForExport(const CSafePtr<CImageSeries>& series,
                                                    std::vector<CSafePtr<CImage>>& images)
{
    return ImagesForExport(Doc(), series, images);
}

bool TRQShellProjSeriesForm::LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly)
{
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    // The manager opens a projection series without an area of its own.
    return PrepareSeriesLoad(series, readOnly, patient, study) && Self().OpenSeries(0, series, study, patient);
}

TRQFormSize TRQShellProjSeriesForm::GetSizeForZoom(double zoomPercent, int viewMode, int columns, int rows) const
{
    const TRQFormPoint size = Doc().GetFormSizeForZoom(viewMode, columns, rows, zoomPercent);
    return {size.x, size.y};
}

TRQFormSize TRQShellProjSeriesForm::GetImageSize() const
{
    const TRQFormPoint size = Doc().GetFirstImageSize();
    return {size.x, size.y};
}

void TRQShellProjSeriesForm::SetZoom(double) {}

int TRQShellProjSeriesForm::GetViewMode() const { return Doc().TRQProjSeriesDocument::GetViewMode(); }

void TRQShellProjSeriesForm::Perform(const std::string& operation, int argument)
{
    if (operation == "StartReconstruction") {
        Self().StartReconstruction(std::string());
    } else if (!PerformViewMode(Doc(), operation, argument)) {
        PerformCommon(operation, argument);
    }
}

void TRQShellProjSeriesForm::MouseWheel(int) {}

bool TRQShellProjSeriesForm::GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const
{
    return Doc().GetOpenSeries(list) || true;
}

const IRQFormStateSource* TRQShellProjSeriesForm::GetFormState() const
{
    if (!State) {
        auto* self = const_cast<TRQShellProjSeriesForm*>(this);
        State = MakeShellFormState(self->Self(), [] { return static_cast<IRQDocumentView*>(nullptr); });
    }
    return State;
}

// ---- reconstruction series ----

TRQShellRecoSeriesForm::TRQShellRecoSeriesForm(QWidget* parent) : TRQShellFormCommon(parent) {}

void TRQShellRecoSeriesForm::BindFormEvents(TRQFormManager* manager)
{
    TRQShellFormCommon::BindFormEvents(manager);
    TRQFormManager* const& bound = Manager;
    OnQueryImageMask = [&bound](TRQImageDocument*, const std::string& seriesGuid, std::string& mask) {
        return ZQMQuerySeriesImageMask(bound, seriesGuid, mask);
    };
}

CSafePtr<CImageSeries> TRQShellRecoSeriesForm::GetSeriesByGuid(const std::string& guid) const
{
    return SeriesForExport(Doc(), guid);
}

bool TRQShellRecoSeriesForm::PrepareImagesForExport(const CSafePtr<CImageSeries>& series,
                                                    std::vector<CSafePtr<CImage>>& images)
{
    return ImagesForExport(Doc(), series, images);
}

bool TRQShellRecoSeriesForm::LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly)
{
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    return PrepareSeriesLoad(series, readOnly, patient, study) && Self().InitializeFromSeries(patient, study, series);
}

TRQFormSize TRQShellRecoSeriesForm::GetSizeForZoom(double zoomPercent, int viewMode, int columns, int rows) const
{
    const TRQFormPoint size = Doc().GetFormSizeForZoom(viewMode, columns, rows, zoomPercent);
    return {size.x, size.y};
}

TRQFormSize TRQShellRecoSeriesForm::GetImageSize() const
{
    const TRQFormPoint size = Doc().GetFirstImageSize();
    return {size.x, size.y};
}

void TRQShellRecoSeriesForm::SetZoom(double) {}

int TRQShellRecoSeriesForm::GetViewMode() const { return Doc().TRQRecoSeriesDocument::GetViewMode(); }

void TRQShellRecoSeriesForm::Perform(const std::string& operation, int argument)
{
    if (PerformViewMode(Doc(), operation, argument)) {
        return;
    }
    TRQRecoSliceModel& slices = Doc().SliceModel();
    if (operation == "SetSliceSumThickness") {
        if (argument >= sstMinimum && argument <= sstMaximum) {
            slices.SetSliceSumThickness(static_cast<TRQSliceSumThickness>(argument));
        }
    } else if (operation == "ResetSliceAngle") {
        slices.ResetSliceAngles(argument);
    } else {
        PerformCommon(operation, argument);
    }
}

bool TRQShellRecoSeriesForm::GetDisplayProperty(const std::string& name) const
{
    TRQRecoSliceModel& slices = Doc().SliceModel();
    if (name == "SliceAngleAdjustment") {
        return slices.GetAngleAdjustMode();
    }
    if (name == "SliceAngleLocked") {
        return slices.GetSliceAngleLocked();
    }
    if (name == "CubeView") {
        return slices.GetCubeViewVisible();
    }
    return TRQShellFormCommon::GetDisplayProperty(name);
}

void TRQShellRecoSeriesForm::SetDisplayProperty(const std::string& name, bool value)
{
    TRQRecoSliceModel& slices = Doc().SliceModel();
    if (name == "SliceAngleAdjustment") {
        slices.SetAngleAdjustMode(value);
    } else if (name == "SliceAngleLocked") {
        slices.SetSliceAngleLocked(value);
    } else if (name == "CubeView") {
        slices.SetCubeViewVisible(value);
    } else {
        TRQShellFormCommon::SetDisplayProperty(name, value);
    }
}

void TRQShellRecoSeriesForm::MouseWheel(int) {}

bool TRQShellRecoSeriesForm::GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const
{
    return Doc().GetOpenSeries(list) || true;
}

const IRQFormStateSource* TRQShellRecoSeriesForm::GetFormState() const
{
    if (!State) {
        auto* self = const_cast<TRQShellRecoSeriesForm*>(this);
        State = MakeShellFormState(self->Self(), [] { return static_cast<IRQDocumentView*>(nullptr); });
    }
    return State;
}

// ---- factory ----

IRQDocumentForm* TRQTomoFormFactory::CreateForm(TRQFormKind kind) const
{
    if (kind == rqfkProjSeries) {
        return MakeHidden<TRQShellProjSeriesForm>(ResolveRecords);
    }
    if (kind == rqfkRecoSeries) {
        IRQDocumentForm* form = MakeHidden<TRQShellRecoSeriesForm>(ResolveRecords);
        static_cast<TRQShellRecoSeriesForm*>(form)->SliceModel().OpenGL = OpenGLInfo ? OpenGLInfo() : nullptr;
        return form;
    }
    return nullptr;
}

#endif
