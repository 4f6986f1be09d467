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

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The display switches the shell toggles by name.
using Getter = bool (TRQImageDocument::*)();
using Setter = void (TRQImageDocument::*)(bool);
const std::map<std::string, std::pair<Getter, Setter>>& DisplayProperties()
{
    static const std::map<std::string, std::pair<Getter, Setter>> table = {
        {"FitToView", {&TRQImageDocument::GetFitToView, &TRQImageDocument::SetFitToView}},
        {"ShowOverlayInfo", {&TRQImageDocument::GetShowOverlayInfo, &TRQImageDocument::SetShowOverlayInfo}},
        {"Inverted", {&TRQImageDocument::GetInverted, &TRQImageDocument::SetInverted}},
        {"DrawingsVisible", {&TRQImageDocument::GetDrawingsVisible, &TRQImageDocument::SetDrawingsVisible}},
        {"MeasurementsVisible",
         {&TRQImageDocument::GetMeasurementsVisible, &TRQImageDocument::SetMeasurementsVisible}},
        {"ImplantsVisible", {&TRQImageDocument::GetImplantsVisible, &TRQImageDocument::SetImplantsVisible}},
        {"MarkersVisible", {&TRQImageDocument::GetMarkersVisible, &TRQImageDocument::SetMarkersVisible}},
        {"RoisVisible", {&TRQImageDocument::GetRoisVisible, &TRQImageDocument::SetRoisVisible}},
        {"PseudoColorsVisible",
         {&TRQImageDocument::GetPseudoColorsVisible, &TRQImageDocument::SetPseudoColorsVisible}},
        {"UseColorMap", {&TRQImageDocument::GetUseColorMap, &TRQImageDocument::SetUseColorMap}},
        {"BadPixelCorrection", {&TRQImageDocument::GetBadPixelCorrection, &TRQImageDocument::SetBadPixelCorrection}},
    };
    return table;
}

}  // namespace

TRQShellImageForm::TRQShellImageForm(QWidget* parent) : TRQImageForm(parent) {}

TRQImageType TRQShellImageForm::GetImageType() const
{
    return static_cast<TRQImageType>(Doc().GetImageModality());
}

std::string TRQShellImageForm::GetPatientGuid() const { return Doc().GetPatientGuidText(); }
std::string TRQShellImageForm::GetStudyGuid() const { return Doc().GetStudyGuidText(); }
bool TRQShellImageForm::ShowsItem(const std::string& guid) const { return Doc().ContainsSeries(guid); }
bool TRQShellImageForm::ShowsStudy(const std::string& guid) const { return Doc().ContainsStudy(guid); }
bool TRQShellImageForm::HasLinkedForms() const { return Doc().TRQSingleImageDocument::HasLinkedForms(); }
TRQFormActionSet TRQShellImageForm::GetFormActions() const { return Doc().GetCapabilities(); }

void TRQShellImageForm::SetMeasurementUnit(unsigned char unit) { Doc().TRQImageDocument::SetMeasurementUnit(unit); }
void TRQShellImageForm::SetShowTeethNumbers(bool value) { Doc().SetAmericanTeethNumbers(value); }
void TRQShellImageForm::SetCalcBrightnessFromContrast(bool value)
{
    Doc().TRQImageDocument::SetCalcBrightnessFromContrast(value);
}
void TRQShellImageForm::SetSensorImageSetName(const std::string& name)
{
    Doc().TRQImageDocument::SetSensorImageSetName(name);
}
void TRQShellImageForm::SetDrawingColor(unsigned colour) { Doc().TRQSingleImageDocument::SetDrawingColor(colour); }
void TRQShellImageForm::SetLineWidth(int width) { Doc().TRQSingleImageDocument::SetLineWidth(width); }

bool TRQShellImageForm::LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly)
{
    if (!series.Get())
        return false;
    if (readOnly)
        SetSeriesReadOnly(series->GetInfo(), true);
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    if (ResolveRecords)
        ResolveRecords(series, patient, study);
    return Initialize(patient, study, series);
}

bool TRQShellImageForm::InitializeNewSeries(int, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                            const CSafePtr<CPatient>& patient)
{
    return series.Get() && Initialize(patient, study, series);
}

TRQFormSize TRQShellImageForm::GetSizeForZoom(double zoomPercent, int, int, int) const
{
    TRQFormPoint size;
    if (!Doc().GetFormSizeForZoom(size, zoomPercent))
        return {};
    return {size.x, size.y};
}

TRQFormSize TRQShellImageForm::GetImageSize() const
{
    const TRQFormPoint size = Doc().TRQSingleImageDocument::GetImageSize();
    return {size.x, size.y};
}

TRQFormSize TRQShellImageForm::GetMinimumOuterSize() const
{
    // The minimum area plus the frame, and wide enough for the title bar to
    // show its buttons and the start of the caption.
    TRQShellImageForm* self = const_cast<TRQShellImageForm*>(this);
    const TRQFormPoint area = self->TRQCustomImageForm::GetMinimumFormSize();
    const TRQFormRect frame = self->TRQCustomImageForm::GetFormFrameRect();
    int width = area.x + frame.Left + frame.Right;
    int height = area.y + frame.Top + frame.Bottom;
    if (QWidget* window = WindowWidget(); window && window != this) {
        const int captionRoom = window->fontMetrics().averageCharWidth() * 16;
        width = std::max(width, window->minimumSizeHint().width() + captionRoom);
        height = std::max(height, window->minimumSizeHint().height());
    }
    return {width, height};
}

int TRQShellImageForm::GetCaptureSource() const { return Doc().GetSeriesReceivedFrom(); }
bool TRQShellImageForm::IsEProgrammeImage() const { return Doc().IsEProgramImage(); }

int TRQShellImageForm::GetZorvSourceId() const
{
    CSafePtr<CXmlTreeNode> xml;
    int id = 0;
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
        Doc().SetFitToView(true);
        return;
    }
    if (!Doc().GetFitToView())
        if (IRQDocumentView* view = Doc().GetView())
            view->SetZoomPercentage(zoomPercent);
}

void TRQShellImageForm::SetBounds(int left, int top, int width, int height)
{
    WindowWidget()->setGeometry(left, top, width, height);
}

void TRQShellImageForm::ApplyFilter(int filterType) { Doc().TRQSingleImageDocument::ApplyFilter(filterType); }

bool TRQShellImageForm::GetDisplayProperty(const std::string& name) const
{
    const auto& table = DisplayProperties();
    const auto it = table.find(name);
    if (it == table.end())
        return false;
    TRQImageDocument& doc = Doc();
    return (doc.*(it->second.first))();
}

void TRQShellImageForm::SetDisplayProperty(const std::string& name, bool value)
{
    const auto& table = DisplayProperties();
    const auto it = table.find(name);
    if (it == table.end())
        return;
    TRQImageDocument& doc = Doc();
    (doc.*(it->second.second))(value);
}

void TRQShellImageForm::Perform(const std::string& operation, int argument)
{
    TRQSingleImageDocument& doc = Doc();
    if (operation == "FlipHorizontal")
        doc.FlipHorizontal();
    else if (operation == "FlipVertical")
        doc.FlipVertical();
    else if (operation == "RotateLeft")
        doc.RotateLeft();
    else if (operation == "RotateRight")
        doc.RotateRight();
    else if (operation == "Undo")
        doc.Undo();
    else if (operation == "DeleteSelectedItem")
        doc.DeleteSelectedGraphic();
    else if (operation == "DeleteAllItems")
        doc.DeleteAllGraphics();
    else if (operation == "RestoreOriginal")
        doc.RestoreOriginal();
    else if (operation == "RemoveFilters")
        doc.RemoveFilters();
    else if (operation == "ApplyDefaultSettings")
        doc.ApplyDefaultSettings();
    else if (operation == "SetImagePreset")
        doc.ApplyImagePreset(argument);
    else if (operation == "QAWindowing")
        doc.ApplyQAWindowing();
    else if (operation == "EditImageInfo")
        doc.EditImageInfo();
    else if (operation == "EditImageNotes")
        doc.EditImageNotes();
    else if (operation == "ShowDICOMImageInfo")
        doc.ShowDicomInfo();
    else if (operation == "StoreImages")
        doc.StoreImages();
    else if (operation == "SaveImages")
        doc.SaveImages(static_cast<TRQImageSaveOptions>(argument));
    else if (operation == "SetActiveTool")
        doc.SetActiveTool(argument);
    else if (operation == "SetBadPixelCorrectionWidth")
        doc.SetBadPixelCorrectionWidth(argument);
    else if (operation == "ShowImplantDialog")
        doc.ShowImplantDialog();
    else if (operation == "ViewFullScreen")
        ViewFullScreen();
    else if (operation == "CopyToClipboard") {
        std::uintptr_t handle = 0;
        TRQCustomImageForm::CopyToClipboard(argument, handle);
    } else if (operation == "CreateImageCopy")
        doc.CreateImageCopy();
    else if (operation == "ExportWindow")
        doc.ExportWindow();
    else if (operation == "ExportEntireImage")
        doc.ExportEntireImage();
    else if (operation == "ExportRawData")
        doc.ExportRawData();
    else if (operation == "ExportDICOM")
        doc.ExportDICOM(argument != 0);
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

void TRQShellImageForm::MouseWheel(int) {}

void TRQShellImageForm::RepaintForm() { TRQImageForm::RepaintForm(); }

bool TRQShellImageForm::QuerySave() { return Doc().QuerySaveChanges(); }

void TRQShellImageForm::CloseForm() { TRQImageForm::CloseForm(); }

void TRQShellImageForm::BindFormEvents(TRQFormManager* manager)
{
    Manager = manager;
    BindShellFormEvents(this, *this, Self(), Manager);
}

bool TRQShellImageForm::GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const
{
    list.clear();
    if (CSafePtr<CImageSeries> series = Doc().GetSeries(); series.Get())
        list.push_back(series);
    return true;
}

bool TRQShellImageForm::GetSeriesToDelete(std::vector<std::string>& drop, std::vector<std::string>& remove,
                                          bool& closeForm)
{
    return Self().DeleteImages(drop, remove, closeForm);
}

void TRQShellImageForm::GetPosition(int& left, int& top) const
{
    const QWidget* window = WindowWidget();
    left = window ? window->x() : 0;
    top = window ? window->y() : 0;
}

double TRQShellImageForm::GetZoom() const { return Doc().GetZoomPercentage(); }

void TRQShellImageForm::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    if (Manager)
        Manager->FormCloseQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    TRQImageForm::closeEvent(event);
    if (event->isAccepted() && Manager) {
        TRQFormManager* manager = Manager;
        manager->FormClose(this);
        manager->FormClosing(this);
        // A closing active window stops being active while the manager still
        // hears it, so the tool windows and the status bar let it go.
        Self().SetFormActive(false);
        Manager = nullptr;
    }
}

TRQDocumentFormFactory::TRQDocumentFormFactory() { InstallQtDocumentMessages(); }

IRQDocumentForm* TRQDocumentFormFactory::CreateForm(TRQFormKind kind)
{
    if (kind == rqfkImage) {
        auto* form = new TRQShellImageForm();
        form->ResolveRecords = ResolveRecords;
        if (!GetGlobalMDIParent())
            form->AttachToMDIParent(nullptr);
        form->WindowWidget()->hide();
        return form;
    }
    if (kind == rqfkImageStack) {
        auto* form = new TRQShellStackForm();
        form->ResolveRecords = ResolveRecords;
        if (!GetGlobalMDIParent())
            form->AttachToMDIParent(nullptr);
        form->WindowWidget()->hide();
        return form;
    }
    return nullptr;
}

void TRQDocumentFormFactory::ShowForm(IRQDocumentForm* form)
{
    if (auto* window = dynamic_cast<TRQCustomImageForm*>(form))
        window->ShowForm();
}

#endif

int TRQShellImageForm::GetSaveStatus() const { return Doc().TRQSingleImageDocument::GetSaveStatus(); }

bool TRQShellImageForm::SaveImages(unsigned options)
{
    return Doc().TRQSingleImageDocument::SaveImages(static_cast<TRQImageSaveOptions>(options));
}

bool TRQShellImageForm::CopyToClipboard(int options)
{
    std::uintptr_t handle = 0;
    return TRQCustomImageForm::CopyToClipboard(options, handle);
}

bool TRQShellImageForm::ExportWindow() { return Doc().TRQSingleImageDocument::ExportWindow(); }
bool TRQShellImageForm::ExportEntireImage() { return Doc().TRQSingleImageDocument::ExportEntireImage(); }
bool TRQShellImageForm::ExportRawData() { return Doc().TRQSingleImageDocument::ExportRawData(); }
bool TRQShellImageForm::ExportDICOM(bool anonymise) { return Doc().TRQSingleImageDocument::ExportDICOM(anonymise); }

int TRQShellImageForm::GetPrintImageCount() const { return Doc().TRQSingleImageDocument::GetPrintImageCount(); }

bool TRQShellImageForm::GetPrintImage(int index, TRQPrintBitmap& picture)
{
    std::vector<TRQPrintImage> images;
    if (index < 0 || !Doc().TRQSingleImageDocument::GetPrintImages(images) ||
        index >= static_cast<int>(images.size()))
        return false;
    TRQPrintImage& image = images[static_cast<std::size_t>(index)];
    picture.Kind = image.Kind;
    picture.Bitmap = image.Bitmap;
    picture.Xml = image.Xml;
    return true;
}

std::string TRQShellImageForm::GetActiveImageGuid() const
{
    CSafePtr<CImage> image = Doc().GetImage();
    return image.Get() ? GetImageGuid(image) : std::string();
}

CSafePtr<CStudy> TRQShellImageForm::GetStudy() const { return Doc().TRQSingleImageDocument::GetStudy(); }
CSafePtr<CPatient> TRQShellImageForm::GetPatient() const { return Doc().TRQSingleImageDocument::GetPatient(); }
void TRQShellImageForm::SetImageStored(bool stored) { Doc().SetStoreStatus(stored ? 1 : 0); }
bool TRQShellImageForm::IsCalibrated() const { return Doc().TRQSingleImageDocument::IsCalibrated(); }

bool TRQShellImageForm::IsMinimized() const
{
    const QWidget* window = WindowWidget();
    return window && window->isMinimized();
}

void TRQShellImageForm::SetColorMap(const CSafePtr<CColorMap>& map) { Doc().TRQSingleImageDocument::SetColorMap(map); }

bool TRQShellImageForm::GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) const
{
    return Doc().TRQSingleImageDocument::GetSeriesImages(seriesGuid, images);
}
