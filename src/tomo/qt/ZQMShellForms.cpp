/*
 * Lets the form manager run the projection and reconstruction series windows as document forms;
 * without QL_DOCUMENTS_HAVE_SHELL_PORT almost nothing here is compiled. The factory makes a hidden
 * window, BindFormEvents routes the document's questions to the manager, and LoadSeries fills the
 * document. After that, commands arrive as operation names in Perform, which tries one group of
 * names after another. GetFormState builds, on first use, a state object that answers the
 * navigator's queries from the window and leaves the shared ones to a base state.
 */
#include "tomo/qt/ZQMShellForms.h"

#include <cmath>

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <algorithm>

#include "documents/qt/ShellFormBindings.h"
#include "documents/qt/ShellFormCommonImpl.h"
#include "database/DatabaseInterface.h"
#include "image/ImageSeries.h"
#include "matrix/qt/RecoImageViewer.h"
#include "shell/FormStatePort.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "shell/RQFormManager.h"

// The member definitions of the template come from ShellFormCommonImpl.h. Instantiating both
// variants here gives other sources that see only the declarations something to link against.
template class TRQShellFormCommon<TRQProjSeriesForm, TRQProjSeriesDocument>;
template class TRQShellFormCommon<TRQRecoSeriesForm, TRQRecoSeriesDocument>;

namespace {

// The operations both series windows perform alike: the view modes of the
// stack and matrix actions, then the common ones.
template <class Document>
bool PerformViewMode(Document& doc, const std::string& operation, int argument)
{
    // SetViewMode passes its argument through unchecked. The two named operations ignore the
    // argument and stand for mode 1 (stack) and mode 2 (matrix).
    if (operation == "SetViewMode") {
        doc.SetViewMode(argument);
    } else if (operation == "SetStackView") {
        doc.SetViewMode(1);
    } else if (operation == "SetMatrixView") {
        doc.SetViewMode(2);
    } else {
        // False means "not mine", and the caller goes on to the next group of operations. A known
        // name returns true whatever the document made of it.
        return false;
    }
    return true;
}

template <class Document>
CSafePtr<CImageSeries> SeriesForExport(Document& doc, const std::string& guid)
{
    return doc.GetSeriesByGuid(guid);
}

// The list is emptied first, so a null series gives false and an empty list rather than images
// left from an earlier call.
template <class Document>
bool ImagesForExport(Document& doc, const CSafePtr<CImageSeries>& series, std::vector<CSafePtr<CImage>>& images)
{
    images.clear();
    return series.Get() && doc.GetSeriesImagesForExport(series->GetGuid().GetString(), images);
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
    // The callback captures the caller's pointer variable by reference, not its value. It
    // therefore sees the manager the form has at the time of the call, or null once that is reset.
    // The variable must live as long as the callback, which is why callers pass the form's Manager
    // member and not a local copy.
    doc.OnGetVTStudyTaskCounts = [self, &manager](TRQImageDocument*, const std::string& vtStudyGuid, int& waiting,
                                                  int& running) {
        // Both counts are set before anything can fail, so a caller that ignores a false result
        // still reads 0 and 0.
        waiting = 0;
        running = 0;
        if (!manager) {
            return false;
        }
        bool result = false;
        TRQVTStudyTaskCounts record;
        manager->FormGetSeriesVTRecord(self, vtStudyGuid, result, record);
        if (result) {
            // For example, counters starting 2, 1 give two waiting tasks and one running.
            waiting = record.Counts[0];
            running = record.Counts[1];
        }
        return result;
    };
}

// Only a drag of the window's own viewer is a move of its series.
bool IsOwnViewerDrag(const IRQOwnedComponent* source, const TZQMMatrixImageViewer* viewer)
{
    // Climbs from the drag source through its owners until one of them stands for the viewer. A
    // source nested deeper inside the viewer thus counts as well, while a null source or null
    // viewer gives false.
    for (const IRQOwnedComponent* part = source; part && viewer; part = part->GetOwner()) {
        // The cast compares both sides as QObject pointers, so the test is about identity of the
        // object and not about its class.
        if (part->GetItem() == static_cast<const QObject*>(viewer)) {
            return true;
        }
    }
    return false;
}

// A VT window takes a study drop only of a drag that started in its own viewer;
// the drop moves the window's series into that study.
template <class Document>
bool CanDropOwnSeries(Document& doc, const TZQMMatrixImageViewer* viewer, const IRQOwnedComponent* source,
                      const CSafePtr<CStudy>& study)
{
    // Only answers the question and changes nothing; the move itself happens in DropOwnSeries.
    return study.Get() && doc.IsLoaded() && IsOwnViewerDrag(source, viewer);
}

template <class Document>
void DropOwnSeries(Document& doc, const TZQMMatrixImageViewer* viewer, const IRQOwnedComponent* source,
                   TRQStudyGuidList& studies, const CSafePtr<CStudy>& study)
{
    // The source is checked again here, so a drop from elsewhere leaves both the series and the
    // list of studies as they are.
    if (!study.Get() || !IsOwnViewerDrag(source, viewer)) {
        return;
    }
    std::vector<std::string> changed;
    doc.MoveSeriesToStudy(study, changed);
    // Adds to the caller's list without clearing it, so studies collected earlier stay in it.
    studies.insert(changed.begin(), changed.end());
}

TRQFormSize ShownMatrixSize(const TZQMMatrixImageViewer* viewer)
{
    if (!viewer) {
        return {1, 1};
    }
    const QPoint size = viewer->GetMatrixSize();
    // Each side is at least 1: a viewer reporting 0 by 3 gives 1 by 3, the same floor as the 1 by
    // 1 without a viewer. Callers can divide by either side.
    return {std::max(size.x(), 1), std::max(size.y(), 1)};
}

// Creates a window of the given type, hands it the record resolver and returns it hidden, so
// nothing appears before the caller has loaded and placed it. The caller receives the only pointer
// this function had to the new window.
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

// A tomography window's state: the answers it shares with the other
// windows, passed on; the windows add their own for the navigator.
class TRQForwardedFormState : public IRQFormStateSource
{
public:
    explicit TRQForwardedFormState(const IRQFormStateSource& base) : Base(base) {}

    // A query reaches Base only if it has a line here. One that is added to IRQFormStateSource
    // with a default body but not forwarded would be answered by that default, without any compile
    // error. GetSliceLockFlags already works this way for the projection window: only the
    // reconstruction state overrides it.
    bool IsFormActive() const override { return Base.IsFormActive(); }
    bool IsGrayscaleImage() const override { return Base.IsGrayscaleImage(); }
    bool IsProcessedImage() const override { return Base.IsProcessedImage(); }
    int GetLutPreset() const override { return Base.GetLutPreset(); }
    bool GetPseudoColorOn() const override { return Base.GetPseudoColorOn(); }
    TColorMapPtr GetColorMap() const override { return Base.GetColorMap(); }
    bool IsPointerOverImage() const override { return Base.IsPointerOverImage(); }
    void GetPointerPosition(int& x, int& y) const override { Base.GetPointerPosition(x, y); }
    int GetPointerGrayLevel() const override { return Base.GetPointerGrayLevel(); }
    TRQCustomImageInterface* GetImageDataInterface() const override { return Base.GetImageDataInterface(); }
    TRQImageStubInterface* GetImageStubInterface() const override { return Base.GetImageStubInterface(); }
    int GetSeriesSaveStatus() const override { return Base.GetSeriesSaveStatus(); }
    bool IsSeriesReadOnly() const override { return Base.IsSeriesReadOnly(); }
    bool IsOperationRunning() const override { return Base.IsOperationRunning(); }
    int GetOperationProgress() const override { return Base.GetOperationProgress(); }
    unsigned GetDrawingColor() const override { return Base.GetDrawingColor(); }
    int GetLineWidth() const override { return Base.GetLineWidth(); }
    void GetImplantNames(std::string& group, std::string& name) const override { Base.GetImplantNames(group, name); }
    std::string GetMarkedStudyText() const override { return Base.GetMarkedStudyText(); }
    int GetExposureCategory() const override { return Base.GetExposureCategory(); }
    int GetDoseIndex() const override { return Base.GetDoseIndex(); }
    void GetHistogramLimits(int& peak, int& leftEnd, int& rightEnd) const override
    {
        Base.GetHistogramLimits(peak, leftEnd, rightEnd);
    }
    CSafePtr<CImage> GetNavigatorImage() const override { return Base.GetNavigatorImage(); }
    bool HasNavigatorImage() const override { return Base.HasNavigatorImage(); }
    TRQImageRect GetVisibleImageRect() const override { return Base.GetVisibleImageRect(); }
    int GetProjectionImageCount() const override { return Base.GetProjectionImageCount(); }
    double GetProjectionAngle() const override { return Base.GetProjectionAngle(); }
    void GetProjectionValues(std::vector<int>& values) const override { Base.GetProjectionValues(values); }

protected:
    // A reference, not a copy: the base state must outlive this object, and its answers are as
    // current as the base's own.
    const IRQFormStateSource& Base;
};

// The projection window's state: the shared answers, and for the
// projection navigator the series' imaging area, its projections and the
// one selected.
class TRQProjFormState : public TRQForwardedFormState
{
public:
    TRQProjFormState(const IRQFormStateSource& base, TRQProjSeriesForm& form) : TRQForwardedFormState(base), Form(form)
    {
    }

    int GetViewArea() const override { return Form.GetVTImageArea(); }
    // Replaces the forwarded answer, so the count comes from this window's document and not from
    // the base state.
    int GetProjectionImageCount() const override { return Form.GetImageCount(); }
    // No selection (-1) is reported as 0, so the navigator gets a usable index; 0 alone does not
    // prove that the first projection is selected.
    int GetActiveIndex() const override { return std::max(0, Form.GetSelectedImageIndex()); }

private:
    TRQProjSeriesForm& Form;
};

// The reconstruction window's state: the shared answers, and the slices'
// own for the slice navigator.
class TRQRecoFormState : public TRQForwardedFormState
{
public:
    TRQRecoFormState(const IRQFormStateSource& base, TRQRecoSeriesForm& form) : TRQForwardedFormState(base), Form(form)
    {
    }

    // The slices.
    void GetSliceLockFlags(std::vector<bool>& flags) const override { flags = Form.SliceModel().GetSliceLockedFlags(); }
    // Collects all that the slice navigator draws over the scout image. The scout image decides:
    // without one the record goes back with its initial values and the calculator is not asked at
    // all.
    TRQSliceScoutRecord GetSliceScoutInfo() const override
    {
        TRQSliceScoutRecord record;
        record.ScoutImage = Form.GetNavigatorScoutImage();
        if (record.ScoutImage.Get()) {
            const int count = Form.GetImageCount();
            for (int i = 0; i < count; ++i) {
                // The positions are plain slice indexes: three slices give 0, 1, 2.
                record.SlicePositions.push_back(i);
            }
            const TZQMSliceScoutInfo info = Form.SliceScoutCalculator().GetScoutInfo();
            record.SlicePlanes = info.SlicePlanes.Data;
            record.SlicePlaneCount = info.SlicePlanes.Count;
            record.RayGrid = info.RayGrid;
            record.SliceMap = info.SliceMap;
        }
        return record;
    }
    int GetActiveIndex() const override { return std::max(0, Form.GetSelectedImageIndex()); }
    void GetVisibleSliceRange(int& first, int& last) const override
    {
        first = Form.GetRecoViewer()->GetMatPanFirstVisibleImageIndex();
        last = Form.GetRecoViewer()->GetMatPanLastVisibleImageIndex();
    }
    void GetSliceSelectRange(int& minimum, int& maximum) const override
    {
        minimum = 0;
        // The maximum is an index, not a count: 12 slices give 0 to 11. An empty series gives 0 to
        // 0 rather than a maximum of -1.
        maximum = std::max(0, Form.GetImageCount() - 1);
    }
    void GetSliceAngles(std::vector<std::string>& angles, std::vector<std::string>& offsetAngles) const override
    {
        Form.SliceModel().GetSliceAngleTexts(&angles, &offsetAngles);
    }
    void GetSliceMarkers(std::vector<int>& markers) const override
    {
        markers.clear();
        for (const std::int32_t colour : Form.SliceModel().GetSliceMarkerColors()) {
            // The model and the navigator each have their own value for "no marker", so that one
            // is translated and real colours pass unchanged. One entry is written per colour,
            // which keeps the list in step with the slices.
            markers.push_back(colour == ZQMMarkerNone ? kNoSliceMarker : colour);
        }
    }
    int GetViewArea() const override { return Form.GetVTImageArea(); }
    int GetSliceSumMode() const override { return static_cast<int>(Form.SliceModel().GetSliceSumThickness()); }
    int GetSliceThicknessValue() const override { return Form.GetSliceSumCount(); }
    double GetPhysicalSliceThickness() const override { return Form.GetSliceSumThicknessMm(); }

private:
    TRQRecoSeriesForm& Form;
};

}  // namespace

// Finds the image mask of a series, first among the open windows and only then in the database. An
// open window is preferred because it already holds the series, which saves loading it. When false
// is returned, mask is empty.
bool ZQMQuerySeriesImageMask(TRQFormManager* manager, const std::string& seriesGuid, std::string& mask)
{
    mask.clear();
    if (!manager) {
        return false;
    }
    CSafePtr<CImageSeries> series;
    IRQDocumentArea* area = manager->GetArea();
    // Stops at the first window that yields the series. A window that shows the item but returns
    // null does not end the search, and a missing area skips it altogether.
    for (int i = 0; area && i < area->GetChildCount() && !series.Get(); ++i) {
        IRQDocumentForm* child = area->GetChildForm(i);
        // The kind is tested before ShowsItem, so children the manager does not know as one of its
        // forms are passed over.
        if (child && TRQFormManager::GetFormKind(child) != rqfkNone && child->ShowsItem(seriesGuid)) {
            series = child->GetSeriesByGuid(seriesGuid);
        }
    }
    if (series.Get()) {
        mask = ZQMSeriesImageMask(series);
        return true;
    }
    // The database getter is optional; unset, it counts as having no database.
    TRQDatabaseInterface* database = manager->Exports.GetDatabase ? manager->Exports.GetDatabase() : nullptr;
    if (!database || !database->GetSeriesByGuid(seriesGuid, series) || !series.Get()) {
        return false;
    }
    mask = ZQMSeriesImageMask(series, true);
    // Comes after the mask is taken, since the images were loaded for this query only. The mask is
    // a string of its own and stays valid.
    database->ReleaseImages(series);
    return true;
}

// ---- projection series ----

TRQShellProjSeriesForm::TRQShellProjSeriesForm(QWidget* parent) : TRQShellFormCommon(parent) {}

void TRQShellProjSeriesForm::BindFormEvents(TRQFormManager* manager)
{
    TRQShellFormCommon::BindFormEvents(manager);
    BindShellDocumentErrors(this, Self(), Manager);
    // An alias of the Manager member, so the callbacks below follow later changes to it and test
    // it for null on each call. Without a manager they answer false.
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
            // The manager takes these strings in another order than the callback does: patient,
            // program, series, study against series, program, study, patient. All four have the
            // same type, so the compiler would not notice a swap.
            bound->FormStartReconstruction(self, patientGuid, started, programGuid, seriesGuid, studyGuid);
        }
        return started;
    };
    OnQueryImageMask = [&bound](TRQImageDocument*, const std::string& seriesGuid, std::string& mask) {
        return ZQMQuerySeriesImageMask(bound, seriesGuid, mask);
    };
    OnSearchFiducials = [self, &bound](TRQImageDocument*, const CSafePtr<CImageSeries>& series, bool& dataChanged) {
        bool result = false;
        // Set before the manager is tested, so without one the caller does not read a stale
        // "changed".
        dataChanged = false;
        if (bound) {
            bound->FormFindFiducials(self, dataChanged, result, series);
        }
        return result;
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
    // PrepareSeriesLoad fills in the patient and the study. The && keeps the document from being
    // opened when that step fails, and the result is true only if both succeed.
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

// This form has a method of the same name, so the qualified call goes to the document's version
// directly. A virtual call could end up here again and recurse without end.
int TRQShellProjSeriesForm::GetViewMode() const { return Doc().TRQProjSeriesDocument::GetViewMode(); }

TRQFormSize TRQShellProjSeriesForm::GetMatrixSize() const { return ShownMatrixSize(GetMatrixViewer()); }

void TRQShellProjSeriesForm::Perform(const std::string& operation, int argument)
{
    // The names of this window come first, then the view modes, then the VT commands, and what is
    // left goes to PerformCommon. Each helper returns true once it has handled a name, so an
    // operation runs at most once.
    TRQProjSeriesDocument& doc = Self();
    if (operation == "StartReconstruction") {
        doc.StartReconstruction(std::string());
    } else if (operation == "FindFiducials") {
        doc.FindFiducials();
    } else if (operation == "FindFiducialsManually") {
        doc.FindFiducialsManually();
    } else if (operation == "EditFiducials") {
        doc.EditFiducials();
    } else if (operation == "UpdateFiducialCalibData") {
        doc.UpdateFiducialCalibData();
    } else if (operation == "ResetFiducialCalibData") {
        doc.ResetFiducialCalibData();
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
    // Built on the first request and kept, so later calls return the same pointer. The form
    // remains the owner.
    if (!State) {
        auto* self = const_cast<TRQShellProjSeriesForm*>(this);
        // The base state must exist before the window's own state, which stores a reference to it.
        // The view getter gives null, as this window offers no IRQDocumentView here.
        BaseState = MakeShellFormState(self->Self(), [] { return static_cast<IRQDocumentView*>(nullptr); });
        State = new TRQProjFormState(*BaseState, *self);
    }
    return State;
}

TRQShellProjSeriesForm::~TRQShellProjSeriesForm()
{
    // Deleted before BaseState, because State refers to it.
    delete State;
    State = nullptr;
    delete BaseState;
}

bool TRQShellProjSeriesForm::CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                                            const CSafePtr<CPatient>&)
{
    return CanDropOwnSeries(Doc(), GetMatrixViewer(), source, study);
}

void TRQShellProjSeriesForm::DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies,
                                         const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&)
{
    DropOwnSeries(Self(), GetMatrixViewer(), source, studies, study);
}

// ---- reconstruction series ----

TRQShellRecoSeriesForm::TRQShellRecoSeriesForm(QWidget* parent) : TRQShellFormCommon(parent) {}

void TRQShellRecoSeriesForm::BindFormEvents(TRQFormManager* manager)
{
    TRQShellFormCommon::BindFormEvents(manager);
    BindShellDocumentErrors(this, Self(), Manager);
    TRQFormManager* const& bound = Manager;
    // As in the projection window, the callbacks hold the Manager member by reference and test it
    // on each call.
    OnQueryImageMask = [&bound](TRQImageDocument*, const std::string& seriesGuid, std::string& mask) {
        return ZQMQuerySeriesImageMask(bound, seriesGuid, mask);
    };
    IRQDocumentForm* self = this;
    OnGenerateSliceScoutImage = [self, &bound](const std::string& vtStudyGuid, int, CSafePtr<CImage>& scout,
                                               const tXmlTreeNodePtr& seriesXml, const tXmlTreeNodePtr& imageXml) {
        bool generated = false;
        if (bound) {
            bound->FormGenerateSliceScoutImage(self, vtStudyGuid, generated, scout, seriesXml, imageXml, true);
        }
        // A reported success without an image still counts as a failure, so a true result comes
        // with a scout image.
        return generated && scout.Get();
    };
    BindTaskCounts(Self(), this, Manager);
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

bool TRQShellRecoSeriesForm::CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                                            const CSafePtr<CPatient>&)
{
    return CanDropOwnSeries(Doc(), GetMatrixViewer(), source, study);
}

void TRQShellRecoSeriesForm::DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies,
                                         const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&)
{
    DropOwnSeries(Self(), GetMatrixViewer(), source, studies, study);
}

bool TRQShellRecoSeriesForm::LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly)
{
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    // Opens the document only if the preparation succeeded. Note the order patient, study, series,
    // which differs from OpenSeries in the projection window.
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

TRQFormSize TRQShellRecoSeriesForm::GetMatrixSize() const { return ShownMatrixSize(GetMatrixViewer()); }

void TRQShellRecoSeriesForm::Perform(const std::string& operation, int argument)
{
    // Here the shared groups are asked first. A new operation of this window must therefore not
    // reuse one of their names, as it would never get below this line.
    if (PerformViewMode(Doc(), operation, argument) || PerformVTCommand(Doc(), operation)) {
        return;
    }
    TRQRecoSliceModel& slices = Doc().SliceModel();
    if (operation == "SetSliceSumThickness") {
        // Both limits are allowed values. Anything outside them is dropped before the cast, so the
        // model does not receive a number that is no thickness mode, and PerformCommon is not
        // tried either.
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
    // These three names must match those in SetDisplayProperty, or a property could be set but not
    // read back. Other names go to the common class.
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

namespace {

// Rounds to the nearest pixel, with halves going away from zero: (10.4, 10.5) becomes (10, 11) and
// -2.5 becomes -3. Z is dropped, so measurements that come from the navigator reach the document
// as flat points.
TPoint NavigatorPoint(const TRQPoint3D& p)
{
    return TPoint{static_cast<int>(std::lround(p.X)), static_cast<int>(std::lround(p.Y))};
}

}  // namespace

void TRQShellRecoSeriesForm::Add3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end)
{
    Self().Add3DMeasurement(guid, NavigatorPoint(start), NavigatorPoint(end));
}

void TRQShellRecoSeriesForm::SetActive3DMeasurement(const std::string& guid)
{
    Self().ChangeActive3DMeasurement(guid);
}

void TRQShellRecoSeriesForm::Move3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end)
{
    Self().Move3DMeasurement(guid, NavigatorPoint(start), NavigatorPoint(end));
}

void TRQShellRecoSeriesForm::Move3DMeasurementText(const std::string& guid, const TRQMeasurementLabelPosition& position)
{
    // The navigator and the document use separate types for a label position, so the fields are
    // copied one by one; a field added to one type has to be added here too.
    TZQMRectPosMarker marker;
    marker.x = position.X;
    marker.y = position.Y;
    marker.alignLeft = position.AlignLeft;
    marker.alignTop = position.AlignTop;
    Self().Move3DMeasurementText(guid, marker);
}

void TRQShellRecoSeriesForm::Edit3DMeasurementText(const std::string& guid)
{
    Self().Edit3DMeasurementFont(guid);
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
        // Names this window does not know go on to the common class, just as they do when reading.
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
        BaseState = MakeShellFormState(self->Self(), [] { return static_cast<IRQDocumentView*>(nullptr); });
        State = new TRQRecoFormState(*BaseState, *self);
    }
    return State;
}

TRQShellRecoSeriesForm::~TRQShellRecoSeriesForm()
{
    delete BaseState;
    BaseState = nullptr;
}

void TRQShellRecoSeriesForm::PanoramaAssociationChanged(const std::string& vtStudyGuid)
{
    // The association flag is read again unless this window is changing it;
    // the navigator follows either way.
    Self().VTStudyChanged(vtStudyGuid);
    // The rest concerns only the study this window shows; for another one the scout and the
    // actions stay as they are.
    if (!ZQMSameGuid(vtStudyGuid, Doc().GetVTStudyGuid())) {
        return;
    }
    Self().UpdateSliceScout();
    Self().UpdateEnabledActions();
}

int TRQShellRecoSeriesForm::GetPrintImageCount() const
{
    // The inherited method is not const, hence the cast. The qualified name is needed as well,
    // since the plain one would call this method again.
    return const_cast<TRQShellRecoSeriesForm*>(this)->TRQRecoSeriesForm::GetPrintImageCount();
}

bool TRQShellRecoSeriesForm::GetPrintImage(int index, TRQPrintBitmap& picture)
{
    std::vector<TRQPrintBitmap> pictures;
    // Every call builds the complete list and takes one entry from it, so the cost of a call grows
    // with the number of images.
    GetPrintBitmaps(pictures);
    // Valid indexes run from 0 to size - 1; for any other, picture is left untouched.
    if (index < 0 || index >= static_cast<int>(pictures.size())) {
        return false;
    }
    picture = pictures[static_cast<std::size_t>(index)];
    // A bitmap or XML alone is enough; only an entry with neither is reported as having no
    // picture.
    return picture.Bitmap.Get() != nullptr || !picture.Xml.empty();
}

// ---- factory ----

IRQDocumentForm* TRQTomoFormFactory::CreateForm(TRQFormKind kind) const
{
    if (kind == rqfkProjSeries) {
        return MakeHidden<TRQShellProjSeriesForm>(ResolveRecords);
    }
    if (kind == rqfkRecoSeries) {
        IRQDocumentForm* form = MakeHidden<TRQShellRecoSeriesForm>(ResolveRecords);
        // The cast holds because MakeHidden has just created exactly this type. The OpenGL
        // information is set before the window is handed out; when no provider is set, the model
        // gets null.
        static_cast<TRQShellRecoSeriesForm*>(form)->SliceModel().OpenGL = OpenGLInfo ? OpenGLInfo() : nullptr;
        return form;
    }
    // Null tells the caller that this factory does not make windows of that kind.
    return nullptr;
}

#endif
