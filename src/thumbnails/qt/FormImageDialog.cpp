/*
 * Builds the image dialog's window and connects it to a model that makes the decisions, while the
 * form does the widget work: geometry, button states and closing. Clicks on buttons and slots go
 * to the model, which answers through callbacks set in the constructor. The first show loads the
 * saved bounds, places the pictures made early and only then lets the loader thread continue.
 * Closing saves the settings and pauses the thread; the destructor stops it before any row goes
 * away.
 */
#include "thumbnails/qt/FormImageDialog.h"

#include "controls/qt/QtText.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QStyle>

#include "controls/qt/RQDialogs.h"
#include "controls/qt/RQErrorDialog.h"
#include "settings/RQRegistry.h"
#include "settings/Translator.h"
#include "thumbnails/qt/RQImageListView.h"

namespace {
struct TButtonText {
    const char* Name;
    const char* Caption;
    const char* Hint;
};
// The position in this table is the button's index in Buttons, so the order must follow the rqb
// constants that index that array elsewhere.
constexpr TButtonText kButtons[rqbButtonCount] = {{"ButtonMove", "Move", "Move to another patient"},
                                                  {"ButtonDelete", "Delete", "Delete image"},
                                                  {"ButtonRestore", "Restore", "Restore from archive"},
                                                  {"ButtonStore", "Store", "DICOM Store"},
                                                  {"ButtonExport", "Export", "DICOM Export"},
                                                  {"ButtonOpen", "Open", "Open image"},
                                                  {"ButtonClose", "Close", "Close dialog"}};

}  // namespace

TFormImageDialog::TFormImageDialog(TRQImageDialog* dialog, QWidget* parent, IRQMainThreadInvoker* invoker)
    : QDialog(parent), FDialog(dialog)
{
    setObjectName("FormImageDialog");
    setWindowTitle(TranslatedText("Images"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(664, 446);
    setMinimumHeight(341);
    setSizeGripEnabled(true);
    for (int i = 0; i < rqbButtonCount; ++i) {
        auto* button = new QPushButton(TranslatedText(kButtons[i].Caption), this);
        button->setObjectName(kButtons[i].Name);
        button->setToolTip(TranslatedText(kButtons[i].Hint));
        // The unit is milliseconds, so a hint stays up for 30 minutes unless the mouse leaves the
        // button.
        button->setToolTipDuration(1800000);
        button->resize(80, 24);
        Buttons[static_cast<std::size_t>(i)] = button;
    }
    Buttons[rqbMove]->setEnabled(false);
    Buttons[rqbDelete]->setEnabled(false);
    Buttons[rqbRestore]->setEnabled(false);
    Buttons[rqbOpen]->setDefault(true);
    // The handlers read FModel only when a click arrives, so they can be connected here although
    // the model is created further down.
    connect(Buttons[rqbClose], &QPushButton::clicked, this, [this] { reject(); });
    connect(Buttons[rqbOpen], &QPushButton::clicked, this, [this] {
        if (FModel->ButtonOpenClick())
            accept();
    });
    connect(Buttons[rqbMove], &QPushButton::clicked, this, [this] { FModel->ButtonMoveClick(); });
    connect(Buttons[rqbDelete], &QPushButton::clicked, this, [this] { FModel->ButtonDeleteClick(); });
    connect(Buttons[rqbRestore], &QPushButton::clicked, this, [this] { FModel->ButtonRestoreClick(); });
    connect(Buttons[rqbStore], &QPushButton::clicked, this, [this] { FModel->ButtonStoreClick(); });
    connect(Buttons[rqbExport], &QPushButton::clicked, this, [this] { FModel->ButtonExportClick(); });

    const int rows = CountVisibleRows(FDialog->VisibleRows);
    FImageListView = new TRQImageListView(this);
    FImageListView->setObjectName("ImageListView");
    FImageListView->setGeometry(8, 8, 648, 400);
    // The view gets at least one list, even when no type is visible.
    FImageListView->SetListCount(std::max(rows, 1));
    FImageListView->SetInfoLocation(rqilRight);
    FImageListView->SetSlotBackgroundColor(0x00E0E0E0);
    FImageListView->SetSlotSpacing(4);
    FImageListView->SetSmoothScrolling(false);
    FImageListView->SetTextMaxSize(14);
    FImageListView->SetTextMinSize(8);
    FImageListView->SetMaxWHRatio(FDialog->MaximumSlotWHRatio);
    FImageListView->SetUnselectedColor(0x00E0E0E0);

    // The model keeps working on the list view, so the view has to exist first. The callbacks are
    // assigned before Initialize, so whatever it reports finds them in place.
    FModel = std::make_unique<TRQImageDialogModel>(*FDialog, *FImageListView);
    FModel->FormSender = this;
    FModel->ShowMessage = [](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        return ShowMessageDialog(text, type, buttons);
    };
    FModel->ShowError = [](TRQError& error) { ShowErrorDialog(error); };
    FModel->ApplyButtons = [this](const TRQImageDialogButtonState& state) { ApplyButtons(state); };
    FModel->IsFormVisible = [this] { return isVisible(); };
    FModel->ShowCBCTImageID = [] { return GetRQRegistry().GetShowCBCTImageIDInImageDialog(); };

    FImageListView->OnSlotClick = [this](TRQImageListView*, int list, int slot, bool selected) {
        FModel->ListViewSlotClick(list, slot, selected);
    };
    // A double click acts as a click of the Open button.
    FImageListView->OnSlotDblClick = [this](TRQImageListView*, int, int) { ButtonOpenClick(); };
    FImageListView->OnWidestRowGrown = [this](int) { WidenToRows(); };
    // Errors from the list view go to the caller's OnError when it is set; otherwise the user sees
    // an error box.
    FImageListView->SetOnError([this](void* sender, TRQError& error) {
        if (FDialog->OnError) {
            FDialog->OnError(sender, error);
        } else {
            ShowErrorDialog(error);
        }
    });
    FModel->Initialize(invoker);
    FUnshownLabel = new QLabel(this);
    FUnshownLabel->setObjectName("UnshownImagesLabel");
    FUnshownLabel->setTextFormat(Qt::PlainText);
    FUnshownLabel->setText(QString::fromStdString(FModel->UnshownImagesText()));
    FUnshownLabel->setVisible(!FUnshownLabel->text().isEmpty());
    ArrangeButtons();
    LayoutChildren();
}

TFormImageDialog::~TFormImageDialog()
{
    // The thread goes first: a hand-over it has started is served or dropped
    // while the rows still exist.
    FModel->StopThread();
    // The list view is a child widget, deleted only by the QWidget base destructor, after the
    // form's own members are gone. Its handlers capture this, so they are cleared here to keep a
    // late event from reaching a destroyed model.
    FImageListView->OnSlotClick = nullptr;
    FImageListView->OnSlotDblClick = nullptr;
    FImageListView->OnWidestRowGrown = nullptr;
    FImageListView->SetOnError(nullptr);
}

void TFormImageDialog::ButtonOpenClick()
{
    if (FModel->ButtonOpenClick())
        accept();
}

void TFormImageDialog::ApplyButtons(const TRQImageDialogButtonState& state)
{
    for (int i = 0; i < rqbButtonCount; ++i) {
        QPushButton* button = Buttons[static_cast<std::size_t>(i)];
        button->setEnabled(state.Enabled[static_cast<std::size_t>(i)]);
        button->setVisible(state.Visible[static_cast<std::size_t>(i)]);
    }
    // A negative Focus leaves the focus where it is. The step comes after the loop because Qt
    // ignores setFocus on a disabled button.
    if (state.Focus >= 0)
        Buttons[static_cast<std::size_t>(state.Focus)]->setFocus();
}

// Gives the seven buttons one common width and derives the dialog's minimum size from it and from
// the number of rows.
void TFormImageDialog::ArrangeButtons()
{
    const QFontMetrics metrics(font());
    int w = 0;
    for (int i : {rqbExport, rqbClose, rqbOpen, rqbStore, rqbRestore, rqbDelete, rqbMove}) {
        w = std::max(w, metrics.horizontalAdvance(Buttons[static_cast<std::size_t>(i)]->text()));
    }
    // The widest caption plus 8 pixels decides, but never less than 80: a 90 pixel caption gives
    // 98, a 60 pixel one gives 80.
    w = std::max(w + 8, 80);
    for (QPushButton* button : Buttons)
        button->resize(w, 24);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The 64 is eight spaces of 8 pixels: two outer margins and six gaps between seven buttons.
    // LayoutChildren uses the same spacing, so at this width the left and right groups do not
    // overlap.
    setMinimumWidth(2 * frame + 7 * w + 64);
    const int rows = FImageListView->GetListCount();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int workHeight = screen ? screen->availableGeometry().height() : 100000;
    // Everything outside the rows takes 446 - 400 = 46 pixels and each row needs 100, so three
    // rows ask for 346. The work area's height caps this.
    setMinimumHeight(std::min(workHeight, 446 - 400 + 100 * rows));
    LayoutChildren();
    // A raised minimum can enlarge the window, so its position is checked again.
    KeepOnWorkArea();
}

// Places the rows, the optional note and the buttons from the current size. At 664 x 446 the
// buttons start at 446 - 38 = 408 and the rows get 648 x 394. A note with a 16 pixel font takes 22
// of that height, leaving 372 for the rows, and its label sits at 383.
void TFormImageDialog::LayoutChildren()
{
    // A resize can arrive before the list view has been created.
    if (!FImageListView)
        return;
    const int w = Buttons[rqbMove]->width();
    const int top = height() - 8 - 24 - 6;
    // The line on the images without a row sits under the rows.
    const int note = FUnshownLabel && !FUnshownLabel->isHidden() ? fontMetrics().height() + 6 : 0;
    FImageListView->setGeometry(8, 8, std::max(width() - 16, 50), std::max(top - 8 - 6 - note, 50));
    if (note)
        FUnshownLabel->setGeometry(8, top - 6 - note + 3, std::max(width() - 16, 50), note - 3);
    Buttons[rqbMove]->move(8, top);
    Buttons[rqbDelete]->move(8 + w + 8, top);
    Buttons[rqbRestore]->move(8 + 2 * (w + 8), top);
    // The right group is placed from the right edge inwards: Close, Open, Export, Store.
    const int closeLeft = width() - 8 - w;
    Buttons[rqbClose]->move(closeLeft, top);
    Buttons[rqbOpen]->move(closeLeft - 8 - w, top);
    Buttons[rqbExport]->move(closeLeft - 2 * (8 + w), top);
    Buttons[rqbStore]->move(closeLeft - 3 * (8 + w), top);
}

void TFormImageDialog::WidenToRows()
{
    // A row's last thumbnail is not left cut at the dialog's edge, its date
    // and time half shown: the dialog grows to hold its widest row, as far
    // as the work area allows (beyond that the rows scroll). It only grows,
    // when a row has grown, so a width the user chose stays otherwise.
    if (!Shown || Closed || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const int viewport = FImageListView->ScrollArea()->viewport()->width();
    // The second part is what the dialog needs around the viewport, such as margins and a scroll
    // bar. With a 664 wide dialog, a 640 wide viewport and a 900 wide row, the need is 924.
    const int need = FImageListView->WidestRowWidth() + (width() - viewport);
    const int frame = std::max(0, frameGeometry().width() - width());
    const int room = screen->availableGeometry().width() - frame;
    const int wanted = std::min(need, room);
    if (wanted <= width())
        return;
    // Moved left where the wider dialog would reach past the work area.
    const QRect area = screen->availableGeometry();
    QRect bounds = geometry();
    bounds.setWidth(wanted);
    // QRect::right() is the last pixel inside, hence the + 1 below. On a work area from 0 to 1919,
    // a width of 924 with a 16 pixel frame at left 1100 would pass the edge, so the dialog moves
    // to 1920 - 924 - 16 = 980.
    if (bounds.right() + frame > area.right())
        bounds.moveLeft(std::max(area.left(), area.right() + 1 - wanted - frame));
    setGeometry(bounds);
}

// Right and bottom are corrected first, left and top last, so a window larger than the work area
// keeps its top left corner in view.
void TFormImageDialog::KeepOnWorkArea()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    int left = x(), top = y();
    if (left + width() > area.right() + 1)
        left = area.right() + 1 - width();
    if (top + height() > area.bottom() + 1)
        top = area.bottom() + 1 - height();
    if (left < area.left())
        left = area.left();
    if (top < area.top())
        top = area.top();
    move(left, top);
}

void TFormImageDialog::LoadSettings()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    TRQSizeInfo bounds;
    if (FModel->LoadSettings(size.width(), size.height(), bounds)) {
        setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
        if (bounds.Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        // The geometry calls above can raise resize and move events that write FSizeInfo too, so
        // the loaded bounds are stored after them.
        FSizeInfo = bounds;
        LayoutChildren();
        // The row heights go in after the window has its size. A maximised
        // window gets its size from the window system later: its rows, saved
        // at that size, are set again once it is maximised (set into the
        // normal size they would press the last row to its minimum).
        FModel->LoadSettings(size.width(), size.height(), bounds);
        PendingMaximizedRows = bounds.Maximized;
        SizeBeforeMaximized = this->size();
        ApplyPendingMaximizedRows();
    }
}

void TFormImageDialog::ApplyPendingMaximizedRows()
{
    // Waits for the window's maximised size, which differs from the normal
    // size it was given first.
    if (!PendingMaximizedRows || !isMaximized() || size() == SizeBeforeMaximized)
        return;
    // Cleared before the load, so the rows are set once and a resize raised meanwhile does not
    // start this again.
    PendingMaximizedRows = false;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    TRQSizeInfo bounds;
    // Called for the row heights it sets in the view; the returned bounds are not used, as the
    // window already has its place.
    FModel->LoadSettings(size.width(), size.height(), bounds);
}

void TFormImageDialog::SaveSettings() { FModel->SaveSettings(FSizeInfo); }

// Does its work on the first show only; later shows, for instance after minimising, return early.
void TFormImageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Shown)
        return;
    // Set before processEvents, which can deliver further events to this form, so that a nested
    // show does not repeat the loading.
    Shown = true;
    Closed = false;
    QCoreApplication::processEvents();
    LoadSettings();
    if (FModel->Thread()) {
        // The pictures made while the form was built go in before its first
        // paint; the thread hands over the rest.
        FModel->PlaceEarlyThumbnails();
        // Continue has to follow the placing: the thread gives out its early pictures only until
        // the first Continue, after which TakeLeadingEarly returns nothing.
        FModel->Thread()->Continue();
    }
    // WidenToRows does nothing until Shown is set, so rows that grew while the form was being
    // built are caught up with here.
    WidenToRows();
    FModel->UpdateButtons();
    if (FDialog->OnBusyEnd)
        FDialog->OnBusyEnd(FDialog);
}

// Reached from both closeEvent and done, and closing by the window's button passes through both,
// since QDialog::closeEvent rejects the dialog. The Closed flag makes the saving and pausing
// happen once, and also stops WidenToRows from changing the width afterwards.
void TFormImageDialog::FormClose()
{
    if (Closed)
        return;
    Closed = true;
    SaveSettings();
    // The thread is only paused here, as the form still exists; the destructor ends it.
    if (FModel->Thread())
        FModel->Thread()->Pause();
}

void TFormImageDialog::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

// accept and reject both end here, so the settings are saved before QDialog hides the window.
void TFormImageDialog::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFormImageDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!(windowState() & Qt::WindowMaximized))
        PendingMaximizedRows = false;  // restored before the maximised size came
    // Width and height are recorded only while not maximised. FSizeInfo thus keeps the normal size
    // next to the Maximized flag, and the next start can restore both.
    if (!(windowState() & Qt::WindowMaximized)) {
        FSizeInfo.Width = width();
        FSizeInfo.Height = height();
    }
    FSizeInfo.Maximized = (windowState() & Qt::WindowMaximized) != 0;
    LayoutChildren();
    // Runs after LayoutChildren, so the pending rows are set into a list view that already has its
    // new height.
    ApplyPendingMaximizedRows();
}

void TFormImageDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (!(windowState() & Qt::WindowMaximized)) {
        FSizeInfo.Left = x();
        FSizeInfo.Top = y();
    }
}

// Runs the dialog modally and returns true when it was accepted. The form refers to the caller's
// dialog object and is destroyed before returning, so its loader thread has ended by then.
bool RunImageDialogForm(TRQImageDialog& dialog)
{
    std::unique_ptr<TFormImageDialog> form = std::make_unique<TFormImageDialog>(&dialog, QApplication::activeWindow());
    const int result = form->exec();
    form.reset();
    return result == QDialog::Accepted;
}
