#include "tomo/qt/ZQMShellForms.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include "documents/qt/ShellFormCommonImpl.h"
#include "image/ImageSeries.h"
#include "matrix/qt/MatrixImageViewer.h"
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

// The commands of the VT windows that are not common to every document
// window; false for an operation they do not know.
bool PerformVTCommand(TRQCustomZQMDocument& doc, const std::string& operation)
{
    if (operation == "ShowImplantDialog") {
        doc.ShowImplantDialog();
    } else if (operation == "AssociateWithPan") {
        doc.AssociateWithPanorama();
    } else if (operation == "RemovePanAssociation") {
        doc.RemovePanAssociation();
    } else if (operation == "SelectAllVTImages") {
        doc.SelectAllImages();
    } else {
        return false;
    }
    return true;
}

// The task counts of a VT study come from the form manager's tomography
// record: the first two counters are the waiting and the running tasks.
void BindTaskCounts(TRQImageDocument& doc, IRQDocumentForm* self, TRQFormManager* const& manager)
{
    doc.OnGetVTStudyTaskCounts = [self, &manager](TRQImageDocument*, const std::string& vtStudyGuid, int& waiting,
                                                  int& running) {
        waiting = 0;
        running = 0;
        if (!manager) {
            return false;
        }
        bool result = false;
        TRQVTStudyTaskCounts record;
        manager->FormGetSeriesVTRecord(self, vtStudyGuid, result, record);
        if (result) {
            waiting = record.Counts[0];
            running = record.Counts[1];
        }
        return result;
    };
}

// Only a drag of the window's own viewer is a move of its series.
bool IsOwnViewerDrag(const IRQOwnedComponent* source, const TZQMMatrixImageViewer* viewer)
{
    for (const IRQOwnedComponent* part = source; part && viewer; part = part->GetOwner()) {
        if (part->GetItem() == static_cast<const QObject*>(viewer)) {
            return true;
        }
    }
    return false;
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

// ---- projection series ----

TRQShellProjSeriesForm::TRQShellProjSeriesForm(QWidget* parent) : TRQShellFormCommon(parent) {}

void TRQShellProjSeriesForm::BindFormEvents(TRQFormManager* manager)
{
    TRQShellFormCommon::BindFormEvents(manager);
    TRQFormManager* const& bound = Manager;
    IRQDocumentForm* self = this;
    BindTaskCounts(Self(), self, bound);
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
    } else if (!PerformViewMode(Doc(), operation, argument) && !PerformVTCommand(Doc(), operation)) {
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

bool TRQShellProjSeriesForm::CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                                            const CSafePtr<CPatient>&)
{
    return study.Get() && Doc().IsLoaded() && IsOwnViewerDrag(source, GetMatrixViewer());
}

void TRQShellProjSeriesForm::DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies,
                                         const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&)
{
    if (!study.Get() || !IsOwnViewerDrag(source, GetMatrixViewer())) {
        return;
    }
    std::vector<std::string> changed;
    Self().MoveSeriesToStudy(study, changed);
    studies.insert(changed.begin(), changed.end());
}

// ---- reconstruction series ----

TRQShellRecoSeriesForm::TRQShellRecoSeriesForm(QWidget* parent) : TRQShellFormCommon(parent) {}

void TRQShellRecoSeriesForm::BindFormEvents(TRQFormManager* manager)
{
    TRQShellFormCommon::BindFormEvents(manager);
    BindTaskCounts(Self(), this, Manager);
}

bool TRQShellRecoSeriesForm::CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                                            const CSafePtr<CPatient>&)
{
    return study.Get() && Doc().IsLoaded() && IsOwnViewerDrag(source, GetMatrixViewer());
}

void TRQShellRecoSeriesForm::DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies,
                                         const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&)
{
    if (!study.Get() || !IsOwnViewerDrag(source, GetMatrixViewer())) {
        return;
    }
    std::vector<std::string> changed;
    Self().MoveSeriesToStudy(study, changed);
    studies.insert(changed.begin(), changed.end());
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
    if (PerformViewMode(Doc(), operation, argument) || PerformVTCommand(Doc(), operation)) {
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
