/*
 * Keeps a list of status entries and draws the visible ones stacked in a panel. A change to an
 * entry goes through UpdateVisibility, which creates or destroys the form and then has it measure,
 * resize and repaint. The dialog owns the entries and the form works on them by reference. A
 * Height of 0 marks an entry that must be measured again.
 */
#include "capture/qt/CaptureStatusDialog.h"

#include <QFontMetrics>
#include <QPainter>

TRQCaptureStatusDialogForm::TRQCaptureStatusDialogForm(TRQCaptureStatusEntries& entries, int anchorX, int anchorY)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Entries(entries),
      AnchorX(anchorX), AnchorY(anchorY)
{
    setObjectName("RQCaptureStatusDialogForm");
    // Showing the panel must not take the focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(PanelWidth, 317);
}

QFont TRQCaptureStatusDialogForm::TitleFont() const
{
    QFont f = font();
    f.setPointSize(12);
    f.setBold(true);
    return f;
}

QFont TRQCaptureStatusDialogForm::TextFont() const
{
    QFont f = font();
    f.setPointSize(12);
    f.setBold(false);
    return f;
}

void TRQCaptureStatusDialogForm::SetAnchor(int x, int y)
{
    if (x == AnchorX && y == AnchorY) {
        return;
    }
    AnchorX = x;
    AnchorY = y;
    PlaceAtAnchor();
}

// The anchor is the bottom-right corner, so the panel grows upwards: anchor 1000, 700 with height
// 100 puts the top-left at 667, 600.
void TRQCaptureStatusDialogForm::PlaceAtAnchor() { setGeometry(AnchorX - PanelWidth, AnchorY - height(), PanelWidth, height()); }

void TRQCaptureStatusDialogForm::Relayout()
{
    int total = 0;
    const QFontMetrics title(TitleFont());
    const QFontMetrics text(TextFont());
    for (TRQCaptureDeviceDisplayInfo& entry : Entries) {
        if (!entry.Visible) {
            continue;
        }
        if (entry.Height == 0) {
            const int titleHeight = title.height();
            // The rectangle's width sets where the text wraps; its height of 0 does not limit the
            // result.
            const int textHeight =
                text.boundingRect(QRect(0, 0, PanelWidth, 0), Qt::AlignHCenter | Qt::TextWordWrap,
                                  QString::fromStdString(entry.Text))
                    .height();
            MeasureEntry(entry, titleHeight, textHeight);
        }
        total += entry.Height;
    }
    // The new height must be set before PlaceAtAnchor, which reads height().
    resize(PanelWidth, total);
    PlaceAtAnchor();
    update();
}

// Uses the Height and TextTop that Relayout left in the entries and skips the same hidden ones, so
// the boxes fill exactly the height summed there.
void TRQCaptureStatusDialogForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    int top = 0;
    for (const TRQCaptureDeviceDisplayInfo& entry : Entries) {
        if (!entry.Visible) {
            continue;
        }
        painter.setPen(palette().windowText().color());
        // An outline drawn with a one-pixel pen reaches one pixel past the given size, hence the
        // two subtractions.
        painter.drawRect(0, top, PanelWidth - 1, entry.Height - 1);
        painter.setFont(TitleFont());
        painter.drawText(QRect(0, top, PanelWidth, entry.TextTop), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(entry.Title));
        painter.setFont(TextFont());
        painter.drawText(QRect(0, top + entry.TextTop, PanelWidth, entry.Height - entry.TextTop),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(entry.Text));
        top += entry.Height;
    }
}

TRQCaptureStatusDialog::TRQCaptureStatusDialog() = default;

TRQCaptureStatusDialog::~TRQCaptureStatusDialog() = default;

// An index out of range is ignored. An inactive entry is only marked for measuring, which happens
// once it is shown.
void TRQCaptureStatusDialog::SetDeviceText(int index, const std::string& text)
{
    if (index < 0 || index >= kCaptureStatusEntryCount) {
        return;
    }
    TRQCaptureDeviceDisplayInfo& entry = Entries[static_cast<std::size_t>(index)];
    if (entry.Title == text) {
        return;
    }
    entry.Title = text;
    entry.Height = 0;
    entry.TextTop = 0;
    if (entry.Active) {
        UpdateVisibility();
    }
}

void TRQCaptureStatusDialog::SetEntryStatus(int index, bool active, int statusKind, const std::string& text)
{
    if (index < 0 || index >= kCaptureStatusEntryCount) {
        return;
    }
    TRQCaptureDeviceDisplayInfo& entry = Entries[static_cast<std::size_t>(index)];
    // Compared before the new text is stored; a change of status alone keeps the measured height.
    if (entry.Text != text) {
        entry.Height = 0;
    }
    entry.Active = active;
    entry.StatusKind = static_cast<signed char>(statusKind);
    entry.Text = text;
    UpdateVisibility();
}

void TRQCaptureStatusDialog::SetAnchor(int x, int y)
{
    if (x == AnchorX && y == AnchorY) {
        return;
    }
    AnchorX = x;
    AnchorY = y;
    if (Form) {
        Form->SetAnchor(x, y);
    }
}

void TRQCaptureStatusDialog::SetVisible(bool visible)
{
    if (visible && !Form) {
        // Entries is declared before Form, so the form is destroyed first and its reference stays
        // valid.
        Form = std::make_unique<TRQCaptureStatusDialogForm>(Entries, AnchorX, AnchorY);
        Form->show();
    } else if (!visible) {
        Form.reset();
    }
}

// Visibility is settled first, because Relayout skips hidden entries and needs an existing form.
void TRQCaptureStatusDialog::UpdateVisibility()
{
    SetVisible(UpdateEntryVisibility(Entries, ShownStatusKinds));
    if (Form) {
        Form->Relayout();
    }
}
