#pragma once
// The layout of a status bar with rows of panels: rows stack upwards from the
// bottom and the bar's height follows the visible rows; each panel is fixed,
// a spring sharing the row's remaining width, or fitted to its content; the
// bar finds the panel under a point. Text widths come through a width
// function, changes go out as rectangles to repaint.

#include "settings/ControlTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRQStatusBarRow;
class TRQCustomStatusBarModel;

struct TRQPanelFont {
    TColor Color = clWindowText;
    bool Bold = false;
    friend bool operator==(const TRQPanelFont&, const TRQPanelFont&) = default;
};

class TRQStatusPanel {
public:
    explicit TRQStatusPanel(TRQStatusBarRow* row) : row_(row) {}

    TRQStatusBarRow* GetRow() const { return row_; }
    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    TRect Bounds() const { return TRect{left_, top_, left_ + width_, top_ + height_}; }

    std::uint8_t GetAlignment() const { return alignment_; }
    void SetAlignment(std::uint8_t value);  // 0 left, 1 right, 2 centre
    std::uint8_t GetBevel() const { return bevel_; }
    void SetBevel(std::uint8_t value);  // 0 none, 1 lowered, 2 raised
    int GetBevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    std::uint8_t GetSizeMode() const { return sizeMode_; }
    void SetSizeMode(std::uint8_t value);  // 0 fixed, 1 spring, 2 fitted
    void SetWidth(int value);              // used while the size mode is fixed
    int GetMinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    int GetMaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value);
    int GetMargin() const { return margin_; }
    void SetMargin(int value);
    const TRQPanelFont& GetFont() const { return font_; }
    void SetFont(const TRQPanelFont& font);
    // The glyph: an image number of the bar's owner (0 none) and its size.
    int GetGlyph() const { return glyph_; }
    int GetGlyphWidth() const { return glyphWidth_; }
    int GetGlyphHeight() const { return glyphHeight_; }
    void SetGlyph(int glyph, int width, int height);
    TColor GetColor() const { return color_; }
    void SetColor(TColor color);
    bool GetShowProgress() const { return showProgress_; }
    void SetShowProgress(bool value);
    int GetProgressMin() const { return progressMin_; }
    int GetProgressMax() const { return progressMax_; }
    int GetProgressPos() const { return progressPos_; }
    void SetProgressMin(int value);
    void SetProgressMax(int value);
    void SetProgressPos(int value);
    TColor GetProgressColor() const { return progressColor_; }
    void SetProgressColor(TColor color);
    const std::string& GetProgressText() const { return progressText_; }
    void SetProgressText(const std::string& text);
    // Percent of the progress range (halves away from zero); 0 for an empty range.
    int ProgressPercent() const;

private:
    friend class TRQStatusBarRow;
    friend class TRQCustomStatusBarModel;
    void Repaint();
    void Relayout();
    void Refit();

    TRQStatusBarRow* row_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::uint8_t alignment_ = 0;
    std::uint8_t bevel_ = 1;
    int bevelWidth_ = 1;
    std::string text_;
    bool visible_ = true;
    std::uint8_t sizeMode_ = 1;
    int minWidth_ = 0;
    int maxWidth_ = 0;
    int margin_ = 0;
    TRQPanelFont font_;
    int glyph_ = 0, glyphWidth_ = 0, glyphHeight_ = 0;
    TColor color_ = clBtnFace;
    bool showProgress_ = false;
    int progressMin_ = 0, progressMax_ = 100, progressPos_ = 0;
    TColor progressColor_ = clNavy;
    std::string progressText_;
};

class TRQStatusBarRow {
public:
    explicit TRQStatusBarRow(TRQCustomStatusBarModel* bar) : bar_(bar) {}

    TRQCustomStatusBarModel* GetBar() const { return bar_; }
    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetHeight(int value);
    int GetPanelCount() const { return static_cast<int>(panels_.size()); }
    void SetPanelCount(int value);  // 1 ... 255
    TRQStatusPanel* GetPanel(int index) const;
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    // Lays the panels out in the row.
    void Layout();

private:
    friend class TRQCustomStatusBarModel;
    TRQCustomStatusBarModel* bar_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 20;
    std::vector<std::unique_ptr<TRQStatusPanel>> panels_;
    bool visible_ = true;
};

class TRQCustomStatusBarModel {
public:
    TRQCustomStatusBarModel() = default;
    virtual ~TRQCustomStatusBarModel() = default;
    TRQCustomStatusBarModel(const TRQCustomStatusBarModel&) = delete;
    TRQCustomStatusBarModel& operator=(const TRQCustomStatusBarModel&) = delete;

    int GetRowCount() const { return static_cast<int>(rows_.size()); }
    void SetRowCount(int value);  // 1 ... 255
    TRQStatusBarRow* GetRow(int index) const;
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // The bar's width changed: realign.
    void SetWidth(int width);
    // Lays out rows and panels and sets the height.
    void Realign();

    virtual bool HitTest(int x, int y, int& row, int& panel) const;
    virtual void PanelMouseDown(int button, unsigned shift, int x, int y, int row, int panel);
    virtual void PanelMouseMove(unsigned shift, int x, int y, int row, int panel);
    virtual bool ShowHintText(const std::string& text);
    virtual void MouseEnterLeave();

    // Mouse input in bar coordinates.
    void MouseDown(int button, unsigned shift, int x, int y);
    void MouseMove(unsigned shift, int x, int y);
    void MouseEnter();
    void MouseLeave();
    bool IsMouseInside() const { return mouseInside_; }

    // Width of a text in a panel's font; without it fitted panels measure no text.
    std::function<int(const TRQPanelFont& font, const std::string& text)> TextWidth;
    // A rectangle of the bar to repaint (an empty rectangle: all).
    std::function<void(const TRect& rect)> OnInvalidate;
    // The height changed (Realign).
    std::function<void(int height)> OnHeightChanged;

    // Recomputes the width of a fitted panel.
    void RefitPanel(TRQStatusPanel& panel);
    void Invalidate(const TRect& rect);

private:
    std::vector<std::unique_ptr<TRQStatusBarRow>> rows_;
    int width_ = 0;
    int height_ = 0;
    TPoint lastMouse_{-1, -1};
    bool mouseInside_ = false;
};

// The colour with its HSV value multiplied by factor (clamped), as plain
// 0x00BBGGRR.
TColor ShadeColor(TColor color, double factor);
// The colours of the shaded progress bar's pixel rows (shade 30: the top row
// about 30 % brighter, the bottom one 30 % darker) and its filled width.
std::vector<TColor> ShadedBarRows(TColor color, int height, int shade = 30);
int ShadedBarFillEnd(int left, int right, int percent);
