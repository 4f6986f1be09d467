/*
 * Models a status bar of rows and panels without drawing anything itself. Panel setters drop
 * unchanged values and then ask for what the change requires: Repaint for looks, Refit for content
 * that affects an automatic width, Relayout for positions. Row and bar changes lead to Realign,
 * which stacks the rows and has each one lay out its panels. Hit testing walks the same geometry
 * to route mouse calls to a panel, and the free functions at the end compute the colors and fill
 * of a shaded progress bar.
 */
#include "controls/StatusBarModel.h"

#include "controls/NumberOperations.h"

#include <algorithm>
#include <cmath>

// ---- panel ----

void TRQStatusPanel::Repaint()
{
    if (row_ && row_->GetBar())
        row_->GetBar()->Invalidate(Bounds());
}

void TRQStatusPanel::Relayout()
{
    if (row_)
        row_->Layout();
}

// Has an effect only in size mode 2, as RefitPanel returns at once for other modes.
void TRQStatusPanel::Refit()
{
    if (row_ && row_->GetBar())
        row_->GetBar()->RefitPanel(*this);
}

void TRQStatusPanel::SetAlignment(std::uint8_t value)
{
    if (alignment_ == value)
        return;
    alignment_ = value;
    Repaint();
}

void TRQStatusPanel::SetBevel(std::uint8_t value)
{
    if (bevel_ == value)
        return;
    bevel_ = value;
    Repaint();
}

void TRQStatusPanel::SetBevelWidth(int value)
{
    value = std::clamp(value, 1, 5);
    if (bevelWidth_ == value)
        return;
    bevelWidth_ = value;
    Refit();
    Repaint();
}

void TRQStatusPanel::SetText(const std::string& text)
{
    if (text_ == text)
        return;
    text_ = text;
    Refit();
    Repaint();
}

void TRQStatusPanel::SetVisible(bool value)
{
    if (visible_ == value)
        return;
    visible_ = value;
    Relayout();
}

void TRQStatusPanel::SetSizeMode(std::uint8_t value)
{
    if (sizeMode_ == value)
        return;
    sizeMode_ = value;
    // Refit comes first so that a panel entering mode 2 has its fitted width when the row is laid
    // out. Relayout is still needed, because Refit does nothing for the other modes or for an
    // unchanged width.
    Refit();
    Relayout();
}

void TRQStatusPanel::SetWidth(int value)
{
    // Outside mode 0 the width is computed by Layout or RefitPanel, so a value set by hand is
    // ignored.
    if (sizeMode_ != 0)
        return;
    value = std::max(1, value);
    if (width_ == value)
        return;
    width_ = value;
    Relayout();
}

void TRQStatusPanel::SetMinWidth(int value)
{
    value = std::max(0, value);
    if (minWidth_ == value)
        return;
    minWidth_ = value;
    // A maximum of 0 means no limit. Otherwise the limit set last wins and drags the other along:
    // with a maximum of 50, a minimum of 80 raises the maximum to 80. SetMaxWidth does the
    // reverse, which keeps the minimum from exceeding an active maximum.
    if (maxWidth_ > 0 && minWidth_ > maxWidth_)
        maxWidth_ = minWidth_;
    Refit();
}

void TRQStatusPanel::SetMaxWidth(int value)
{
    value = std::max(0, value);
    if (maxWidth_ == value)
        return;
    maxWidth_ = value;
    if (maxWidth_ > 0 && maxWidth_ < minWidth_)
        minWidth_ = maxWidth_;
    Refit();
}

void TRQStatusPanel::SetMargin(int value)
{
    value = std::clamp(value, 0, 5);
    if (margin_ == value)
        return;
    margin_ = value;
    Refit();
    Repaint();
}

void TRQStatusPanel::SetFont(const TRQPanelFont& font)
{
    if (font_ == font)
        return;
    font_ = font;
    Refit();
    Repaint();
}

void TRQStatusPanel::SetGlyph(int glyph, int width, int height)
{
    if (glyph_ == glyph && glyphWidth_ == width && glyphHeight_ == height)
        return;
    glyph_ = glyph;
    // Without a glyph the size is stored as 0, whatever was passed.
    glyphWidth_ = glyph ? width : 0;
    glyphHeight_ = glyph ? height : 0;
    Refit();
    Repaint();
}

void TRQStatusPanel::SetColor(TColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    Repaint();
}

void TRQStatusPanel::SetShowProgress(bool value)
{
    if (showProgress_ == value)
        return;
    showProgress_ = value;
    Repaint();
}

void TRQStatusPanel::SetProgressMin(int value)
{
    if (progressMin_ == value)
        return;
    progressMin_ = value;
    // The other end has to move before the clamp, since std::clamp requires its lower bound not to
    // exceed the upper. With range 0 to 100 and position 40, a new minimum of 150 gives maximum
    // 150 and position 150.
    if (progressMax_ < value)
        progressMax_ = value;
    progressPos_ = std::clamp(progressPos_, progressMin_, progressMax_);
    Repaint();
}

void TRQStatusPanel::SetProgressMax(int value)
{
    if (progressMax_ == value)
        return;
    progressMax_ = value;
    if (progressMin_ > value)
        progressMin_ = value;
    progressPos_ = std::clamp(progressPos_, progressMin_, progressMax_);
    Repaint();
}

void TRQStatusPanel::SetProgressPos(int value)
{
    value = std::clamp(value, progressMin_, progressMax_);
    if (progressPos_ == value)
        return;
    progressPos_ = value;
    Repaint();
}

void TRQStatusPanel::SetProgressColor(TColor color)
{
    if (progressColor_ == color)
        return;
    progressColor_ = color;
    Repaint();
}

void TRQStatusPanel::SetProgressText(const std::string& text)
{
    if (progressText_ == text)
        return;
    progressText_ = text;
    Repaint();
}

int TRQStatusPanel::ProgressPercent() const
{
    // An empty range would divide by zero, so it counts as 0 percent.
    if (progressMax_ == progressMin_)
        return 0;
    // The factor 100.0 makes this a floating-point division: position 1 in a range of 0 to 8 gives
    // 12.5, which rounds to 13.
    const double percent = (progressPos_ - progressMin_) * 100.0 / (progressMax_ - progressMin_);
    return static_cast<int>(RoundToMultiple(1, percent));
}

// ---- row ----

void TRQStatusBarRow::SetHeight(int value)
{
    if (height_ == value)
        return;
    height_ = value;
    if (bar_)
        bar_->Realign();
}

void TRQStatusBarRow::SetPanelCount(int value)
{
    value = std::clamp(value, 1, 255);
    if (value == GetPanelCount())
        return;
    // Panels are dropped and added at the end. Those that stay keep their addresses, while a
    // pointer to a dropped panel becomes invalid.
    while (GetPanelCount() > value)
        panels_.pop_back();
    while (GetPanelCount() < value)
        panels_.push_back(std::make_unique<TRQStatusPanel>(this));
    Layout();
}

TRQStatusPanel* TRQStatusBarRow::GetPanel(int index) const
{
    return index >= 0 && index < GetPanelCount() ? panels_[static_cast<std::size_t>(index)].get() : nullptr;
}

void TRQStatusBarRow::SetVisible(bool value)
{
    if (visible_ == value)
        return;
    visible_ = value;
    if (bar_)
        bar_->Realign();
}

// Works in two passes: the first adds up the fixed widths and counts the visible springs (size
// mode 1), the second places the panels from left to right and shares out what is left.
void TRQStatusBarRow::Layout()
{
    int springs = 0;
    int sum = 0;
    for (const auto& panel : panels_) {
        if (!panel->visible_)
            continue;
        if (panel->sizeMode_ == 1)
            ++springs;
        else
            sum += panel->width_;
    }
    // When the fixed panels are wider than the row, springs get width 0 and the fixed ones run
    // past its right edge.
    int remaining = std::max(0, width_ - sum);
    int x = left_;
    for (const auto& panel : panels_) {
        panel->left_ = x;
        panel->top_ = top_;
        panel->height_ = height_;
        // A hidden panel receives a position but takes no space, and keeps its old width.
        if (!panel->visible_)
            continue;
        if (panel->sizeMode_ == 1) {
            // Dividing the current rest by the springs still to come leaves no pixel over: 100
            // pixels for three springs become 33, 33 and 34.
            panel->width_ = springs > 0 ? remaining / springs : 0;
            remaining -= panel->width_;
            --springs;
        }
        x += panel->width_;
    }
    if (bar_)
        bar_->Invalidate(TRect{});
}

// ---- bar ----

void TRQCustomStatusBarModel::SetRowCount(int value)
{
    value = std::clamp(value, 1, 255);
    if (value == GetRowCount())
        return;
    while (GetRowCount() > value)
        rows_.pop_back();
    while (GetRowCount() < value)
        rows_.push_back(std::make_unique<TRQStatusBarRow>(this));
    Realign();
}

TRQStatusBarRow* TRQCustomStatusBarModel::GetRow(int index) const
{
    return index >= 0 && index < GetRowCount() ? rows_[static_cast<std::size_t>(index)].get() : nullptr;
}

void TRQCustomStatusBarModel::SetWidth(int width)
{
    if (width_ == width)
        return;
    width_ = width;
    Realign();
}

void TRQCustomStatusBarModel::Realign()
{
    int y = 0;
    // Rows are stacked from the last index to the first, so the last row lies at the top. HitTest
    // must walk in the same order.
    for (int i = GetRowCount() - 1; i >= 0; --i) {
        TRQStatusBarRow& row = *rows_[static_cast<std::size_t>(i)];
        row.left_ = 0;
        row.width_ = width_;
        row.top_ = y;
        if (row.visible_)
            y += row.height_;
        // Hidden rows are laid out as well, though they add nothing to the height.
        row.Layout();
    }
    const bool changed = height_ != y;
    // Stored before the callback, so a handler that reads the model or triggers another Realign
    // meets the new height.
    height_ = y;
    if (changed && OnHeightChanged)
        OnHeightChanged(height_);
    Invalidate(TRect{});
}

void TRQCustomStatusBarModel::RefitPanel(TRQStatusPanel& panel)
{
    if (panel.sizeMode_ != 2)
        return;
    int content = panel.glyph_ ? panel.glyphWidth_ : 0;
    // Glyph and text do not add up; the wider one decides. Glyph 16, text 40, bevel width 1 and
    // margin 2 give 40 + 2 + 4 = 46. Without a TextWidth callback the text is left out.
    if (!panel.text_.empty() && TextWidth)
        content = std::max(content, TextWidth(panel.font_, panel.text_));
    int width = content + 2 * panel.bevelWidth_ + 2 * panel.margin_;
    width = std::max(width, panel.minWidth_);
    if (panel.maxWidth_ > 0)
        width = std::min(width, panel.maxWidth_);
    if (width == panel.width_)
        return;
    // Written directly, because SetWidth ignores panels that are not in mode 0.
    panel.width_ = width;
    if (panel.row_)
        panel.row_->Layout();
}

void TRQCustomStatusBarModel::Invalidate(const TRect& rect)
{
    if (OnInvalidate)
        OnInvalidate(rect);
}

// Turns a point into row and panel indexes by subtracting the sizes of the visible rows and panels
// it passes. On false, row may still hold an index, namely when the point lies to the right of the
// last visible panel.
bool TRQCustomStatusBarModel::HitTest(int x, int y, int& row, int& panel) const
{
    row = -1;
    panel = -1;
    if (x < 0 || y < 0)
        return false;
    for (int r = GetRowCount() - 1; r >= 0; --r) {
        const TRQStatusBarRow& current = *rows_[static_cast<std::size_t>(r)];
        if (!current.visible_)
            continue;
        // The lower edge is exclusive: with two visible rows of height 20, y = 20 leaves 0 and
        // falls into the second one from the top.
        if (current.height_ > y) {
            row = r;
            break;
        }
        y -= current.height_;
    }
    if (row < 0)
        return false;
    const TRQStatusBarRow& current = *rows_[static_cast<std::size_t>(row)];
    for (int p = 0; p < current.GetPanelCount(); ++p) {
        const TRQStatusPanel& candidate = *current.panels_[static_cast<std::size_t>(p)];
        if (!candidate.visible_)
            continue;
        // Counts from x = 0, which relies on Realign placing each row at left 0.
        if (candidate.width_ > x) {
            panel = p;
            return true;
        }
        x -= candidate.width_;
    }
    return false;
}

// MouseDown and MouseMove call the first two after a successful hit test, so both indexes they
// pass are valid.
void TRQCustomStatusBarModel::PanelMouseDown(int, unsigned, int, int, int, int) {}
void TRQCustomStatusBarModel::PanelMouseMove(unsigned, int, int, int, int) {}
bool TRQCustomStatusBarModel::ShowHintText(const std::string&) { return false; }
void TRQCustomStatusBarModel::MouseEnterLeave() {}

void TRQCustomStatusBarModel::MouseDown(int button, unsigned shift, int x, int y)
{
    int row = -1, panel = -1;
    if (HitTest(x, y, row, panel))
        PanelMouseDown(button, shift, x, y, row, panel);
}

void TRQCustomStatusBarModel::MouseMove(unsigned shift, int x, int y)
{
    if (!mouseInside_)
        MouseEnter();
    // Repeated moves at the position last delivered to a panel are dropped.
    if (lastMouse_ == TPoint{x, y})
        return;
    int row = -1, panel = -1;
    if (!HitTest(x, y, row, panel))
        return;
    PanelMouseMove(shift, x, y, row, panel);
    lastMouse_ = TPoint{x, y};
}

void TRQCustomStatusBarModel::MouseEnter()
{
    if (mouseInside_)
        return;
    mouseInside_ = true;
    MouseEnterLeave();
}

void TRQCustomStatusBarModel::MouseLeave()
{
    if (!mouseInside_)
        return;
    mouseInside_ = false;
    MouseEnterLeave();
}

// ---- shading ----

TColor ShadeColor(TColor color, double factor)
{
    // Red sits in the lowest byte, then green, then blue; higher bits are ignored and come out as
    // 0.
    const double r = (color & 0xFF) / 255.0;
    const double g = ((color >> 8) & 0xFF) / 255.0;
    const double b = ((color >> 16) & 0xFF) / 255.0;
    const double maximum = std::max({r, g, b});
    const double minimum = std::min({r, g, b});
    double h = 0;
    // The color is taken apart into hue, saturation and value so that only the value is scaled.
    // Black has maximum 0 and gets saturation 0 instead of a division by zero.
    const double s = maximum > 0 ? (maximum - minimum) / maximum : 0;
    double v = maximum;
    const double delta = maximum - minimum;
    if (delta > 0) {
        if (maximum == r)
            h = (g - b) / delta / 6.0;
        else if (maximum == g)
            h = (2.0 + (b - r) / delta) / 6.0;
        else
            h = (4.0 + (r - g) / delta) / 6.0;
        // Hues between magenta and red come out negative: red 255, green 0, blue 255 gives -1/6,
        // which wraps to 5/6.
        if (h < 0)
            h += 1.0;
        if (h >= 1.0)
            h -= 1.0;
    }
    // Pure red with factor 1.5 stays at full value, since brightening stops at 1.
    v = std::clamp(v * factor, 0.0, 1.0);
    // With saturation 0 these remain as they are, so a gray stays gray.
    double rr = v, gg = v, bb = v;
    if (s > 0) {
        double hh = h * 6.0;
        int sector = static_cast<int>(hh);
        if (sector >= 6)
            sector = 0;
        const double f = hh - sector;
        const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (sector) {
        case 0:
            rr = v, gg = t, bb = p;
            break;
        case 1:
            rr = q, gg = v, bb = p;
            break;
        case 2:
            rr = p, gg = v, bb = t;
            break;
        case 3:
            rr = p, gg = q, bb = v;
            break;
        case 4:
            rr = t, gg = p, bb = v;
            break;
        default:
            rr = v, gg = p, bb = q;
            break;
        }
    }
    // Fractions are cut, not rounded: pure red with factor 0.5 gives 127.5 and thus 127.
    const auto byte = [](double c) { return static_cast<TColor>(static_cast<int>(c * 255.0)) & 0xFF; };
    return byte(rr) | (byte(gg) << 8) | (byte(bb) << 16);
}

std::vector<TColor> ShadedBarRows(TColor color, int height, int shade)
{
    std::vector<TColor> rows;
    if (height <= 0)
        return rows;
    const double half = height * 0.5;
    const double k = shade * 0.01;
    for (int y = 0; y < height; ++y) {
        // Runs from 1 + k in the first row through 1 at the middle. Height 10 and shade 50 give
        // 1.5 at y = 0, 1.0 at y = 5 and 0.6 at y = 9.
        const double factor = 1.0 - (y - half) / half * k;
        rows.push_back(ShadeColor(color, factor));
    }
    return rows;
}

int ShadedBarFillEnd(int left, int right, int percent)
{
    // Multiplying before dividing keeps the integer result exact up to the final cut: from 10 to
    // 60 at 33 percent, 1650 / 100 gives 16 and the fill ends at 26. Percentages outside 0 to 100
    // end at left or right.
    return left + (right - left) * std::clamp(percent, 0, 100) / 100;
}
