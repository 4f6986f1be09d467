/*
 * Keeps a list of status messages and, while visible, mirrors it in a small tool window.
 * TRQNotifier owns the messages, settings and placement, and outlives the windows it makes:
 * showing creates one and fills it from Messages, hiding deletes it. The window holds its own
 * limited copy of the lines and reports button clicks, moves and closing back to its owner. Both
 * sides keep the retrieve flag, and their setters return early on an equal value, which ends the
 * round trip between them.
 */
#include "options/qt/Notifier.h"

#include "controls/qt/QtText.h"
#include "controls/qt/QtColors.h"
#include "settings/Translator.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace {


// The short part of a "short|long" hint.
QString ShortHint(const std::string& text)
{
    const std::string translated = Translate(text);
    // The whole text is translated before it is cut, so a translation needs its own bar.
    // Untranslated, "Clear|Clear list" gives "Clear"; without a bar find returns npos and the full
    // text is kept.
    return QString::fromStdString(translated.substr(0, translated.find('|')));
}

}  // namespace

// ---- window ----

TFormNotifier::TFormNotifier(TRQNotifier& owner, QWidget* parent) : QWidget(parent), Owner(owner)
{
    setObjectName("FormNotifier");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Closing must not delete the window by itself, as closeEvent arranges that with deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(192, 150);
    resize(240, 227);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    ListViewMsg = new QListWidget(this);
    ListViewMsg->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewMsg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SpeedButtonAllowRetrieve = new QToolButton(this);
    SpeedButtonAllowRetrieve->setCheckable(true);
    SpeedButtonAllowRetrieve->setFixedSize(36, 36);
    SpeedButtonAllowRetrieve->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    SpeedButtonClear = new QToolButton(this);
    SpeedButtonClear->setFixedSize(36, 36);
    SpeedButtonClear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    grid->addWidget(ListViewMsg, 0, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->addWidget(SpeedButtonAllowRetrieve, 1, 1);
    grid->addWidget(SpeedButtonClear, 1, 2);
    connect(SpeedButtonClear, &QToolButton::clicked, this, [this] {
        // The window empties its own rows first, since the owner's ClearMessages touches only the
        // owner's list.
        Clear();
        Owner.ClearMessages();
    });
    connect(SpeedButtonAllowRetrieve, &QToolButton::clicked, this, [this] {
        // The window's flag changes before the owner is told. The owner then calls
        // SetAllowRetrieve on this window, which finds the value equal and returns, so the owner's
        // callback runs once.
        AllowRetrieve = !AllowRetrieve;
        UpdateAllowButton();
        Owner.SetAllowRetrieve(AllowRetrieve);
    });
    UpdateAllowButton();
    UpdateTranslation();
}

void TFormNotifier::SetShowTime(bool value)
{
    if (value == Shown.GetShowTime())
        return;
    // The time is part of each row's text, so existing rows have to be built again.
    Shown.SetShowTime(value);
    RebuildList();
}

void TFormNotifier::SetMaxMessages(int value)
{
    const int before = Shown.GetMaxMessages();
    Shown.SetMaxMessages(value);
    // The value is compared after setting, so the list is rebuilt only if the limit that Shown
    // really holds has changed.
    if (Shown.GetMaxMessages() != before)
        RebuildList();
}

void TFormNotifier::SetAllowRetrieve(bool value)
{
    if (value == AllowRetrieve)
        return;
    AllowRetrieve = value;
    UpdateAllowButton();
}

void TFormNotifier::AddLine(const TRQNotifierMessage& message)
{
    auto* item = new QListWidgetItem(QString::fromStdString(NotifierLine(message, Shown.GetShowTime())), ListViewMsg);
    // The mask keeps the low 24 bits and drops the top byte: 0xFF0000FF becomes 0x0000FF.
    item->setForeground(TColorToQColor(message.Color & 0xFFFFFF));
    ListViewMsg->scrollToItem(item);
}

void TFormNotifier::AddMessage(const TRQNotifierMessage& message)
{
    Shown.Add(message);
    AddLine(message);
    // Rows follow the stored lines: if Shown holds 100 after the add and the list has 101 rows,
    // the topmost, oldest one goes. takeItem hands over ownership, hence the delete.
    while (ListViewMsg->count() > static_cast<int>(Shown.GetMessages().size()))
        delete ListViewMsg->takeItem(0);
    update();
}

void TFormNotifier::Assign(const std::vector<TRQNotifierMessage>& messages)
{
    Shown.Assign(messages);
    RebuildList();
}

void TFormNotifier::Clear()
{
    ListViewMsg->clear();
    Shown.Clear();
}

void TFormNotifier::RebuildList()
{
    ListViewMsg->clear();
    for (const TRQNotifierMessage& message : Shown.GetMessages())
        AddLine(message);
}

void TFormNotifier::UpdateAllowButton()
{
    SpeedButtonAllowRetrieve->setChecked(AllowRetrieve);
    SpeedButtonAllowRetrieve->setToolTip(
        ShortHint(AllowRetrieve ? "Allow retrieve|Allow retrieve" : "Block retrieve|Block retrieve"));
}

void TFormNotifier::UpdateTranslation()
{
    UpdateAllowButton();
    SpeedButtonClear->setToolTip(ShortHint("Clear|Clear list"));
    RebuildList();
}

void TFormNotifier::CopyToClipboard()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(Shown.ClipboardText()));
}

void TFormNotifier::closeEvent(QCloseEvent* event)
{
    // The order matters: the owner may drop its messages first, and FormClosed comes last because
    // it clears the owner's pointer and calls outside code. deleteLater keeps this object alive
    // until its event handler has returned.
    Owner.FormClosing();
    QWidget::closeEvent(event);
    deleteLater();
    Owner.FormClosed();
}

void TFormNotifier::ReportPlacement()
{
    // A hidden window reports nothing, so sizes set while it is being built do not replace the
    // placement the owner holds.
    if (!isVisible())
        return;
    const QRect bounds = geometry();
    Owner.SetSizeInfo(TRQSizeInfo(bounds.x(), bounds.y(), bounds.width(), bounds.height(), false));
}

void TFormNotifier::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ReportPlacement();
}

void TFormNotifier::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    ReportPlacement();
}

void TFormNotifier::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier))
        CopyToClipboard();
    else
        QWidget::keyPressEvent(event);
}

// ---- component ----

TRQNotifier::TRQNotifier()
{
    ScreenSize = [] {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize(1280, 1024);
    };
}

TRQNotifier::~TRQNotifier()
{
    if (form_) {
        TFormNotifier* form = form_;
        // The pointer is cleared before the delete so that nothing running meanwhile reaches the
        // dying window through it.
        form_ = nullptr;
        delete form;
    }
}

// Creates or deletes the window to match the flag; a call with the current state does nothing, not
// even the callback.
void TRQNotifier::SetVisible(bool visible)
{
    if (visible == Visible)
        return;
    Visible = visible;
    if (visible) {
        if (!form_) {
            form_ = new TFormNotifier(*this);
            form_->setWindowTitle(QString::fromStdString(Caption));
            // The stored settings are applied before UpdateForm, so the rows are built with the
            // right time format and limit.
            form_->setGeometry(SizeInfo.Left, SizeInfo.Top, SizeInfo.Width, SizeInfo.Height);
            form_->SetShowTime(ShowTime);
            form_->SetMaxMessages(MaxMessages);
            form_->SetAllowRetrieve(AllowRetrieve);
        }
        UpdateForm();
        form_->show();
    } else if (form_) {
        TFormNotifier* form = form_;
        form_ = nullptr;
        // Deleting does not run TFormNotifier::closeEvent, so ClearOnClose has no effect here and
        // Messages stay for the next showing.
        delete form;
    }
    if (OnVisibilityChanged)
        OnVisibilityChanged(false);
}

void TRQNotifier::UpdateForm()
{
    if (form_)
        form_->Assign(Messages);
}

void TRQNotifier::SetCaption(const std::string& caption)
{
    if (caption == Caption)
        return;
    Caption = caption;
    if (form_)
        form_->setWindowTitle(QString::fromStdString(Caption));
}

void TRQNotifier::SetAllowRetrieve(bool value)
{
    if (value == AllowRetrieve)
        return;
    AllowRetrieve = value;
    if (form_)
        form_->SetAllowRetrieve(value);
    if (OnAllowRetrieveChanged)
        OnAllowRetrieveChanged(this);
}

// Takes the placement from the settings store and moves an open window there. With an empty
// SettingsPath it returns false and leaves SizeInfo as it was.
bool TRQNotifier::LoadPlacement()
{
    if (SettingsPath.empty())
        return false;
    const QSize screen = ScreenSize ? ScreenSize() : QSize(1280, 1024);
    const TRQSizeInfo fallback = DefaultNotifierPlacement(screen.width(), screen.height());
    TRQIniWrapperPtr store = IniWrapperOverride.Get() ? IniWrapperOverride : GetIniWrapper(SaveSettingsTo);
    // Starting from the fallback gives a usable placement even when there is no store to read.
    TRQSizeInfo placement = fallback;
    if (store.Get())
        store->ReadSizeInfo(SettingsPath, "Dialog", placement, fallback);
    SizeInfo = placement;
    if (form_)
        form_->setGeometry(SizeInfo.Left, SizeInfo.Top, SizeInfo.Width, SizeInfo.Height);
    return true;
}

void TRQNotifier::AddMessage(const TRQNotifierMessage& message)
{
    // The message is stored whether or not a window exists; a window opened later gets it through
    // UpdateForm.
    Messages.push_back(message);
    if (form_)
        form_->AddMessage(message);
}

void TRQNotifier::ClearMessages() { Messages.clear(); }

void TRQNotifier::Retranslate()
{
    SetCaption(Translate("Retrieve Status"));
    UpdateTranslation();
}

void TRQNotifier::UpdateTranslation()
{
    if (form_)
        form_->UpdateTranslation();
}

void TRQNotifier::FormClosing()
{
    if (ClearOnClose)
        ClearMessages();
}

void TRQNotifier::FormClosed()
{
    // State is settled before the callback, so a listener may call SetVisible(true) at once and
    // get a new window while the old one still waits for its deletion.
    Visible = false;
    form_ = nullptr;
    if (OnVisibilityChanged)
        OnVisibilityChanged(true);
}
