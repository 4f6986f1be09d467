// The bindings every shell document window shares with the form manager.

#include "documents/qt/ShellFormBindings.h"

#if defined(QL_HAVE_SHELL_DOCUMENT_PORT)

#include "documents/DocumentView.h"
#include "documents/RQImageDocument.h"
#include "documents/RQSingleImageDocument.h"
#include "documents/RQStackImageDocument.h"
#include "documents/qt/RQCustomImageForm.h"
#include "shell/ExportPorts.h"
#include "shell/FormStatePort.h"
#include "shell/PopupMenuItem.h"
#include "shell/RQFormManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "view/RQImageStubInterface.h"

namespace {

// The window's picture as the full-screen viewer takes it: 32 bits per pixel
// (blue, green, red, unused), rows top-down; empty for a null picture.
CSafePtr<CImage> FullScreenPicture(const QImage& picture)
{
    if (picture.isNull())
        return CSafePtr<CImage>();
    // RGB32 keeps each pixel in a 32-bit word, which on a little-endian machine lies in memory as
    // blue, green, red and a filler byte. That is the order the viewer takes, so whole rows can be
    // copied.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    CSafePtr<CImage> image(new CImage(static_cast<unsigned>(w), static_cast<unsigned>(h), 8, 4, CImage::TypeColour));
    unsigned char* out = image->GetFrameBuffer(0);
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // Copied row by row because the distance between scan lines is QImage's own, while the target
    // rows follow each other without a gap, w * 4 bytes each.
    for (int y = 0; y < h; ++y)
        std::memcpy(out + row * static_cast<std::size_t>(y), rgb.constScanLine(y), row);
    image->orientation = 7;
    return image;
}

}  // namespace

namespace {

// One maker serves all windows. As a local static it is made at the first call, so it can be set
// from start-up code in whatever order that runs. Until it is set it is an empty function, which
// callers must test.
TRQPopupMenuMaker& PopupMenuMaker()
{
    static TRQPopupMenuMaker maker;
    return maker;
}

// The window showing a document, when it is a shell document window.
IRQDocumentForm* FormOfDocument(TRQImageDocument* doc) { return dynamic_cast<IRQDocumentForm*>(doc); }
// A cast across the two interfaces of one window object; a null pointer or an object without the
// other interface gives null.
TRQImageDocument* DocumentOfForm(IRQDocumentForm* form) { return dynamic_cast<TRQImageDocument*>(form); }

// A copy of the image reduced to at most 320 x 200 pixels (nearest pixel),
// 8 bits a sample: grey values through the look-up table when one is given
// (the greys the display shows), else their top 8 bits; colour samples keep
// their top 8 bits.
CSafePtr<CImage> NavigatorPicture(CImage& image, const TLutPtr& lut, bool inverted)
{
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    const unsigned char* pixels = image.GetFrameBuffer(0);
    const int bpp = static_cast<int>(image.bytesPerPixel);
    // An image without pixels or with an empty size gives null, which also keeps the divisions
    // below from a zero divisor.
    if (!pixels || w <= 0 || h <= 0 || bpp <= 0)
        return CSafePtr<CImage>();
    // The tighter of the two limits decides and 1.0 forbids enlarging: 2000 x 1000 gives min(1,
    // 0.16, 0.2) = 0.16, so 320 x 160.
    const double scale = std::min({1.0, 320.0 / w, 200.0 / h});
    // A very long, thin image would round to nothing on its short side: 10000 x 10 scales by 0.032
    // to a height of 0.32, which is raised to 1.
    const int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
    const bool colour = image.type == CImage::TypeColour;
    CSafePtr<CImage> picture(new CImage(static_cast<unsigned>(pw), static_cast<unsigned>(ph), 8, colour ? 3 : 1,
                                        colour ? CImage::TypeColour : CImage::TypeGrey));
    unsigned char* out = picture->GetFrameBuffer(0);
    // Brings the samples down to 8 bits: 12 bits give a shift of 4, so 4095 becomes 255. With 8
    // bits or fewer the shift is 0.
    const int shift = std::max(0, static_cast<int>(image.bits) - 8);
    for (int y = 0; y < ph; ++y) {
        // Samples at the middle of each target pixel. From 1000 rows to 160, row 0 reads source
        // row 3 (3.125) and row 159 reads row 996 (996.875). The limit to h - 1 keeps rounding
        // from stepping past the last row.
        const int sy = std::min(h - 1, static_cast<int>((y + 0.5) * h / ph));
        for (int x = 0; x < pw; ++x) {
            const int sx = std::min(w - 1, static_cast<int>((x + 0.5) * w / pw));
            // The offset counts rows of exactly w * bpp bytes, so the source buffer must have no
            // padding between its rows.
            const unsigned char* p = pixels + (static_cast<std::size_t>(sy) * w + sx) * bpp;
            unsigned char* q = out + (static_cast<std::size_t>(y) * pw + x) * (colour ? 3 : 1);
            if (colour) {
                const int step = bpp / 3;  // 1 byte a sample, or 2 (little-endian, top byte second)
                // With 2 bytes a sample the bytes read are 1, 3 and 5; with 1 byte they are 0, 1
                // and 2. A 4-byte pixel also gives a step of 1, and its fourth byte is dropped.
                for (int c = 0; c < 3; ++c)
                    q[c] = p[c * step + step - 1];
                // Colour pixels end here: neither the look-up table nor the inversion applies to
                // them.
                continue;
            }
            const unsigned value = bpp >= 2 ? static_cast<unsigned>(p[0] | (p[1] << 8)) : p[0];
            unsigned grey = 0;
            // The table is indexed with the raw sample, not the shifted one, and its 16-bit result
            // is divided down: 65535 becomes 255. Without a table, a sample above the image's
            // stated bit depth is held at 255; at 12 bits, 5000 >> 4 is 312.
            if (lut.Get())
                grey = lut->GetValue(static_cast<std::uint16_t>(value)) / 256u;
            else
                grey = std::min(255u, bpp >= 2 ? value >> shift : value);
            // Inversion comes last, on the 8-bit grey, so it works the same with or without a
            // table: 40 becomes 215.
            q[0] = static_cast<unsigned char>(inverted ? 255 - grey : grey);
        }
    }
    return picture;
}

// Answers the shell's questions about a window by asking the document at each call; nothing is
// cached, so the answers are as current as the document. It holds the document by reference and
// must not be used after the document is gone.
class TRQShellFormState : public IRQFormStateSource {
public:
    TRQShellFormState(TRQImageDocument& doc, std::function<IRQDocumentView*()> shownView)
        : Doc(doc), ShownView(std::move(shownView))
    {
    }

    bool IsFormActive() const override { return Doc.IsFormActive(); }
    bool IsGrayscaleImage() const override { return Doc.IsGrayscaleImage(); }
    bool IsProcessedImage() const override { return Doc.IsFiltered(); }
    int GetLutPreset() const override { return Doc.GetNearestPreset(); }
    bool GetPseudoColorOn() const override { return Doc.GetUseColorMap(); }
    TColorMapPtr GetColorMap() const override { return Doc.GetColorMap(); }
    bool IsPointerOverImage() const override { return Doc.GetCursorPixelValid(); }
    void GetPointerPosition(int& x, int& y) const override
    {
        const TRQFormPoint point = Doc.GetCursorPixelPosition();
        x = point.x;
        y = point.y;
    }
    int GetPointerGrayLevel() const override { return Doc.GetCursorPixelValue(); }
    TRQCustomImageInterface* GetImageDataInterface() const override { return Doc.GetCustomImageInterface(); }
    TRQImageStubInterface* GetImageStubInterface() const override { return Doc.GetImageStubInterface(); }
    int GetSeriesSaveStatus() const override { return Doc.GetSaveStatus(); }
    bool IsSeriesReadOnly() const override { return Doc.IsReadOnly(); }
    bool IsOperationRunning() const override { return Doc.IsFiltering(); }
    int GetOperationProgress() const override { return Doc.GetFilterProgress(); }
    unsigned GetDrawingColor() const override { return Doc.GetDrawingColor(); }
    int GetLineWidth() const override { return Doc.GetLineWidth(); }
    std::string GetMarkedStudyText() const override { return Doc.GetStudyGuidText(); }
    // A negative category from the document is reported as 0, so users of the port see no negative
    // value.
    int GetExposureCategory() const override { return std::max(0, Doc.GetDoseCategory()); }
    int GetDoseIndex() const override { return Doc.GetDoseIndex(); }
    // The image's own limits (its type's registry percentages of its range):
    // without them a picture whose pixels pile up at one value, as repeated
    // sharpening clamps them, shows a histogram of that one bar.
    void GetHistogramLimits(int& peak, int& leftEnd, int& rightEnd) const override
    {
        Doc.GetHistogramLimits(peak, leftEnd, rightEnd);
    }
    // The navigator's picture: a reduced copy of the shown image, its greys
    // through the display's look-up table, carrying the image's modality.
    bool HasNavigatorImage() const override
    {
        // Both steps may come up empty: the function may not have been given, and calling an empty
        // std::function throws; or it may find no view shown at the moment.
        IRQDocumentView* view = ShownView ? ShownView() : nullptr;
        return view && view->GetCurrentImage().Get();
    }
    CSafePtr<CImage> GetNavigatorImage() const override
    {
        IRQDocumentView* view = ShownView ? ShownView() : nullptr;
        CSafePtr<CImage> shown = view ? view->GetCurrentImage() : CSafePtr<CImage>();
        // Past this test the view cannot be null, because a null view leaves shown empty; the
        // lines below rely on that.
        if (!shown.Get())
            return CSafePtr<CImage>();
        // The look-up table is fetched only for a greyscale display. Without an interface or a
        // table, NavigatorPicture falls back to the top 8 bits of the samples.
        TRQCustomImageInterface* face = view->IsGrayscaleImageShown() ? view->GetCustomImageInterface() : nullptr;
        CSafePtr<CImage> picture = NavigatorPicture(*shown, face ? face->GetCompleteLut() : TLutPtr(),
                                                    view->GetInverted());
        if (picture.Get() && shown->info.Get()) {
            // The reduced picture gets an information node of its own holding just the modality,
            // so the shown image's node is neither shared nor changed. An image without
            // information leaves the picture without it too.
            picture->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
            SetImageModality(picture->info, GetImageModality(shown->info));
        }
        return picture;
    }
    TRQImageRect GetVisibleImageRect() const override
    {
        const TRQFormRect rect = Doc.GetVisibleImageRect();
        return {rect.Left, rect.Top, rect.Right, rect.Bottom};
    }

private:
    // The document's getters are not const; reading them changes nothing.
    TRQImageDocument& Doc;
    std::function<IRQDocumentView*()> ShownView;
};

}  // namespace

// The source only points at the view and does not own it. Without a view, this getter and the next
// answer null instead of failing.
CSafePtr<CImageSeries> TRQDocumentViewSource::GetImageSeries() const
{
    return View ? View->GetImageSeries() : CSafePtr<CImageSeries>();
}

CSafePtr<CImage> TRQDocumentViewSource::GetViewImage() const
{
    return View ? View->GetCurrentImage() : CSafePtr<CImage>();
}

// The caller receives a new object and has to delete it. The document must outlive it, and so must
// whatever shownView refers to, since the function is called again for each navigator query.
IRQFormStateSource* MakeShellFormState(TRQImageDocument& doc, std::function<IRQDocumentView*()> shownView)
{
    return new TRQShellFormState(doc, std::move(shownView));
}

// Takes the manager field by reference and keeps its address, not its value. When the owner later
// clears or replaces the field, the handler sees that at its next call, so the field must stay in
// place for as long as the handler can run. Called while the field is null, it removes the
// handler.
void BindShellDocumentErrors(IRQDocumentForm* self, TRQImageDocument& doc, TRQFormManager* const& managerField)
{
    TRQFormManager* const* manager = &managerField;
    if (!*manager) {
        doc.OnError = nullptr;
        return;
    }
    doc.OnError = [self, manager](TRQImageDocument*, const TRQDocumentError& error) {
        if (*manager) {
            // The manager works on a local TRQError, so whatever it does to the record does not
            // reach the one the document passed.
            TRQError copy = error;
            (*manager)->FormError(self, copy);
        }
    };
}

// Takes effect for all shell windows at the next opening of their menu, because the menu handler
// asks for the maker each time. An empty maker leads to empty menus.
void SetPopupMenuMaker(TRQPopupMenuMaker maker) { PopupMenuMaker() = std::move(maker); }

// Binds the window and the document to the manager through the address of the owner's field, as
// BindShellDocumentErrors does. It also calls the two other binders, so one call sets up
// everything except the document's error handler. The window pointer self is what the manager gets
// as the sender in these calls.
void BindShellFormEvents(IRQDocumentForm* self, TRQCustomImageForm& window, TRQImageDocument& doc,
                         TRQFormManager* const& managerField)
{
    TRQFormManager* const* manager = &managerField;
    // With no manager, the window's four handlers below are emptied. The handlers set further down
    // are left as they are; each one tests the field again before it uses the manager.
    if (!*manager) {
        window.OnBusyStart = nullptr;
        window.OnBusyEnd = nullptr;
        window.OnFormError = nullptr;
        window.OnBuildPopupMenu = nullptr;
        return;
    }
    // The image popup menu is filled by the form manager at each opening.
    window.OnBuildPopupMenu = [self, manager](TRQCustomImageForm*, QMenu* menu, const std::string& area) {
        const TRQPopupMenuMaker& maker = PopupMenuMaker();
        // The wrapper lives only for this opening; the entries are put into menu through it. The
        // manager must therefore not keep the pointer it is given.
        std::unique_ptr<IRQPopupMenu> popup = maker ? maker(menu) : nullptr;
        // Without a maker or a wrapper the menu is emptied, so entries from an earlier opening do
        // not appear again.
        if (!popup) {
            menu->clear();
            return;
        }
        if (*manager)
            (*manager)->FormBuildPopupMenu(self, popup.get(), area);
        else
            popup->Clear();
    };
    window.OnBusyStart = [self, manager](TRQCustomForm*) {
        if (*manager)
            (*manager)->FormBusyStart(self);
    };
    window.OnBusyEnd = [self, manager](TRQCustomForm*) {
        if (*manager)
            (*manager)->FormBusyEnd(self);
    };
    window.OnFormError = [self, manager](TRQCustomForm*, const TRQError& error) {
        if (*manager) {
            // Copied for the same reason as in BindShellDocumentErrors.
            TRQError copy = error;
            (*manager)->FormError(self, copy);
        }
    };
    doc.OnFormActiveChanged = [self, manager](TRQImageDocument*) {
        if (*manager)
            (*manager)->FormActiveChanged(self);
    };
    doc.OnCapabilitiesChanged = [self, manager](TRQImageDocument*) {
        if (*manager)
            (*manager)->FormActionStateChanged(self);
    };
    doc.OnStateChanged = [self, manager](TRQImageDocument*, int code) {
        if (*manager)
            (*manager)->FormStateChanged(self, code);
    };
    doc.OnRequestActivation = [self, manager](TRQImageDocument*) {
        if (*manager)
            (*manager)->FormActivateRequest(self);
    };
    // The result says that a manager was there to pass the request to, not what it did with the
    // series.
    doc.OnReleaseSeries = [self, manager](TRQImageDocument*, const CSafePtr<CImageSeries>& series) {
        if (!*manager)
            return false;
        (*manager)->FormReleaseImages(self, series);
        return true;
    };
    // A view that works on the series' own image (a stored series) asks for
    // the unprocessed images before it restores the original: the database
    // gives up the images it holds, so the series reads them from their files
    // again.
    doc.OnRestoreImages = [self, manager](TRQImageDocument*, const CSafePtr<CImageSeries>& series) {
        if (*manager)
            (*manager)->FormReleaseImages(self, series);
    };
    doc.OnGetAutoOperations = [self, manager](TRQImageDocument*, int modality, std::vector<int>& operations) {
        if (!*manager)
            return false;
        // The manager fills a list of bytes, which is widened to the document's list of int,
        // replacing what was there. Without a manager the document's list is untouched and the
        // answer is false.
        std::vector<unsigned char> list;
        (*manager)->FormGetAutoOperations(self, modality, list);
        operations.assign(list.begin(), list.end());
        return true;
    };
    doc.OnTranslateFilterName = [self, manager](TRQImageDocument*, const std::string& name, std::string& translation) {
        // As with the release of a series, true means that the manager was asked; the translation
        // is whatever it left in the string.
        if (!*manager)
            return false;
        (*manager)->FormGetFilterDisplayName(self, name, translation);
        return true;
    };
    window.OnShowFullScreen = [self, manager](TRQCustomImageForm*, const QImage& picture) {
        // Stays false when there is no manager or when it leaves the flag alone, so the window
        // then takes the picture as not shown. The conversion to the viewer's format happens only
        // when there is a manager.
        bool result = false;
        if (*manager)
            (*manager)->FormShowFullScreen(self, FullScreenPicture(picture), result);
        return result;
    };
    // Both get the same field reference, so their handlers follow a change of manager in the same
    // way.
    BindShellDialogRequests(self, doc, managerField);
    BindShellManagerRequests(self, doc, managerField);
    doc.OnExecuteDicomInfoDialog = [self, manager](TRQImageDocument*, const CSafePtr<CImage>& image,
                                                   const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                                   const CSafePtr<CPatient>& patient) {
        bool result = false;
        if (*manager)
            (*manager)->FormShowDicomInfo(self, result, image, series, study, patient);
        return result;
    };
}

// Binds the requests that need an answer from the user or from the stored settings. Each handler
// starts from a negative answer, so a missing manager looks to the document like a cancelled
// dialog or a setting that was not found.
void BindShellDialogRequests(IRQDocumentForm* self, TRQImageDocument& doc, TRQFormManager* const& managerField)
{
    TRQFormManager* const* manager = &managerField;
    using Dialog = void (TRQFormManager::*)(IRQDocumentForm*, bool&, bool&, const CSafePtr<CImageSeries>&);
    // Makes one handler per dialog from a pointer to the manager's method, as the three methods
    // share a signature. The inner function captures by value, so it stays valid after this binder
    // returns.
    auto dialog = [self, manager](Dialog handler) {
        return [self, manager, handler](TRQImageDocument*, const CSafePtr<CImageSeries>& series, bool& changed) {
            bool accepted = false;
            // Reset before the call, so the document does not read an old value when no manager
            // answers. Accepted is the return value and changed is a separate answer: a dialog can
            // be accepted without a change.
            changed = false;
            if (*manager)
                ((*manager)->*handler)(self, accepted, changed, series);
            return accepted;
        };
    };
    doc.OnExecuteImageInfoDialog = dialog(&TRQFormManager::FormShowImageInfo);
    doc.OnExecuteImageNotesDialog = dialog(&TRQFormManager::FormEditNotes);
    doc.OnExecuteSaveDialog = dialog(&TRQFormManager::FormShowSaveDialog);
    doc.OnSelectImplant = [self, manager](TRQImageDocument*, CSafePtr<CXmlTreeNode>& implant) {
        bool accepted = false;
        if (*manager)
            (*manager)->FormSelectImplant(self, implant, accepted);
        return accepted;
    };
    doc.OnGetPrintSettings = [self, manager](TRQImageDocument*, int& imageSize, std::uint32_t& background) {
        bool handled = false;
        // The colour passes through a local variable and is written back only when the manager
        // handled the request; otherwise the document keeps its own background. The image size is
        // handed over directly.
        unsigned colour = background;
        if (*manager)
            (*manager)->FormGetFMSPrintSettings(self, imageSize, handled, colour);
        if (handled)
            background = colour;
        return handled;
    };
    doc.OnGetSliceScoutOptions = [self, manager](TRQImageDocument*, bool& measurements, bool& locks, bool& bookmarks) {
        // There is no result here: without a manager the three options keep the values the
        // document passed in.
        if (*manager)
            (*manager)->FormGetScoutOptions(self, measurements, locks, bookmarks);
    };
    doc.OnGetDefaultPresetType = [self, manager](TRQImageDocument*, const CSafePtr<CImage>& image, int& presetType) {
        bool found = false;
        if (*manager)
            (*manager)->FormGetImagePresetType(self, presetType, found, image);
        return found;
    };
    doc.OnGetDefaultDisplaySettings = [self, manager](TRQImageDocument*, int preset, const CSafePtr<CImage>& image,
                                             TRQDisplaySettings& settings) {
        bool found = false;
        // Filled from the current settings first, so a field that the manager leaves alone keeps
        // its value when the values are copied back. Nothing is copied unless a preset was found.
        TRQImagePresetValues values;
        values.Gamma = settings.Gamma;
        values.Contrast = settings.Contrast;
        values.Brightness = settings.Brightness;
        values.WindowingPriority = settings.WindowingPriority;
        if (*manager)
            (*manager)->FormGetImagePreset(self, preset, found, values, image);
        if (found) {
            settings.Gamma = values.Gamma;
            settings.Contrast = values.Contrast;
            settings.Brightness = values.Brightness;
            settings.WindowingPriority = static_cast<std::uint8_t>(values.WindowingPriority);
        }
        return found;
    };
}

// Binds the document's remaining requests: settings, database, exports, tomography, calibration
// and other windows. The handlers follow one pattern: a local result starts as false, the manager
// may change it, and it is returned. With the manager gone, a request is thus refused or ignored.
void BindShellManagerRequests(IRQDocumentForm* self, TRQImageDocument& doc, TRQFormManager* const& managerField)
{
    TRQFormManager* const* manager = &managerField;
    using Series = CSafePtr<CImageSeries>;

    // ---- Defaults and settings ----
    doc.OnRequestActiveTool = [self, manager](TRQImageDocument*, int tool) {
        if (*manager)
            (*manager)->FormActiveToolChanged(self, tool);
    };
    doc.OnGetSoftwareVersion = [self, manager](TRQImageDocument*, std::string& version) {
        if (!*manager)
            return false;
        (*manager)->FormGetProductNameAndVersion(self, version);
        // An empty string counts as no answer, even though the manager was asked.
        return !version.empty();
    };
    doc.OnIsDatabaseConnected = [self, manager](TRQImageDocument*) {
        bool connected = false;
        if (*manager)
            (*manager)->FormIsDatabaseConnected(self, connected);
        return connected;
    };
    doc.OnGetDefaultColorMap = [self, manager](TRQImageDocument*, TColorMapPtr& map) {
        // Without a manager the map stays as the caller passed it.
        if (*manager)
            (*manager)->FormGetPseudoColorMap(self, map);
    };
    doc.OnGetDefaultImageSettings = [self, manager](TRQImageDocument*, const CSafePtr<CImage>& image, const Series& series,
                                           bool initializing, TRQDisplaySettings& settings, bool& useQAWindowing) {
        if (!*manager)
            return;
        // A round trip through the manager's own record: the document's settings go in as starting
        // values, and whatever the manager leaves alone comes back unchanged. A field added to one
        // side must be copied both ways, or it would be lost here.
        TRQImageDisplayDefaults defaults;
        defaults.BaseOp = settings.BaseOperation;
        defaults.WindowingPriority = settings.WindowingPriority;
        defaults.Brightness = settings.Brightness;
        defaults.Contrast = settings.Contrast;
        defaults.Squeeze = settings.Squeeze;
        defaults.Gamma = settings.Gamma;
        defaults.UseQAWindowing = useQAWindowing;
        (*manager)->FormGetImageDisplayDefaults(self, initializing, series, image, defaults);
        // The record's value is narrowed to 8 bits here and in the next line, so it must lie
        // between 0 and 255 to come back whole.
        settings.BaseOperation = static_cast<std::uint8_t>(defaults.BaseOp);
        settings.WindowingPriority = static_cast<std::uint8_t>(defaults.WindowingPriority);
        settings.Brightness = defaults.Brightness;
        settings.Contrast = defaults.Contrast;
        settings.Squeeze = defaults.Squeeze;
        settings.Gamma = defaults.Gamma;
        useQAWindowing = defaults.UseQAWindowing;
    };
    doc.OnGetDefaultCalibration = [self, manager](TRQImageDocument*, const CSafePtr<CImage>& image, double& width,
                                         double& height) {
        if (!*manager)
            return false;
        // Zero stands for an unknown size. Both sides must be positive before the document's
        // values are replaced: 0.1 by 0 is refused, and width and height keep what they held.
        double w = 0.0;
        double h = 0.0;
        TRQFormManager::FormGetPixelSize(self, image, w, h);
        if (w <= 0.0 || h <= 0.0)
            return false;
        width = w;
        height = h;
        return true;
    };

    // ---- Database and studies ----
    doc.OnLoadSeriesByGuid = [self, manager](TRQImageDocument*, const std::string& guid, Series& series, bool lock) {
        bool found = false;
        if (*manager)
            (*manager)->FormGetSeries(self, guid, found, lock, series);
        return found;
    };
    // A saved series moved to another study (kind 1) is the database's
    // transfer; a move to another patient goes its own way.
    doc.OnMovePatientData = [self, manager](TRQImageDocument*, int kind, const Series& series,
                                            const CSafePtr<CStudy>& study) {
        bool result = false;
        // Any other kind is answered with false without asking the manager.
        if (*manager && kind == 1)
            (*manager)->FormTransferSeries(self, true, result, study, series);
        return result;
    };
    doc.OnSetCaptureOrientation = [self, manager](TRQImageDocument*, int orientation) {
        if (*manager)
            (*manager)->FormSetCaptureRegion(self, orientation);
    };
    doc.OnReadAheadSeries = [self, manager](TRQImageDocument*, const std::vector<std::string>& guids) {
        if (*manager)
            (*manager)->FormReadAheadSeries(self, guids);
    };
    doc.OnUpdateSeries = [self, manager](TRQImageDocument*, const Series& series) {
        bool result = false;
        if (*manager)
            (*manager)->FormUpdateSeries(self, result, series);
        return result;
    };
    doc.OnInsertSeries = [self, manager](TRQImageDocument*, const Series& series, const CSafePtr<CStudy>& study) {
        bool ok = false;
        // The handle is copied because the parameter is const; if the manager puts another series
        // into the variable, that stays in this handler and only ok goes back.
        Series inserted = series;
        if (*manager)
            (*manager)->FormInsertSeries(self, inserted, ok, study);
        return ok;
    };
    doc.OnGetDatabaseID = [self, manager](TRQImageDocument*, int kind, const Series& series, int& id) {
        bool result = false;
        if (*manager)
            (*manager)->FormGetImageIdentication(self, kind, result, id, series);
        return result;
    };
    doc.OnCheckStorageDestination = [self, manager](TRQImageDocument*, bool useDefault) {
        bool ok = false;
        if (*manager)
            (*manager)->FormSelectStorageDestination(self, useDefault, ok);
        return ok;
    };
    doc.OnStudyUpdated = [self, manager](TRQImageDocument*, const std::string& studyGuid) {
        if (*manager)
            (*manager)->FormUpdateStudyStatus(self, studyGuid);
    };

    // ---- Exports ----
    doc.OnSelectExportFile = [self, manager](TRQImageDocument*, TRQExportParams& params) {
        bool ok = false;
        if (*manager)
            (*manager)->FormSelectExportFile(self, params, ok);
        return ok;
    };
    doc.OnExportImage = [self, manager](TRQImageDocument*, bool asDicom, bool anonymous, const CSafePtr<CPatient>& patient,
                               const CSafePtr<CStudy>& study, const Series& series, const CSafePtr<CImage>& image) {
        bool ok = false;
        // The two choices become separate bits: DICOM alone gives rqeoDicom, both together give
        // the two flags combined, neither gives 0.
        const int options = (asDicom ? rqeoDicom : 0) | (anonymous ? rqeoAnonymous : 0);
        if (*manager)
            (*manager)->FormExportImageWithDialog(self, options, ok, image, series, study, patient);
        return ok;
    };
    doc.OnExportImages = [self, manager](TRQImageDocument*, const std::string& fileName, const TRQExportParams& params,
                                const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study, const Series& series,
                                const CSafePtr<CImage>& image) {
        bool ok = false;
        if (*manager)
            (*manager)->FormExportImage(self, fileName, ok, params, image, series, study, patient);
        return ok;
    };
    doc.OnRequestSeriesRawDataExport = [self, manager](TRQImageDocument*, const std::string& seriesGuid, TRQExportParams& params,
                                              const CSafePtr<CXmlTreeNode>& index, std::vector<std::string>& files,
                                              const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) {
        // Besides the result, params and files go through as references to the document's own
        // objects, so what the manager writes there is seen by the document directly.
        bool ok = false;
        if (*manager)
            (*manager)->FormRequestSeriesRawDataExport(self, seriesGuid, ok, params, index, files, study, patient);
        return ok;
    };

    // ---- Tomography studies, panoramas and reconstruction ----
    doc.OnGetAssociatedPanorama = [self, manager](TRQImageDocument*, const std::string& vtStudyGuid, std::string& panoramaGuid) {
        bool found = false;
        if (*manager)
            (*manager)->FormGetAssociatedPanorama(self, vtStudyGuid, found, panoramaGuid);
        return found;
    };
    doc.OnAssociatePanorama = [self, manager](TRQImageDocument*, const std::string& vtStudyGuid, std::string& panoramaGuid) {
        bool associated = false;
        if (*manager)
            (*manager)->FormAssociatePanorama(self, vtStudyGuid, associated, panoramaGuid);
        return associated;
    };
    doc.OnRemovePanoramaAssociation = [self, manager](TRQImageDocument*, const std::string& vtStudyGuid) {
        bool removed = false;
        if (*manager)
            (*manager)->FormRemovePanoramaAssociation(self, vtStudyGuid, removed);
        return removed;
    };
    doc.OnGetVTStudyInfo = [self, manager](TRQImageDocument*, const std::string& vtStudyGuid, std::vector<std::string>& first,
                                  std::vector<std::string>& second, std::vector<std::string>& third,
                                  std::string& referenceSeriesGuid, std::string& panoramaGuid) {
        // The document should read the three lists and the two identifiers only when this comes
        // back true; the handler does not clear them beforehand.
        bool found = false;
        if (*manager)
            (*manager)->FormGetVTStudyInfo(self, vtStudyGuid, found, first, second, third, referenceSeriesGuid,
                                        panoramaGuid);
        return found;
    };
    doc.OnGetAutoRecoProgramGuid = [self, manager](TRQImageDocument*, std::string& programGuid) {
        bool found = false;
        if (*manager)
            (*manager)->FormGetAutoRecoProgram(self, found, programGuid);
        return found;
    };

    // ---- Calibration and fiducials ----
    using SeriesRequest = void (TRQFormManager::*)(IRQDocumentForm*, bool&, const Series&);
    // The same construction as for the dialogs, for manager methods that take a series and answer
    // with one flag. A further request of this shape needs only one more line below.
    auto seriesRequest = [self, manager](SeriesRequest handler) {
        return [self, manager, handler](TRQImageDocument*, const Series& series) {
            bool result = false;
            if (*manager)
                ((*manager)->*handler)(self, result, series);
            return result;
        };
    };
    doc.OnUpdateCalibration = seriesRequest(&TRQFormManager::FormUpdateCalibrationData);
    doc.OnRestoreCalibration = seriesRequest(&TRQFormManager::FormResetCalibrationData);
    doc.OnEditFiducials = seriesRequest(&TRQFormManager::FormEditFiducials);
    doc.OnFindFiducials = [self, manager](TRQImageDocument*, const Series& series) {
        // The manager's method gives two answers; the document is told only the second, result.
        bool found = false;
        bool result = false;
        if (*manager)
            (*manager)->FormFindFiducials(self, found, result, series);
        return result;
    };

    // ---- Other windows ----
    doc.OnTileForm = [self, manager](TRQImageDocument*, TRQImageDocument* form, int position, int count) {
        // The document to be tiled is translated to its window interface; one that is not a shell
        // window arrives at the manager as null.
        if (*manager)
            (*manager)->FormTileForm(self, FormOfDocument(form), position, count);
    };
    // A copy of an image comes as a new series to open in a window of its own.
    doc.OnOpenImageCopy = [self, manager](TRQImageDocument*, const CSafePtr<CImage>&, const Series& series,
                                 const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) {
        // Needed for the manager's call only; this handler has no result to return it in.
        bool opened = false;
        if (*manager)
            (*manager)->FormOpenNewSeries(self, opened, series, study, patient);
    };
    doc.OnCloseSeriesElsewhere = [self, manager](TRQImageDocument*, const std::string& seriesGuid) {
        bool closed = false;
        if (*manager)
            (*manager)->FormCloseImageForm(self, seriesGuid, closed);
        return closed;
    };
    // A layer of a split stack opens in a stack window of its own, made from
    // its view.
    doc.OnOpenImageStackForm = [manager](TRQImageDocument*, IRQDocumentView* view, bool,
                                         const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                                         TRQImageDocument*& newForm) {
        // Cleared first, so the document finds null on each way out: no manager, no view, or no
        // window made.
        newForm = nullptr;
        if (!*manager || !view)
            return;
        // The source lives on the stack for the length of this call, and the manager gets its
        // address. The new window must take what it needs from it before the call returns.
        const TRQDocumentViewSource source(view);
        if (IRQDocumentForm* made = (*manager)->CreateImageStackFormFromView(&source, study, patient))
            newForm = DocumentOfForm(made);
    };
    doc.OnRetrieveImages = [self, manager](TRQImageDocument*, const std::string& groupGuid, int index, CSafePtr<CStudy>& study,
                                  Series& series, CSafePtr<CImage>& image, IRQDocumentView*& view,
                                  TRQImageDocument*& form) {
        bool found = false;
        // Left null and 0 unless the manager finds the image in an open window. Found and shown
        // are separate answers: an image can be found without a window showing it, and then form
        // and view come back null.
        IRQDocumentForm* shown = nullptr;
        int position = 0;
        if (*manager)
            (*manager)->FormFindGroupImage(self, groupGuid, found, shown, position, image, series, study, index);
        // An image shown in another window answers that window and its view:
        // a single image's view, or the layer view of a stack window (a layer
        // of a stack that was split into windows).
        auto* single = dynamic_cast<TRQSingleImageDocument*>(shown);
        // A cast from null gives null, so with no window both pointers are null and the lines
        // below need no further test of shown.
        auto* stack = dynamic_cast<TRQStackImageDocument*>(shown);
        form = shown ? DocumentOfForm(shown) : nullptr;
        view = single ? single->GetView() : nullptr;
        // The position is checked against the stack before use: in a stack of four layers, 2
        // answers the third layer's view, while 7 leaves the view null although the form is still
        // given.
        if (stack && stack->IsValidIndex(position))
            view = stack->GetItem(position).View;
        return found;
    };
}

#endif
