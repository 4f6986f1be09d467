#pragma once
// The full-mouth series on screen: the series' capture template in normal
// mode with one image view in every slot whose series the owner hands over.
// A click on a slot image asks to open it, a click on an empty slot selects
// it, a right-button release opens the slot's popup menu, a right-button
// drag of 5 pixels drags the image (to another slot: the two swap). The
// control never reads the database: it asks for each slot's series through
// OnLoadSlotSeries and writes the slot-to-series mapping back into the
// series' template.

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "database/FMSeries.h"
#include "fullmouth/qt/RQTemplate.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"

class TRQUberImage;

// One shown slot image.
struct TRQFMSImageData {
    TRQUberImage* Image = nullptr;
    TRQTemplateSlot* Slot = nullptr;
    int SlotIndex = -1;
};

// The shown slot images (the list owns its entries, never a view or a slot).
class TRQFMSImageDataList {
public:
    int GetCount() const { return static_cast<int>(Items.size()); }
    bool Add(TRQUberImage* image, TRQTemplateSlot* slot, int slotIndex);
    // Before the first entry of a later slot (a load's views, made as their
    // images come, listed as if made in slot order).
    bool AddInSlotOrder(TRQUberImage* image, TRQTemplateSlot* slot, int slotIndex);
    bool GetItem(int index, TRQFMSImageData& entry) const;
    TRQUberImage* GetImage(int index) const;
    CSafePtr<CImageSeries> GetImageSeries(int index) const;
    TRQUberImage* FindImageBySeriesGuid(const std::string& guid) const;
    TRQTemplateSlot* FindSlotBySeriesGuid(const std::string& guid) const;
    TRQUberImage* FindImageBySlot(const TRQTemplateSlot* slot) const;
    int FindSlotIndex(const TRQTemplateSlot* slot) const;
    bool ContainsSeriesGuid(const std::string& guid) const;
    bool RemoveBySeriesGuid(const std::string& guid);
    bool RemoveByImage(const TRQUberImage* image);
    void SwapSlots(TRQTemplateSlot* source, TRQTemplateSlot* target, int slotIndex);
    void Clear() { Items.clear(); }

private:
    std::vector<TRQFMSImageData> Items;
};

class TRQFullMouthSeries : public QWidget {
    Q_OBJECT
public:
    explicit TRQFullMouthSeries(QWidget* parent = nullptr);
    ~TRQFullMouthSeries() override;

    // Loads the template stored in the series and the series of its slots.
    // A control that shows images already drops them first.
    void SetFullMouthSeries(const TFMSPtr& series);
    TFMSPtr GetFullMouthSeries() const { return Series; }

    int GetImageCount() const { return Images.GetCount(); }
    TRQUberImage* GetImage(int index) const { return Images.GetImage(index); }
    CSafePtr<CImageSeries> GetImageSeries(int index) const { return Images.GetImageSeries(index); }
    int GetImageSaveStatus(int index) const;
    TRQTemplateSlot* GetSlot(int index) const;
    bool FindSeries(const std::string& guid, CSafePtr<CImageSeries>& series, TRQUberImage*& image) const;
    bool HasSeries(const std::string& guid) const { return Images.ContainsSeriesGuid(guid); }
    bool FindSlotOfSeries(const std::string& guid, TRQTemplateSlot*& slot) const;
    bool IsSlotEmpty(const TRQTemplateSlot* slot) const { return Images.FindSlotIndex(slot) < 0; }
    bool GetSlotImage(const TRQTemplateSlot* slot, TRQUberImage*& image) const;
    bool GetSlotIndex(const TRQTemplateSlot* slot, int& index) const;
    bool HasEmptySlot() const;
    // The first slot of the type without an image, searched from index (1 when
    // out of range) to the end and then from the start.
    bool FindEmptySlot(TRQSlotType type, TRQTemplateSlot*& slot, int& index) const;
    bool AddImageToSlot(TRQTemplateSlot* slot, int slotIndex, const CSafePtr<CImageSeries>& series);
    bool RemoveSeries(const std::string& guid);
    bool ReloadImageState(const std::string& guid);
    // Runs a filter (a TFilterType) on the view of the series; a failure is
    // reported through OnError.
    void ApplyFilter(const std::string& guid, int filterType);
    // Writes the template with the slots' series GUIDs into the series
    // (or into the given one); false when there is no series to write to.
    bool StoreTemplateXml();
    bool StoreTemplateXmlTo(const TFMSPtr& series);
    bool HideDesignImages();
    void SetSensorImageSetName(const std::string& name);

    // Rendering into pictures (24-bit). All fail cleanly for a template
    // without slots.
    bool GetSlotsExtent(int& width, int& height) const;
    bool GetFitSize(int maxWidth, int maxHeight, int& width, int& height) const;
    bool RenderToBitmap(QImage& bitmap, const QColor& colour, int maxWidth, int maxHeight);
    bool RenderAtNaturalSize(QImage& bitmap, const QColor& colour);
    bool RenderWithImages(QImage& bitmap, int maxWidth, int maxHeight);
    bool RenderThumbnail(CSafePtr<CImage>& image, int maxWidth, int maxHeight);
    bool GetThumbnail(CSafePtr<CImage>& image) { return RenderThumbnail(image, 320, 200); }

    TRQTemplate* Template() const { return TemplateControl; }

    // ---- properties ----
    bool PopupMenusEnabled = true;
    QPointer<QMenu> ImageSlotPopupMenu;
    QPointer<QMenu> EmptySlotPopupMenu;
    QColor GetTemplateColor() const { return TemplateColor; }
    void SetTemplateColor(const QColor& colour);
    QColor GetSlotColor() const { return SlotColor; }
    void SetSlotColor(const QColor& colour);
    bool GetShowSlotTitle() const { return ShowSlotTitle; }
    void SetShowSlotTitle(bool value);
    bool GetCalcBrightnessFromContrast() const { return CalcBrightnessFromContrast; }
    void SetCalcBrightnessFromContrast(bool value);

    TRQTemplateSlot* LastPopupSlot = nullptr;
    int LastPopupSlotIndex = -1;
    TRQUberImage* LastPopupImage = nullptr;

    // ---- events ----
    std::function<void(TRQFullMouthSeries*, TRQUberImage*, TRQTemplateSlot*, bool& accept)> OnImageAcceptQuery;
    std::function<void(TRQFullMouthSeries*, TRQUberImage*)> OnImageAttached;
    std::function<void(TRQFullMouthSeries*, TRQUberImage*)> OnImageSlotChanged;
    std::function<void(TRQFullMouthSeries*, TRQUberImage*, bool& success)> OnOpenImageSlot;
    std::function<void(TRQFullMouthSeries*, TRQTemplateSlot*, int slotIndex)> OnSelectEmptyImageSlot;
    std::function<void(TRQFullMouthSeries*, const std::string& guid, CSafePtr<CImageSeries>& series, bool& success)>
        OnLoadSlotSeries;
    // Before OnLoadSlotSeries is asked slot by slot: every slot GUID it will
    // be asked for, in that order.
    std::function<void(TRQFullMouthSeries*, const std::vector<std::string>& guids)> OnSlotSeriesAhead;
    std::function<void(TRQFullMouthSeries*, TRQUberImage*)> OnImageAddedToSlot;
    std::function<void(TRQFullMouthSeries*, int progress)> OnImageLoadProgress;
    std::function<void(QObject* sender, const TRQError&)> OnError;
    std::function<void(TRQFullMouthSeries*, TRQUberImage*)> OnImageModified;
    std::function<void(TRQUberImage*, TImagePtr image, bool initializing, TBaseOperation&, TWindowingPriority&, int&,
                       int&, double&, double&, bool&)>
        OnGetDefaultImageSettings;
    std::function<void(TRQUberImage*, TImagePtr image, double& pixelWidth, double& pixelHeight)>
        OnGetDefaultCalibration;
    std::function<void(TRQUberImage*, std::string& version)> OnGetSoftwareVersion;
    std::function<void(TRQUberImage*, CSafePtr<CImageSeries>)> OnRestoreImages;
    std::function<void(TRQFullMouthSeries*)> OnClicked;
    std::function<void(TRQFullMouthSeries*)> OnLastPopupSlotChanged;
    std::function<void(TRQUberImage*)> OnImageMouseLeave;
    std::function<void(TRQUberImage*, bool overImage, int x, int y, int grayValue)> OnImageMouseMove;
    // Hands a slot's image to the window (it opens it elsewhere and takes it
    // out of the series) before a dropped image takes the slot.
    std::function<bool(TRQFullMouthSeries*, TRQUberImage*)> OnExtractImage;
    // Starts dragging a view (tests replace it; the default runs a QDrag).
    std::function<void(TRQUberImage*)> OnStartDrag;

    // The drop of a view onto a slot (what the slot's drag and drop answer).
    bool SlotDragOver(TRQTemplateSlot* slot, TRQUberImage* view);
    void SlotDragDrop(TRQTemplateSlot* slot, TRQUberImage* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TRQUberImage* CreateSlotImage(TRQTemplateSlot* slot, const CSafePtr<CImageSeries>& series);
    void ClearImages();
    void HandleSlotMouseDown(TRQTemplateSlot* slot, int slotIndex, Qt::MouseButton button, int x, int y);
    void HandleSlotMouseMove(TRQTemplateSlot* slot, Qt::MouseButtons buttons, int x, int y);
    void HandleSlotMouseUp(TRQTemplateSlot* slot, int slotIndex, Qt::MouseButton button, int x, int y);
    void DoError(QObject* sender, const TRQError& error);
    bool AllImagesPainted() const;
    // Lays the template out at the fitted size without showing it; restores
    // colours and size afterwards.
    template <class Paint>
    bool RenderFitted(int maxWidth, int maxHeight, const QColor& templateColour, const QColor& slotColour, Paint paint);

    TRQTemplate* TemplateControl = nullptr;
    TRQFMSImageDataList Images;
    TFMSPtr Series;
    QColor TemplateColor = QColor(192, 192, 192);
    QColor SlotColor = QColor(128, 128, 128);
    bool ShowSlotTitle = false;
    bool CalcBrightnessFromContrast = false;
    bool RightButton = false;
    QPoint RightButtonPoint;
    // The size of the window when this control was made: a window sized
    // since is taken to be drawn at its size (its slots are laid out and
    // zoomed as they load).
    QSize WindowSizeWhenMade;
};
