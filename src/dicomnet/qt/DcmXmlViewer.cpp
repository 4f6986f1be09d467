/*
 * Draws a model's node tree as tree widget items and feeds mouse, menu and drag input back to that
 * model. Each item carries the address of its node, which is how the two sides find each other.
 * The model makes the changes and reports them through OnTreeChanged, whereupon Rebuild throws
 * away all items and creates them anew, restoring expansion and selection. Menu entries are
 * created once and rearranged by PrepareMenu before each popup.
 */
#include "dicomnet/qt/DcmXmlViewer.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "dicomnet/DcmNetMessages.h"
#include "dicomnet/qt/DcmValueEditor.h"
#include "settings/Translator.h"

namespace {
// Item data role that holds the node address; Qt keeps the values below UserRole for itself.
constexpr int kNodeRole = Qt::UserRole + 1;

QColor ToColor(const TDcmRgb& rgb) { return QColor(rgb.R, rgb.G, rgb.B); }
}  // namespace

// Splits the index into kind (remainder by 3) and state (quotient by 3). Index 5 gives 5 % 3 = 2
// and 5 / 3 = 1: the third colour, green, with the red cross of a deleted node. The index must not
// be negative, because the remainder selects from the colour array; NodeIcon clamps it beforehand.
QImage TDcmXmlViewer::NodeIconImage(int index)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int type = index % 3;
    const int form = index / 3;
    // Sequences: a yellow folder; items: a grey box; tags: a green leaf.
    const QColor colours[3] = {QColor(200, 160, 0), QColor(128, 128, 128), QColor(0, 150, 0)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[type]);
    if (type == xitSequence)
        painter.drawRect(1, 3, 14, 11);
    else if (type == xitItem)
        painter.drawRect(4, 4, 8, 8);
    else
        painter.drawEllipse(3, 3, 10, 10);
    if (form == 1) {  // deleted: a red cross
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        painter.drawLine(2, 2, 13, 13);
        painter.drawLine(13, 2, 2, 13);
    } else if (form == 2) {  // overridden: a blue corner
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 255));
        painter.drawRect(10, 10, 6, 6);
    }
    return image;
}

const QIcon& TDcmXmlViewer::NodeIcon(int index)
{
    // Filled on the first call rather than at program start, because a QPixmap needs a running GUI
    // application. Later calls return references into this vector, which does not change again.
    static std::vector<QIcon> icons;
    if (icons.empty())
        for (int i = 0; i < 9; ++i)
            icons.emplace_back(QPixmap::fromImage(NodeIconImage(i)));
    // Out-of-range indexes are pulled to the nearest icon, so -1 gives icon 0 and 12 gives icon 8.
    return icons[static_cast<std::size_t>(std::clamp(index, 0, 8))];
}

TDcmXmlViewer::TDcmXmlViewer(QWidget* parent) : QTreeWidget(parent), ModelPtr(std::make_unique<TDcmXmlViewerModel>())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setDragDropMode(QAbstractItemView::NoDragDrop);
    Menu = new QMenu(this);
    // PrepareMenu uses the command value as the position in MenuActions, so the commands must run
    // from 0 without gaps and be added in this order.
    for (int c = vcAddAttribute; c <= vcRestoreOriginal; ++c) {
        auto* action = Menu->addAction(
            QString::fromStdString(Translate(DcmXmlViewerCommandCaption(static_cast<TDcmXmlViewerCommand>(c)))));
        // The command is captured by value, since the loop variable is gone by the time the action
        // fires.
        connect(action, &QAction::triggered, this,
                [this, c] { ModelPtr->RunMenuCommand(static_cast<TDcmXmlViewerCommand>(c)); });
        MenuActions.push_back(action);
    }
    ModelPtr->OnTreeChanged = [this](TDcmXmlViewerModel*) { Rebuild(); };
    ModelPtr->ExecuteEditor = [this](TDcmValueEditorModel& editor) { return ExecuteDcmValueEditor(editor, this); };
    ModelPtr->ShowWarning = [](const std::string& text) { dcmnetmsg::Ask(text, mtWarning, ButtonBit(mbOK), mrOk); };
    // Text colour depends on the selection, so every selection change recolours the tree.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshColours(); });
}

// The model is a member and is destroyed only after this body; without its callback it can no
// longer call Rebuild on a viewer that is being torn down.
TDcmXmlViewer::~TDcmXmlViewer() { ModelPtr->OnTreeChanged = nullptr; }

// Gives null for a null item, so the result of itemAt on an empty area can be passed straight in.
TDcmXmlViewerNode* TDcmXmlViewer::NodeOf(QTreeWidgetItem* item) const
{
    return item ? static_cast<TDcmXmlViewerNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

// Walks all items until the address matches, so the cost grows with the tree. The const_cast is
// needed because the iterator takes only a non-const widget.
QTreeWidgetItem* TDcmXmlViewer::ItemOf(const TDcmXmlViewerNode* node) const
{
    QTreeWidgetItemIterator it(const_cast<TDcmXmlViewer*>(this));
    while (*it) {
        if (NodeOf(*it) == node)
            return *it;
        ++it;
    }
    return nullptr;
}

// Adds the node and, by recursion, everything below it; a null parent makes a top-level item.
// Expansion is matched by node address, so it carries over for node objects the model has kept.
void TDcmXmlViewer::AddItems(QTreeWidgetItem* parent, const TDcmXmlViewerNode* node,
                             const std::vector<const void*>& expanded)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdString(TDcmXmlViewerModel::NodeText(node)));
    item->setIcon(0, NodeIcon(TDcmXmlViewerModel::ImageIndex(node)));
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(const_cast<TDcmXmlViewerNode*>(node))));
    for (const auto& child : node->GetChildren())
        AddItems(item, child.get(), expanded);
    if (std::find(expanded.begin(), expanded.end(), node) != expanded.end())
        item->setExpanded(true);
}

void TDcmXmlViewer::Rebuild()
{
    // Expansion and selection are collected first because clear deletes the items that hold them.
    // The saved addresses are only compared later, not dereferenced, as the model may already have
    // dropped some of those nodes.
    std::vector<const void*> expanded;
    const TDcmXmlViewerNode* selected = nullptr;
    {
        QTreeWidgetItemIterator it(this);
        while (*it) {
            if ((*it)->isExpanded())
                expanded.push_back(NodeOf(*it));
            ++it;
        }
        if (!selectedItems().isEmpty())
            selected = NodeOf(selectedItems().first());
    }
    setUpdatesEnabled(false);
    // Otherwise clearing and reselecting would emit itemSelectionChanged and recolour a half-built
    // tree. RefreshColours is therefore called by hand once the signals are back.
    blockSignals(true);
    clear();
    for (const auto& node : ModelPtr->GetTopLevel())
        AddItems(nullptr, node.get(), expanded);
    // If the selected node is no longer in the tree, nothing is selected.
    if (QTreeWidgetItem* item = selected ? ItemOf(selected) : nullptr)
        item->setSelected(true);
    blockSignals(false);
    RefreshColours();
    setUpdatesEnabled(true);
}

void TDcmXmlViewer::RefreshColours()
{
    QTreeWidgetItemIterator it(this);
    while (*it) {
        const bool selected = (*it)->isSelected();
        (*it)->setForeground(0, ToColor(ModelPtr->TextColor(NodeOf(*it), selected)));
        ++it;
    }
}

void TDcmXmlViewer::PrepareMenu()
{
    for (QAction* action : MenuActions)
        action->setVisible(false);
    const auto commands = ModelPtr->MenuCommands(ModelPtr->GetContextNode());
    // Shown actions take the positions the model gives.
    for (QAction* action : MenuActions)
        Menu->removeAction(action);
    for (TDcmXmlViewerCommand c : commands) {
        Menu->addAction(MenuActions[static_cast<std::size_t>(c)]);
        MenuActions[static_cast<std::size_t>(c)]->setVisible(true);
    }
}

void TDcmXmlViewer::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    TDcmXmlViewerNode* node = NodeOf(item);
    // Selects on any button, so a right click also moves the selection to the node its menu is
    // for.
    if (item)
        setCurrentItem(item);
    else
        clearSelection();
    // Buttons other than right and middle count as left.
    const TDcmMouseButton button =
        event->button() == Qt::RightButton ? dmbRight : (event->button() == Qt::MiddleButton ? dmbMiddle : dmbLeft);
    bool dragStart = false;
    const bool menu = ModelPtr->MouseDown(node, button, dragStart);
    // Dragging is set up for each press, before the base class handles it. It is switched on when
    // the model says a drag may start and off when editing is disabled or the order is not custom;
    // otherwise the setting of the previous press remains.
    if (dragStart) {
        setDragDropMode(QAbstractItemView::InternalMove);
        setDragEnabled(true);
    } else if (ModelPtr->GetEditMode() == vemNoEdit || ModelPtr->GetOrderStyle() != vosCustom) {
        setDragEnabled(false);
        setDragDropMode(QAbstractItemView::NoDragDrop);
    }
    QTreeWidget::mousePressEvent(event);
    if (menu) {
        PrepareMenu();
        // Opened last, after the base class has finished with the press; popup returns at once and
        // the chosen action runs later through its triggered signal.
        Menu->popup(event->globalPosition().toPoint());
    }
}

void TDcmXmlViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    // Taken from the selection, not the mouse position. A double click on an empty area gives
    // null, since its first press cleared the selection.
    TDcmXmlViewerNode* node = selectedItems().isEmpty() ? nullptr : NodeOf(selectedItems().first());
    ModelPtr->DoubleClick(node);
}

void TDcmXmlViewer::dragMoveEvent(QDragMoveEvent* event)
{
    TDcmXmlViewerNode* target = NodeOf(itemAt(event->position().toPoint()));
    // Accepts only drags that began in this viewer. The model also gets the horizontal position,
    // so its answer can depend on where along the row the pointer is.
    if (event->source() == this && ModelPtr->CanDropOn(target, event->position().toPoint().x()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDcmXmlViewer::dropEvent(QDropEvent* event)
{
    TDcmXmlViewerNode* target = NodeOf(itemAt(event->position().toPoint()));
    // With a move action Qt would delete the dragged rows itself when the drag ends. IgnoreAction
    // prevents that, and the base handler is not called, so the model alone performs the move; it
    // was given the pressed node in MouseDown.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    ModelPtr->DragDrop(target);
}
