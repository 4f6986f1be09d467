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

#include <algorithm>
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

TRQShellStackForm::TRQShellStackForm(QWidget* parent) : TRQImageStackForm(parent) {}

TRQShellStackForm::~TRQShellStackForm() { delete State; }

TRQImageType TRQShellStackForm::GetImageType() const
{
    return static_cast<TRQImageType>(Doc().GetImageModality());
}

std::string TRQShellStackForm::GetPatientGuid() const { return Doc().GetPatientGuidText(); }
std::string TRQShellStackForm::GetStudyGuid() const { return Doc().GetStudyGuidText(); }
bool TRQShellStackForm::ShowsItem(const std::string& guid) const { return Doc().ContainsSeries(guid); }
bool TRQShellStackForm::ShowsStudy(const std::string& guid) const { return Doc().ContainsStudy(guid); }
TRQFormActionSet TRQShellStackForm::GetFormActions() const { return Doc().GetCapabilities(); }

void TRQShellStackForm::SetMeasurementUnit(unsigned char unit) { Doc().TRQImageDocument::SetMeasurementUnit(unit); }
void TRQShellStackForm::SetShowTeethNumbers(bool value) { Doc().SetAmericanTeethNumbers(value); }
void TRQShellStackForm::SetCalcBrightnessFromContrast(bool value)
{
    Doc().TRQImageDocument::SetCalcBrightnessFromContrast(value);
}
void TRQShellStackForm::SetSensorImageSetName(const std::string& name)
{
    Doc().TRQImageDocument::SetSensorImageSetName(name);
}
void TRQShellStackForm::SetDrawingColor(unsigned colour) { Doc().TRQViewImageDocument::SetDrawingColor(colour); }
void TRQShellStackForm::SetLineWidth(int width) { Doc().TRQViewImageDocument::SetLineWidth(width); }

bool TRQShellStackForm::LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly)
{
    if (!series.Get())
        return false;
    if (readOnly)
        SetSeriesReadOnly(series->GetInfo(), true);
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    if (ResolveRecords)
        ResolveRecords(series, patient, study);
    return InitializeFromSeries(PendingViewMode == 1, patient, study, series);
}

bool TRQShellStackForm::InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>& series,
                                            const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    return series.Get() && InitializeFromSeries(viewMode == 1, patient, study, series);
}

TRQFormSize TRQShellStackForm::GetSizeForZoom(double zoomPercent, int, int, int) const
{
    TRQFormPoint size;
    if (!Doc().GetFormSizeForZoom(size, zoomPercent))
        return {};
    return {size.x, size.y};
}

TRQFormSize TRQShellStackForm::GetImageSize() const
{
    const TRQFormPoint size = Doc().TRQStackImageDocument::GetImageSize();
    return {size.x, size.y};
}

TRQFormSize TRQShellStackForm::GetMinimumOuterSize() const
{
    // As the single-image window: the minimum area plus the frame, wide
    // enough for the title bar's buttons and the start of the caption.
    TRQShellStackForm* self = const_cast<TRQShellStackForm*>(this);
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

int TRQShellStackForm::GetCaptureSource() const { return Doc().GetSeriesReceivedFrom(); }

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

void TRQShellStackForm::SetBounds(int left, int top, int width, int height)
{
    WindowWidget()->setGeometry(left, top, width, height);
}

void TRQShellStackForm::ApplyFilter(int filterType) { Doc().TRQStackImageDocument::ApplyFilter(filterType); }

bool TRQShellStackForm::GetDisplayProperty(const std::string& name) const
{
    // Whether the group's layers lie in this window (the multilayer mode).
    if (name == "ViewMode")
        return Doc().GetImageGroupViewMode() == 1;
    const auto& table = DisplayProperties();
    const auto it = table.find(name);
    if (it == table.end())
        return false;
    TRQImageDocument& doc = Doc();
    return (doc.*(it->second.first))();
}

void TRQShellStackForm::SetDisplayProperty(const std::string& name, bool value)
{
    const auto& table = DisplayProperties();
    const auto it = table.find(name);
    if (it == table.end())
        return;
    TRQImageDocument& doc = Doc();
    (doc.*(it->second.second))(value);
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
    } else if (operation == "FlipHorizontal")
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
    else if (operation == "ApplyAutoOperations")
        doc.ApplyAutoOperations();
}

void TRQShellStackForm::MouseWheel(int notches) { Doc().ScrollImages(notches); }

void TRQShellStackForm::RepaintForm() { TRQCustomImageForm::RepaintForm(); }

bool TRQShellStackForm::QuerySave() { return Doc().QuerySaveChanges(); }

void TRQShellStackForm::CloseForm() { TRQCustomImageForm::CloseForm(); }

bool TRQShellStackForm::CloseFormWithoutQuery() { return Doc().CloseWithoutQuery(); }

std::string TRQShellStackForm::GetGroupGuid() const
{
    TRQStackImageDocument& doc = Doc();
    if (!doc.HasActiveItem())
        return std::string();
    const CSafePtr<CImage>& image = doc.GetItem(doc.GetActiveIndex()).Image;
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
    if (!doc.FindItemByView(view, position))
        position = 0;
    return true;
}

void TRQShellStackForm::BindFormEvents(TRQFormManager* manager)
{
    Manager = manager;
    BindShellFormEvents(this, *this, Self(), Manager);
}

bool TRQShellStackForm::GetSeriesToDelete(std::vector<std::string>& drop, std::vector<std::string>& remove,
                                          bool& closeForm)
{
    return Self().DeleteImages(drop, remove, closeForm);
}

bool TRQShellStackForm::GetSeriesToMove(std::vector<std::string>& list, bool& closeForm)
{
    return Self().MoveImagesToPatient(list, closeForm);
}

bool TRQShellStackForm::GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const
{
    list.clear();
    for (int i = 0; i < GetItemCount(); ++i)
        if (const CSafePtr<CImageSeries>& series = GetItem(i).Series; series.Get())
            list.push_back(series);
    return true;
}

void TRQShellStackForm::GetPosition(int& left, int& top) const
{
    const QWidget* window = WindowWidget();
    left = window ? window->x() : 0;
    top = window ? window->y() : 0;
}

double TRQShellStackForm::GetZoom() const { return Doc().GetZoomPercentage(); }

TRQFormSize TRQShellStackForm::GetFormSize() const
{
    const QWidget* window = WindowWidget();
    return window ? TRQFormSize{window->width(), window->height()} : TRQFormSize{};
}

bool TRQShellStackForm::IsOriginalImage() const { return Doc().GetOriginalFlag() != 0; }
int TRQShellStackForm::GetStoreStatus() const { return Doc().GetStoreStatus(); }
int TRQShellStackForm::GetCommitmentState() const { return Doc().GetCommitmentStatus(); }

const IRQFormStateSource* TRQShellStackForm::GetFormState() const
{
    if (!State) {
        TRQShellStackForm* self = const_cast<TRQShellStackForm*>(this);
        State = MakeShellFormState(self->Self(), [self]() -> IRQDocumentView* {
            const TRQStackImageDocument& doc = self->Self();
            return doc.HasActiveItem() ? doc.GetItem(doc.GetActiveIndex()).View : nullptr;
        });
    }
    return State;
}

int TRQShellStackForm::GetSaveStatus() const { return Doc().TRQStackImageDocument::GetSaveStatus(); }

bool TRQShellStackForm::SaveImages(unsigned options)
{
    return Doc().TRQStackImageDocument::SaveImages(static_cast<TRQImageSaveOptions>(options));
}

bool TRQShellStackForm::CopyToClipboard(int options)
{
    std::uintptr_t handle = 0;
    return TRQCustomImageForm::CopyToClipboard(options, handle);
}

bool TRQShellStackForm::ExportWindow() { return Doc().TRQStackImageDocument::ExportWindow(); }
bool TRQShellStackForm::ExportEntireImage() { return Doc().TRQStackImageDocument::ExportEntireImage(); }
bool TRQShellStackForm::ExportRawData() { return Doc().TRQStackImageDocument::ExportRawData(); }
bool TRQShellStackForm::ExportDICOM(bool anonymise) { return Doc().TRQStackImageDocument::ExportDICOM(anonymise); }

int TRQShellStackForm::GetPrintImageCount() const { return Doc().TRQStackImageDocument::GetPrintImageCount(); }

bool TRQShellStackForm::GetPrintImage(int index, TRQPrintBitmap& picture)
{
    std::vector<TRQPrintImage> images;
    if (index < 0 || !Doc().TRQStackImageDocument::GetPrintImages(images) ||
        index >= static_cast<int>(images.size()))
        return false;
    TRQPrintImage& image = images[static_cast<std::size_t>(index)];
    picture.Kind = image.Kind;
    picture.Bitmap = image.Bitmap;
    picture.Xml = image.Xml;
    return true;
}

std::string TRQShellStackForm::GetActiveImageGuid() const
{
    TRQStackImageDocument& doc = Doc();
    if (!doc.HasActiveItem())
        return std::string();
    const CSafePtr<CImage>& image = doc.GetItem(doc.GetActiveIndex()).Image;
    return image.Get() ? GetImageGuid(image) : std::string();
}

CSafePtr<CStudy> TRQShellStackForm::GetStudy() const { return Doc().TRQStackImageDocument::GetStudy(); }
CSafePtr<CPatient> TRQShellStackForm::GetPatient() const { return Doc().TRQStackImageDocument::GetPatient(); }
void TRQShellStackForm::SetImageStored(bool stored) { Doc().SetStoreStatus(stored ? 1 : 0); }
bool TRQShellStackForm::IsCalibrated() const { return Doc().TRQStackImageDocument::IsCalibrated(); }

bool TRQShellStackForm::IsMinimized() const
{
    const QWidget* window = WindowWidget();
    return window && window->isMinimized();
}

void TRQShellStackForm::SetColorMap(const CSafePtr<CColorMap>& map)
{
    Doc().TRQStackImageDocument::SetColorMap(map);
}

void TRQShellStackForm::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    if (Manager)
        Manager->FormCloseQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    TRQImageStackForm::closeEvent(event);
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

#endif
