/*
 * Answers the shell's calls on a document window by passing them to the document and the window,
 * turning ids, sizes and option numbers into the types each side uses. D is the document class and
 * F the window class whose closeEvent is extended here. BindFormEvents stores the manager, which
 * closeEvent asks before closing and lets go of once the close is accepted. PrepareSeriesLoad and
 * PerformCommon are shared first steps for the window classes built on top, which add their own
 * loading and operations. GetPrintImage keeps its list of pictures between calls.
 */
#pragma once
// The member definitions of TRQShellFormCommon, for the files that make an
// instantiation of it: the single-image and stack windows here, the
// tomography series windows in their own folder.

#include "documents/qt/ShellFormCommon.h"

#ifdef QL_HAVE_SHELL_DOCUMENT_PORT

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/qt/ShellFormBindings.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/FormStatePort.h"
#include "shell/RQFormManager.h"

#include <QCloseEvent>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <map>

namespace shellform {

// The display switches the shell toggles by name.
using Getter = bool (TRQImageDocument::*)();
using Setter = void (TRQImageDocument::*)(bool);
// Each name maps to a getter and a setter, in that order. GetDisplayProperty and
// SetDisplayProperty both look names up here, so a new switch needs one more row and no change in
// either of them. The match is exact, including upper and lower case.
inline const std::map<std::string, std::pair<Getter, Setter>>& DisplayProperties()
{
    // As a static local of an inline function, the table is built once, on the first call, and
    // shared by the source files that include this header.
    static const std::map<std::string, std::pair<Getter, Setter>> table = {
        {"FitToView", {&TRQImageDocument::GetFitToView, &TRQImageDocument::SetFitToView}},
        {"ShowOverlayInfo", {&TRQImageDocument::GetShowOverlayInfo, &TRQImageDocument::SetShowOverlayInfo}},
        {"Inverted", {&TRQImageDocument::GetInverted, &TRQImageDocument::SetInverted}},
        {"DrawingsVisible", {&TRQImageDocument::GetDrawingsVisible, &TRQImageDocument::SetDrawingsVisible}},
        {"MeasurementsVisible", {&TRQImageDocument::GetMeasurementsVisible, &TRQImageDocument::SetMeasurementsVisible}},
        {"ImplantsVisible", {&TRQImageDocument::GetImplantsVisible, &TRQImageDocument::SetImplantsVisible}},
        {"MarkersVisible", {&TRQImageDocument::GetMarkersVisible, &TRQImageDocument::SetMarkersVisible}},
        {"RoisVisible", {&TRQImageDocument::GetRoisVisible, &TRQImageDocument::SetRoisVisible}},
        {"PseudoColorsVisible", {&TRQImageDocument::GetPseudoColorsVisible, &TRQImageDocument::SetPseudoColorsVisible}},
        {"UseColorMap", {&TRQImageDocument::GetUseColorMap, &TRQImageDocument::SetUseColorMap}},
        {"BadPixelCorrection", {&TRQImageDocument::GetBadPixelCorrection, &TRQImageDocument::SetBadPixelCorrection}},
    };
    return table;
}

}  // namespace shellform

// The form owns State. Deleting a null pointer does nothing, so State need not have been made.
template <class F, class D>
TRQShellFormCommon<F, D>::~TRQShellFormCommon()
{
    delete State;
}

// The document's modality number is cast without a check, so its values have to match those of
// TRQImageType.
template <class F, class D>
TRQImageType TRQShellFormCommon<F, D>::GetImageType() const
{
    return static_cast<TRQImageType>(Doc().GetImageModality());
}

template <class F, class D>
std::string TRQShellFormCommon<F, D>::GetPatientGuid() const
{
    return Doc().GetPatientGuidText();
}

template <class F, class D>
std::string TRQShellFormCommon<F, D>::GetStudyGuid() const
{
    return Doc().GetStudyGuidText();
}

// An item is a series here: the id is looked up among the document's series, not among its images
// or studies.
template <class F, class D>
bool TRQShellFormCommon<F, D>::ShowsItem(const std::string& guid) const
{
    return Doc().ContainsSeries(guid);
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::ShowsStudy(const std::string& guid) const
{
    return Doc().ContainsStudy(guid);
}

template <class F, class D>
TRQFormActionSet TRQShellFormCommon<F, D>::GetFormActions() const
{
    return Doc().GetCapabilities();
}

// The document's own setters are named: a plain call would come back to
// these overrides, which share their names and signatures.
template <class F, class D>
void TRQShellFormCommon<F, D>::SetMeasurementUnit(unsigned char unit)
{
    Doc().TRQImageDocument::SetMeasurementUnit(unit);
}

// The value goes to the document's switch for American tooth numbers, so it chooses a numbering
// style there rather than plain visibility.
template <class F, class D>
void TRQShellFormCommon<F, D>::SetShowTeethNumbers(bool value)
{
    Doc().SetAmericanTeethNumbers(value);
}

template <class F, class D>
void TRQShellFormCommon<F, D>::SetCalcBrightnessFromContrast(bool value)
{
    Doc().TRQImageDocument::SetCalcBrightnessFromContrast(value);
}

template <class F, class D>
void TRQShellFormCommon<F, D>::SetSensorImageSetName(const std::string& name)
{
    Doc().TRQImageDocument::SetSensorImageSetName(name);
}

template <class F, class D>
void TRQShellFormCommon<F, D>::SetDrawingColor(unsigned colour)
{
    Doc().D::SetDrawingColor(colour);
}

template <class F, class D>
void TRQShellFormCommon<F, D>::SetLineWidth(int width)
{
    Doc().D::SetLineWidth(width);
}

// Only the zoom counts: the three integers of the port are ignored. When the document cannot work
// out a size, the answer is a default TRQFormSize, which the caller has to tell apart from a real
// one.
template <class F, class D>
TRQFormSize TRQShellFormCommon<F, D>::GetSizeForZoom(double zoomPercent, int, int, int) const
{
    TRQFormPoint size;
    if (!Doc().GetFormSizeForZoom(size, zoomPercent))
        return {};
    return {size.x, size.y};
}

template <class F, class D>
TRQFormSize TRQShellFormCommon<F, D>::GetImageSize() const
{
    const TRQFormPoint size = Doc().D::GetImageSize();
    return {size.x, size.y};
}

template <class F, class D>
TRQFormSize TRQShellFormCommon<F, D>::GetMinimumOuterSize() const
{
    // The minimum area plus the frame, and wide enough for the title bar to
    // show its buttons and the start of the caption.
    auto* self = const_cast<TRQShellFormCommon*>(this);
    const TRQFormPoint area = self->TRQCustomImageForm::GetMinimumFormSize();
    const TRQFormRect frame = self->TRQCustomImageForm::GetFormFrameRect();
    // The frame rectangle holds the thickness of each border, not coordinates, which is why
    // opposite sides are added. An area 200 wide with borders of 4 and 4 needs 208.
    int width = area.x + frame.Left + frame.Right;
    int height = area.y + frame.Top + frame.Bottom;
    // The title bar only counts when the form sits inside a separate window. A form that is its
    // own window, or has none yet, keeps the plain sum of area and frame.
    if (QWidget* window = this->WindowWidget(); window && window != this) {
        // Room for about sixteen average characters of caption. With characters 7 pixels wide that
        // is 112; added to a size hint of 150 it asks for 262, which wins over an area and frame
        // of 208.
        const int captionRoom = window->fontMetrics().averageCharWidth() * 16;
        width = std::max(width, window->minimumSizeHint().width() + captionRoom);
        height = std::max(height, window->minimumSizeHint().height());
    }
    return {width, height};
}

template <class F, class D>
int TRQShellFormCommon<F, D>::GetCaptureSource() const
{
    return Doc().GetSeriesReceivedFrom();
}

template <class F, class D>
void TRQShellFormCommon<F, D>::SetBounds(int left, int top, int width, int height)
{
    QWidget* window = this->WindowWidget();
    window->setGeometry(left, top, width, height);
    // A hidden window also has the rectangle handed to KeepPlaceOnShow, because the geometry set
    // now is not enough by itself to fix where the window appears when it is shown later.
    if (window->isHidden())
        this->KeepPlaceOnShow(QRect(left, top, width, height));
}

template <class F, class D>
void TRQShellFormCommon<F, D>::ApplyFilter(int filterType)
{
    Doc().D::ApplyFilter(filterType);
}

// False means either that the switch is off or that the name is not in the table, so the caller
// cannot tell an unknown name from a switch that is off.
template <class F, class D>
bool TRQShellFormCommon<F, D>::GetDisplayProperty(const std::string& name) const
{
    const auto& table = shellform::DisplayProperties();
    const auto it = table.find(name);
    if (it == table.end())
        return false;
    // Doc() gives a non-const document even from this const method. The getters need that, because
    // the table's pointers are to non-const members.
    TRQImageDocument& doc = Doc();
    return (doc.*(it->second.first))();
}

template <class F, class D>
void TRQShellFormCommon<F, D>::SetDisplayProperty(const std::string& name, bool value)
{
    const auto& table = shellform::DisplayProperties();
    const auto it = table.find(name);
    // An unknown name is dropped without a report, and the document stays as it was.
    if (it == table.end())
        return;
    TRQImageDocument& doc = Doc();
    (doc.*(it->second.second))(value);
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::QuerySave()
{
    return Doc().QuerySaveChanges();
}

template <class F, class D>
void TRQShellFormCommon<F, D>::BindFormEvents(TRQFormManager* manager)
{
    // Manager has to be set before the binding call, which passes it on. Window classes that
    // extend this method also read it once this version has returned.
    Manager = manager;
    BindShellFormEvents(this, *this, Self(), Manager);
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::GetSeriesToDelete(std::vector<std::string>& drop, std::vector<std::string>& remove,
                                                 bool& closeForm)
{
    return Self().DeleteImages(drop, remove, closeForm);
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::GetSeriesToMove(std::vector<std::string>& list, bool& closeForm)
{
    return Self().MoveImagesToPatient(list, closeForm);
}

// Without a window the position is 0, 0, so a caller cannot tell that case from a window placed at
// the origin.
template <class F, class D>
void TRQShellFormCommon<F, D>::GetPosition(int& left, int& top) const
{
    const QWidget* window = this->WindowWidget();
    left = window ? window->x() : 0;
    top = window ? window->y() : 0;
}

template <class F, class D>
double TRQShellFormCommon<F, D>::GetZoom() const
{
    return Doc().GetZoomPercentage();
}

template <class F, class D>
TRQFormSize TRQShellFormCommon<F, D>::GetFormSize() const
{
    const QWidget* window = this->WindowWidget();
    return window ? TRQFormSize{window->width(), window->height()} : TRQFormSize{};
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::IsOriginalImage() const
{
    return Doc().GetOriginalFlag() != 0;
}

template <class F, class D>
int TRQShellFormCommon<F, D>::GetStoreStatus() const
{
    return Doc().GetStoreStatus();
}

template <class F, class D>
int TRQShellFormCommon<F, D>::GetCommitmentState() const
{
    return Doc().GetCommitmentStatus();
}

template <class F, class D>
int TRQShellFormCommon<F, D>::GetSaveStatus() const
{
    return Doc().D::GetSaveStatus();
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::SaveImages(unsigned options)
{
    return Doc().D::SaveImages(static_cast<TRQImageSaveOptions>(options));
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::CopyToClipboard(int options)
{
    std::uintptr_t handle = 0;
    // The base class has to be named: the one-argument CopyToClipboard here hides the base
    // version, which also takes a handle.
    return this->TRQCustomImageForm::CopyToClipboard(options, handle);
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::ExportWindow()
{
    return Doc().D::ExportWindow();
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::ExportEntireImage()
{
    return Doc().D::ExportEntireImage();
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::ExportRawData()
{
    return Doc().D::ExportRawData();
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::ExportDICOM(bool anonymise)
{
    return Doc().D::ExportDICOM(anonymise);
}

// The print calls reach the document's virtual operations unqualified, so
// that a window overriding them (as the reconstruction window does for its
// navigator pictures) is heard.
template <class F, class D>
int TRQShellFormCommon<F, D>::GetPrintImageCount() const
{
    TRQImageDocument& doc = Doc();
    return doc.GetPrintImageCount();
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::GetPrintImage(int index, TRQPrintBitmap& picture)
{
    // The printing routine asks for the pictures one at a time from index 0
    // up: they are made once, at index 0, and handed out from that list until
    // the last one went.
    if (index < 0) {
        PrintImages.clear();
        return false;
    }
    // An index above 0 with nothing kept also makes the list, so a single picture can be asked for
    // without starting at 0. Index 0 always makes it afresh, so a new print run does not reuse
    // pictures left by a run that stopped halfway.
    if (index == 0 || PrintImages.empty()) {
        PrintImages.clear();
        TRQImageDocument& doc = Doc();
        if (!doc.GetPrintImages(PrintImages)) {
            PrintImages.clear();
            return false;
        }
    }
    // An index past the end drops the list as well, so the pictures do not stay in memory after
    // the caller has overrun.
    if (index >= static_cast<int>(PrintImages.size())) {
        PrintImages.clear();
        return false;
    }
    picture = PrintImages[static_cast<std::size_t>(index)];
    // The picture was copied out above, so the list can go with the last one. With three pictures,
    // index 0 makes the list, index 1 reads from it, and index 2 takes the last and empties it,
    // since 2 + 1 reaches the size of 3.
    if (index + 1 >= static_cast<int>(PrintImages.size()))
        PrintImages.clear();
    return true;
}

template <class F, class D>
CSafePtr<CStudy> TRQShellFormCommon<F, D>::GetStudy() const
{
    return Doc().D::GetStudy();
}

template <class F, class D>
CSafePtr<CPatient> TRQShellFormCommon<F, D>::GetPatient() const
{
    return Doc().D::GetPatient();
}

// The store status is a number in the document; this call writes only 1 or 0 to it.
template <class F, class D>
void TRQShellFormCommon<F, D>::SetImageStored(bool stored)
{
    Doc().SetStoreStatus(stored ? 1 : 0);
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::IsCalibrated() const
{
    return Doc().D::IsCalibrated();
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::IsMinimized() const
{
    const QWidget* window = this->WindowWidget();
    return window && window->isMinimized();
}

template <class F, class D>
void TRQShellFormCommon<F, D>::SetColorMap(const CSafePtr<CColorMap>& map)
{
    Doc().D::SetColorMap(map);
}

// The names are series ids, the same strings that GetQuickExportImage and GetQuickExportSeries
// take back to find a series. Null entries among the open series are skipped, so the list can be
// shorter than the number of entries.
template <class F, class D>
void TRQShellFormCommon<F, D>::GetQuickExportNames(std::vector<std::string>& names)
{
    names.clear();
    std::vector<CSafePtr<CImageSeries>> series;
    Doc().GetOpenSeries(series);
    for (const CSafePtr<CImageSeries>& one : series) {
        if (one.Get())
            names.push_back(one->GetGuid().GetString());
    }
}

// Only the first of the exported images is returned, even if the series gives several. A kind
// other than 0 or 1, a failed export and an empty result all give a null pointer. The checks run
// from left to right, so a wrong kind never reaches the document.
template <class F, class D>
CSafePtr<CImage> TRQShellFormCommon<F, D>::GetQuickExportImage(const std::string& name, int kind)
{
    std::vector<CSafePtr<CImage>> images;
    if ((kind != 0 && kind != 1) || !Doc().ExportSeriesForViewer(name, kind, images, false) || images.empty())
        return CSafePtr<CImage>();
    return images.front();
}

template <class F, class D>
CSafePtr<CImageSeries> TRQShellFormCommon<F, D>::GetQuickExportSeries(const std::string& name)
{
    return Doc().GetSeriesByGuid(name);
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::CloseFormWithoutQuery()
{
    // This has to come before close(), which runs closeEvent at once: by then the document must
    // already know not to ask about changes.
    Doc().CloseWithoutQuery();
    if (!this->WindowWidget()->close()) {
        // Kept open (the program refused the close): later closes ask.
        Doc().KeepCloseQuery();
    }
    return true;
}

// Either the manager or the base window can refuse the close. The manager is asked first, and is
// told that the form closes only after the base class has accepted the event, so a refused close
// leaves the binding to the manager intact.
template <class F, class D>
void TRQShellFormCommon<F, D>::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    if (Manager)
        Manager->FormCloseQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // The base class may still ignore the event, which is why isAccepted is checked afterwards
    // instead of relying on canClose.
    F::closeEvent(event);
    if (event->isAccepted() && Manager) {
        // The local copy keeps both calls on the same manager, even if the first one changes the
        // member.
        TRQFormManager* manager = Manager;
        manager->FormClose(this);
        manager->FormClosing(this);
        // A closing active window stops being active while the manager still
        // hears it, so the tool windows and the status bar let it go.
        Self().SetFormActive(false);
        // This comes last: from here on, code that checks Manager gives its fallback answers, and
        // a second close neither asks nor tells the manager.
        Manager = nullptr;
    }
}

template <class F, class D>
void TRQShellFormCommon<F, D>::LinkForm(IRQDocumentForm* form)
{
    // The cast goes sideways, from the port interface to the document class of the same object. A
    // form that is not an image document, or a null one, becomes a null pointer and is passed on
    // as such.
    Doc().AddLinkedForm(dynamic_cast<TRQImageDocument*>(form));
}

template <class F, class D>
bool TRQShellFormCommon<F, D>::IsLinkedTo(const IRQDocumentForm* form) const
{
    // The const is removed only because IsLinkedForm takes a non-const pointer.
    return Doc().IsLinkedForm(dynamic_cast<TRQImageDocument*>(const_cast<IRQDocumentForm*>(form)));
}

template <class F, class D>
void TRQShellFormCommon<F, D>::UnlinkForm(IRQDocumentForm* form, bool closeWhenLast)
{
    Doc().RemoveLinkedForm(dynamic_cast<TRQImageDocument*>(form), closeWhenLast);
}

// First step of loading a series, run before the window class initialises its document. It fails
// only for a null series; true does not promise that a patient or study was found.
template <class F, class D>
bool TRQShellFormCommon<F, D>::PrepareSeriesLoad(const CSafePtr<CImageSeries>& series, bool readOnly,
                                                 CSafePtr<CPatient>& patient, CSafePtr<CStudy>& study)
{
    if (!series.Get())
        return false;
    // The mark is set on the series' own info before the resolver and the later initialisation see
    // the series, so both work with one that is already read-only.
    if (readOnly)
        SetSeriesReadOnly(series->GetInfo(), true);
    // Without a resolver, patient and study stay as the caller passed them, so the caller should
    // start with empty pointers or with usable records.
    if (ResolveRecords)
        ResolveRecords(series, patient, study);
    return true;
}

// Runs the operations that the window kinds share and says whether the name was one of them. The
// argument is read per operation: a yes or no for "HoldDamageReports" and "ExportDICOM" (1 exports
// anonymised, 0 does not), a number for the tool, preset and correction width, save options for
// "SaveImages". Operations that take no argument ignore it.
template <class F, class D>
bool TRQShellFormCommon<F, D>::PerformCommon(const std::string& operation, int argument)
{
    D& doc = Doc();
    if (operation == "HoldDamageReports")
        doc.HoldDamageReports(argument != 0);
    else if (operation == "FlipHorizontal")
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
        this->ViewFullScreen();
    else if (operation == "CopyToClipboard") {
        std::uintptr_t handle = 0;
        this->TRQCustomImageForm::CopyToClipboard(argument, handle);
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
    else
        return false;
    // True means that the name was known, not that the operation succeeded: results such as those
    // of the saves and exports are not passed on. A window class may therefore stop looking once
    // it gets true.
    return true;
}

#endif
