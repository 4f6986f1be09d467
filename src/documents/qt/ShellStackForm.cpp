/*
 * Adapts an image-stack window to the calls a form manager makes on it. Most methods hand the
 * request to the stack document returned by Doc() or walk its layers through GetItem(). Loading
 * from the manager takes two steps: Perform("SetViewMode") stores a mode while no image is loaded,
 * and LoadSeries then opens the series in it. Questions about the current image go through the
 * active layer and get an empty answer when no layer is active.
 */
#include "documents/qt/ShellStackForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/qt/ShellFormBindings.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/FormStatePort.h"
#include "shell/RQFormManager.h"

#include <QCloseEvent>

TRQShellStackForm::TRQShellStackForm(QWidget* parent) : TRQShellFormCommon(parent) {}

void TRQShellStackForm::BindFormEvents(TRQFormManager* manager)
{
    TRQShellFormCommon::BindFormEvents(manager);
    BindShellDocumentErrors(this, Doc(), Manager);
}

bool TRQShellStackForm::LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly)
{
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    // PrepareSeriesLoad runs first because it receives patient and study, which the second call
    // needs; if it returns false, nothing is initialized. Mode 1 passes true, and every other
    // value passes false.
    return PrepareSeriesLoad(series, readOnly, patient, study) &&
           InitializeFromSeries(PendingViewMode == 1, patient, study, series);
}

bool TRQShellStackForm::InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>& series,
                                            const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    // The mode comes from the argument here, so PendingViewMode is neither read nor changed. A
    // null series returns false.
    return series.Get() && InitializeFromSeries(viewMode == 1, patient, study, series);
}

bool TRQShellStackForm::InitializeFromView(const IRQImageViewSource* view, const CSafePtr<CStudy>& study,
                                           const CSafePtr<CPatient>& patient)
{
    if (!view)
        return false;
    // Only a source that wraps a document view can pass on that view's state. A source of another
    // type, or one whose GetView() is null, falls through to its series in mode 0.
    if (const auto* layer = dynamic_cast<const TRQDocumentViewSource*>(view); layer && layer->GetView())
        return InitializeFromImageView(layer->GetView(), patient, study);
    return InitializeNewSeries(0, view->GetImageSeries(), study, patient);
}

void TRQShellStackForm::SetZoom(double zoomPercent)
{
    // As the single-image window: fitted layers take their zoom from the
    // window the manager sizes for this zoom; layers that are not fitted are
    // shown at it. Zero or less fits the layers.
    if (zoomPercent <= 0.0) {
        Doc().SetFitToView(true);
        return;
    }
    if (!Doc().GetFitToView())
        for (int i = 0; i < GetItemCount(); ++i)
            if (IRQDocumentView* view = GetItem(i).View)
                view->SetZoomPercentage(zoomPercent);
}

void TRQShellStackForm::MoveViewTo(int x, int y) { Doc().SetTopLeftPixelPosition(x, y); }

// Names other than "ViewMode" are answered by the shared base.
bool TRQShellStackForm::GetDisplayProperty(const std::string& name) const
{
    // Whether the group's layers lie in this window (the multilayer mode).
    if (name == "ViewMode")
        return Doc().GetImageGroupViewMode() == 1;
    return TRQShellFormCommon::GetDisplayProperty(name);
}

void TRQShellStackForm::Perform(const std::string& operation, int argument)
{
    TRQStackImageDocument& doc = Doc();
    if (operation == "SetViewMode") {
        // Before the load: the mode the series opens in; afterwards the
        // group is gathered into this window or split into windows.
        if (doc.IsImageLoaded())
            doc.SetImageGroupViewMode(argument);
        else
            PendingViewMode = argument;
    } else if (operation == "ApplyAutoOperations")
        doc.ApplyAutoOperations();
    else
        PerformCommon(operation, argument);
}

void TRQShellStackForm::MouseWheel(int notches) { Doc().ScrollImages(notches); }

bool TRQShellStackForm::CloseFormWithoutQuery() { return Doc().CloseWithoutQuery(); }

CSafePtr<CImage> TRQShellStackForm::ActiveLayerImage() const
{
    // The active index is used only after HasActiveItem() confirms it, so an empty stack gives a
    // null image.
    const TRQStackImageDocument& doc = Doc();
    return doc.HasActiveItem() ? doc.GetItem(doc.GetActiveIndex()).Image : CSafePtr<CImage>();
}

// Empty when no layer is active or when GetImageGroup finds no group in the image's info. The
// index and count it also delivers are dropped.
std::string TRQShellStackForm::GetGroupGuid() const
{
    const CSafePtr<CImage> image = ActiveLayerImage();
    std::string guid;
    int index = 0;
    int count = 0;
    if (!image.Get() || !GetImageGroup(image->info, guid, index, count))
        return std::string();
    return guid;
}

int TRQShellStackForm::GetViewMode() const { return Doc().GetImageGroupViewMode(); }

bool TRQShellStackForm::AddGroupSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study)
{
    return Doc().AddSeries(false, series, study);
}

bool TRQShellStackForm::FindGroupImage(const std::string& groupGuid, int index, int& position,
                                       CSafePtr<CImage>& image, CSafePtr<CImageSeries>& series,
                                       CSafePtr<CStudy>& study) const
{
    TRQStackImageDocument& doc = Doc();
    IRQDocumentView* view = nullptr;
    if (!doc.FindGroupImage(groupGuid, index, view, study, series, image))
        return false;
    position = 0;
    // A found image still counts as found when its view is not among the items; position is then
    // 0.
    if (!doc.FindItemByView(view, position))
        position = 0;
    return true;
}

// Layers without a series are skipped, so a list index need not equal the layer index. Layers
// sharing a series each add an entry.
bool TRQShellStackForm::GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const
{
    list.clear();
    for (int i = 0; i < GetItemCount(); ++i)
        if (const CSafePtr<CImageSeries>& series = GetItem(i).Series; series.Get())
            list.push_back(series);
    return true;
}

const IRQFormStateSource* TRQShellStackForm::GetFormState() const
{
    // Built on the first request and reused afterwards. The lambda asks for ActiveView() whenever
    // it is called, so the state follows a change of active layer. It holds a plain pointer to
    // this window and must not be called after the window is gone.
    if (!State) {
        TRQShellStackForm* self = const_cast<TRQShellStackForm*>(this);
        State = MakeShellFormState(self->Self(), [self] { return self->ActiveView(); });
    }
    return State;
}

std::string TRQShellStackForm::GetActiveImageGuid() const
{
    const CSafePtr<CImage> image = ActiveLayerImage();
    return image.Get() ? GetImageGuid(image) : std::string();
}

#endif
