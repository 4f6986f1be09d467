#include "view/qt/ImageControlForm.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/Translator.h"

namespace {

QString Tr(const char* text) { return QString::fromStdString(Translate(text)); }

void Bind(TRQTrackBar* bar, const TRQBarState& state)
{
    bar->SetMinValue(state.Min);
    bar->SetMaxValue(state.Max);
    bar->SetPosition(state.Position);
    bar->SetEnabledInvalidate(state.Enabled);
}

} // namespace

TRQImageControlForm::TRQImageControlForm(QWidget* parent, bool touchPanelMode)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    (void)touchPanelMode;
    setWindowTitle(Tr("Image control"));
    resize(195, 177);
    setMinimumWidth(203);
    setMaximumWidth(1600);

    base_ = new QWidget(this);
    base_->setGeometry(0, 0, 195, 177);
    lutView_ = new TRQLutView(base_);
    histogramView_ = new TRQHistogramView(base_);
    lutView_->setGeometry(0, 0, 170, 88);
    histogramView_->setGeometry(0, 0, 170, 88);
    histogramView_->lower();
    histogramView_->Model().ColorCodeHistogram = true;
    histogramView_->Model().FilteredHistogram = false;
    histogramView_->Model().HistogramType = htHistogramAfterBaseOperation;
    lutView_->SetLutColor(clRed);
    lutView_->SetLutType(ltPostBaseOperationLut);
    lutView_->SetShowGamma(true);
    lutView_->SetUseAutoMinMax(true);
    lutView_->Model().OnLazyLaunchUndoEventGenerated = [this] { model_.AdjustmentFinished(); };
    lutView_->Model().OnMouseButtonUp = [this](TMouseButton button, TShiftState, int x, int y) {
        if (button == mbRight && model_.PopupOnRightClick)
            menu_->popup(lutView_->mapToGlobal(QPoint(x, y)));
    };

    auto bar = [this](int x, int y, int w, int h, TRQTrackBarOrientation orientation, const char* hint) {
        auto* b = new TRQTrackBar(base_);
        b->setGeometry(x, y, w, h);
        b->SetOrientation(orientation);
        b->setToolTip(Tr(hint));
        b->OnMouseUp = [this](TRQTrackBar*, Qt::MouseButton, int, int) { model_.AdjustmentFinished(); };
        return b;
    };
    contrast_ = bar(170, 24, 22, 85, rqtbVertical, "Adjust contrast");
    brightness_ = bar(25, 88, 147, 23, rqtbHorizontal, "Adjust brightness");
    gamma_ = bar(25, 108, 147, 23, rqtbHorizontal, "Adjust gamma");
    auto* g = new QLabel("G", base_);
    g->setGeometry(12, 110, 12, 18);
    QFont bold = g->font();
    bold.setBold(true);
    g->setFont(bold);
    brightness_->OnChange = [this](TRQTrackBar* b) {
        if (!mirroring_)
            model_.BrightnessMoved(b->GetPosition());
    };
    contrast_->OnChange = [this](TRQTrackBar* b) {
        if (!mirroring_)
            model_.ContrastMoved(b->GetPosition());
    };
    gamma_->OnChange = [this](TRQTrackBar* b) {
        if (!mirroring_)
            model_.GammaMoved(b->GetPosition());
    };

    autoBrightness_ = new QToolButton(base_);
    autoBrightness_->setGeometry(1, 88, 24, 24);
    autoBrightness_->setCheckable(true);
    autoBrightness_->setAutoRaise(true);
    autoBrightness_->setText("A");
    autoBrightness_->setToolTip(Tr("Toggle autobrightness"));
    connect(autoBrightness_, &QToolButton::clicked, this, [this] {
        if (!mirroring_)
            model_.AutoBrightnessClicked();
    });

    // Presets in the toolbar order: linear, logarithmic, low, medium, high.
    presetGroup_ = new QButtonGroup(this);
    presetGroup_->setExclusive(false);
    const struct
    {
        int Preset;
        const char* Hint;
        const char* Text;
    } buttons[5] = {{0, "Linear", "Lin"},
                    {1, "Logarithmic", "Log"},
                    {4, "Equalisation (low contrast)", "E1"},
                    {3, "Equalisation (medium contrast)", "E2"},
                    {2, "Equalisation (high contrast)", "E3"}};
    for (int i = 0; i < 5; ++i) {
        auto* button = new QToolButton(base_);
        button->setGeometry(2 + i * 38, 139, 36, 36);
        button->setCheckable(true);
        button->setToolTip(Tr(buttons[i].Hint));
        button->setText(buttons[i].Text);
        presets_[static_cast<std::size_t>(buttons[i].Preset)] = button;
        const int preset = buttons[i].Preset;
        connect(button, &QToolButton::clicked, this, [this, preset] {
            if (!mirroring_)
                model_.PresetClicked(preset);
            Mirror();
        });
    }

    advanced_ = new QWidget(this);
    advanced_->setGeometry(5, 177, 185, 169);
    advanced_->setAutoFillBackground(true);
    advanced_->setStyleSheet("background-color: silver;");
    auto* group = new QGroupBox(Tr("Base operation"), advanced_);
    group->setGeometry(4, 4, 177, 70);
    auto* layout = new QVBoxLayout(group);
    const char* items[3] = {"Logarithmic", "Equalisation", "Linear"};
    for (int i = 0; i < 3; ++i) {
        baseOperation_[static_cast<std::size_t>(i)] = new QRadioButton(Tr(items[i]), group);
        layout->addWidget(baseOperation_[static_cast<std::size_t>(i)]);
        connect(baseOperation_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            if (!mirroring_)
                model_.BaseOperationClicked(i);
        });
    }
    logOffset_ = new TRQTrackBar(advanced_);
    logOffset_->setGeometry(4, 80, 177, 40);
    logOffset_->SetCaption(Translate("Logarithm offset"));
    logOffset_->OnChange = [this](TRQTrackBar* b) {
        if (!mirroring_)
            model_.LogOffsetMoved(b->GetPosition());
    };
    logOffset_->OnMouseUp = [this](TRQTrackBar*, Qt::MouseButton, int, int) { model_.AdjustmentFinished(); };
    squeeze_ = new TRQTrackBar(advanced_);
    squeeze_->setGeometry(4, 124, 177, 40);
    squeeze_->SetCaption(Translate("Squeeze"));
    squeeze_->OnChange = [this](TRQTrackBar* b) {
        if (!mirroring_)
            model_.SqueezeMoved(b->GetPosition());
    };
    squeeze_->OnMouseUp = [this](TRQTrackBar*, Qt::MouseButton, int, int) { model_.AdjustmentFinished(); };
    advanced_->hide();

    menu_ = new QMenu(this);
    menu_->addAction(Tr("Linear histogram scale"), this, [this] {
        if (OnHistogramScale)
            OnHistogramScale(false);
    });
    menu_->addAction(Tr("Logarithmic histogram scale"), this, [this] {
        if (OnHistogramScale)
            OnHistogramScale(true);
    });
    menu_->addSeparator();
    menu_->addAction(Tr("Limit peak values"), this, [this] {
        if (OnToggleLimit)
            OnToggleLimit(0);
    });
    menu_->addSeparator();
    menu_->addAction(Tr("Limit left end values"), this, [this] {
        if (OnToggleLimit)
            OnToggleLimit(1);
    });
    menu_->addAction(Tr("Limit right end values"), this, [this] {
        if (OnToggleLimit)
            OnToggleLimit(2);
    });

    model_.Changed = [this] { Mirror(); };
    model_.RepaintLutView = [this] { lutView_->repaint(); };
    model_.RepaintHistogramView = [this] { histogramView_->repaint(); };
    Mirror();
    ArrangeHeight();
}

TRQImageControlForm::~TRQImageControlForm()
{
    model_.Changed = nullptr;
    model_.RepaintLutView = nullptr;
    model_.RepaintHistogramView = nullptr;
    SetImageDataInterface(nullptr);
}

void TRQImageControlForm::SetImageDataInterface(TRQCustomImageInterface* face)
{
    model_.SetImageDataInterface(face);
    lutView_->SetImageDataInterface(face);
    histogramView_->SetImageDataInterface(face);
}

void TRQImageControlForm::Mirror()
{
    mirroring_ = true;
    Bind(brightness_, model_.Brightness);
    Bind(contrast_, model_.Contrast);
    Bind(gamma_, model_.Gamma);
    Bind(squeeze_, model_.Squeeze);
    Bind(logOffset_, model_.LogOffset);
    {
        const QSignalBlocker blocker(autoBrightness_);
        autoBrightness_->setChecked(model_.AutoBrightnessDown);
        autoBrightness_->setText(model_.AutoBrightnessGlyph == 1 ? "A>" : "A");
    }
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker blocker(presets_[static_cast<std::size_t>(i)]);
        presets_[static_cast<std::size_t>(i)]->setChecked(model_.CheckedPreset == i);
    }
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker blocker(baseOperation_[static_cast<std::size_t>(i)]);
        baseOperation_[static_cast<std::size_t>(i)]->setChecked(model_.BaseOperationItem == i);
    }
    advanced_->setVisible(model_.AdvancedPanelShown);
    mirroring_ = false;
}

void TRQImageControlForm::ArrangeHeight()
{
    const int height = 177 + (model_.AdvancedPanelShown ? 169 + 20 : 0);
    setMinimumHeight(model_.AdvancedPanelShown ? 169 + 20 + 175 : 175);
    resize(width(), height);
}

void TRQImageControlForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11 && (event->modifiers() & Qt::ControlModifier)) {
        model_.ToggleAdvancedPanel();
        ArrangeHeight();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TRQImageControlForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (OnShown)
        OnShown();
}

void TRQImageControlForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (OnClosed)
        OnClosed();
}
