/*
 * Implements the window behind a TRQStatusView: the component drives it through
 * IRQStatusViewWindow, and the tooth map's events travel back through owner_. LoadSettings has to
 * run before a placement is recorded, since placed_ gates both KeepPlacement and SaveSettings.
 * Moves and resizes then update sizeInfo_, which the destructor writes out. adjusting_ marks sizes
 * set by the code itself, so that they are neither corrected nor recorded. Closing cuts the link
 * to the component, and the form then deletes itself.
 */
#include "patients/qt/RQStatusViewForm.h"

#include "controls/qt/QtText.h"
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

#include "patients/qt/RQToothMap.h"
#include "settings/Translator.h"

namespace {


// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xFF8000 becomes red 255,
// green 128, blue 0.
QColor ColorOf(TColor color)
{
    const std::uint32_t rgb = ColorToRGB(color);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

TRQStatusViewForm::TRQStatusViewForm(TRQStatusView& owner, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint),
      owner_(&owner)
{
    // Closing deletes the form, and with it runs the destructor that saves the placement. A
    // pointer to the form must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TranslatedText("Status"));
    resize(299, 275);
    // map_ is still null here, so only the form's palette changes; the null check in SetColor
    // allows this early call.
    SetColor(kToothMapBackground);

    map_ = new TRQToothMap(this);
    map_->SetAreaDisplayType(rqadtDarken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map_);

    // The tooth map's events go to the component.
    map_->OnError = [this](void*, TRQError& error) {
        // owner_ is null once closeEvent has run, while the map can still raise events until the
        // form is deleted. The other handlers test it for the same reason.
        if (owner_) owner_->HandleErrorMessage(error);
    };
    map_->OnMouseLeave = [this](void*) {
        if (owner_) owner_->ForwardMouseLeave();
    };
    // The map passes the tooth and the quadrant in these two integers, not pixels; see
    // TRQToothMap::mousePressEvent.
    map_->OnToothMapMouseDown = [this](void*, TMouseButton button, TShiftState shift, int x, int y) {
        if (owner_) owner_->ForwardMouseDown(button, shift, x, y);
    };
    map_->OnToothMapDragOver = [this](void*, QObject* source, int tooth, int quadrant, int x, int y,
                                      TRQDragState state, bool& accept) {
        if (owner_) owner_->ForwardDragOver(source, tooth, quadrant, x, y, state, accept);
    };
    map_->OnToothMapDragDrop = [this](void*, QObject* source, int tooth, int quadrant, int x, int y) {
        if (owner_) owner_->ForwardDragDrop(source, tooth, quadrant, x, y);
    };

    popup_ = new QMenu(this);
    deciduous_ = popup_->addAction(TranslatedText("Deciduous"));
    permanent_ = popup_->addAction(TranslatedText("Permanent"));
    deciduous_->setCheckable(true);
    permanent_->setCheckable(true);
    // SetMapType changes the chart without touching the menu items, so the checks are read from
    // the map again each time the menu opens.
    connect(popup_, &QMenu::aboutToShow, this, [this] { UpdatePopupChecks(); });
    connect(deciduous_, &QAction::triggered, this, [this] { ChooseMapType(rqmtChild); });
    connect(permanent_, &QAction::triggered, this, [this] { ChooseMapType(rqmtAdult); });
    UpdatePopupChecks();
    ApplyLimits();
}

TRQStatusViewForm::~TRQStatusViewForm() { SaveSettings(); }

// Needs the settings path and the store to be set beforehand. Without a store the window gets the
// defaults: left 700, top 100, 300 wide and 200 high.
void TRQStatusViewForm::LoadSettings()
{
    TRQSizeInfo info(700, 100, 300, 200, false);
    if (TRQIniWrapperPtr ini = GetIniWrapper(saveSettingsTo_); ini.Get()) {
        ini->ReadSizeInfo(settingsPath_, "", info, TRQSizeInfo(700, 100, 300, 200, false));
    }
    // Keeps the events of these two calls from recording a half-applied placement, such as the new
    // position with the old size.
    adjusting_ = true;
    move(info.Left, info.Top);
    resize(info.Width, info.Height);
    adjusting_ = false;
    sizeInfo_ = info;
    placed_ = true;
}

void TRQStatusViewForm::SaveSettings()
{
    // Without LoadSettings, sizeInfo_ still holds its initial values, and writing them would
    // overwrite the stored placement.
    if (!placed_) {
        return;
    }
    if (TRQIniWrapperPtr ini = GetIniWrapper(saveSettingsTo_); ini.Get()) {
        ini->WriteSizeInfo(settingsPath_, "", sizeInfo_);
    }
}

void TRQStatusViewForm::ShowWindow() { show(); }

void TRQStatusViewForm::SetColor(TColor color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorOf(color));
    setPalette(palette);
    setAutoFillBackground(true);
    if (map_) {
        map_->SetBackGroundColor(color);
    }
}

// Keeps the limits consistent whatever order the setters are called in: a negative minimum counts
// as 0, and a maximum below its minimum is raised to it. With a minimum width of 700 and a maximum
// of 600, both become 700 and the width is fixed. The fields keep the values as given.
void TRQStatusViewForm::ApplyLimits()
{
    setMinimumSize(std::max(0, minWidth_), std::max(0, minHeight_));
    setMaximumSize(std::max(minWidth_, maxWidth_), std::max(minHeight_, maxHeight_));
}

void TRQStatusViewForm::SetMinWidth(int value)
{
    minWidth_ = value;
    ApplyLimits();
}

void TRQStatusViewForm::SetMaxWidth(int value)
{
    maxWidth_ = value;
    ApplyLimits();
}

void TRQStatusViewForm::SetMinHeight(int value)
{
    minHeight_ = value;
    ApplyLimits();
}

void TRQStatusViewForm::SetMaxHeight(int value)
{
    maxHeight_ = value;
    ApplyLimits();
}

// Works with the whole frame, title bar included, against the screen area left free by taskbars
// and the like. Without any screen the window stays where it is.
void TRQStatusViewForm::ForceToScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect work = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // Right and bottom are computed as left plus width and top plus height because QRect::right()
    // is one less: a work area 1920 wide from 0 gives 1920 here, not 1919.
    const TRQSizeInfo placed =
        ForceStatusViewToScreen(TRQSizeInfo(frame.x(), frame.y(), frame.width(), frame.height(), false),
                                TRQRect{work.left(), work.top(), work.left() + work.width(), work.top() + work.height()});
    // For a top-level window move() places the frame's corner, which matches the frame rectangle
    // passed in. Only the position is applied, never the size.
    move(placed.Left, placed.Top);
}

void TRQStatusViewForm::SetShowDescription(bool value) { map_->SetShowDescription(value); }

void TRQStatusViewForm::SetNumberSystem(TRQToothNumberSystem value) { map_->SetSystem(value); }

void TRQStatusViewForm::SetMapType(TRQToothMapType value) { map_->SetMapType(value); }

TRQToothMapType TRQStatusViewForm::GetMapType() const { return map_->GetMapType(); }

void TRQStatusViewForm::SetChecked(int tooth, bool value) { map_->SetChecked(tooth, value); }

void TRQStatusViewForm::SetHighlightVTArea(int area, bool value) { map_->SetHighlightVTArea(area, value); }

void TRQStatusViewForm::UpdatePopupChecks()
{
    const bool child = map_->GetMapType() == rqmtChild;
    deciduous_->setChecked(child);
    permanent_->setChecked(!child);
}

void TRQStatusViewForm::ChooseMapType(TRQToothMapType type)
{
    try {
        map_->SetMapType(type);
        // Clicking a checkable item toggles it, so choosing the current chart again would leave
        // both items unchecked without this.
        UpdatePopupChecks();
        if (owner_) {
            owner_->ToothMapTypeChanged();
        }
    } catch (const std::exception& e) {
        TRQError error(e, 2, TRQStatusView::kComponent, "MapTypeClick", "", false);
        if (owner_) owner_->HandleErrorMessage(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, TRQStatusView::kComponent, "MapTypeClick", "", false);
        if (owner_) owner_->HandleErrorMessage(error);
    }
}

void TRQStatusViewForm::contextMenuEvent(QContextMenuEvent* event)
{
    UpdatePopupChecks();
    popup_->popup(event->globalPos());
    event->accept();
}

void TRQStatusViewForm::closeEvent(QCloseEvent* event)
{
    // The user closed the window: the component forgets it, and it frees
    // itself (delete on close).
    TRQStatusView* owner = owner_;
    // Cleared before the component is told, so that nothing the call sets off can reach it again
    // through this form. The local pointer remains for reporting an error.
    owner_ = nullptr;
    if (owner) {
        try {
            owner->ToothMapClosed();
        } catch (const std::exception& e) {
            TRQError error(e, 2, TRQStatusView::kComponent, "FormClose", "", false);
            owner->HandleErrorMessage(error);
        } catch (...) {
            TRQError error("Unknown exception.", 2, TRQStatusView::kComponent, "FormClose", "", false);
            owner->HandleErrorMessage(error);
        }
    }
    QWidget::closeEvent(event);
}

// Lets CorrectStatusViewClientSize work out the size from the old and new sizes, the chart's
// original size and the limits, and resizes only if the result differs from what the user dragged
// to.
void TRQStatusViewForm::UserResized(const QSize& oldSize, const QSize& newSize)
{
    const int w = map_->GetOriginalMapWidth();
    const int h = map_->GetOriginalMapHeight();
    const TPoint corrected =
        CorrectStatusViewClientSize(TPoint{oldSize.width(), oldSize.height()}, TPoint{newSize.width(), newSize.height()},
                                    TPoint{w, h}, TPoint{minWidth_, minHeight_}, TPoint{maxWidth_, maxHeight_});
    if (corrected.X != newSize.width() || corrected.Y != newSize.height()) {
        // The nested resizeEvent must not start another correction or record the placement; the
        // outer resizeEvent does the recording once this returns.
        adjusting_ = true;
        resize(corrected.X, corrected.Y);
        adjusting_ = false;
    }
}

void TRQStatusViewForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a resize from the window system (the user dragging the frame) is
    // corrected; sizes set by the program stay as they are.
    if (!adjusting_ && event->spontaneous() && event->oldSize().isValid()) {
        UserResized(event->oldSize(), event->size());
    }
    // Reads the window's current geometry rather than the event's size, so a correction made just
    // above is what gets recorded.
    KeepPlacement();
}

void TRQStatusViewForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    KeepPlacement();
}

// Records the frame's position with the client size, the same pair that LoadSettings feeds to
// move() and resize(), so a saved window comes back without drifting by the width of its frame.
void TRQStatusViewForm::KeepPlacement()
{
    if (!placed_ || adjusting_) {
        return;
    }
    UpdateSizeInfoOnResize(sizeInfo_, TRQSizeInfo(x(), y(), width(), height(), false), width(), height());
}

TRQStatusViewWindowFactory StatusViewWindowFactory()
{
    // The form has no parent and frees itself on closing. It keeps a plain pointer to the owner,
    // which must therefore stay alive until the window is closed or destroyed.
    return [](TRQStatusView& owner) -> IRQStatusViewWindow* { return new TRQStatusViewForm(owner); };
}

// Creates no window yet; it only stores the factory and the settings.
std::unique_ptr<TRQStatusView> MakeStatusView(const std::string& settingsPath, const std::string& dictionaryName)
{
    auto view = std::make_unique<TRQStatusView>();
    view->SetSettingsPath(settingsPath);
    view->SetDictionaryName(dictionaryName);
    view->SaveSettingsTo = rqiwXml;
    view->WindowFactory = StatusViewWindowFactory();
    return view;
}
