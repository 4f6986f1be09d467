/*
 * Connects two Qt frames to plain models. An action by the user goes to the model, the model
 * answers through its callback, and the frame then redraws itself whole from the model's state, so
 * the widgets hold nothing of their own worth keeping. Each constructor builds its widgets first,
 * then sets the callback, then fills the frame once. The models are held by reference and have to
 * outlive the use of the frames. Entries are named to the models by number: a preset number in one
 * frame, a list row in the other.
 */
#include "options/qt/ImageDefaultsWidgets.h"

#include "controls/qt/QtText.h"
#include "settings/Translator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


void SetBold(QLabel* label, bool bold)
{
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

// The presets from top to bottom: linear, logarithmic, equalisation low, medium, high.
struct TPresetRow {
    // The model's number for the preset, not its row on screen: row 2 holds preset 4 and row 4
    // holds preset 2.
    int Preset;
    // Put on the button untranslated, while Hint and Label go through the translator.
    const char* Glyph;
    const char* Hint;
    const char* Label;
};
// The Preset values have to cover 0 to kImagePresetCount - 1 once each, because they index the
// widget arrays. A repeated number would leave another slot null, and ShowView would dereference
// it.
const TPresetRow kPresetRows[kImagePresetCount] = {
    {0, "Lin", "Linear", "Linear"},
    {1, "Log", "Logarithmic", "Logarithmic"},
    {4, "EqL", "Equalisation (low contrast)", "Equalisation (low)"},
    {3, "EqM", "Equalisation (medium contrast)", "Equalisation (med)"},
    {2, "EqH", "Equalisation (high contrast)", "Equalisation (high)"},
};

// The applied list: a drag inside it moves one entry onto another.
class TAppliedList : public QListWidget {
public:
    // Gets the drop point in viewport coordinates; the actual move of the entry is left to the
    // receiver.
    std::function<void(const QPoint& position)> OnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Entries dragged in from another list or program are refused.
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // Over the empty area below the last entry itemAt gives null and row() gives -1, so
        // CanDrop is asked about -1 there. The dragged entry is the current row.
        const int target = row(itemAt(event->position().toPoint()));
        if (event->source() == this && TRQAutoFilterSelectorModel::CanDrop(target, currentRow())) {
            // Highlights the entry under the pointer. Selecting does not change the current entry,
            // so currentRow() still names the dragged one when the drop comes.
            item(target)->setSelected(true);
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }
    void dropEvent(QDropEvent* event) override
    {
        // The base class is not called, and the drag ends as IgnoreAction: after a MoveAction Qt
        // would remove the dragged row from the list itself. The new order comes from the model,
        // by way of FillLists.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (OnDrop)
            OnDrop(event->position().toPoint());
    }
};

}  // namespace

// Lays out the rows in the order of kPresetRows but stores each widget under its preset number, so
// ShowView and the accessors can index by preset without knowing the row.
TRQImageSettings::TRQImageSettings(TRQImageSettingsModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName("RQImageSettings");
    setMinimumSize(380, 208);
    auto* grid = new QGridLayout(this);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int row = 0; row < kImagePresetCount; ++row) {
        const TPresetRow& r = kPresetRows[row];
        const auto index = static_cast<std::size_t>(r.Preset);
        checks_[index] = new QCheckBox(this);
        buttons_[index] = new QToolButton(this);
        buttons_[index]->setText(r.Glyph);
        buttons_[index]->setToolTip(TranslatedText(r.Hint));
        buttons_[index]->setCheckable(true);
        // In the exclusive group pressing one button releases the others, so ShowView has to set
        // just the button of the shown preset.
        group->addButton(buttons_[index]);
        labels_[index] = new QLabel(TranslatedText(r.Label), this);
        grid->addWidget(checks_[index], row, 0);
        grid->addWidget(buttons_[index], row, 1);
        grid->addWidget(labels_[index], row, 2);
        const int preset = r.Preset;
        connect(checks_[index], &QCheckBox::clicked, this, [this, preset] {
            if (!showing_)
                model_.PresetCheckClicked(preset);
        });
        connect(buttons_[index], &QToolButton::clicked, this, [this, preset] { model_.PresetButtonClicked(preset); });
    }
    buttons_[0]->setChecked(true);

    auto* right = new QVBoxLayout();
    auto* autoRow = new QHBoxLayout();
    autoButton_ = new QToolButton(this);
    autoButton_->setCheckable(true);
    autoButton_->setText("A");
    autoButton_->setToolTip(TranslatedText("Toggle autobrightness"));
    autoLabel_ = new QLabel(TranslatedText("Auto brightness"), this);
    autoRow->addWidget(autoButton_);
    autoRow->addWidget(autoLabel_);
    autoRow->addStretch();
    right->addLayout(autoRow);
    const auto addBar = [&](const char* caption, int lo, int hi) {
        right->addWidget(new QLabel(TranslatedText(caption), this));
        auto* bar = new QSlider(Qt::Horizontal, this);
        bar->setRange(lo, hi);
        right->addWidget(bar);
        return bar;
    };
    contrast_ = addBar("Contrast", -100, 100);
    brightness_ = addBar("Brightness", 0, 100);
    gamma_ = addBar("Gamma", 0, 250);
    grid->addLayout(right, 0, 3, kImagePresetCount, 1);
    grid->setColumnStretch(3, 1);

    connect(autoButton_, &QToolButton::clicked, this, [this] { model_.AutoBrightnessClicked(); });
    // Unlike clicked, valueChanged also fires on setValue. Without the showing_ test, ShowView
    // would report the model's own values back to it as changes by the user.
    connect(contrast_, &QSlider::valueChanged, this, [this](int v) {
        if (!showing_)
            model_.ContrastChanged(v);
    });
    connect(brightness_, &QSlider::valueChanged, this, [this](int v) {
        if (!showing_)
            model_.BrightnessChanged(v);
    });
    connect(gamma_, &QSlider::valueChanged, this, [this](int v) {
        if (!showing_)
            model_.GammaChanged(v);
    });
    // Set after all widgets exist, since ShowView touches each of them.
    model_.OnViewChanged = [this] { ShowView(); };
    ShowView();
}

// Copies the model's view into the widgets with showing_ raised, which keeps the slider handlers
// quiet. The signals arrive during setValue itself, so lowering the flag at the end is early
// enough.
void TRQImageSettings::ShowView()
{
    const TRQImageSettingsView& view = model_.GetView();
    showing_ = true;
    for (int p = 0; p < kImagePresetCount; ++p) {
        const auto index = static_cast<std::size_t>(p);
        // Two separate marks: the bold label and the pressed button follow ShownPreset, the tick
        // follows CheckedPreset. A CheckedPreset that matches no number leaves all boxes empty,
        // but ShownPreset has to be a valid index.
        SetBold(labels_[index], p == view.ShownPreset);
        checks_[index]->setChecked(p == view.CheckedPreset);
    }
    buttons_[static_cast<std::size_t>(view.ShownPreset)]->setChecked(true);
    // A slider clamps to its range: a contrast of 120 would show as 100, and the model is not told
    // because showing_ is set.
    contrast_->setValue(view.ContrastPosition);
    brightness_->setValue(view.BrightnessPosition);
    gamma_->setValue(view.GammaPosition);
    autoButton_->setChecked(view.AutoBrightnessDown);
    autoButton_->setText(view.AutoBrightnessGlyph == 1 ? "A+" : "A");
    autoLabel_->setText(TranslatedText(view.AutoBrightnessLabel));
    SetBold(autoLabel_, view.AutoBrightnessLabelBold);
    brightness_->setEnabled(view.BrightnessEnabled);
    showing_ = false;
}

TRQAutoFilterSelector::TRQAutoFilterSelector(TRQAutoFilterSelectorModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName("RQAutoFilterSelector");
    setMinimumSize(380, 200);
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel(TranslatedText("Auto-apply filters:"), this));
    auto* applied = new TAppliedList();
    applied->setParent(this);
    applied_ = applied;
    applied_->setSelectionMode(QAbstractItemView::SingleSelection);
    applied_->setDragEnabled(true);
    applied_->setAcceptDrops(true);
    applied_->setDropIndicatorShown(true);
    applied_->setDragDropMode(QAbstractItemView::InternalMove);
    left->addWidget(applied_);
    auto* middle = new QVBoxLayout();
    apply_ = new QPushButton("<", this);
    remove_ = new QPushButton(">", this);
    removeAll_ = new QPushButton(">>", this);
    middle->addStretch();
    middle->addWidget(apply_);
    middle->addWidget(remove_);
    middle->addWidget(removeAll_);
    middle->addStretch();
    auto* right = new QVBoxLayout();
    right->addWidget(new QLabel(TranslatedText("Available filters:"), this));
    available_ = new QListWidget(this);
    available_->setSelectionMode(QAbstractItemView::SingleSelection);
    right->addWidget(available_);
    row->addLayout(left, 45);
    row->addLayout(middle, 10);
    row->addLayout(right, 45);

    connect(apply_, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 without a current entry, as after FillLists has cleared the list.
        if (available_->currentRow() >= 0)
            model_.ApplyAvailable(available_->currentRow());
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        if (applied_->currentRow() >= 0)
            model_.RemoveApplied(applied_->currentRow());
    });
    connect(removeAll_, &QPushButton::clicked, this, [this] { model_.RemoveAllApplied(); });
    // Set through the local pointer, because applied_ has the plain QListWidget type, which has no
    // OnDrop.
    applied->OnDrop = [this](const QPoint& position) { DropOnApplied(position); };
    model_.OnListsChanged = [this] { FillLists(); };
    FillLists();
}

void TRQAutoFilterSelector::DropOnApplied(const QPoint& position)
{
    // Target first, dragged entry second. Both are taken as row numbers before the call, since the
    // model's answer may rebuild the list and delete its items. A drop on empty space passes -1 as
    // the target.
    model_.DropApplied(applied_->row(applied_->itemAt(position)), applied_->currentRow());
}

// Rebuilds both lists in the order of the model's names, so a row equals the index in the model's
// list. The handlers above rely on that when they pass rows as indices.
void TRQAutoFilterSelector::FillLists()
{
    const auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
        list->clear();
        for (const std::string& name : names)
            list->addItem(QString::fromStdString(name));
    };
    fill(applied_, model_.AppliedNames());
    fill(available_, model_.AvailableNames());
}
