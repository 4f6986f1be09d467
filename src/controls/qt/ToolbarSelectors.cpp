// The toolbar container's selectors: colour and line-width drop-downs,
// multi-action and multi-select drop-downs, grid selectors and the grid-size
// submenu. Each hands its choice to its action through the action's Tag and
// then executes the action.

#include "controls/ToolSelectors.h"
#include "controls/qt/ActionProperties.h"
#include "controls/qt/BitmapHelpers.h"
#include "controls/qt/GridSelector.h"
#include "controls/qt/QtColors.h"
#include "controls/qt/ToolbarContainer.h"
#include "settings/Translator.h"

#include <QColorDialog>
#include <QCursor>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWidgetAction>

namespace {

QIcon SwatchIcon(TColor color)
{
    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(TColorToQColor(color));
    return QIcon(QPixmap::fromImage(image));
}

// The black line is drawn over a white background, then white pixels are turned transparent so
// only the line shows on the button or menu. The line is centred on y and spans the full width.
QImage LineImage(int width, int height, int penWidth, int y)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the loop below edits the pixels directly, so
        // drawing is finished by then.
        QPainter painter(&image);
        QPen pen(Qt::black);
        pen.setWidth(penWidth);
        // A flat cap ends the line exactly at its end points, so thicker pens do not add length.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(0, y, width, y);
    }
    // White is the mask colour.
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < image.width(); ++x) {
            // The exact comparison is enough because antialiasing is not switched on: pixels are
            // either pure black or pure white, with no grey edge to leave a halo. Zero is fully
            // transparent in ARGB32.
            if (line[x] == qRgb(255, 255, 255)) {
                line[x] = 0;
            }
        }
    }
    return image;
}

// The mode decides how the button reacts. MenuButtonPopup keeps a separate arrow for the menu and
// lets the main part trigger buttonAction; InstantPopup opens the menu on any press, so
// buttonAction is not triggered.
QToolButton* NewDropDownButton(QWidget* parent, QAction* buttonAction, QToolButton::ToolButtonPopupMode mode)
{
    auto* button = new QToolButton(parent);
    // The button mirrors its default action's icon, tooltip and enabled state. That is why the
    // Update methods below set icons on the action and not on the button.
    button->setDefaultAction(buttonAction);
    button->setPopupMode(mode);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (auto* toolbar = qobject_cast<QToolBar*>(parent)) {
        // Built with the toolbar's size and kept when the toolbar's size changes.
        button->setIconSize(toolbar->iconSize());
        button->setProperty(TRQToolbarContainer::kBuiltIconSizeProperty, toolbar->iconSize());
    }
    return button;
}

}  // namespace

// The LineWidthOf hook, when set, replaces the built-in mapping from index to width. Selectors go
// through this method so that the menu, the dialog and SetActionLineWidth agree on one mapping.
int TRQToolbarContainer::LineWidthOfIndex(int index) const
{
    return LineWidthOf ? LineWidthOf(index) : DrawingLineWidth(index);
}

int TRQToolbarContainer::GetClosestWidthIndex(int width) const
{
    // The leading :: picks the free function; without it the name would find this member. The
    // lambda makes the search use the hook as well.
    return ::GetClosestWidthIndex(width, [this](int i) { return LineWidthOfIndex(i); });
}

// Swatches are built from the list when NewColorSelect runs, so colours must be added before the
// selector is created to appear in its menu.
void TRQToolbarContainer::AddColor(TColor color)
{
    colors_.push_back(color);
}

// A size that fails the check leaves the list unchanged and returns false. Accepted sizes are kept
// packed in one integer, the same form later passed in the action's Tag, and are read when
// NewGridSizeMenu builds its menu.
bool TRQToolbarContainer::AddGridSizeSelection(int columns, int rows)
{
    if (!GridSizeAcceptable(columns, rows)) {
        return false;
    }
    gridSizes_.push_back(PackGridSize(columns, rows));
    return true;
}

// ---- colour selector ----

QWidget* TRQToolbarContainer::NewColorSelect(TRQToolbar* toolbar, QAction* action)
{
    auto info = std::make_unique<TRQColorSelectInfo>();
    info->Action = action;
    info->Color = ColorSelectDefault;
    auto* buttonAction = new QAction(toolbar);
    SetActionHint(buttonAction, Translate("Color|Select color"));
    QToolButton* button = NewDropDownButton(toolbar, buttonAction, QToolButton::MenuButtonPopup);
    info->Item = button;
    // The handlers capture this raw pointer. It stays valid after the unique_ptr is moved into
    // colorSelects_, because the move transfers ownership without moving the record itself.
    TRQColorSelectInfo* record = info.get();
    connect(buttonAction, &QAction::triggered, this, [this, record]() { ColorButtonClick(record); });
    // With no colours registered the button gets no menu, and a colour can be chosen only through
    // the button's main part, which opens the picker.
    if (!colors_.empty()) {
        auto* menu = new QMenu(button);
        auto* grid = new QWidget(menu);
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(1);
        for (std::size_t i = 0; i < colors_.size(); ++i) {
            auto* swatch = new QToolButton(grid);
            swatch->setObjectName(QStringLiteral("RQColorSwatch%1").arg(i));
            swatch->setAutoRaise(true);
            swatch->setIcon(SwatchIcon(colors_[i]));
            swatch->setIconSize(QSize(80, 20));
            const int index = static_cast<int>(i);
            connect(swatch, &QToolButton::clicked, this, [this, record, index, menu]() {
                // A click on a widget embedded in a menu does not close the menu by itself.
                // Closing it first also means it is gone before the action runs.
                menu->close();
                ColorItemClick(record, index);
            });
            // Swatches fill two columns row by row: index 5 lands in row 2, column 1.
            layout->addWidget(swatch, static_cast<int>(i) / 2, static_cast<int>(i) % 2);
        }
        // A plain widget cannot be added to a QMenu directly; QWidgetAction wraps the grid as one
        // menu entry and takes ownership of it.
        auto* gridAction = new QWidgetAction(menu);
        gridAction->setDefaultWidget(grid);
        menu->addAction(gridAction);
        button->setMenu(menu);
        button->setProperty("RQColorCount", static_cast<int>(colors_.size()));
    }
    UpdateColorButton(record);
    colorSelects_.push_back(std::move(info));
    return button;
}

void TRQToolbarContainer::UpdateColorButton(TRQColorSelectInfo* info)
{
    if (info && info->Item && info->Item->defaultAction()) {
        info->Item->defaultAction()->setIcon(QIcon(QPixmap::fromImage(CreateColorSelectBitmap(info->Color))));
    }
}

// The index is checked against the current colour list and a bad one is ignored. The record and
// icon change even without an action; with one, the Tag is written before the action runs so that
// its handler reads the new colour.
void TRQToolbarContainer::ColorItemClick(TRQColorSelectInfo* info, int index)
{
    if (!info || index < 0 || index >= static_cast<int>(colors_.size())) {
        return;
    }
    info->Color = colors_[static_cast<std::size_t>(index)];
    UpdateColorButton(info);
    if (info->Action) {
        SetActionTag(info->Action, static_cast<std::int32_t>(info->Color));
        ExecuteAction(info->Action);
    }
}

// The PickColor hook, when set, takes the place of the standard colour dialog. Cancelling leaves
// the record, the icon and the Tag as they were, and the action is not executed.
void TRQToolbarContainer::ColorButtonClick(TRQColorSelectInfo* info)
{
    TColor color = info ? info->Color : 0;
    bool confirmed = false;
    if (PickColor) {
        confirmed = PickColor(color);
    } else {
        const QColor picked = QColorDialog::getColor(TColorToQColor(color), owner_);
        // QColorDialog::getColor reports a cancel by returning an invalid colour.
        confirmed = picked.isValid();
        if (confirmed) {
            color = QColorToTColor(picked);
        }
    }
    if (!confirmed || !info) {
        return;
    }
    info->Color = color;
    UpdateColorButton(info);
    if (info->Action) {
        SetActionTag(info->Action, static_cast<std::int32_t>(info->Color));
        ExecuteAction(info->Action);
    }
}

// Updates each selector whose action has this name, so several buttons for one action stay in
// step. The Tag is set even when execute is false; when it is true, the action runs once per
// matching selector. Returns false if nothing matched.
bool TRQToolbarContainer::SetActionColor(const std::string& name, TColor color, bool execute)
{
    bool matched = false;
    for (const auto& info : colorSelects_) {
        if (!info->Action || ActionName(info->Action) != name) {
            continue;
        }
        matched = true;
        info->Color = color;
        UpdateColorButton(info.get());
        SetActionTag(info->Action, static_cast<std::int32_t>(color));
        if (execute) {
            ExecuteAction(info->Action);
        }
    }
    return matched;
}

// ---- line-width selector ----

QWidget* TRQToolbarContainer::NewWidthSelect(TRQToolbar* toolbar, QAction* action)
{
    auto info = std::make_unique<TRQWidthSelectInfo>();
    info->Action = action;
    // WidthIndex counts from 1 and doubles as the pen width of the button's picture, while
    // LineWidth holds the value handed to the action.
    info->WidthIndex = 1;
    info->LineWidth = LineWidthOfIndex(1);
    auto* buttonAction = new QAction(toolbar);
    SetActionHint(buttonAction, Translate("Line width|Select line width"));
    QToolButton* button = NewDropDownButton(toolbar, buttonAction, QToolButton::MenuButtonPopup);
    info->Item = button;
    TRQWidthSelectInfo* record = info.get();
    connect(buttonAction, &QAction::triggered, this, [this, record]() { WidthButtonClick(record); });
    auto* menu = new QMenu(button);
    for (int w = 1; w <= 5; ++w) {
        auto* entry = new QAction(menu);
        entry->setIcon(QIcon(QPixmap::fromImage(LineImage(32, 20, w, 10))));
        entry->setData(w - 1);
        // Entries pass a zero-based index and WidthItemClick adds one back. The entry drawn with
        // pen width 3 passes 2, which becomes WidthIndex 3 and the width LineWidthOfIndex(3).
        connect(entry, &QAction::triggered, this, [this, record, w]() { WidthItemClick(record, w - 1); });
        menu->addAction(entry);
    }
    button->setMenu(menu);
    UpdateWidthButton(record);
    widthSelects_.push_back(std::move(info));
    return button;
}

// The picture is drawn from WidthIndex and not from LineWidth, so a typed width is shown by its
// closest index.
void TRQToolbarContainer::UpdateWidthButton(TRQWidthSelectInfo* info)
{
    if (info && info->Item && info->Item->defaultAction()) {
        info->Item->defaultAction()->setIcon(QIcon(QPixmap::fromImage(LineImage(32, 32, info->WidthIndex, 15))));
    }
}

// Takes the zero-based menu position; the menu from NewWidthSelect sends 0 to 4. Unlike a width
// typed in the dialog, the line width here comes from the index mapping.
void TRQToolbarContainer::WidthItemClick(TRQWidthSelectInfo* info, int index)
{
    if (!info) {
        return;
    }
    info->WidthIndex = index + 1;
    info->LineWidth = LineWidthOfIndex(info->WidthIndex);
    UpdateWidthButton(info);
    if (info->Action) {
        SetActionTag(info->Action, info->LineWidth);
        ExecuteAction(info->Action);
    }
}

// On entry width is the value shown in the edit field. It is overwritten only when the dialog is
// accepted, so a cancel leaves the caller's value alone.
bool TRQToolbarContainer::RunLineWidthDialog(int& width)
{
    QDialog dialog(owner_);
    dialog.setWindowTitle(QString::fromStdString(Translate("Line Width")));
    dialog.setFixedSize(184, 72);
    auto* label = new QLabel(QString::fromStdString(Translate("Line width")), &dialog);
    label->move(8, 12);
    auto* edit = new QLineEdit(QString::number(width), &dialog);
    edit->setGeometry(88, 8, 88, 21);
    auto* ok = new QPushButton(QString::fromStdString(Translate("OK")), &dialog);
    ok->setGeometry(8, 40, 80, 24);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), &dialog);
    cancel->setGeometry(96, 40, 80, 24);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &dialog, [&dialog, edit]() {
        // Passing nullptr only tests the text. The dialog is accepted only for a valid width;
        // otherwise the user gets the allowed range and returns to the edit field with the dialog
        // still open.
        if (ParseLineWidthText(edit->text().toStdString(), nullptr)) {
            dialog.accept();
            return;
        }
        char text[256];
        std::snprintf(text, sizeof(text), Translate("Line width must be a number between %d and %d.").c_str(),
                      kMinLineWidth, kMaxLineWidth);
        QMessageBox::warning(&dialog, QString(), QString::fromUtf8(text));
        edit->setFocus();
    });
    const QPoint cursor = QCursor::pos();
    // QPoint::isNull is true at (0, 0). In that case, or without a screen, the dialog keeps Qt's
    // default placement.
    if (QGuiApplication::primaryScreen() && !cursor.isNull()) {
        dialog.move(cursor);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    int value = 1;
    // The edit field still exists after exec returns because the dialog lives on this stack frame,
    // so its text can be parsed again for the value.
    if (!ParseLineWidthText(edit->text().toStdString(), &value)) {
        value = 1;
    }
    width = value;
    return true;
}

// Handles the button's main part, using the PickLineWidth hook if set and the dialog otherwise.
void TRQToolbarContainer::WidthButtonClick(TRQWidthSelectInfo* info)
{
    if (!info) {
        return;
    }
    int width = info->LineWidth;
    const bool confirmed = PickLineWidth ? PickLineWidth(width) : RunLineWidthDialog(width);
    if (!confirmed) {
        return;
    }
    // The exact width is kept and goes into the Tag; only the index, and so the picture, is
    // matched to the nearest entry.
    info->LineWidth = width;
    info->WidthIndex = GetClosestWidthIndex(width);
    UpdateWidthButton(info);
    if (info->Action) {
        SetActionTag(info->Action, info->LineWidth);
        ExecuteAction(info->Action);
    }
}

// Works like SetActionColor: all selectors with this action name are updated and their Tag is set,
// with execution optional. The width is stored as given and only the index is approximated.
bool TRQToolbarContainer::SetActionLineWidth(const std::string& name, int width, bool execute)
{
    bool matched = false;
    for (const auto& info : widthSelects_) {
        if (!info->Action || ActionName(info->Action) != name) {
            continue;
        }
        matched = true;
        info->LineWidth = width;
        info->WidthIndex = GetClosestWidthIndex(width);
        UpdateWidthButton(info.get());
        SetActionTag(info->Action, width);
        if (execute) {
            ExecuteAction(info->Action);
        }
    }
    return matched;
}

// ---- multi-action drop-down ----

QWidget* TRQToolbarContainer::NewMultiAction(TRQToolbar* toolbar, const TRQToolButtonInfo& info)
{
    QAction* action = GetAction(info.ActionName);
    auto* buttonAction = new QAction(toolbar);
    if (action) {
        SetActionHint(buttonAction, ActionHint(action));
        buttonAction->setIcon(action->icon());
    }
    QToolButton* button = NewDropDownButton(toolbar, buttonAction, QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    // Empty texts are skipped, "-" becomes a separator, and an unknown name is reported and
    // skipped, so one bad name does not cost the rest of the menu.
    for (const std::string& text : info.Texts) {
        if (text.empty()) {
            continue;
        }
        if (text == "-") {
            menu->addSeparator();
            continue;
        }
        QAction* entryAction = GetAction(text);
        if (!entryAction) {
            ReportUnidentifiedAction("NewMultiAction", "value=" + text);
            continue;
        }
        QAction* proxy = NewProxy(entryAction, menu, false);
        proxy->setIcon(QIcon());
        // A change to an entry's action, such as being enabled or disabled, triggers a fresh
        // calculation of the derived button states.
        connect(entryAction, &QAction::changed, this, [this]() { UpdateDerivedStates(); });
        menu->addAction(proxy);
    }
    button->setMenu(menu);
    auto record = std::make_unique<TRQMultiActionInfo>();
    record->Item = button;
    record->Menu = menu;
    multiActions_.push_back(std::move(record));
    // Runs after the record is stored in multiActions_, so the new drop-down can take part in the
    // derivation from the start.
    DeriveMultiActions();
    return button;
}

// ---- multi-select drop-down ----

QWidget* TRQToolbarContainer::NewMultiSelect(TRQToolbar* toolbar, const TRQToolButtonInfo& info)
{
    QAction* action = GetAction(info.ActionName);
    QAction* listAction = GetAction(info.Texts[0]);
    if (!action || !listAction) {
        return nullptr;
    }
    QAction* proxy = NewProxy(action, toolbar, false);
    QToolButton* button = NewDropDownButton(toolbar, proxy, QToolButton::MenuButtonPopup);
    // The menu starts empty; AddMultiSelectItem fills it later, finding this record by the list
    // action's name.
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    auto record = std::make_unique<TRQMultiSelectInfo>();
    record->Item = button;
    record->Menu = menu;
    record->ListAction = listAction;
    // -1 means that no entry is selected.
    record->SelectedIndex = -1;
    multiSelects_.push_back(std::move(record));
    return button;
}

// Adds the item to each drop-down that uses this list action and returns false if there is none,
// so the drop-down must be created first.
bool TRQToolbarContainer::AddMultiSelectItem(const std::string& listActionName, const std::string& caption)
{
    bool matched = false;
    for (const auto& info : multiSelects_) {
        if (!info->ListAction || !info->Menu || ActionName(info->ListAction) != listActionName) {
            continue;
        }
        matched = true;
        // The count before adding is the new entry's position: with two entries present, the third
        // gets 2. The same number serves as its Tag, its click index and its place in the menu.
        const int index = static_cast<int>(info->Menu->actions().size());
        auto* entry = new QAction(info->Menu);
        SetPlainCaption(entry, Translate(caption));
        entry->setCheckable(true);
        entry->setProperty("Tag", index);
        TRQMultiSelectInfo* record = info.get();
        connect(entry, &QAction::triggered, this, [this, record, index]() { MultiSelectItemClick(record, index); });
        info->Menu->addAction(entry);
        // The untranslated caption is kept here, while the menu entry shows the translated one.
        info->Captions.push_back(caption);
    }
    return matched;
}

void TRQToolbarContainer::MultiSelectItemClick(TRQMultiSelectInfo* info, int index)
{
    if (!info || !info->Menu) {
        return;
    }
    const QList<QAction*> entries = info->Menu->actions();
    for (int i = 0; i < entries.size(); ++i) {
        // Makes the entries behave like radio buttons. Qt toggles a checkable entry before it
        // emits triggered, so clicking the selected entry would uncheck it if it were not set
        // again here.
        entries[i]->setChecked(i == index);
    }
    info->SelectedIndex = index;
    if (info->ListAction) {
        SetActionTag(info->ListAction, index);
        ExecuteAction(info->ListAction);
    }
}

// Answers from the first matching drop-down. A true result can still give -1 when nothing is
// selected; on false, index is left untouched.
bool TRQToolbarContainer::GetMultiSelectIndex(const std::string& listActionName, int& index) const
{
    for (const auto& info : multiSelects_) {
        if (info->ListAction && ActionName(info->ListAction) == listActionName) {
            index = info->SelectedIndex;
            return true;
        }
    }
    return false;
}

// Selects by code in each matching drop-down, and executes the list action only on request.
bool TRQToolbarContainer::SetMultiSelectIndex(const std::string& listActionName, int index, bool execute)
{
    bool matched = false;
    for (const auto& info : multiSelects_) {
        if (!info->ListAction || !info->Menu || ActionName(info->ListAction) != listActionName) {
            continue;
        }
        matched = true;
        const QList<QAction*> entries = info->Menu->actions();
        int chosen = index;
        if (chosen < 0 || chosen >= entries.size()) {
            // An index outside the menu clears the selection: with three entries, 3 becomes -1, no
            // entry stays checked, and the Tag is set to -1 as well.
            chosen = -1;
        }
        for (int i = 0; i < entries.size(); ++i) {
            // setChecked does not emit triggered, so MultiSelectItemClick is not run from here and
            // the action is not executed twice.
            entries[i]->setChecked(i == chosen);
        }
        info->SelectedIndex = chosen;
        SetActionTag(info->ListAction, chosen);
        if (execute) {
            ExecuteAction(info->ListAction);
        }
    }
    return matched;
}

// ---- grid selector ----

QWidget* TRQToolbarContainer::NewGridSelect(TRQToolbar* toolbar, const TRQToolButtonInfo& info)
{
    QAction* action = GetAction(info.ActionName);
    if (!action) {
        return nullptr;
    }
    auto* selector = new TRQGridSelector(toolbar);
    auto record = std::make_unique<TRQGridSelectInfo>();
    record->Selector = selector;
    record->Action = action;
    // The enabled state and the tooltip are copied from the action at this point; the selector is
    // not a QToolButton and has no default action to mirror.
    selector->setEnabled(action->isEnabled());
    selector->setToolTip(QString::fromStdString(ActionHint(action)));
    TRQGridSelectorModel& model = selector->Model();
    model.SetMaxWidth(info.MaxWidth);
    model.SetMaxHeight(info.MaxHeight);
    model.SetDefaultWidth(info.DefaultWidth);
    model.SetDefaultHeight(info.DefaultHeight);
    model.ShowSizeInfo = true;
    model.SetMinCellSelectCount(info.MinSelection);
    model.SetMaxCellSelectCount(info.MaxSelection);
    selector->SetStyle(gssFlat);
    TRQGridSelectInfo* raw = record.get();
    // The callbacks capture the record's raw pointer, which stays the same when the unique_ptr is
    // moved into gridSelects_ below.
    selector->OnSizeSelected = [this, raw](TRQGridSelector*, int columns, int rows) {
        GridSizeSelected(raw, columns, rows);
    };
    selector->OnSelectionCancelled = [this, raw](TRQGridSelector*) { GridSelectionCancelled(raw); };
    // Pictures: the action's icon on an aqua background, normal and disabled.
    const int side = largeButtons_ ? 32 : 16;
    QImage up(side, side, QImage::Format_RGB32);
    up.fill(QColor(0, 255, 255));
    // The copy is taken before anything is painted, so both pictures start from a plain
    // background.
    QImage disabled = up;
    {
        QPainter painter(&up);
        // RGB32 has no transparency, so the background colour shows through wherever the icon is
        // transparent.
        painter.drawPixmap(0, 0, action->icon().pixmap(side, side, QIcon::Normal));
    }
    {
        QPainter painter(&disabled);
        painter.drawPixmap(0, 0, action->icon().pixmap(side, side, QIcon::Disabled));
    }
    selector->SetUpImage(up);
    selector->SetDownImage(up);
    selector->SetDisabledImage(disabled);
    // The widget is slightly larger than its picture: 39 by 38 with large buttons, 23 by 22
    // otherwise.
    selector->setFixedSize(side + 7, side + 6);
    gridSelects_.push_back(std::move(record));
    return selector;
}

// Columns and rows travel together in the single Tag value, so the action has to unpack them.
void TRQToolbarContainer::GridSizeSelected(TRQGridSelectInfo* info, int columns, int rows)
{
    if (!info || !info->Action) {
        return;
    }
    SetActionTag(info->Action, static_cast<std::int32_t>(PackGridSize(columns, rows)));
    ExecuteAction(info->Action);
}

// A cancel also executes the action, with Tag 0 in place of a packed size. Setting it first keeps
// the action from seeing a size left over from an earlier choice.
void TRQToolbarContainer::GridSelectionCancelled(TRQGridSelectInfo* info)
{
    if (!info || !info->Action) {
        return;
    }
    SetActionTag(info->Action, 0);
    ExecuteAction(info->Action);
}

// ---- grid-size submenu ----

QMenu* TRQToolbarContainer::NewGridSizeMenu(QWidget* parent, QAction* action)
{
    if (!action) {
        return nullptr;
    }
    auto* menu = new QMenu(parent);
    ApplyMenuColors(menu);
    SetPlainCaption(menu->menuAction(), action->text().toStdString());
    // The container remembers one action and one menu for grid sizes. A further call replaces
    // both, and GridSizeItemClick uses whichever action was set last.
    gridSizeAction_ = action;
    for (std::uint32_t size : gridSizes_) {
        auto* entry = new QAction(menu);
        SetPlainCaption(entry, GridSizeCaption(size));
        entry->setData(QVariant::fromValue<quint32>(size));
        // The packed size is captured by value, so the entry does not depend on gridSizes_ after
        // the menu is built.
        connect(entry, &QAction::triggered, this, [this, size]() { GridSizeItemClick(size); });
        menu->addAction(entry);
    }
    gridSizeMenu_ = menu;
    return menu;
}

// Passes the packed size on unchanged, in the same form that GridSizeSelected puts in the Tag.
void TRQToolbarContainer::GridSizeItemClick(std::uint32_t size)
{
    if (!gridSizeAction_) {
        return;
    }
    SetActionTag(gridSizeAction_, static_cast<std::int32_t>(size));
    ExecuteAction(gridSizeAction_);
}

