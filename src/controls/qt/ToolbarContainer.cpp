/*
 * Builds a main window's toolbars and menus from XML layouts and keeps them in step with a shared
 * list of actions. An entry made for an action is a proxy whose link copies the action's state and
 * forwards clicks back to it. The action list must be set before loading, since names in the
 * layouts are resolved against it then. Original captions are recorded while loading, and
 * translation and caption lookups start from these. State changes go to the shared actions first;
 * the states of menus and special buttons are derived afterwards. Each toolbar tracks its wanted
 * visibility, dock slot and floating position, which saving reads back.
 */
#include "controls/qt/ToolbarContainer.h"

#include "controls/MenuAccelerators.h"
#include "controls/ToolbarOperations.h"
#include "controls/qt/ActionProperties.h"
#include "controls/qt/FloatingToolWindow.h"
#include "controls/qt/GridSelector.h"
#include "controls/qt/QtColors.h"
#include "controls/qt/RQErrorDialog.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

#include <QAction>
#include <QCollator>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

// ---------------------------------------------------------------------------
// Proxies: each entry is its own action linked to the shell's action.

namespace {

void RefreshShortcutColumn(QAction* item);

// Ties one proxy action to its shared source. The link is a child of the proxy, so it dies with
// it, and LinkOf can find it there. Both actions are held weakly: when the source is destroyed,
// the proxy stays but no longer updates or triggers anything.
class TRQActionLink : public QObject {
public:
    TRQActionLink(QAction* proxy, QAction* source, bool autoCheck)
        : QObject(proxy), proxy_(proxy), source_(source), autoCheck_(autoCheck)
    {
    }

    // Copies the source's state to the proxy. Caption and hint are compared with the last copied
    // values, because TranslateMenus may have replaced them on the proxy: enabling or disabling
    // the source also runs this, and copying the text each time would undo the translation.
    void Sync()
    {
        if (!source_ || !proxy_) {
            return;
        }
        proxy_->setEnabled(source_->isEnabled());
        proxy_->setVisible(source_->isVisible());
        // Comes before setChecked, since a non-checkable action does not report itself as checked.
        // An auto-check entry is checkable even while its source is not.
        proxy_->setCheckable(source_->isCheckable() || autoCheck_);
        proxy_->setChecked(source_->isChecked());
        proxy_->setIcon(source_->icon());
        // The key belongs to the shared action alone: a second registration in
        // the same window (this entry's) would make the key ambiguous whenever
        // the menu bar or a button has the focus. Menu entries show it as text.
        const std::string text = source_->text().toStdString();
        const QKeySequence shortcut = source_->shortcut();
        if (!synced_ || text != lastText_) {
            lastText_ = text;
            lastShortcut_ = shortcut;
            TRQToolbarContainer::SetPlainCaption(proxy_, text);
        } else if (shortcut != lastShortcut_) {
            lastShortcut_ = shortcut;
            RefreshShortcutColumn(proxy_);
        }
        const std::string hint = ActionHint(source_);
        if (!synced_ || hint != lastHint_) {
            lastHint_ = hint;
            SetActionHint(proxy_, hint);
        }
        synced_ = true;
    }

    // Runs when the user triggers the proxy. For an auto-check entry the source's check is flipped
    // before the action executes, so code run by it already sees the new state. The closing Sync
    // is needed because Qt has toggled a checkable proxy by itself: it puts the proxy back to
    // whatever the source now says.
    void Trigger()
    {
        if (!source_) {
            return;
        }
        if (autoCheck_) {
            source_->setCheckable(true);
            source_->setChecked(!source_->isChecked());
        }
        ExecuteAction(source_);
        Sync();
    }

    QAction* Source() const { return source_; }

private:
    QPointer<QAction> proxy_;
    // Guarded pointer: the link does not own the source, and Sync and Trigger return early once it
    // is gone.
    QPointer<QAction> source_;
    bool autoCheck_;
    bool synced_ = false;
    std::string lastText_;
    QKeySequence lastShortcut_;
    std::string lastHint_;
};

// Returns null for a null action and for one that is not a proxy, such as a separator or a
// submenu's own entry. The children are tested with dynamic_cast because the link class has no
// Q_OBJECT macro, which qobject_cast needs.
TRQActionLink* LinkOf(const QAction* proxy)
{
    if (!proxy) {
        return nullptr;
    }
    for (QObject* child : proxy->children()) {
        if (auto* link = dynamic_cast<TRQActionLink*>(child)) {
            return link;
        }
    }
    return nullptr;
}

QAction* SourceOf(const QAction* proxy)
{
    TRQActionLink* link = LinkOf(proxy);
    return link ? link->Source() : nullptr;
}

// A menu entry shows its action's key after a tab (the menu draws that part
// right-aligned as the key column) without registering the key itself.
QString ShortcutColumn(const QAction* item)
{
    // Only entries owned by a popup menu get the column. A proxy on a toolbar or directly in the
    // menu bar has another parent, so its text stays free of the tab. For a source with the key
    // Ctrl+S, the result is a tab followed by that key in the platform's spelling.
    if (!item || !qobject_cast<QMenu*>(item->parent())) {
        return QString();
    }
    const QAction* source = SourceOf(item);
    if (!source || source->shortcut().isEmpty()) {
        return QString();
    }
    return QLatin1Char('\t') + source->shortcut().toString(QKeySequence::NativeText);
}

void RefreshShortcutColumn(QAction* item)
{
    const QString text = item->text();
    const int tab = text.indexOf(QLatin1Char('\t'));
    // Keeps the text before the first tab and appends a fresh column. With "Save", a tab and
    // "Ctrl+S", and a source whose key was removed, tab is 4, left(4) gives "Save", and the column
    // is empty.
    item->setText((tab < 0 ? text : text.left(tab)) + ShortcutColumn(item));
}

// Numbers toolbars in order of creation; ArrangeArea uses it to break ties between bars with equal
// row and position.
int g_toolbarSequence = 0;
QPointer<QAction> g_lastHovered;

// The entry last reported is forgotten once it is no longer selected.
void ForgetHovered(const QAction* item)
{
    if (item && g_lastHovered == item) {
        g_lastHovered = nullptr;
    }
}

// Watches the buttons, menus and the menu bar that hold reporting entries:
// when the pointer leaves one, or a menu closes, its entries are deselected.
class THoverLeaveWatcher : public QObject {
public:
    using QObject::QObject;

    static void Watch(QObject* container, QWidget* widget)
    {
        auto* watcher = container->findChild<THoverLeaveWatcher*>(QString(), Qt::FindDirectChildrenOnly);
        if (!watcher) {
            watcher = new THoverLeaveWatcher(container);
        }
        widget->installEventFilter(watcher);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Leave || type == QEvent::HoverLeave || type == QEvent::Hide) {
            // A tool button is matched through its default action, other widgets through their
            // action list, so that leaving one menu does not forget an entry reported by another.
            if (auto* button = qobject_cast<QToolButton*>(watched)) {
                ForgetHovered(button->defaultAction());
            } else if (auto* widget = qobject_cast<QWidget*>(watched); widget && g_lastHovered &&
                                                                     widget->actions().contains(g_lastHovered.data())) {
                g_lastHovered = nullptr;
            }
        }
        return false;
    }
};

}  // namespace

// Sets the caption an entry should show before accelerators are added. The unescaped text is kept
// in a property, so that GetPlainCaption, and through it accelerator generation, starts from the
// bare text rather than from what an earlier pass wrote. Setting the text this way drops the
// entry's accelerator until GenerateShortCuts runs again.
void TRQToolbarContainer::SetPlainCaption(QAction* item, const std::string& caption)
{
    if (!item) {
        return;
    }
    item->setProperty("RQPlainCaption", QString::fromStdString(caption));
    item->setText(QString::fromStdString(EscapeMenuAmpersands(caption)) + ShortcutColumn(item));
}

std::string TRQToolbarContainer::GetPlainCaption(QAction* item)
{
    if (!item) {
        return {};
    }
    const QVariant plain = item->property("RQPlainCaption");
    return plain.isValid() ? plain.toString().toStdString() : item->text().toStdString();
}

// ---------------------------------------------------------------------------
// TRQToolbar

TRQToolbar::TRQToolbar(QMainWindow* owner, const QString& caption)
    : QToolBar(caption, owner), owner_(owner), sequence_(++g_toolbarSequence)
{
    setObjectName(caption);
    // triggered fires for a user's click on this action, not when code shows or hides the bar, so
    // OnClose is not called from here for programmatic changes.
    connect(toggleViewAction(), &QAction::triggered, this, [this](bool checked) {
        visible_ = checked;
        if (!checked && OnClose) {
            OnClose(this);
        }
    });
    connect(this, &QToolBar::topLevelChanged, this, [this](bool floating) {
        if (OnDockChanging) {
            OnDockChanging(this, floating);
        }
    });
}

TRQToolbar::~TRQToolbar()
{
    // The tool window may be the parent that is deleting this toolbar right
    // now; it is only asked to go later (a no-op when it is on its way anyway).
    if (toolWindowObject_) {
        toolWindowObject_->deleteLater();
    }
}

// Returns no area for a bar that is held by its tool window, floated by Qt itself, parented
// elsewhere or without an owner. Only after these tests is the main window asked for the side. The
// const_cast is there because toolBarArea takes a non-const pointer.
Qt::ToolBarArea TRQToolbar::GetCurrentArea() const
{
    if (toolWindow_ && toolWindow_->GetContent() == this) {
        return Qt::NoToolBarArea;
    }
    if (isFloating() || parentWidget() != owner_ || !owner_) {
        return Qt::NoToolBarArea;
    }
    return owner_->toolBarArea(const_cast<TRQToolbar*>(this));
}

bool TRQToolbar::IsToolbarFloating() const
{
    return GetCurrentArea() == Qt::NoToolBarArea;
}

// Creates the tool window the first time the bar floats; later calls reuse it. Its callbacks are
// the way a user's close, dock request or move gets back into this bar's state.
void TRQToolbar::EnsureToolWindow()
{
    if (toolWindow_) {
        return;
    }
    toolWindow_ = new TRQFloatingToolWindow(owner_);
    toolWindowObject_ = toolWindow_.data();
    toolWindow_->SetCaption(windowTitle());
    toolWindow_->OnClosed = [this]() {
        visible_ = false;
        if (OnClose) {
            OnClose(this);
        }
    };
    toolWindow_->OnDockRequest = [this]() { SetCurrentArea(lastArea_); };
    toolWindow_->OnMoved = [this]() {
        if (toolWindow_) {
            // Remembered so that the bar floats at the same spot again after it has been docked in
            // between.
            floatLeft_ = toolWindow_->x();
            floatTop_ = toolWindow_->y();
        }
        if (OnMoved) {
            OnMoved(this);
        }
    };
    connect(this, &QToolBar::windowTitleChanged, toolWindow_, &TRQFloatingToolWindow::SetCaption);
}

// Sizes and places the tool window; does nothing while the bar is docked. A stored width applies
// only if positive and is raised to the window's minimum: 120 with a minimum of 150 gives 150, and
// 0 takes the size hint. The height comes from the size hint, as none is stored.
void TRQToolbar::ApplyFloatingGeometry()
{
    if (!toolWindow_ || toolWindow_->GetContent() != this) {
        return;
    }
    toolWindow_->adjustSize();
    int width = toolWindow_->sizeHint().width();
    if (floatWidth_ > 0) {
        width = std::max(floatWidth_, toolWindow_->minimumSizeHint().width());
    }
    toolWindow_->resize(width, toolWindow_->sizeHint().height());
    toolWindow_->move(floatLeft_, floatTop_);
}

// Moves the bar between a dock area and its tool window; NoToolBarArea means floating.
// OnDockChanging is called here before anything moves, and only if the bar changes between docked
// and floating, so a move from top to left is not announced by this method.
void TRQToolbar::SetCurrentArea(Qt::ToolBarArea area)
{
    if (!owner_) {
        return;
    }
    const bool floatingNow = IsToolbarFloating();
    const bool floatingNext = area == Qt::NoToolBarArea;
    if (floatingNow != floatingNext && OnDockChanging) {
        OnDockChanging(this, floatingNext);
    }
    if (floatingNext) {
        if (toolWindow_ && toolWindow_->GetContent() == this) {
            ApplyFloatingGeometry();
            return;
        }
        // The current side must be read before removeToolBar, after which the window no longer
        // knows an area for this bar. It becomes the target of a later dock request.
        if (!isFloating() && parentWidget() == owner_) {
            const Qt::ToolBarArea current = owner_->toolBarArea(this);
            if (current != Qt::NoToolBarArea) {
                lastArea_ = current;
            }
        }
        owner_->removeToolBar(this);
        EnsureToolWindow();
        setOrientation(Qt::Horizontal);
        // Must precede ApplyFloatingGeometry, which returns at once unless the tool window holds
        // this bar.
        toolWindow_->SetContent(this);
        // removeToolBar has hidden the bar. It is shown again inside the tool window, and whether
        // anything appears on screen is decided by the window's visibility, set from visible_
        // below.
        show();
        ApplyFloatingGeometry();
        toolWindow_->setVisible(visible_);
        placedArea_ = Qt::NoToolBarArea;
        return;
    }
    if (toolWindow_ && toolWindow_->GetContent() == this) {
        // The tool window lets go of the bar before the main window takes it; otherwise
        // GetCurrentArea would still report it as floating.
        toolWindow_->SetContent(nullptr);
        toolWindow_->hide();
    }
    owner_->addToolBar(area, this);
    lastArea_ = area;
    placedArea_ = area;
    setVisible(visible_);
    ArrangeArea(owner_, area);
}

// Answers with the wanted visibility, not with Qt's isVisible, which is also false while the main
// window is hidden or not yet shown.
bool TRQToolbar::IsToolbarVisible() const
{
    return visible_;
}

void TRQToolbar::SetToolbarVisible(bool visible)
{
    visible_ = visible;
    if (toolWindow_ && toolWindow_->GetContent() == this) {
        toolWindow_->setVisible(visible);
    } else {
        setVisible(visible);
    }
}

// The live position while the bar floats, in the tool window or by Qt's own dragging; otherwise
// the position where it would float next.
int TRQToolbar::GetFloatingLeft() const
{
    if (toolWindow_ && toolWindow_->GetContent() == this) {
        return toolWindow_->x();
    }
    if (isFloating()) {
        return x();
    }
    return floatLeft_;
}

int TRQToolbar::GetFloatingTop() const
{
    if (toolWindow_ && toolWindow_->GetContent() == this) {
        return toolWindow_->y();
    }
    if (isFloating()) {
        return y();
    }
    return floatTop_;
}

// The position is stored even while the bar is docked, and is then used when it next floats.
void TRQToolbar::SetFloatingPosition(int left, int top)
{
    floatLeft_ = left;
    floatTop_ = top;
    if (toolWindow_ && toolWindow_->GetContent() == this) {
        toolWindow_->move(left, top);
    } else if (isFloating()) {
        move(left, top);
    }
}

void TRQToolbar::SetFloatingWidth(int width)
{
    floatWidth_ = width;
    ApplyFloatingGeometry();
}

namespace {

bool HorizontalArea(Qt::ToolBarArea area)
{
    return area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
}

}  // namespace

// While the bar sits in the area where code last placed it, the stored number is returned, so that
// saving gives back what was loaded. After a move to another side that number no longer applies,
// and the pixel offset along the area is used: x for top and bottom, y for left and right.
int TRQToolbar::GetDockPos() const
{
    const Qt::ToolBarArea area = GetCurrentArea();
    if (area == Qt::NoToolBarArea || area == placedArea_) {
        return dockPos_;
    }
    return HorizontalArea(area) ? x() : y();
}

int TRQToolbar::GetDockRow() const
{
    const Qt::ToolBarArea area = GetCurrentArea();
    if (area == Qt::NoToolBarArea || area == placedArea_) {
        return dockRow_;
    }
    // Moved by the user: the rank of its row among the rows of the area.
    std::vector<int> rows;
    for (QToolBar* other : owner_->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!other->isFloating() && owner_->toolBarArea(other) == area) {
            rows.push_back(HorizontalArea(area) ? other->y() : other->x());
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int own = HorizontalArea(area) ? y() : x();
    // Offsets become row numbers: for bars at y 0, 0 and 30 the sorted, unique list is 0, 30, so a
    // bar at 30 is in row 1.
    return static_cast<int>(std::lower_bound(rows.begin(), rows.end(), own) - rows.begin());
}

void TRQToolbar::SetDockPos(int position)
{
    dockPos_ = position;
    const Qt::ToolBarArea area = GetCurrentArea();
    // Marks the stored numbers as valid for this area, which makes GetDockPos and GetDockRow
    // return them instead of measuring.
    placedArea_ = area;
    if (area != Qt::NoToolBarArea) {
        ArrangeArea(owner_, area);
    }
}

void TRQToolbar::SetDockRow(int row)
{
    dockRow_ = row;
    const Qt::ToolBarArea area = GetCurrentArea();
    placedArea_ = area;
    if (area != Qt::NoToolBarArea) {
        ArrangeArea(owner_, area);
    }
}

// Lays out the bars of one area from their stored numbers, ordered by row, then position, then
// creation. Three bars with row and position (1, 0), (0, 50) and (0, 0) come out as (0, 0), (0,
// 50), a break, then (1, 0). Row numbers are only compared, so rows 0 and 5 become neighbouring
// lines.
void TRQToolbar::ArrangeArea(QMainWindow* owner, Qt::ToolBarArea area)
{
    if (!owner || area == Qt::NoToolBarArea) {
        return;
    }
    std::vector<TRQToolbar*> bars;
    for (TRQToolbar* bar : owner->findChildren<TRQToolbar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isFloating() && owner->toolBarArea(bar) == area) {
            bars.push_back(bar);
        }
    }
    std::stable_sort(bars.begin(), bars.end(), [](const TRQToolbar* a, const TRQToolbar* b) {
        if (a->dockRow_ != b->dockRow_) {
            return a->dockRow_ < b->dockRow_;
        }
        if (a->dockPos_ != b->dockPos_) {
            return a->dockPos_ < b->dockPos_;
        }
        return a->sequence_ < b->sequence_;
    });
    for (TRQToolbar* bar : bars) {
        // Old breaks go first; a break left before a bar would split a row that should now be one
        // line.
        owner->removeToolBarBreak(bar);
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const bool visible = bars[i]->visible_;
        if (i > 0 && bars[i]->dockRow_ != bars[i - 1]->dockRow_) {
            owner->addToolBarBreak(area);
        }
        // Adding a bar that is already in the window moves it to the end of the area, so adding
        // all of them in sorted order produces the wanted sequence.
        owner->addToolBar(area, bars[i]);
        bars[i]->setVisible(visible);
    }
}

void TRQToolbar::moveEvent(QMoveEvent* event)
{
    QToolBar::moveEvent(event);
    if (isFloating()) {
        floatLeft_ = x();
        floatTop_ = y();
    }
    if (OnMoved) {
        OnMoved(this);
    }
}

// ---------------------------------------------------------------------------
// TRQToolbarContainer: properties

TRQToolbarContainer::TRQToolbarContainer(QMainWindow* owner) : QObject(owner), owner_(owner)
{
    FrameMetrics = TRQFrameMetrics{16, 2, 2, 2, 2};
}

TRQToolbarContainer::~TRQToolbarContainer() = default;

// Stores weak pointers in the given order. Entries are bound to actions while loading, so a list
// set later changes what lookups and state calls find, but does not relink existing entries.
void TRQToolbarContainer::SetActionList(const QList<QAction*>& actions)
{
    actions_.clear();
    for (QAction* action : actions) {
        actions_.append(QPointer<QAction>(action));
    }
}

void TRQToolbarContainer::SetLargeButtons(bool large)
{
    if (large == largeButtons_) {
        return;
    }
    largeButtons_ = large;
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (data.Toolbar) {
            // The toolbar's own size changes; entries built with a size of
            // their own keep it.
            data.Toolbar->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
            for (QToolButton* button : data.Toolbar->findChildren<QToolButton*>()) {
                const QVariant built = button->property(kBuiltIconSizeProperty);
                if (built.isValid()) {
                    button->setIconSize(built.toSize());
                }
            }
        }
    }
}

// Wraps the translator in an adapter owned by this container. Both overloads drop an earlier
// adapter first, and dictionary_ is the pointer the other methods use; the menus are not
// retranslated here.
void TRQToolbarContainer::SetDictionary(TRQTranslator* translator)
{
    ownDictionary_.reset();
    dictionary_ = nullptr;
    if (translator) {
        ownDictionary_ = std::make_unique<TRQTranslatorDictionary>(*translator);
        dictionary_ = ownDictionary_.get();
    }
}

// The dictionary is borrowed: it is not deleted here and must stay alive for as long as this
// container uses it.
void TRQToolbarContainer::SetDictionary(IRQLanguageDictionary* dictionary)
{
    ownDictionary_.reset();
    dictionary_ = dictionary;
}

void TRQToolbarContainer::SetHideUnsupportedLanguages(bool hide)
{
    if (hide != hideUnsupportedLanguages_) {
        hideUnsupportedLanguages_ = hide;
        UpdateLanguageVisibilities();
    }
}

void TRQToolbarContainer::SetLanguageMenuEnabled(bool enabled)
{
    if (enabled != languageMenuEnabled_) {
        languageMenuEnabled_ = enabled;
        if (languageMenu_) {
            languageMenu_->menuAction()->setEnabled(enabled);
        }
    }
}

void TRQToolbarContainer::SetToolbarMenuEnabled(bool enabled)
{
    if (enabled != toolbarMenuEnabled_) {
        toolbarMenuEnabled_ = enabled;
        if (toolbarMenu_) {
            toolbarMenu_->menuAction()->setEnabled(enabled);
        }
    }
}

void TRQToolbarContainer::ApplyMenuColors(QWidget* menu) const
{
    if (!menu) {
        return;
    }
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window, TColorToQColor(colorMenuBackground_, pal));
    pal.setColor(QPalette::WindowText, TColorToQColor(colorMenuText_, pal));
    pal.setColor(QPalette::ButtonText, TColorToQColor(colorMenuText_, pal));
    menu->setPalette(pal);
}

// Recolours the existing menu bar only; submenus take the colours when LoadMenuItem builds them,
// so the colours should be set before the menu is loaded.
void TRQToolbarContainer::SetColorMenuBackground(TColor color)
{
    if (color != colorMenuBackground_) {
        colorMenuBackground_ = color;
        ApplyMenuColors(menuBar_);
    }
}

void TRQToolbarContainer::SetColorMenuText(TColor color)
{
    if (color != colorMenuText_) {
        colorMenuText_ = color;
        ApplyMenuColors(menuBar_);
    }
}

// Maps a slot from 0 to 3 to a side of the window. Placement data stores the slot plus one, so the
// slots must be assigned before LoadToolbars and keep their meaning between runs.
void TRQToolbarContainer::SetDock(int index, Qt::ToolBarArea area)
{
    if (index < 0 || index > 3) {
        return;
    }
    docks_[static_cast<std::size_t>(index)] = area;
    if (owner_ && area != Qt::NoToolBarArea) {
        // Toolbars may be dragged onto every registered area.
        for (const TRQToolbarFixedData& data : toolbars_) {
            if (data.Toolbar) {
                data.Toolbar->setAllowedAreas(data.Toolbar->allowedAreas() | area);
            }
        }
    }
}

Qt::ToolBarArea TRQToolbarContainer::GetDock(int index) const
{
    return index >= 0 && index <= 3 ? docks_[static_cast<std::size_t>(index)] : Qt::NoToolBarArea;
}

void TRQToolbarContainer::SetDockBoundLines(unsigned lines)
{
    dockBoundLines_ = lines;
}

void TRQToolbarContainer::SetDockColor(TColor color)
{
    dockColor_ = color;
}

void TRQToolbarContainer::SetToolbarActivateParent(bool value)
{
    toolbarActivateParent_ = value;
}

void TRQToolbarContainer::SetToolbarAutoResize(bool value)
{
    toolbarAutoResize_ = value;
}

void TRQToolbarContainer::SetToolbarBorderStyle(TFormBorderStyle value)
{
    toolbarBorderStyle_ = value;
}

void TRQToolbarContainer::SetToolbarChevronHint(const std::string& hint)
{
    if (hint == toolbarChevronHint_) {
        return;
    }
    toolbarChevronHint_ = hint;
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (data.Toolbar) {
            ApplyToolbarProperties(data.Toolbar);
        }
    }
}

void TRQToolbarContainer::SetToolbarDragHandle(TTBDragHandleStyle value)
{
    if (value == toolbarDragHandle_) {
        return;
    }
    toolbarDragHandle_ = value;
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (data.Toolbar) {
            ApplyToolbarProperties(data.Toolbar);
        }
    }
}

void TRQToolbarContainer::SetToolbarHideWhenInactive(bool value)
{
    toolbarHideWhenInactive_ = value;
}

void TRQToolbarContainer::SetToolbarShrinkMode(TTBShrinkMode value)
{
    toolbarShrinkMode_ = value;
}

void TRQToolbarContainer::SetToolbarSmoothDrag(bool value)
{
    toolbarSmoothDrag_ = value;
}

void TRQToolbarContainer::SetToolbarColor(TColor color)
{
    if (color == toolbarColor_) {
        return;
    }
    toolbarColor_ = color;
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (data.Toolbar) {
            ApplyToolbarProperties(data.Toolbar);
        }
    }
}

namespace {

const char* const kBlankSeparatorStyle =
    "QToolBar::separator { background: transparent; width: 6px; height: 6px; }";

}  // namespace

void TRQToolbarContainer::SetToolbarBlankSeparators(bool blank)
{
    if (blank == toolbarBlankSeparators_) {
        return;
    }
    toolbarBlankSeparators_ = blank;
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (data.Toolbar) {
            data.Toolbar->setStyleSheet(blank ? kBlankSeparatorStyle : "");
        }
    }
}

// Applies the container's current settings to one bar and can be run again whenever one of them
// changes. LoadToolbars calls it before adding buttons, because BuildButton reads the bar's icon
// size.
void TRQToolbarContainer::ApplyToolbarProperties(TRQToolbar* toolbar)
{
    toolbar->setMovable(toolbarDragHandle_ != dhNone);
    toolbar->setIconSize(largeButtons_ ? QSize(32, 32) : QSize(16, 16));
    toolbar->setAutoFillBackground(true);
    QPalette pal = toolbar->palette();
    pal.setColor(QPalette::Window, TColorToQColor(toolbarColor_, pal));
    pal.setColor(QPalette::Button, TColorToQColor(toolbarColor_, pal));
    toolbar->setPalette(pal);
    toolbar->setStyleSheet(toolbarBlankSeparators_ ? kBlankSeparatorStyle : "");
    if (auto* chevron = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        chevron->setToolTip(QString::fromStdString(toolbarChevronHint_));
    }
    Qt::ToolBarAreas areas;
    for (Qt::ToolBarArea area : docks_) {
        if (area != Qt::NoToolBarArea) {
            areas |= area;
        }
    }
    if (areas) {
        toolbar->setAllowedAreas(areas);
    }
}

// ---------------------------------------------------------------------------
// Lookup and translation

QAction* TRQToolbarContainer::GetAction(const std::string& name) const
{
    const QString wanted = QString::fromStdString(name);
    for (const QPointer<QAction>& action : actions_) {
        if (action && action->objectName() == wanted) {
            return action;
        }
    }
    return nullptr;
}

// Creates an entry owned by parent and bound to source. The first Sync fills it before it is
// shown. The link is the context of both connections, so they end with the proxy, and neither
// lambda can run on a deleted link.
QAction* TRQToolbarContainer::NewProxy(QAction* source, QObject* parent, bool autoCheck)
{
    auto* proxy = new QAction(parent);
    proxy->setObjectName(source->objectName());
    auto* link = new TRQActionLink(proxy, source, autoCheck);
    link->Sync();
    connect(source, &QAction::changed, link, [link]() { link->Sync(); });
    connect(proxy, &QAction::triggered, link, [link]() { link->Trigger(); });
    return proxy;
}

// Records the entry's present caption and hint as the originals, so it has to run before any
// translation reaches the entry. Submenus are walked too. An entry can be listed twice, once by
// its own loading and once through its menu; both records then hold the same originals, so the
// second translation changes nothing.
void TRQToolbarContainer::AddTranslateItem(QAction* item)
{
    if (!item) {
        return;
    }
    TRQMenuItemData data;
    data.Item = item;
    data.OriginalCaption = GetPlainCaption(item);
    data.OriginalHint = ActionHint(item);
    translations_.push_back(std::move(data));
    if (QMenu* menu = item->menu()) {
        for (QAction* sub : menu->actions()) {
            if (!sub->isSeparator()) {
                AddTranslateItem(sub);
            }
        }
    }
}

void TRQToolbarContainer::AddTranslateItem(TRQToolbar* toolbar)
{
    if (!toolbar) {
        return;
    }
    TRQMenuItemData data;
    data.Toolbar = toolbar;
    data.OriginalCaption = toolbar->windowTitle().toStdString();
    data.OriginalHint = toolbar->toolTip().toStdString();
    translations_.push_back(std::move(data));
}

void TRQToolbarContainer::AddTranslateControl(QWidget* control)
{
    if (!control) {
        return;
    }
    TRQMenuItemData data;
    data.Control = control;
    data.OriginalHint = control->toolTip().toStdString();
    translations_.push_back(std::move(data));
}

// Translates from the recorded originals rather than from the displayed text, so switching from
// one language to another and back does not pile up changes. SetPlainCaption removes accelerators,
// which is why the language methods run GenerateShortCuts afterwards.
void TRQToolbarContainer::TranslateMenus()
{
    for (const TRQMenuItemData& data : translations_) {
        if (data.Item) {
            SetPlainCaption(data.Item, Translate(data.OriginalCaption));
            SetActionHint(data.Item, Translate(data.OriginalHint));
        } else if (data.Toolbar) {
            data.Toolbar->setWindowTitle(QString::fromStdString(Translate(data.OriginalCaption)));
            data.Toolbar->setToolTip(QString::fromStdString(Translate(data.OriginalHint)));
        } else if (data.Control) {
            data.Control->setToolTip(QString::fromStdString(Translate(data.OriginalHint)));
        }
    }
    for (const auto& info : multiSelects_) {
        if (!info->Menu) {
            continue;
        }
        const QList<QAction*> entries = info->Menu->actions();
        for (int i = 0; i < entries.size() && i < static_cast<int>(info->Captions.size()); ++i) {
            SetPlainCaption(entries[i], Translate(info->Captions[static_cast<std::size_t>(i)]));
        }
    }
}

// Callers identify entries by the caption from the layout, whatever language is showing. The first
// record with a non-empty caption is returned, or an empty string for an unknown or null item.
std::string TRQToolbarContainer::GetItemsOriginalCaption(QAction* item) const
{
    for (const TRQMenuItemData& data : translations_) {
        if (data.Item == item && item && !data.OriginalCaption.empty()) {
            return data.OriginalCaption;
        }
    }
    return {};
}

std::string TRQToolbarContainer::GetToolbarsOriginalCaption(QWidget* toolbar) const
{
    for (const TRQMenuItemData& data : translations_) {
        if (data.Toolbar == toolbar && toolbar && !data.OriginalCaption.empty()) {
            return data.OriginalCaption;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Toolbars by caption

TRQToolbar* TRQToolbarContainer::FindToolbar(const std::string& caption) const
{
    TRQToolbar* found = nullptr;
    // If several toolbars share a caption, the last one registered is returned. SetToolbarVisible,
    // by contrast, acts on all of them.
    for (const TRQMenuItemData& data : translations_) {
        if (data.Toolbar && SameTextIgnoringCase(data.OriginalCaption, caption)) {
            if (auto* toolbar = qobject_cast<TRQToolbar*>(data.Toolbar.data())) {
                found = toolbar;
            }
        }
    }
    return found;
}

bool TRQToolbarContainer::GetToolbarVisible(const std::string& caption) const
{
    TRQToolbar* toolbar = FindToolbar(caption);
    return toolbar && toolbar->IsToolbarVisible();
}

void TRQToolbarContainer::SetToolbarVisible(const std::string& caption, bool visible)
{
    for (const TRQMenuItemData& data : translations_) {
        auto* toolbar = qobject_cast<TRQToolbar*>(data.Toolbar.data());
        if (!toolbar || !SameTextIgnoringCase(data.OriginalCaption, caption)) {
            continue;
        }
        QAction* entry = nullptr;
        if (FindToolbarMenuItem(toolbar, entry)) {
            entry->setChecked(visible);
            // An entry made unavailable is hidden in the menu; its toolbar then stays hidden even
            // when true is requested, and the check mark keeps the wish until
            // SetToolbarAvailability shows the entry again.
            toolbar->SetToolbarVisible(entry->isChecked() && entry->isVisible());
        } else {
            toolbar->SetToolbarVisible(visible);
        }
    }
}

bool TRQToolbarContainer::GetToolbarDocked(const std::string& caption) const
{
    TRQToolbar* toolbar = FindToolbar(caption);
    return toolbar && !toolbar->IsToolbarFloating();
}

// Matches entries by original caption, and returns false if none matches or the toolbar menu is
// not loaded. A bar is shown if its entry is both checked and available: making a checked entry
// unavailable hides its bar, and making it available brings the bar back, since the check mark was
// not touched.
bool TRQToolbarContainer::SetToolbarAvailability(const std::string& caption, bool available)
{
    if (!toolbarMenu_) {
        return false;
    }
    bool matched = false;
    for (QAction* entry : toolbarMenu_->actions()) {
        if (!SameTextIgnoringCase(GetItemsOriginalCaption(entry), caption)) {
            continue;
        }
        matched = true;
        entry->setVisible(available);
        if (auto* toolbar = qobject_cast<TRQToolbar*>(entry->data().value<QObject*>())) {
            toolbar->SetToolbarVisible(entry->isChecked() && entry->isVisible());
        }
    }
    return matched;
}

// Rebuilds the toolbar menu from the toolbars. Both loaders call it, because either may run first:
// it does nothing without the menu, and without toolbars it leaves the menu empty.
void TRQToolbarContainer::InitializeToolbarMenu()
{
    if (!toolbarMenu_) {
        return;
    }
    for (QAction* old : toolbarMenu_->actions()) {
        // removeAction only takes the entry out of the menu, so it is deleted separately; the
        // delayed deletion allows for an entry whose own signal is still running.
        toolbarMenu_->removeAction(old);
        old->deleteLater();
    }
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (!data.Toolbar) {
            continue;
        }
        auto* entry = new QAction(toolbarMenu_);
        SetPlainCaption(entry, data.Toolbar->windowTitle().toStdString());
        entry->setCheckable(true);
        entry->setChecked(data.Toolbar->IsToolbarVisible());
        // The bar itself is attached to the entry, so later lookups do not depend on captions,
        // which change with the language.
        entry->setData(QVariant::fromValue<QObject*>(data.Toolbar.data()));
        connect(entry, &QAction::triggered, this, [this, entry]() { ToolbarMenuClick(entry); });
        toolbarMenu_->addAction(entry);
        AddTranslateItem(entry);
    }
}

bool TRQToolbarContainer::FindToolbarMenuItem(TRQToolbar* toolbar, QAction*& item) const
{
    item = nullptr;
    if (!toolbarMenu_ || !toolbar) {
        return false;
    }
    for (QAction* entry : toolbarMenu_->actions()) {
        if (entry->data().value<QObject*>() == toolbar) {
            item = entry;
            return true;
        }
    }
    return false;
}

void TRQToolbarContainer::ToolbarMenuClick(QAction* item)
{
    // The entry's check mark has already been inverted by the click.
    auto* toolbar = qobject_cast<TRQToolbar*>(item->data().value<QObject*>());
    if (!toolbar) {
        return;
    }
    if (toolbar->IsToolbarVisible() != item->isChecked()) {
        toolbar->SetToolbarVisible(item->isChecked());
        if (OnToolbarVisibilityChanged) {
            OnToolbarVisibilityChanged(this);
        }
    }
}

void TRQToolbarContainer::ToolbarClosed(TRQToolbar* toolbar)
{
    QAction* entry = nullptr;
    if (FindToolbarMenuItem(toolbar, entry)) {
        // setChecked does not emit triggered, so this does not lead back into ToolbarMenuClick.
        entry->setChecked(false);
    }
    if (OnToolbarVisibilityChanged) {
        OnToolbarVisibilityChanged(this);
    }
}

TRQWorkArea TRQToolbarContainer::CurrentWorkArea() const
{
    if (WorkArea) {
        return WorkArea();
    }
    QScreen* screen = owner_ && owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return TRQWorkArea{0, 0, 1919, 1079};
    }
    const QRect area = screen->availableGeometry();
    if (area.isEmpty()) {
        const QRect full = screen->geometry();
        return TRQWorkArea{0, 0, full.width() - 1, full.height() - 1};
    }
    return TRQWorkArea{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

// Corrects the floating position of docked bars as well, so that a position stored on a larger or
// removed screen is already usable when the bar is floated later. The floating width is passed
// because a docked bar's current width says nothing about its size when floating.
void TRQToolbarContainer::ForceToDesktop()
{
    const TRQWorkArea area = CurrentWorkArea();
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (!data.Toolbar) {
            continue;
        }
        int x = data.Toolbar->GetFloatingLeft();
        int y = data.Toolbar->GetFloatingTop();
        FitLoadedToolbarToDesktop(x, y, data.Toolbar->GetFloatingWidth(), data.Toolbar->sizeHint().height(), area,
                                  FrameMetrics);
        data.Toolbar->SetFloatingPosition(x, y);
    }
}

void TRQToolbarContainer::ForceToolbarsToScreen()
{
    if (toolbars_.empty()) {
        return;
    }
    const TRQWorkArea area = CurrentWorkArea();
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (!data.Toolbar || !data.Toolbar->IsToolbarFloating()) {
            continue;
        }
        int x = data.Toolbar->GetFloatingLeft();
        int y = data.Toolbar->GetFloatingTop();
        const QSize size = data.Toolbar->size();
        FitFloatingWindowToScreen(x, y, size.width(), size.height(), area, FrameMetrics);
        data.Toolbar->SetFloatingPosition(x, y);
    }
}

// Hides the visible floating bars and remembers exactly those for EndFloatingToolbarsHiding. A
// second call while hiding is open is ignored: it would clear the list, find the bars already
// hidden, and leave nothing to show again. The calls are therefore not counted, and one End closes
// any number of Begins.
void TRQToolbarContainer::BeginFloatingToolbarsHiding()
{
    if (toolbars_.empty() || floatingHidingOpen_) {
        return;
    }
    floatingHidingOpen_ = true;
    hiddenFloating_.clear();
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (data.Toolbar && data.Toolbar->IsToolbarFloating() && data.Toolbar->IsToolbarVisible()) {
            data.Toolbar->SetToolbarVisible(false);
            hiddenFloating_.push_back(data.Toolbar);
        }
    }
}

void TRQToolbarContainer::EndFloatingToolbarsHiding()
{
    if (!floatingHidingOpen_) {
        return;
    }
    // Bars that were already hidden before are not in the list and stay hidden; bars deleted
    // meanwhile have become null.
    for (const QPointer<TRQToolbar>& toolbar : hiddenFloating_) {
        if (toolbar) {
            toolbar->SetToolbarVisible(true);
        }
    }
    hiddenFloating_.clear();
    floatingHidingOpen_ = false;
}

void TRQToolbarContainer::HandleErrorMessage(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
        return;
    }
    ShowErrorDialog(error);
}

void TRQToolbarContainer::ReportUnidentifiedAction(const std::string& function, const std::string& details)
{
    TRQError error("Unidentified action", 2, "TRQToolbarContainer", function, details, false);
    HandleErrorMessage(error);
}

void TRQToolbarContainer::WatchMenuHover(QWidget* menu)
{
    // Selecting any other entry of a menu (a submenu, a separator, a tool)
    // deselects the reported one; reporting entries set it first themselves.
    auto deselect = [](QAction* entry) {
        if (g_lastHovered && entry != g_lastHovered) {
            g_lastHovered = nullptr;
        }
    };
    if (auto* popup = qobject_cast<QMenu*>(menu)) {
        connect(popup, &QMenu::hovered, this, deselect);
    } else if (auto* bar = qobject_cast<QMenuBar*>(menu)) {
        connect(bar, &QMenuBar::hovered, this, deselect);
    }
    THoverLeaveWatcher::Watch(this, menu);
}

void TRQToolbarContainer::MenuItemSelected(QAction* item)
{
    if (item == g_lastHovered) {
        return;
    }
    g_lastHovered = item;
    if (OnMouseOverItem) {
        OnMouseOverItem(item);
    }
}

// ---------------------------------------------------------------------------
// Loading

void TRQToolbarContainer::LoadToolbars()
{
    if (SettingsPath.empty()) {
        return;
    }
    // The layout says what is on the bars and comes from the callback; the placement says where
    // they are and comes from the settings.
    std::string layout;
    if (OnGetDefaultToolbarXml) {
        OnGetDefaultToolbarXml(this, layout);
    }
    std::string placement;
    if (TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo); settings.Get()) {
        settings->ReadString(SettingsPath, ToolbarsNodeName, placement, "");
    }
    if (!TrimText(layout).empty()) {
        CSafePtr<CXmlTreeNode> layoutTree = ParseToolbarXml(layout);
        CSafePtr<CXmlTreeNode> placementTree = ParseToolbarXml(placement);
        std::vector<Qt::ToolBarArea> touched;
        for (int n = 0;; ++n) {
            tXmlTreeNodePtr element = layoutTree->GetChild("Toolbar", n);
            if (element.Get() == nullptr) {
                break;
            }
            const std::string caption = ChildText(*element, "Caption");
            // Placement is looked up by the layout's caption, which SaveToolbars writes as its
            // key; renaming a toolbar in the layout thus loses its saved position.
            tXmlTreeNodePtr placed = FindToolbarPlacement(*placementTree, caption);
            TRQToolbarInfo info;
            GetToolbarInfo(*element, placed.Get(), info);

            auto* toolbar = new TRQToolbar(owner_, QString::fromStdString(info.Caption));
            toolbars_.push_back(TRQToolbarFixedData{toolbar, caption});
            toolbar->setProperty("Tag", n);
            ApplyToolbarProperties(toolbar);
            toolbar->OnMoved = [this](TRQToolbar* bar) {
                if (OnToolbarMoved) {
                    OnToolbarMoved(bar);
                }
            };
            toolbar->OnClose = [this](TRQToolbar* bar) { ToolbarClosed(bar); };
            toolbar->OnDockChanging = [this](TRQToolbar* bar, bool floating) {
                if (OnToolbarDockStateChanging) {
                    OnToolbarDockStateChanging(this, GetToolbarsOriginalCaption(bar), floating);
                }
            };
            // Set directly rather than through the setters, which would arrange or resize at once;
            // the bar has no area or buttons yet. SetCurrentArea below uses these values.
            toolbar->visible_ = info.Visible;
            toolbar->floatLeft_ = info.FloatLeft;
            toolbar->floatTop_ = info.FloatTop;
            toolbar->floatWidth_ = info.FloatWidth;
            toolbar->dockPos_ = info.DockPos;
            toolbar->dockRow_ = info.DockRow;
            Qt::ToolBarArea area = Qt::NoToolBarArea;
            // Numbers 1 to 4 select dock slots 0 to 3, so 2 reads docks_[1]. Zero and numbers out
            // of range leave the bar floating, as does a slot without an area.
            if (info.Docking >= 1 && info.Docking <= 4) {
                area = docks_[static_cast<std::size_t>(info.Docking - 1)];
            }
            AddTranslateItem(toolbar);
            for (const TRQToolButtonInfo& button : info.Buttons) {
                BuildButton(toolbar, button);
            }
            // After the buttons, because a floating bar's window is sized from its content here.
            toolbar->SetCurrentArea(area);
            toolbar->SetToolbarVisible(info.Visible);
        }
    }
    ForceToDesktop();
    InitializeToolbarMenu();
}

// Adds one layout entry to the bar. A plain or check entry whose action is not found is reported
// and left out, and loading goes on with the next one. The special selectors build their own
// widget, and a null result is skipped.
void TRQToolbarContainer::BuildButton(TRQToolbar* toolbar, const TRQToolButtonInfo& info)
{
    switch (info.Style) {
    case rqtbsNormal:
    case rqtbsCheck: {
        QAction* action = GetAction(info.ActionName);
        if (!action) {
            ReportUnidentifiedAction("LoadToolbars", "value=" + info.ActionName + " / buttontype=" +
                                                         (info.Style == rqtbsNormal ? "rqtbsNormal" : "rqtbsCheck"));
            return;
        }
        QAction* proxy = NewProxy(action, toolbar, info.Style == rqtbsCheck);
        if (info.Style == rqtbsNormal) {
            connect(proxy, &QAction::hovered, this, [this, proxy]() { MenuItemSelected(proxy); });
        }
        AddTranslateItem(proxy);
        toolbar->addAction(proxy);
        if (QWidget* button = toolbar->widgetForAction(proxy)) {
            // The entry keeps the image size it was built with.
            button->setProperty(kBuiltIconSizeProperty, toolbar->iconSize());
            if (info.Style == rqtbsNormal) {
                THoverLeaveWatcher::Watch(this, button);
            }
        }
        return;
    }
    case rqtbsSeparator:
        toolbar->addSeparator();
        return;
    case rqtbsColorSelect:
    case rqtbsWidthSelect:
    case rqtbsMultiAction:
    case rqtbsMultiSelect: {
        QWidget* button = nullptr;
        QAction* action = GetAction(info.ActionName);
        if (info.Style == rqtbsColorSelect) {
            button = NewColorSelect(toolbar, action);
        } else if (info.Style == rqtbsWidthSelect) {
            button = NewWidthSelect(toolbar, action);
        } else if (info.Style == rqtbsMultiAction) {
            button = NewMultiAction(toolbar, info);
        } else {
            button = NewMultiSelect(toolbar, info);
        }
        if (!button) {
            return;
        }
        if (auto* toolButton = qobject_cast<QToolButton*>(button); toolButton && toolButton->defaultAction()) {
            AddTranslateItem(toolButton->defaultAction());
        }
        // addWidget returns the action that now stands for the widget; visibility on a toolbar has
        // to be set on that action, not on the widget.
        toolbar->addWidget(button)->setVisible(true);
        return;
    }
    case rqtbsGridSelect: {
        QWidget* selector = NewGridSelect(toolbar, info);
        if (!selector) {
            return;
        }
        AddTranslateControl(selector);
        selector->setParent(toolbar);
        toolbar->addWidget(selector)->setVisible(true);
        selector->setVisible(true);
        return;
    }
    default:
        return;
    }
}

void TRQToolbarContainer::LoadMenuA()
{
    std::string section = SettingsPath + MenusNodeName;
    if (TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo); settings.Get()) {
        menuBarPlacement_ = ReadMenuBarPlacement(*settings, section);
    }
    // QMainWindow creates the bar if there is none. LoadMenuItem needs menuBar_ as the parent of
    // top-level entries, so this comes before the layout is read.
    menuBar_ = owner_->menuBar();
    menuBar_->setNativeMenuBar(false);
    WatchMenuHover(menuBar_);
    ApplyMenuColors(menuBar_);
    menuBar_->setVisible(true);
    std::string layout;
    if (OnGetDefaultMenuXml) {
        OnGetDefaultMenuXml(this, layout);
    }
    if (!TrimText(layout).empty()) {
        CSafePtr<CXmlTreeNode> tree = ParseToolbarXml(layout);
        for (int i = 0;; ++i) {
            tXmlTreeNodePtr item = tree->GetChild("Item", i);
            if (item.Get() == nullptr) {
                break;
            }
            LoadMenuItem(nullptr, *item);
        }
    }
    // Accelerators are generated for a whole level at a time, so this waits until the menu is
    // built.
    GenerateShortCuts();
    InitializeToolbarMenu();
}

// Builds one entry and, for submenus, its children by recursion. A null parent means a top-level
// entry of the menu bar. Unknown actions and types return null and add nothing, and the loops that
// call this go on with the next element.
QAction* TRQToolbarContainer::LoadMenuItem(QMenu* parent, const CXmlTreeNode& element)
{
    const std::string value = ChildText(element, "Value");
    const int type = MenuItemType(element);
    QWidget* owner = parent ? static_cast<QWidget*>(parent) : static_cast<QWidget*>(menuBar_.data());
    QAction* built = nullptr;
    switch (type) {
    case rqmtAction: {
        QAction* action = GetAction(value);
        if (!action) {
            ReportUnidentifiedAction("LoadMenuItem", "value=" + value);
            return nullptr;
        }
        built = NewProxy(action, owner, false);
        connect(built, &QAction::hovered, this, [this, built]() { MenuItemSelected(built); });
        break;
    }
    case rqmtSeparator:
        built = new QAction(owner);
        built->setSeparator(true);
        break;
    case rqmtSubmenu:
    case rqmtWindowMenu:
    case rqmtLanguageMenu:
    case rqmtToolbarMenu: {
        auto* menu = new QMenu(owner);
        ApplyMenuColors(menu);
        WatchMenuHover(menu);
        SetPlainCaption(menu->menuAction(), value);
        if (type == rqmtSubmenu) {
            connect(menu, &QMenu::aboutToShow, this, [this, menu]() {
                if (OnShowMenu) {
                    OnShowMenu(menu);
                }
            });
        }
        // The language and toolbar menus are filled from the dictionary and the toolbar list, so
        // children in the layout are ignored for them.
        if (type == rqmtSubmenu || type == rqmtWindowMenu) {
            for (int i = 0;; ++i) {
                tXmlTreeNodePtr child = element.GetChild("Item", i);
                if (child.Get() == nullptr) {
                    break;
                }
                LoadMenuItem(menu, *child);
            }
        }
        if (type == rqmtWindowMenu) {
            WindowMenuItem = menu;
        } else if (type == rqmtLanguageMenu) {
            // Set before InitializeLanguageMenu, which returns at once without it. That method
            // also needs a dictionary, so without one the menu stays empty at this point.
            languageMenu_ = menu;
            menu->menuAction()->setEnabled(languageMenuEnabled_);
            InitializeLanguageMenu();
        } else if (type == rqmtToolbarMenu) {
            toolbarMenu_ = menu;
            menu->menuAction()->setEnabled(toolbarMenuEnabled_);
        }
        built = menu->menuAction();
        break;
    }
    case rqmtGridSizeMenu: {
        QAction* action = GetAction(value);
        if (!action) {
            ReportUnidentifiedAction("LoadMenuItem", "value=" + value);
            return nullptr;
        }
        QMenu* menu = NewGridSizeMenu(owner, action);
        if (!menu) {
            return nullptr;
        }
        built = menu->menuAction();
        break;
    }
    default:
        return nullptr;
    }
    // Comes after the children are built, so that entries made by InitializeLanguageMenu are
    // registered as well.
    if (!built->isSeparator()) {
        AddTranslateItem(built);
    }
    if (parent) {
        parent->addAction(built);
    } else {
        menuBar_->addAction(built);
    }
    return built;
}

// Writes one element per living toolbar under the caption from the layout, and returns false if
// there is no settings path, no settings store, or the write fails.
bool TRQToolbarContainer::SaveToolbars()
{
    if (SettingsPath.empty()) {
        return false;
    }
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode(ToolbarsNodeName));
    for (const TRQToolbarFixedData& data : toolbars_) {
        if (!data.Toolbar) {
            continue;
        }
        tXmlTreeNodePtr element(new CXmlTreeNode("Toolbar"));
        element->EnsureChildList();
        element->GetOrAddChild("Caption")->SetText(data.OriginalCaption);
        TRQToolbarPlacement placement;
        QAction* entry = nullptr;
        // The check mark is preferred, because bars hidden by BeginFloatingToolbarsHiding or made
        // unavailable are out of sight while their mark still holds the choice.
        placement.Visible =
            FindToolbarMenuItem(data.Toolbar, entry) ? entry->isChecked() : data.Toolbar->IsToolbarVisible();
        const Qt::ToolBarArea area = data.Toolbar->GetCurrentArea();
        // The reverse of the lookup in LoadToolbars: docks_[1] gives 2. A floating bar, or one on
        // a side without a slot, stays 0 and floats when loaded again.
        placement.Docking = 0;
        for (int i = 0; i < 4 && area != Qt::NoToolBarArea; ++i) {
            if (docks_[static_cast<std::size_t>(i)] == area) {
                placement.Docking = i + 1;
                break;
            }
        }
        placement.FloatLeft = data.Toolbar->GetFloatingLeft();
        placement.FloatTop = data.Toolbar->GetFloatingTop();
        placement.FloatWidth = data.Toolbar->GetFloatingWidth();
        placement.DockPos = data.Toolbar->GetDockPos();
        placement.DockRow = data.Toolbar->GetDockRow();
        SaveToolbarSettings(*element, placement);
        root->EnsureChildList();
        root->AppendNode(element);
    }
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    return settings.Get() && settings->WriteString(SettingsPath, ToolbarsNodeName, root->GetXml());
}

bool TRQToolbarContainer::SaveMenu()
{
    // Before LoadMenuA no placement has been read, and writing would replace the stored one with
    // initial values.
    if (!menuBar_) {
        return false;
    }
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    return settings.Get() && WriteMenuBarPlacement(*settings, SettingsPath + MenusNodeName, menuBarPlacement_);
}

// ---------------------------------------------------------------------------
// Action states

bool TRQToolbarContainer::SetEnabledWhere(const std::function<bool(QAction*)>& match, bool enabled)
{
    bool matched = false;
    for (const QPointer<QAction>& action : actions_) {
        if (action && match(action)) {
            action->setEnabled(enabled);
            matched = true;
        }
    }
    return matched;
}

// Enables exactly the listed actions and disables all others. Names match without regard to case
// here, unlike in EnableAction and DisableAction, which compare exactly.
void TRQToolbarContainer::SetEnabledActions(const std::vector<std::string>& names)
{
    auto listed = [&names](const std::string& name) {
        return std::any_of(names.begin(), names.end(),
                           [&name](const std::string& n) { return SameTextIgnoringCase(n, name); });
    };
    for (const QPointer<QAction>& action : actions_) {
        if (action) {
            action->setEnabled(listed(ActionName(action)));
        }
    }
    for (const auto& info : colorSelects_) {
        if (info->Item) {
            info->Item->setEnabled(info->Action && listed(ActionName(info->Action)));
        }
    }
    for (const auto& info : widthSelects_) {
        if (info->Item) {
            info->Item->setEnabled(info->Action && listed(ActionName(info->Action)));
        }
    }
    UpdateDerivedStates();
}

namespace {

template <class TInfos, class TMatch>
bool ApplyToSelectors(const TInfos& infos, const TMatch& match, const std::function<void(QToolButton*)>& apply)
{
    bool matched = false;
    for (const auto& info : infos) {
        if (info->Item && info->Action && match(info->Action.data())) {
            apply(info->Item);
            matched = true;
        }
    }
    return matched;
}

}  // namespace

bool TRQToolbarContainer::EnableAction(const std::string& name)
{
    bool matched = false;
    if (QAction* action = GetAction(name)) {
        action->setEnabled(true);
        matched = true;
    }
    auto match = [&name](QAction* a) { return ActionName(a) == name; };
    auto enable = [](QToolButton* b) { b->setEnabled(true); };
    // The call stands to the left of the "or", so it runs in any case; with matched first, a match
    // among the actions would stop the evaluation and the buttons would not be updated.
    matched = ApplyToSelectors(colorSelects_, match, enable) || matched;
    matched = ApplyToSelectors(widthSelects_, match, enable) || matched;
    // Submenus, multi-action buttons and grid selectors depend on the states just changed, so the
    // methods that enable, disable, show or hide actions end with this call.
    UpdateDerivedStates();
    return matched;
}

bool TRQToolbarContainer::DisableAction(const std::string& name)
{
    bool matched = false;
    if (QAction* action = GetAction(name)) {
        action->setEnabled(false);
        matched = true;
    }
    auto match = [&name](QAction* a) { return ActionName(a) == name; };
    auto disable = [](QToolButton* b) { b->setEnabled(false); };
    matched = ApplyToSelectors(colorSelects_, match, disable) || matched;
    matched = ApplyToSelectors(widthSelects_, match, disable) || matched;
    UpdateDerivedStates();
    return matched;
}

bool TRQToolbarContainer::EnableActionGroup(const std::string& category)
{
    auto match = [&category](QAction* a) { return ActionCategory(a) == category; };
    bool matched = SetEnabledWhere(match, true);
    auto enable = [](QToolButton* b) { b->setEnabled(true); };
    matched = ApplyToSelectors(colorSelects_, match, enable) || matched;
    matched = ApplyToSelectors(widthSelects_, match, enable) || matched;
    UpdateDerivedStates();
    return matched;
}

bool TRQToolbarContainer::DisableActionGroup(const std::string& category)
{
    auto match = [&category](QAction* a) { return ActionCategory(a) == category; };
    bool matched = SetEnabledWhere(match, false);
    auto disable = [](QToolButton* b) { b->setEnabled(false); };
    matched = ApplyToSelectors(colorSelects_, match, disable) || matched;
    matched = ApplyToSelectors(widthSelects_, match, disable) || matched;
    UpdateDerivedStates();
    return matched;
}

void TRQToolbarContainer::EnableAllActions()
{
    auto all = [](QAction*) { return true; };
    SetEnabledWhere(all, true);
    auto enable = [](QToolButton* b) { b->setEnabled(true); };
    ApplyToSelectors(colorSelects_, all, enable);
    ApplyToSelectors(widthSelects_, all, enable);
    UpdateDerivedStates();
}

void TRQToolbarContainer::DisableAllActions()
{
    auto all = [](QAction*) { return true; };
    SetEnabledWhere(all, false);
    auto disable = [](QToolButton* b) { b->setEnabled(false); };
    ApplyToSelectors(colorSelects_, all, disable);
    ApplyToSelectors(widthSelects_, all, disable);
    UpdateDerivedStates();
}

bool TRQToolbarContainer::SetActionVisibility(const std::string& name, bool visible)
{
    bool matched = false;
    if (QAction* action = GetAction(name)) {
        action->setVisible(visible);
        matched = true;
    }
    auto match = [&name](QAction* a) { return ActionName(a) == name; };
    auto show = [visible](QToolButton* b) { b->setVisible(visible); };
    matched = ApplyToSelectors(colorSelects_, match, show) || matched;
    matched = ApplyToSelectors(widthSelects_, match, show) || matched;
    UpdateDerivedStates();
    return matched;
}

bool TRQToolbarContainer::SetActionGroupVisibility(const std::string& category, bool visible)
{
    bool matched = false;
    for (const QPointer<QAction>& action : actions_) {
        if (action && ActionCategory(action) == category) {
            action->setVisible(visible);
            matched = true;
        }
    }
    auto match = [&category](QAction* a) { return ActionCategory(a) == category; };
    auto show = [visible](QToolButton* b) { b->setVisible(visible); };
    matched = ApplyToSelectors(colorSelects_, match, show) || matched;
    matched = ApplyToSelectors(widthSelects_, match, show) || matched;
    UpdateDerivedStates();
    return matched;
}

// Looks only at top-level entries and compares original captions, so the result does not depend on
// the displayed language.
bool TRQToolbarContainer::SetMenuVisibility(const std::string& caption, bool visible)
{
    if (!menuBar_) {
        return false;
    }
    bool matched = false;
    for (QAction* entry : menuBar_->actions()) {
        if (SameTextIgnoringCase(GetItemsOriginalCaption(entry), caption)) {
            entry->setVisible(visible);
            matched = true;
        }
    }
    return matched;
}

bool TRQToolbarContainer::GetActionCheck(const std::string& name) const
{
    bool checked = false;
    for (const QPointer<QAction>& action : actions_) {
        if (action && ActionName(action) == name) {
            checked = action->isChecked();
        }
    }
    return checked;
}

void TRQToolbarContainer::SetActionCheck(const std::string& name, bool checked)
{
    for (const QPointer<QAction>& action : actions_) {
        if (action && ActionName(action) == name) {
            // An action that is not checkable would not report the check, so it is made checkable
            // first. It stays checkable when the check is removed.
            if (checked) {
                action->setCheckable(true);
            }
            action->setChecked(checked);
        }
    }
    // Of the derived states only the grid selectors depend on a check; the others use enabled and
    // visible.
    DeriveGridSelectors();
}

bool TRQToolbarContainer::ChangeActionTexts(const std::string& name, const std::string& caption,
                                            const std::string& hint)
{
    QAction* action = GetAction(name);
    if (!action) {
        return false;
    }
    action->setText(QString::fromStdString(caption));
    SetActionHint(action, hint);
    // setText already updates the linked entries through Sync, but only if the text differs from
    // the one last copied. Writing to the entries directly covers an entry that shows a
    // translation while the source's own text stays the same.
    for (const TRQMenuItemData& data : translations_) {
        if (data.Item && SourceOf(data.Item) == action) {
            SetPlainCaption(data.Item, caption);
            SetActionHint(data.Item, hint);
        }
    }
    return true;
}

// The order counts: the grid size menu gets its state first, because DeriveMenuBar then reads that
// menu as part of the bar.
void TRQToolbarContainer::UpdateDerivedStates()
{
    DeriveGridSizeMenu();
    DeriveMenuBar();
    DeriveMultiActions();
    DeriveGridSelectors();
}

void TRQToolbarContainer::DeriveGridSizeMenu()
{
    if (!gridSizeMenu_ || !gridSizeAction_) {
        return;
    }
    const bool enabled = gridSizeAction_->isEnabled();
    const bool visible = gridSizeAction_->isVisible();
    gridSizeMenu_->menuAction()->setEnabled(enabled);
    gridSizeMenu_->menuAction()->setVisible(visible);
    for (QAction* entry : gridSizeMenu_->actions()) {
        entry->setEnabled(enabled);
        entry->setVisible(visible);
    }
}

namespace {

// Copies an entry and its submenus into plain nodes, so that DeriveMenuBarStates works on values
// instead of widgets. The language and toolbar menus get kinds of their own; if either pointer is
// null no menu matches it, since menu is not null at that point.
TRQMenuStateNode MirrorMenu(QAction* entry, QMenu* languageMenu, QMenu* toolbarMenu)
{
    TRQMenuStateNode node;
    node.Enabled = entry->isEnabled();
    node.Visible = entry->isVisible();
    if (entry->isSeparator()) {
        node.Kind = rqmsSeparator;
        return node;
    }
    QMenu* menu = entry->menu();
    if (!menu) {
        node.Kind = rqmsEntry;
        return node;
    }
    node.Kind = menu == languageMenu ? rqmsLanguageMenu : (menu == toolbarMenu ? rqmsToolbarMenu : rqmsSubmenu);
    for (QAction* sub : menu->actions()) {
        node.Children.push_back(MirrorMenu(sub, languageMenu, toolbarMenu));
    }
    return node;
}

// Writes derived states back to submenus only: plain entries get theirs from their linked action
// and would otherwise be overwritten here. Nodes and entries are matched by index, which relies on
// the menu being unchanged since MirrorMenu read it.
void ApplyMenuStates(QAction* entry, const TRQMenuStateNode& node)
{
    if (node.Kind == rqmsEntry || node.Kind == rqmsSeparator) {
        return;
    }
    entry->setVisible(node.Visible);
    entry->setEnabled(node.Enabled);
    QMenu* menu = entry->menu();
    if (!menu) {
        return;
    }
    const QList<QAction*> subs = menu->actions();
    for (int i = 0; i < subs.size() && i < static_cast<int>(node.Children.size()); ++i) {
        ApplyMenuStates(subs[i], node.Children[static_cast<std::size_t>(i)]);
    }
}

}  // namespace

void TRQToolbarContainer::DeriveMenuBar()
{
    if (!menuBar_) {
        return;
    }
    const QList<QAction*> top = menuBar_->actions();
    std::vector<TRQMenuStateNode> nodes;
    for (QAction* entry : top) {
        TRQMenuStateNode node = MirrorMenu(entry, languageMenu_, toolbarMenu_);
        // Every top-level entry counts as a submenu (one without entries hides).
        if (node.Kind == rqmsEntry) {
            node.Kind = rqmsSubmenu;
        }
        nodes.push_back(std::move(node));
    }
    DeriveMenuBarStates(nodes, languageMenuEnabled_, toolbarMenuEnabled_);
    for (int i = 0; i < top.size(); ++i) {
        const TRQMenuStateNode& node = nodes[static_cast<std::size_t>(i)];
        if (node.Kind == rqmsSeparator) {
            continue;
        }
        top[i]->setVisible(node.Visible);
        top[i]->setEnabled(node.Enabled);
        if (QMenu* menu = top[i]->menu()) {
            const QList<QAction*> subs = menu->actions();
            for (int k = 0; k < subs.size() && k < static_cast<int>(node.Children.size()); ++k) {
                ApplyMenuStates(subs[k], node.Children[static_cast<std::size_t>(k)]);
            }
        }
    }
}

void TRQToolbarContainer::DeriveMultiActions()
{
    for (const auto& info : multiActions_) {
        if (!info->Item || !info->Menu) {
            continue;
        }
        std::vector<TRQMenuStateNode> entries;
        for (QAction* entry : info->Menu->actions()) {
            TRQMenuStateNode node;
            node.Kind = entry->isSeparator() ? rqmsSeparator : rqmsEntry;
            node.Enabled = entry->isEnabled();
            entries.push_back(node);
        }
        info->Item->setEnabled(DeriveMultiActionEnabled(entries));
    }
}

void TRQToolbarContainer::DeriveGridSelectors()
{
    for (const auto& info : gridSelects_) {
        if (!info->Selector || !info->Action) {
            continue;
        }
        info->Selector->setEnabled(info->Action->isEnabled());
        info->Selector->setVisible(info->Action->isVisible());
        info->Selector->SetForcedDown(info->Action->isChecked());
    }
}

// ---------------------------------------------------------------------------
// Language menu and accelerators

void TRQToolbarContainer::InitializeLanguageMenu()
{
    if (!languageMenu_ || !dictionary_) {
        return;
    }
    for (QAction* old : languageMenu_->actions()) {
        languageMenu_->removeAction(old);
        old->deleteLater();
    }
    dictionary_->Open();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const TLanguageInfoVector languages =
        CollectLanguages(*dictionary_, [&collator](const std::string& a, const std::string& b) {
            return collator.compare(QString::fromStdString(a), QString::fromStdString(b));
        });
    const int current = dictionary_->GetCurrentIndex();
    for (const TLanguageInfo& language : languages) {
        auto* entry = new QAction(languageMenu_);
        SetPlainCaption(entry, LanguageCaption(language));
        entry->setCheckable(true);
        entry->setChecked(language.Index == current);
        // The dictionary's index, not the position in the sorted menu; clicks and visibility
        // checks read it back from here.
        entry->setData(language.Index);
        connect(entry, &QAction::triggered, this, [this, entry]() { LanguageItemClick(entry); });
        languageMenu_->addAction(entry);
    }
    UpdateLanguageVisibilities();
}

void TRQToolbarContainer::UpdateLanguageVisibilities()
{
    if (!languageMenu_) {
        return;
    }
    for (QAction* entry : languageMenu_->actions()) {
        const int index = entry->data().toInt();
        // With hiding on and no dictionary, no entry can be shown as supported, so all are hidden;
        // with hiding off all are visible.
        entry->setVisible(!hideUnsupportedLanguages_ || (dictionary_ && LanguageSupported(*dictionary_, index)));
    }
}

// Handles a click on a language. The entry's own check was already flipped by the click, so both
// paths set the marks again. Captions are translated before accelerators are generated, because
// translation rewrites the text without them.
void TRQToolbarContainer::LanguageItemClick(QAction* item)
{
    if (!languageMenu_ || !dictionary_ || !item) {
        return;
    }
    const int index = item->data().toInt();
    if (!LanguageSupported(*dictionary_, index)) {
        // Undoes the flip: the mark returns only if the refused language is the current one.
        item->setChecked(index == dictionary_->GetCurrentIndex());
        QMessageBox::information(owner_, QString(),
                                 QString::fromStdString(Translate("Selected language is not supported by code page.")));
        return;
    }
    for (QAction* entry : languageMenu_->actions()) {
        // Makes the marks exclusive by hand, and also restores the mark when the current language
        // is clicked again.
        entry->setChecked(entry == item);
    }
    dictionary_->SetCurrentIndex(index);
    if (OnLanguageChanged) {
        OnLanguageChanged(this, dictionary_->GetEnglishName(dictionary_->GetCurrentIndex()));
    }
    TranslateMenus();
    GenerateShortCuts();
    if (OnVKTLanguageChanged) {
        OnVKTLanguageChanged(this);
    }
}

// Callers check dictionary_ and the index first. Setting the marks by code emits no triggered
// signal, so LanguageItemClick does not run.
void TRQToolbarContainer::ApplyLanguage(int index)
{
    dictionary_->SetCurrentIndex(index);
    if (languageMenu_) {
        for (QAction* entry : languageMenu_->actions()) {
            entry->setChecked(entry->data().toInt() == index);
        }
    }
}

// name is both input and output: it leaves with the English name of the language actually set,
// which is the default language's if the requested one is unknown. If neither is found the result
// is false, and name and language stay as they were.
bool TRQToolbarContainer::SetLanguage(std::string& name)
{
    if (!dictionary_) {
        return false;
    }
    dictionary_->Open();
    int index = FindLanguageByName(*dictionary_, name);
    if (index < 0) {
        index = FindLanguageByName(*dictionary_, DefaultLanguage);
    }
    if (index < 0) {
        return false;
    }
    ApplyLanguage(index);
    name = dictionary_->GetEnglishName(index);
    if (OnLanguageChanged) {
        OnLanguageChanged(this, name);
    }
    TranslateMenus();
    GenerateShortCuts();
    return true;
}

bool TRQToolbarContainer::SetSystemLanguage()
{
    const QLocale system = QLocale::system();
    // The C locale and an unspecified language tell nothing about the user's language, so nothing
    // is changed for them.
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage) {
        return false;
    }
    return SetSystemLanguage(QLocale::languageToCode(system.language()).toStdString(),
                             QLocale::territoryToCode(system.territory()).toStdString());
}

bool TRQToolbarContainer::SetSystemLanguage(const std::string& isoLanguage, const std::string& isoCountry)
{
    if (!dictionary_) {
        return false;
    }
    dictionary_->Open();
    const int index = FindLanguageByLocale(*dictionary_, isoLanguage, isoCountry);
    // There is no fallback here, unlike in SetLanguage: an unmatched locale leaves the language
    // alone and returns false.
    if (index < 0) {
        return false;
    }
    ApplyLanguage(index);
    if (OnLanguageChanged) {
        OnLanguageChanged(this, dictionary_->GetEnglishName(index));
    }
    TranslateMenus();
    GenerateShortCuts();
    return true;
}

int TRQToolbarContainer::GetCurrentLangID() const
{
    return CurrentLanguageId(dictionary_);
}

namespace {

// Copies captions without accelerators or key column, so each generation starts from the same
// text.
TRQMenuCaptionNode MirrorCaptions(QAction* entry)
{
    TRQMenuCaptionNode node;
    node.Separator = entry->isSeparator();
    node.PlainCaption = TRQToolbarContainer::GetPlainCaption(entry);
    if (QMenu* menu = entry->menu()) {
        for (QAction* sub : menu->actions()) {
            node.Children.push_back(MirrorCaptions(sub));
        }
    }
    return node;
}

void ApplyCaptions(QAction* entry, const TRQMenuCaptionNode& node)
{
    if (node.Separator) {
        return;
    }
    // setText replaces the whole text, so the key column is added again; it is not part of the
    // caption that accelerators are chosen from.
    entry->setText(QString::fromStdString(node.Caption) + ShortcutColumn(entry));
    if (QMenu* menu = entry->menu()) {
        const QList<QAction*> subs = menu->actions();
        for (int i = 0; i < subs.size() && i < static_cast<int>(node.Children.size()); ++i) {
            ApplyCaptions(subs[i], node.Children[static_cast<std::size_t>(i)]);
        }
    }
}

// Reads a list of entries with their submenus, computes the texts, and writes them back. Without
// accelerators the captions are only escaped, at each depth, which also removes accelerators left
// from an earlier language.
void ApplyLevel(const QList<QAction*>& entries, bool withAccelerators)
{
    std::vector<TRQMenuCaptionNode> level;
    for (QAction* entry : entries) {
        level.push_back(MirrorCaptions(entry));
    }
    if (withAccelerators) {
        GenerateShortCuts(level);
    } else {
        std::function<void(std::vector<TRQMenuCaptionNode>&)> plain = [&plain](std::vector<TRQMenuCaptionNode>& nodes) {
            for (TRQMenuCaptionNode& node : nodes) {
                node.Caption = EscapeMenuAmpersands(node.PlainCaption);
                plain(node.Children);
            }
        };
        plain(level);
    }
    for (int i = 0; i < entries.size(); ++i) {
        ApplyCaptions(entries[i], level[static_cast<std::size_t>(i)]);
    }
}

}  // namespace

// Has to run again after captions or the language change: SetPlainCaption writes text without
// accelerators, and the language decides whether there are any.
void TRQToolbarContainer::GenerateShortCuts()
{
    if (!menuBar_) {
        return;
    }
    ApplyLevel(menuBar_->actions(), !LanguageWithoutAccelerators(static_cast<std::uint16_t>(GetCurrentLangID())));
}

// For a single submenu, say one refilled after loading; the rest of the menu bar keeps its texts.
void TRQToolbarContainer::GenerateShortCuts(QMenu* submenu)
{
    if (!submenu) {
        return;
    }
    ApplyLevel(submenu->actions(), !LanguageWithoutAccelerators(static_cast<std::uint16_t>(GetCurrentLangID())));
}
