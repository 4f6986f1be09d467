// The single-image window's state as the container mirrors it into the
// actions, the status bar and the tool windows: read from its document at
// the moment of each notification.

#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "shell/FormStatePort.h"
#include "shell/RQFormManager.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "view/RQImageStubInterface.h"

namespace {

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
    if (!pixels || w <= 0 || h <= 0 || bpp <= 0)
        return CSafePtr<CImage>();
    const double scale = std::min({1.0, 320.0 / w, 200.0 / h});
    const int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
    const bool colour = image.type == CImage::TypeColour;
    CSafePtr<CImage> picture(new CImage(static_cast<unsigned>(pw), static_cast<unsigned>(ph), 8, colour ? 3 : 1,
                                        colour ? CImage::TypeColour : CImage::TypeGrey));
    unsigned char* out = picture->GetFrameBuffer(0);
    const int shift = std::max(0, static_cast<int>(image.bits) - 8);
    for (int y = 0; y < ph; ++y) {
        const int sy = std::min(h - 1, static_cast<int>((y + 0.5) * h / ph));
        for (int x = 0; x < pw; ++x) {
            const int sx = std::min(w - 1, static_cast<int>((x + 0.5) * w / pw));
            const unsigned char* p = pixels + (static_cast<std::size_t>(sy) * w + sx) * bpp;
            unsigned char* q = out + (static_cast<std::size_t>(y) * pw + x) * (colour ? 3 : 1);
            if (colour) {
                const int step = bpp / 3;  // 1 byte a sample, or 2 (little-endian, top byte second)
                for (int c = 0; c < 3; ++c)
                    q[c] = p[c * step + step - 1];
                continue;
            }
            const unsigned value = bpp >= 2 ? static_cast<unsigned>(p[0] | (p[1] << 8)) : p[0];
            unsigned grey = 0;
            if (lut.Get())
                grey = lut->GetValue(static_cast<std::uint16_t>(value)) / 256u;
            else
                grey = std::min(255u, bpp >= 2 ? value >> shift : value);
            q[0] = static_cast<unsigned char>(inverted ? 255 - grey : grey);
        }
    }
    return picture;
}

}  // namespace

class TRQShellImageFormState : public IRQFormStateSource {
public:
    explicit TRQShellImageFormState(TRQSingleImageDocument& doc) : Doc(doc) {}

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
    int GetExposureCategory() const override { return std::max(0, Doc.GetDoseCategory()); }
    int GetDoseIndex() const override { return Doc.GetDoseIndex(); }
    // The navigator's picture: a reduced copy of the shown image, its greys
    // through the display's look-up table, carrying the image's modality.
    bool HasNavigatorImage() const override
    {
        IRQDocumentView* view = Doc.GetView();
        return view && view->GetCurrentImage().Get();
    }
    CSafePtr<CImage> GetNavigatorImage() const override
    {
        IRQDocumentView* view = Doc.GetView();
        CSafePtr<CImage> shown = view ? view->GetCurrentImage() : CSafePtr<CImage>();
        if (!shown.Get())
            return CSafePtr<CImage>();
        TRQCustomImageInterface* face = view->IsGrayscaleImageShown() ? view->GetCustomImageInterface() : nullptr;
        CSafePtr<CImage> picture = NavigatorPicture(*shown, face ? face->GetCompleteLut() : TLutPtr(),
                                                    view->GetInverted());
        if (picture.Get() && shown->info.Get()) {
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
    TRQSingleImageDocument& Doc;
};

TRQShellImageForm::~TRQShellImageForm() { delete State; }

void TRQShellImageForm::MoveViewTo(int x, int y)
{
    if (IRQDocumentView* view = Doc().GetView())
        view->SetTopLeftPixelPosition(x, y);
}

TRQFormSize TRQShellImageForm::GetFormSize() const
{
    const QWidget* window = WindowWidget();
    return window ? TRQFormSize{window->width(), window->height()} : TRQFormSize{};
}

bool TRQShellImageForm::IsOriginalImage() const { return Doc().GetOriginalFlag() != 0; }
int TRQShellImageForm::GetStoreStatus() const { return Doc().GetStoreStatus(); }
int TRQShellImageForm::GetCommitmentState() const { return Doc().GetCommitmentStatus(); }

void TRQShellImageForm::BindDialogRequests()
{
    TRQSingleImageDocument& doc = Self();
    using Dialog = void (TRQFormManager::*)(IRQDocumentForm*, bool&, bool&, const CSafePtr<CImageSeries>&);
    auto dialog = [this](Dialog handler) {
        return [this, handler](TRQImageDocument*, const CSafePtr<CImageSeries>& series, bool& changed) {
            bool accepted = false;
            changed = false;
            if (Manager)
                (Manager->*handler)(this, accepted, changed, series);
            return accepted;
        };
    };
    doc.OnExecuteImageInfoDialog = dialog(&TRQFormManager::FormShowImageInfo);
    doc.OnExecuteImageNotesDialog = dialog(&TRQFormManager::FormEditNotes);
    doc.OnExecuteSaveDialog = dialog(&TRQFormManager::FormShowSaveDialog);
    doc.OnSelectImplant = [this](TRQImageDocument*, CSafePtr<CXmlTreeNode>& implant) {
        bool accepted = false;
        if (Manager)
            Manager->FormSelectImplant(this, implant, accepted);
        return accepted;
    };
    doc.OnGetPrintSettings = [this](TRQImageDocument*, int& imageSize, std::uint32_t& background) {
        bool handled = false;
        unsigned colour = background;
        if (Manager)
            Manager->FormGetFMSPrintSettings(this, imageSize, handled, colour);
        if (handled)
            background = colour;
        return handled;
    };
    doc.OnGetSliceScoutOptions = [this](TRQImageDocument*, bool& measurements, bool& locks, bool& bookmarks) {
        if (Manager)
            Manager->FormGetScoutOptions(this, measurements, locks, bookmarks);
    };
    doc.OnGetDefaultPresetType = [this](TRQImageDocument*, const CSafePtr<CImage>& image, int& presetType) {
        bool found = false;
        if (Manager)
            Manager->FormGetImagePresetType(this, presetType, found, image);
        return found;
    };
    doc.OnGetDefaultDisplaySettings = [this](TRQImageDocument*, int preset, const CSafePtr<CImage>& image,
                                             TRQDisplaySettings& settings) {
        bool found = false;
        TRQImagePresetValues values;
        values.Gamma = settings.Gamma;
        values.Contrast = settings.Contrast;
        values.Brightness = settings.Brightness;
        values.WindowingPriority = settings.WindowingPriority;
        if (Manager)
            Manager->FormGetImagePreset(this, preset, found, values, image);
        if (found) {
            settings.Gamma = values.Gamma;
            settings.Contrast = values.Contrast;
            settings.Brightness = values.Brightness;
            settings.WindowingPriority = static_cast<std::uint8_t>(values.WindowingPriority);
        }
        return found;
    };
}

const IRQFormStateSource* TRQShellImageForm::GetFormState() const
{
    if (!State) {
        State = new TRQShellImageFormState(const_cast<TRQShellImageForm*>(this)->Self());
    }
    return State;
}

#endif
