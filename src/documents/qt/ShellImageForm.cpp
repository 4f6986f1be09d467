/*
 * Completes the shared form for a window that shows a single image, and makes such windows for the
 * shell. The factory creates a form hidden and gives it the record resolver; LoadSeries later uses
 * that resolver to find the patient and study before Initialize fills the document. Perform tries
 * the shared operations first and then those only this window has. Series and image queries read
 * the document as it is at the time and answer with an empty result when nothing is loaded.
 */
#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "documents/qt/QtDocumentMessages.h"
#include "documents/qt/ShellFormBindings.h"
#include "documents/qt/ShellStackForm.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/RQFormManager.h"

#include <QCloseEvent>

#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdint>

TRQShellImageForm::TRQShellImageForm(QWidget* parent) : TRQShellFormCommon(parent) {}

// Naming the document class calls its version directly, past this override of the same name.
bool TRQShellImageForm::HasLinkedForms() const { return Doc().TRQSingleImageDocument::HasLinkedForms(); }

// The shared binding runs first because it sets Manager, which the error binding then passes on.
void TRQShellImageForm::BindFormEvents(TRQFormManager* manager)
{
    TRQShellFormCommon::BindFormEvents(manager);
    BindShellDocumentErrors(this, Doc(), Manager);
}

// A null series stops at the first step, so Initialize is not reached. If no resolver is set,
// Initialize gets null records.
bool TRQShellImageForm::LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly)
{
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    return PrepareSeriesLoad(series, readOnly, patient, study) && Initialize(patient, study, series);
}

bool TRQShellImageForm::InitializeNewSeries(int, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                            const CSafePtr<CPatient>& patient)
{
    return series.Get() && Initialize(patient, study, series);
}

// A null view fails here; a view without a series fails in InitializeNewSeries.
bool TRQShellImageForm::InitializeFromView(const IRQImageViewSource* view, const CSafePtr<CStudy>& study,
                                           const CSafePtr<CPatient>& patient)
{
    return view && InitializeNewSeries(0, view->GetImageSeries(), study, patient);
}

bool TRQShellImageForm::IsEProgrammeImage() const { return Doc().IsEProgramImage(); }

// Zero stands for no id: it is returned when the image has no XML and when the XML holds no id.
int TRQShellImageForm::GetZorvSourceId() const
{
    CSafePtr<CXmlTreeNode> xml;
    int id = 0;
    // The leading :: picks the free function; without it the member of the same name would hide
    // it.
    if (Doc().GetImageXml(xml) && ::GetZorvSourceId(xml, id))
        return id;
    return 0;
}

void TRQShellImageForm::SetZoom(double zoomPercent)
{
    // A fitted image (every image but a "/E" programme image) takes its zoom
    // from the window, which the manager sizes for this zoom, and refits
    // whenever the window changes size (tiled, maximised, dragged). An image
    // that is not fitted is shown at this zoom. Zero or less fits the image.
    if (zoomPercent <= 0.0) {
        // The switch stays on, so later positive zooms no longer reach the view from here until
        // fitting is turned off again.
        Doc().SetFitToView(true);
        return;
    }
    // With 150, an unfitted image is set to 150 percent, while a fitted one is left alone here.
    if (!Doc().GetFitToView())
        if (IRQDocumentView* view = Doc().GetView())
            view->SetZoomPercentage(zoomPercent);
}

// These operations take no argument, and a name that matches nothing is ignored without a report.
void TRQShellImageForm::Perform(const std::string& operation, int argument)
{
    if (PerformCommon(operation, argument))
        return;
    TRQSingleImageDocument& doc = Doc();
    if (operation == "ShowImplantDialog")
        doc.ShowImplantDialog();
    else if (operation == "FindFiducials")
        doc.FindFiducials();
    else if (operation == "FindFiducialsManually")
        doc.FindFiducialsManually();
    else if (operation == "EditFiducials")
        doc.EditFiducials();
    else if (operation == "UpdateFiducialCalibData")
        doc.UpdateFiducialCalibData();
    else if (operation == "ResetFiducialCalibData")
        doc.ResetFiducialCalibData();
    else if (operation == "AssociateWithPan")
        doc.AssociateWithPanorama();
    else if (operation == "RemovePanAssociation")
        doc.RemovePanAssociation();
}

// Wheel notches sent by the shell have no effect on this window.
void TRQShellImageForm::MouseWheel(int) {}

// The answer is true even when no series is loaded, so callers have to look at the list itself.
bool TRQShellImageForm::GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const
{
    list.clear();
    if (CSafePtr<CImageSeries> series = Doc().GetSeries(); series.Get())
        list.push_back(series);
    return true;
}

std::string TRQShellImageForm::GetActiveImageGuid() const
{
    CSafePtr<CImage> image = Doc().GetImage();
    return image.Get() ? GetImageGuid(image) : std::string();
}

bool TRQShellImageForm::GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) const
{
    return Doc().TRQSingleImageDocument::GetSeriesImages(seriesGuid, images);
}

namespace {

// A window of the kind in the global MDI area (its own top-level window when
// there is none), hidden until the manager shows it.
template <class Form>
IRQDocumentForm* MakeHiddenForm(const TRQSeriesRecordResolver& resolveRecords)
{
    auto* form = new Form();
    // The resolver is handed over before the form is returned, since loading a series reads it
    // from the form.
    form->ResolveRecords = resolveRecords;
    if (!GetGlobalMDIParent())
        form->AttachToMDIParent(nullptr);
    // Hiding comes after attaching, because only then is the window that WindowWidget() names the
    // final one.
    form->WindowWidget()->hide();
    return form;
}

}  // namespace

TRQDocumentFormFactory::TRQDocumentFormFactory() { InstallQtDocumentMessages(); }

// Set ResolveRecords before calling this: a form receives it when it is made. The form from
// MakeFMSForm does not get it from here, so that function has to supply whatever its window needs.
// The factory keeps no pointer to the forms it returns.
IRQDocumentForm* TRQDocumentFormFactory::CreateForm(TRQFormKind kind)
{
    if (kind == rqfkImage)
        return MakeHiddenForm<TRQShellImageForm>(ResolveRecords);
    if (kind == rqfkImageStack)
        return MakeHiddenForm<TRQShellStackForm>(ResolveRecords);
    if (kind == rqfkFMS && MakeFMSForm)
        return MakeFMSForm();
    return nullptr;
}

void TRQDocumentFormFactory::ShowForm(IRQDocumentForm* form)
{
    // A form that is not built on TRQCustomImageForm, or a null one, is left alone.
    if (auto* window = dynamic_cast<TRQCustomImageForm*>(form))
        window->ShowForm();
}

#endif
