#pragma once
// The page behind the print editor: one page of a size in millimetres with
// fixed margins, its elements in paint order (first at the back), the header
// and footer bands and, for DICOM film, a grid of slots. Every change goes
// through its operations, which keep the elements on the page and tell the
// attached view what changed. It prints itself on a printer and renders
// itself, or one grid slot, as a bitmap.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "dicom/DcmBitmap.h"
#include "printing/PreviewElements.h"
#include "printing/RQBitmap.h"
#include "settings/RQError.h"

class IRQPrintTarget;

enum TRQLayoutType { LT_FREE_LAYOUT = 0, LT_GRID_LAYOUT = 1 };

// What the document tells the view that shows it.
class IPreviewViewObserver {
public:
    virtual ~IPreviewViewObserver() = default;
    virtual void AddElement(TElement* element) = 0;
    virtual void AddBackgroundElement(TElement* element) = 0;
    virtual void RemoveElement(TElement* element) = 0;
    virtual void ElementModified(TElement* element) = 0;
    virtual void UpdateView() = 0;
    virtual void UpdateComponents() = 0;
};

// A grid slot in whole millimetres; right and bottom lie outside it.
struct TGridSlot {
    int Left = 0;
    int Top = 0;
    int Right = 1;
    int Bottom = 1;
    bool operator==(const TGridSlot&) const = default;
};

class TPreviewDocument {
public:
    enum THFPositions {
        HF_HEADER_LEFT = 0,
        HF_HEADER_CENTER = 1,
        HF_HEADER_RIGHT = 2,
        HF_FOOTER_LEFT = 3,
        HF_FOOTER_CENTER = 4,
        HF_FOOTER_RIGHT = 5
    };

    // backgroundColor: the page colour (TColor) new elements take.
    explicit TPreviewDocument(unsigned backgroundColor = 0xFFFFFF,
                              IPrintCanvasFactory& factory = GetPrintCanvasFactory());
    virtual ~TPreviewDocument();
    TPreviewDocument(const TPreviewDocument&) = delete;
    TPreviewDocument& operator=(const TPreviewDocument&) = delete;

    double PageWidth = 210.0;
    double PageHeight = 297.0;
    const double TopMargin = 7.0;
    const double BottomMargin = 7.0;
    const double LeftMargin = 7.0;
    const double RightMargin = 7.0;
    int MaxDICOMWidth = 4095;
    int MaxDICOMHeight = 4095;
    unsigned BackgroundColor;

    std::function<void(TRQError& error)> OnError;
    std::function<void(int imageIndex, bool visible)> OnImageVisibility;
    std::function<void(int imageIndex)> OnImageResized;
    // The paper question of printing; no handler answers yes.
    std::function<bool(const std::string& text)> OnAskYesNo;
    // Messages of printing (error texts), shown by the GUI.
    std::function<void(const std::string& text)> OnShowError;
    // The job name's product part.
    std::string ProductName = "QuentarLite";

    // ---- plumbing ----
    virtual void SetView(IPreviewViewObserver* view);
    IPreviewViewObserver* GetView() const { return FView; }
    virtual void AddElement(TElement* element);
    // Takes the element out without freeing it; the caller owns it then.
    virtual TElement* RemoveElement(TElement* element);
    virtual void HandleErrorMessage(TRQError& error);
    const std::vector<std::unique_ptr<TElement>>& Elements() const { return FElements; }
    void SetPageWidth(double value) { PageWidth = value; }
    void SetPageHeight(double value) { PageHeight = value; }
    double GetHeaderHeight() const { return FHeaderHeight; }
    double GetFooterHeight() const { return FFooterHeight; }
    double PrintableWidth() const;
    double PrintableHeight() const;
    TPreviewUnits GetPreviewUnits() const { return PreviewUnits; }
    void SetPreviewUnits(TPreviewUnits units);
    TRQLayoutType GetLayoutType() const { return LayoutType; }
    void SetLayoutType(TRQLayoutType type);

    // ---- images ----
    // False, with nothing added, for a record without a picture of at least
    // one pixel.
    bool AddImage(const TRQBitmapPtr& bitmap, int index);
    void FitToPage();
    void MoveElementsToPage();
    void MoveElementToPage(TElement* element);
    void SetImageVisible(int index, bool visible);
    void SetPropertiesVisible(int index, const std::string& text, bool visible, int item);
    void SetImageScale(double scale, int index);
    double GetImageScale(int index) const;
    double GetImagePhysicalWidth(int index) const;
    // The elements of an image (first one), null when none.
    TImageElement* FindImage(int index) const;

    // ---- header and footer ----
    void AddHFElement(const std::string& text, THFPositions position);
    void AddHFElement(const TRQBitmap* bitmap, THFPositions position);
    // measuredHeight: the height the element needs (its own Height when
    // negative); the band takes it before the 7 mm floor of the element.
    void AddHeaderFooter(TElement* element, THFPositions position, double measuredHeight = -1.0);
    void RemoveHFElements();
    void SetHeaderFooterFont(const TPrintFont& font);
    const TPrintFont& GetHeaderFooterFont() const { return FHeaderFooterFont; }

    // ---- notifications from the elements ----
    void ElementMoved(TElement* element);
    void ElementResized(TElement* element);

    // ---- grid ----
    void SetGrid(int columns, int rows);
    void RemoveGrid();
    void UpdateGrid();
    void LayoutImagesToGrid();
    void SetImageToGridPosition(TImageElement* element, int slot, IPrintCanvas* canvas = nullptr,
                                double resolution = 0.0);
    int GetGridIndexForPoint(int x, int y) const;
    TImageElement* GetImageInGridPosition(int slot) const;
    void SetDicomScaleForAllImages(double scale);
    bool HasGrid() const { return FHasGrid; }
    const std::vector<TGridSlot>& GridSlots() const { return FGridSlots; }
    int GridColumns() const { return FGridColumns; }
    int GridRows() const { return FGridRows; }

    // ---- printing and bitmaps ----
    // Prints the page as one sheet; false when nothing was printed (the
    // reason went to OnShowError, or the paper question was answered no).
    bool PrintDocument(IRQPrintTarget* printer);
    TDcmBitmapPtr GetDicomBitmap(int column, int row);
    TDcmBitmapPtr GetDicomBitmapPage();
    TDcmBitmapPtr GetDicomBitmapPage(int width);
    void SetImagesNearEachOther(int first, int second);

private:
    IPrintCanvasFactory& Factory;
    IPreviewViewObserver* FView = nullptr;
    std::vector<std::unique_ptr<TElement>> FElements;
    double FHeaderHeight = 0.0;
    double FFooterHeight = 0.0;
    TRQLayoutType LayoutType = LT_FREE_LAYOUT;
    bool FHasGrid = false;
    std::vector<TGridSlot> FGridSlots;
    int FGridColumns = 1;
    int FGridRows = 1;
    TPrintFont FHeaderFooterFont;
    TPreviewUnits PreviewUnits = CENTIMETERS;

    static bool IsPageImage(const TElement* element);
    void FitImageToBox(TImageElement* element, double width, double height);
    TDcmBitmapPtr RenderPage(int w, int h);
    void ReportHidden(int index);
};
