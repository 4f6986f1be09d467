#pragma once
// An image button from which the user drags out a grid of cells to choose
// columns × rows: pressing the left button opens the pop-up next to the
// button, moving with the button held grows the grid and the selection, and
// releasing reports the size (OnSizeSelected) or a cancel
// (OnSelectionCancelled). The pop-up is a tool-tip window that never takes the
// focus.

#include "controls/GridSelectorModel.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

enum TRQGridSelectorStyle { gssButton = 0, gssFlat = 1 };

class TFormGridSelector : public QWidget {
    Q_OBJECT
public:
    explicit TFormGridSelector(QWidget* owner);

    TRQGridPopupModel& Model() { return model_; }
    const TRQGridPopupModel& Model() const { return model_; }
    TColor SelectedColor = 0x800000;  // clNavy
    TColor ClearColor = 0xFFFFFF;
    TColor InvalidCellColor = 0xE0E0E0;
    // Moves and sizes the window to the model's bounds, then repaints.
    void UpdateBounds();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TRQGridPopupModel model_;
};

class TRQGridSelector : public QWidget {
    Q_OBJECT
public:
    explicit TRQGridSelector(QWidget* parent = nullptr);
    ~TRQGridSelector() override;

    TRQGridSelectorModel& Model() { return model_; }
    const TRQGridSelectorModel& Model() const { return model_; }

    TColor GetSelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor color);
    TColor GetClearColor() const { return clearColor_; }
    void SetClearColor(TColor color);
    TColor GetInvalidCellColor() const { return invalidCellColor_; }
    void SetInvalidCellColor(TColor color);
    TRQGridSelectorStyle GetStyle() const { return style_; }
    void SetStyle(TRQGridSelectorStyle style);
    bool GetForcedDown() const { return forcedDown_; }
    void SetForcedDown(bool down);
    void SetUpImage(const QImage& image);
    void SetDownImage(const QImage& image);
    void SetDisabledImage(const QImage& image);
    const QImage& GetUpImage() const { return upImage_; }
    bool IsPressed() const { return pressed_; }
    bool IsHot() const { return hot_; }
    // The open pop-up; null while closed.
    TFormGridSelector* GetPopup() const { return popup_; }
    // The desktop work area the pop-up is fitted to (the screen's available
    // geometry by default).
    std::function<TRect()> WorkArea;

    std::function<void(TRQGridSelector* sender, int columns, int rows)> OnSizeSelected;
    std::function<void(TRQGridSelector* sender)> OnSelectionCancelled;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TRect ButtonOnScreen() const;
    void PassSettings();

    TRQGridSelectorModel model_;
    TColor selectedColor_ = 0xC0DCC0;
    TColor clearColor_ = 0xF0FBFF;
    TColor invalidCellColor_ = 0xE0E0E0;
    TRQGridSelectorStyle style_ = gssButton;
    bool forcedDown_ = false;
    bool pressed_ = false;
    bool hot_ = false;
    QImage upImage_;
    QImage downImage_;
    QImage disabledImage_;
    QPointer<TFormGridSelector> popup_;
};
