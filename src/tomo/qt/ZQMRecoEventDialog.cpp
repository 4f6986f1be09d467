/*
 * Shows reconstruction-task events in a small notice window and removes each one once it is
 * answered. The dialog object owns the event model; the model's OnRefresh leads to Refreshed,
 * which creates, fills or drops the window. The window turns the events into laid-out blocks,
 * paints them from the stored rectangles and tests clicks against the same rectangles. A click
 * travels back to the dialog, which removes the event from the model and refreshes again.
 */
#include "tomo/qt/ZQMRecoEventDialog.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSysInfo>

#include <algorithm>

#include "settings/Translator.h"

namespace {

// Right and Bottom lie just past the area: Left 10 and Right 110 give a width of 100, and
// QRect::right() is then 109.
QRect ToQRect(const TRQFormRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

}  // namespace

TZQMRecoEventDialogForm::TZQMRecoEventDialogForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("ZQMRecoEventDialogForm");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(p);
    // This height is only a start value; LayoutItems replaces it with that of the blocks.
    resize(ItemWidth, 266);
}

// LayoutItems measures with this font and paintEvent draws with it. If the two differed, wrapped
// text would no longer fit its rectangle.
QFont TZQMRecoEventDialogForm::TextFont()
{
    QFont font("Arial");
    font.setPointSize(10);
    return font;
}

QFont TZQMRecoEventDialogForm::ButtonFont()
{
    QFont font("MS Sans Serif");
    font.setPointSize(8);
    return font;
}

void TZQMRecoEventDialogForm::SetAnchor(TRQFormPoint point)
{
    if (point == Anchor) {
        return;
    }
    Anchor = point;
    Reposition();
}

void TZQMRecoEventDialogForm::SetTaskInfos(const std::vector<TZQMRecoEventTaskInfo>& infos)
{
    ItemList.clear();
    for (const TZQMRecoEventTaskInfo& info : infos) {
        TZQMRecoEventDisplayItem item;
        // Info goes in first, because BuildRecoEventItem gets nothing but the item and the
        // translator.
        item.Info = info;
        BuildRecoEventItem(item, [](const std::string& text) { return Translate(text); });
        ItemList.push_back(item);
    }
    LayoutItems();
}

void TZQMRecoEventDialogForm::LayoutItems()
{
    // Works on a copy, so the public Measurer stays as the owner set it. Each unset function gets
    // its own default, so an owner may supply just one of them.
    TZQMRecoEventMeasurer measurer = Measurer;
    if (!measurer.TextHeight) {
        measurer.TextHeight = [](const std::string& text, int width) {
            const QFontMetrics metrics(TextFont());
            // The width makes the text wrap; the height of 100000 is only a bound large enough not
            // to matter.
            return metrics
                .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, QString::fromStdString(text))
                .height();
        };
    }
    if (!measurer.CaptionWidth) {
        measurer.CaptionWidth = [](const std::string& caption) {
            return QFontMetrics(ButtonFont()).horizontalAdvance(QString::fromStdString(caption));
        };
    }
    const int height = LayoutRecoEventItems(ItemList, ItemWidth, measurer);
    // Keeps the window at least one pixel high, even when the layout gives 0.
    resize(ItemWidth, std::max(height, 1));
    // Must follow the resize, because Reposition computes the corner from the current height().
    Reposition();
    update();
}

void TZQMRecoEventDialogForm::Reposition()
{
    const TRQFormRect r = RecoEventFormBounds(Anchor, ItemWidth, height());
    move(r.Left, r.Top);
}

void TZQMRecoEventDialogForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const TZQMRecoEventDisplayItem& item : ItemList) {
        const QRect block = ToQRect(item.ItemRect);
        painter.setPen(QColor(160, 160, 160));
        // QRect::bottom() is the last row inside the rectangle, so the separator belongs to its
        // own block and not to the next.
        painter.drawLine(block.bottomLeft(), block.bottomRight());
        painter.setPen(Qt::black);
        painter.setFont(TextFont());
        painter.drawText(ToQRect(item.TextRect), Qt::TextWordWrap,
                         QString::fromStdString(item.Text).replace("\r\n", "\n"));
        painter.setFont(ButtonFont());
        for (int b = 0; b < item.ButtonCount; ++b) {
            const QRect button = ToQRect(item.ButtonRects[b]);
            painter.fillRect(button, QColor(225, 225, 225));
            painter.setPen(QColor(120, 120, 120));
            // With a one-pixel pen drawRect covers one pixel more than the given width and height.
            // For a button 80 wide, passing 79 keeps the frame on columns 0 to 79.
            painter.drawRect(button.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            painter.drawText(button, Qt::AlignCenter, QString::fromStdString(item.ButtonCaptions[b]));
        }
    }
}

void TZQMRecoEventDialogForm::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    for (const TZQMRecoEventDisplayItem& item : ItemList) {
        for (int b = 0; b < item.ButtonCount; ++b) {
            if (ToQRect(item.ButtonRects[b]).contains(p)) {
                if (OnButtonClick) {
                    // The handler may replace the blocks: it gets its own copy.
                    const TZQMRecoEventTaskInfo info = item.Info;
                    OnButtonClick(info, b);
                }
                // The handler may have replaced ItemList, so the loops must not go on after it.
                return;
            }
        }
    }
}

TZQMRecoEventDialog::TZQMRecoEventDialog()
{
    EventModel.ComputerName = QSysInfo::machineHostName().toStdString();
    EventModel.OnRefresh = [this](bool visible, const std::vector<TZQMRecoEventTaskInfo>& shown) {
        Refreshed(visible, shown);
    };
}

TZQMRecoEventDialog::~TZQMRecoEventDialog()
{
    // Detached first, so that the model cannot call Refreshed while the members are being
    // destroyed.
    EventModel.OnRefresh = nullptr;
    delete FormWindow.data();
}

void TZQMRecoEventDialog::SetAnchor(TRQFormPoint point)
{
    if (point == Anchor) {
        return;
    }
    // Kept even without a window; Refreshed hands it to the next one it makes.
    Anchor = point;
    if (FormWindow) {
        FormWindow->SetAnchor(point);
    }
}

void TZQMRecoEventDialog::Refreshed(bool visible, const std::vector<TZQMRecoEventTaskInfo>& shown)
{
    if (!visible) {
        // The window exists only while something is shown; it may be the one
        // whose click led here, so it goes once its event is handled.
        if (FormWindow) {
            FormWindow->hide();
            FormWindow->OnButtonClick = nullptr;
            FormWindow->deleteLater();
            // Cleared at once, although the widget lives until the event loop deletes it: Form()
            // now gives null, and the next visible refresh makes a new window.
            FormWindow.clear();
        }
        return;
    }
    if (!FormWindow) {
        FormWindow = new TZQMRecoEventDialogForm();
        // Measurer and ItemWidth must be in place before SetTaskInfos below, which lays out the
        // blocks with them.
        FormWindow->Measurer = Measurer;
        FormWindow->ItemWidth = ItemWidth;
        FormWindow->SetAnchor(Anchor);
        FormWindow->OnButtonClick = [this](const TZQMRecoEventTaskInfo& info, int button) {
            if (button == 0 && OnOpenSlices) {
                OnOpenSlices(info);
            }
            // Either answer settles the event: it leaves the notice.
            EventModel.RemoveTaskInfos([&](const TZQMRecoEventTaskInfo& i) {
                // Time, patient and kind together identify an event; entries that agree in all
                // three are removed together.
                return i.EventTime == info.EventTime && i.PatientGuid == info.PatientGuid &&
                       i.EventKind == info.EventKind;
            });
            EventModel.RefreshEvents();
        };
    }
    // Filled before it is shown, so the window appears with its final size and place.
    FormWindow->SetTaskInfos(shown);
    FormWindow->show();
}
