/*
 * Keeps five name parts, their edit boxes and one combined line in step. Typing in a field stores
 * its text in parts_ and rebuilds the line; the setters go through SetPart, which writes the part,
 * the field and the line. Focus on the line, caught by the event filter, swaps it for the framed
 * fields, and focus leaving the whole group swaps it back. Both views share the rectangle below
 * the caption strip, which paintEvent fills while editing.
 */
#include "controls/qt/NameEditor.h"

#include "controls/qt/EditBox.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>

TRQNameEditor::TRQNameEditor(QWidget* parent)
    : QWidget(parent), line_(new QLineEdit(this)), panel_(new QFrame(this))
{
    CaptionFont = font();
    CaptionFont.setPointSize(7);
    panel_->setFrameShape(QFrame::Box);
    panel_->setAutoFillBackground(true);
    panel_->hide();
    for (int i = 0; i < 5; ++i) {
        auto* field = new TRQEditBox(panel_);
        field->setFrame(false);
        fields_[static_cast<std::size_t>(i)] = field;
        connect(field, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            parts_[static_cast<std::size_t>(i)] = text.toStdString();
            RebuildLine();
        });
        field->OnExitToRight = [this, i](TRQEditBox*) {
            if (i < 4) {
                fields_[static_cast<std::size_t>(i + 1)]->SetFocusLeft();
            }
        };
        field->OnExitToLeft = [this, i](TRQEditBox*) {
            if (i > 0) {
                fields_[static_cast<std::size_t>(i - 1)]->SetFocusRight();
            }
        };
        // Moving from one field to another keeps the fields open; a next widget outside the five,
        // or none, brings the combined line back.
        field->OnFocusLost = [this](TRQEditBox*, QWidget* next) {
            for (TRQEditBox* other : fields_) {
                if (next == other) {
                    return;
                }
            }
            LeaveEditing();
        };
    }
    line_->installEventFilter(this);
    resize(240, 32);
    Layout();
}

void TRQNameEditor::SetPrefixItems(const std::vector<std::string>& items)
{
    fields_[0]->SetDropDownItems(items);
}

void TRQNameEditor::SetSuffixItems(const std::vector<std::string>& items)
{
    fields_[4]->SetDropDownItems(items);
}

void TRQNameEditor::SetCaptionHeight(int height)
{
    height = ClampCaptionHeight(height);
    if (height == captionHeight_) {
        return;
    }
    // Going from 11 to 20 adds 9 to the control's height, so the area below the captions stays as
    // high as before.
    const int change = height - captionHeight_;
    captionHeight_ = height;
    resize(width(), this->height() + change);
    // A hidden widget gets its resize event only when it is shown, so the geometry is set here as
    // well.
    Layout();
}

void TRQNameEditor::SetPart(int index, const std::string& text)
{
    if (parts_[static_cast<std::size_t>(index)] == text) {
        return;
    }
    parts_[static_cast<std::size_t>(index)] = text;
    // The part is already stored, so the field's textChanged handler is kept from storing it and
    // rebuilding the line a second time.
    QSignalBlocker block(fields_[static_cast<std::size_t>(index)]);
    fields_[static_cast<std::size_t>(index)]->setText(QString::fromStdString(text));
    RebuildLine();
}

void TRQNameEditor::RebuildLine()
{
    line_->setText(QString::fromStdString(CombinedName(parts_[0], parts_[1], parts_[2], parts_[3], parts_[4])));
}

void TRQNameEditor::Layout()
{
    const QRect area(0, captionHeight_, width(), std::max(height() - captionHeight_, 0));
    line_->setGeometry(area);
    panel_->setGeometry(area);
    const QRect client = panel_->contentsRect();
    const std::array<TRect, 5> rects = NameFieldRects(client.width(), client.height());
    for (int i = 0; i < 5; ++i) {
        const TRect& r = rects[static_cast<std::size_t>(i)];
        fields_[static_cast<std::size_t>(i)]->setGeometry(client.left() + r.Left, client.top() + r.Top, r.Width(),
                                                          r.Height());
    }
}

void TRQNameEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

bool TRQNameEditor::IsEditing() const
{
    // Asks for the frame's own hidden state, so the answer holds even while the window around the
    // editor is not shown.
    return !panel_->isHidden();
}

void TRQNameEditor::EnterEditing()
{
    panel_->show();
    panel_->raise();
    // The focus moves on before the line is hidden, because hiding a focused widget makes Qt pass
    // the focus along by itself.
    fields_[0]->SetFocusLeft();
    line_->hide();
    update();
}

void TRQNameEditor::LeaveEditing()
{
    line_->show();
    line_->raise();
    panel_->hide();
    update();
}

bool TRQNameEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == line_ && event->type() == QEvent::FocusIn) {
        EnterEditing();
    }
    return QWidget::eventFilter(watched, event);
}

void TRQNameEditor::paintEvent(QPaintEvent*)
{
    if (!IsEditing()) {
        return;
    }
    QPainter painter(this);
    painter.setFont(CaptionFont);
    const std::string* captions[5] = {&PrefixCaption, &FirstNameCaption, &InitialsCaption, &LastNameCaption,
                                      &SuffixCaption};
    const int offset = (panel_->width() - panel_->contentsRect().width()) / 2;
    for (int i = 0; i < 5; ++i) {
        const QWidget* field = fields_[static_cast<std::size_t>(i)];
        // Clipping to the field's width cuts a long caption off instead of letting it run into the
        // next one.
        const QRect clip(offset + field->x(), 0, field->width(), captionHeight_);
        painter.setClipRect(clip);
        painter.drawText(clip, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(*captions[i]));
    }
}
