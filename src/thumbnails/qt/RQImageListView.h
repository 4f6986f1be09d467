#pragma once
// The thumbnail browser of the image dialog: up to 20 titled rows of slots
// (each a slot panel), separated by 3-pixel splitter handles of its own and
// scrolled sideways together in a scroll area; the last row fills the rest.
// Row titles are labels on the view itself, so they stay at the left edge
// while the rows scroll. A slot is addressed by list index (row) and slot
// index.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "settings/ControlTypes.h"
#include "settings/RQError.h"
#include "thumbnails/ImageRows.h"
#include "thumbnails/ThumbnailTypes.h"

class QLabel;
class QScrollArea;
class TRQImageSlotList;
class TRQRowSplitter;

class TRQImageListView : public QWidget, public IRQImageRows {
    Q_OBJECT
public:
    explicit TRQImageListView(QWidget* parent = nullptr);
    ~TRQImageListView() override;

    // IRQImageRows
    int GetListCount() const override { return ListCount; }
    int GetSlotCount(int listIndex) override;
    void SetTitle(int listIndex, const std::string& title) override;
    int GetRowHeight(int listIndex) override;
    void SetRowHeight(int listIndex, int height) override;
    void EqualizeRowHeights() override;
    bool GetSelected(int listIndex, int slotIndex) override;
    void SetSelected(int listIndex, int slotIndex, bool selected) override;
    bool GetMarked(int listIndex, int slotIndex) override;
    void SetMarked(int listIndex, int slotIndex, bool marked) override;
    void SetInfoText(int listIndex, int slotIndex, const std::string& text) override;
    void SetMessage(int listIndex, int slotIndex, const std::string& text) override;
    void SetMessageExt(int listIndex, int slotIndex, const std::string& text) override;
    void SetHintText(int listIndex, int slotIndex, const std::string& text) override;
    int BeginSlotGroup(int listIndex) override;
    int EndSlotGroup(int listIndex) override;
    int AddSlot(int listIndex, int imageWidth, int imageHeight) override;
    bool DeleteSlot(int listIndex, int slotIndex) override;
    bool SetImage(int listIndex, int& slotIndex, const CSafePtr<CImage>& image) override;
    bool Clear() override;
    void ClearSlotFlags() override;
    void BeginUpdate() override;
    void EndUpdate() override;

    void SetListCount(int count);
    TRQImageSlotList* Row(int listIndex) const;
    QLabel* TitleLabel(int listIndex) const;
    QScrollArea* ScrollArea() const { return Scroll; }
    QWidget* InnerPanel() const { return Inner; }
    int SplitterCount() const { return static_cast<int>(Splitters.size()); }
    TRQRowSplitter* Splitter(int index) const;
    const std::vector<double>& SplitFractions() const { return Fractions; }
    // Moves splitter i to a top position in the inner panel, as a drag does.
    void MoveSplitter(int index, int top);

    // Properties (every slot setting goes to every row).
    TColor GetSelectedColor() const { return SelectedColor; }
    void SetSelectedColor(TColor value);
    TColor GetUnselectedColor() const { return UnselectedColor; }
    void SetUnselectedColor(TColor value);
    void SetSlotSpacing(int value);
    void SetShowTitles(bool value);
    void SetSlotBorderWidth(int value);
    void SetInfoLocation(TRQInfoLocation value);
    void SetMarkerSize(int value);
    void SetMarkerColor(TColor value);
    void SetSlotBackgroundColor(TColor value);
    void SetEmptySlotColor(TColor value);
    void SetSmoothScrolling(bool value) { SmoothScrolling = value; }
    void SetTextMinSize(int value);
    void SetTextMaxSize(int value);
    int GetTextMinSize() const { return TextMinSize; }
    int GetTextMaxSize() const { return TextMaxSize; }
    void SetMaxWHRatio(double value);
    double GetMaxWHRatio() const { return MaxWHRatio; }
    void SetMultipleSelection(bool value);
    void SetOnError(std::function<void(void*, TRQError&)> handler);

    std::function<void(TRQImageListView*, int listIndex, int slotIndex, bool selected)> OnSlotClick;
    std::function<void(TRQImageListView*, int listIndex, int slotIndex)> OnSlotDblClick;
    // Raised by the layout when the widest row has grown (its pictures
    // arrived, slots were added), with that row's width.
    std::function<void(int widestRow)> OnWidestRowGrown;
    // The width of the widest row, as the last layout found it.
    int WidestRowWidth() const { return WidestRow; }

    // Lays the inner panel, rows and titles out.
    void LayoutView();
    // Has every row make the slots in or near the viewport (the rows make
    // the others as they are scrolled to).
    void MakeSlotsInView();
    // The slot handlers of the rows (public for other senders).
    void RowSlotClick(TRQImageSlotList* row, int slotIndex);
    void RowSlotDblClick(TRQImageSlotList* row, int slotIndex);

    static constexpr int kHorizontalEdge = 2;
    static constexpr int kVerticalEdge = 2;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CheckList(int listIndex, const char* function, const char* detailsName);
    void Report(const std::string& message, std::uint8_t type, const std::string& function, const std::string& details,
                bool silent);
    void RebuildRows();
    void ConfigureRow(TRQImageSlotList* row);
    void PlaceRows();
    void ScrollBoxResized();
    void UpdateFractions();
    int InnerHeight() const;
    int IndexOfRow(TRQImageSlotList* row) const;

    QScrollArea* Scroll = nullptr;
    int WidestRow = 0;
    QWidget* Inner = nullptr;
    std::vector<TRQImageSlotList*> Rows;
    std::vector<TRQRowSplitter*> Splitters;
    std::vector<QLabel*> Titles;
    std::vector<int> Heights;
    std::vector<double> Fractions;
    int LastWidth = 0;
    int LastHeight = 0;
    bool Busy = false;
    int UpdateLock = 0;
    int ListCount = 5;
    TColor SelectedColor = 0x00FF0000;
    TColor UnselectedColor = clBtnFace;
    int SlotSpacing = 2;
    bool ShowTitles = true;
    int SlotBorderWidth = 2;
    TRQInfoLocation InfoLocation = rqilOnTop;
    int MarkerSize = 10;
    TColor MarkerColor = 0x000000FF;
    TColor SlotBackgroundColor = clBtnFace;
    TColor EmptySlotColor = 0x00FFFFFF;
    bool SmoothScrolling = false;
    int TextMinSize = 3;
    int TextMaxSize = 14;
    double MaxWHRatio = 1.33;
    bool MultipleSelection = true;
    std::function<void(void*, TRQError&)> OnError;
};

// The 3-pixel handle between two rows; dragging it moves the rows' border.
class TRQRowSplitter : public QWidget {
    Q_OBJECT
public:
    TRQRowSplitter(TRQImageListView* view, int index, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TRQImageListView* View;
    int Index;
    int GrabOffset = 0;
    bool Dragging = false;
};
