/*
 * Builds a floating tool window and keeps it in step with model_. A moved bar or clicked button
 * goes to the model, and the model's Changed callback runs Mirror, which writes the model's state
 * back into the widgets. mirroring_ cuts the loop between the two, so that a value written by
 * Mirror is not taken for a user's change. arranging_ keeps geometry set by the form's own code
 * from being recorded as the user's placement. The constructor must create the widgets before it
 * calls TranslateTexts, Mirror and ArrangeControls, because these use them without null checks.
 */
#include "view/qt/ImageControlForm.h"

#include "controls/qt/ToolWindowLayer.h"

#include "controls/qt/QtText.h"
#include "controls/qt/ToolWindowWorkArea.h"
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "settings/Translator.h"

namespace {


// Sets both limits before the position, so that the position meets the new range and not the old
// one. The setters may fire the bar's OnChange, which is why Mirror calls this with mirroring_
// set.
void Bind(TRQTrackBar* bar, const TRQBarState& state)
{
    bar->SetMinValue(state.Min);
    bar->SetMaxValue(state.Max);
    bar->SetPosition(state.Position);
    bar->SetEnabledInvalidate(state.Enabled);
}

// The curve a preset gives, drawn over a white square: linear, logarithmic,
// and S-curves of rising steepness for the three equalisations.
QIcon PresetIcon(int preset)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, 1));
    // The half-pixel offset centres the one-pixel pen on pixel centres, which keeps the border
    // sharp under antialiasing.
    painter.drawRect(QRectF(0.5, 0.5, 31, 31));
    QPainterPath path;
    const int steps = 28;
    // Runs to steps inclusive: 29 points, so that x reaches exactly 1.
    for (int i = 0; i <= steps; ++i) {
        const double x = static_cast<double>(i) / steps;
        double y = x;
        if (preset == 1) {
            // This is log10(1 + 9x): 0 stays 0, 1 stays 1, and 0.5 rises to about 0.74.
            y = std::log1p(9 * x) / std::log(10.0);
        } else if (preset >= 2) {
            const double steepness = preset == 2 ? 9.0 : preset == 3 ? 5.0 : 2.5;
            // Dividing by tanh(steepness * 0.5) stretches the S-curve so that it still starts at 0
            // and ends at 1. For preset 3, x = 0.75 gives 0.5 + 0.5 * 0.848 / 0.987, about 0.93.
            y = 0.5 + 0.5 * std::tanh(steepness * (x - 0.5)) / std::tanh(steepness * 0.5);
        }
        // Pixmap rows grow downwards, so y is turned over: (0, 0) lands on (3, 29) and (1, 1) on
        // (29, 3), inside the border.
        const QPointF point(3 + 26 * x, 29 - 26 * y);
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawPath(path);
    return QIcon(pixmap);
}

// Glyph 0 "A" (automatic), glyph 1 "A" with an arrow to the right end.
QIcon AutoBrightnessIcon(int glyph)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // With the arrow the letter is centred in the left 11 pixels only, which leaves the right side
    // to the arrow.
    painter.drawText(QRect(0, 0, glyph == 1 ? 11 : 18, 18), Qt::AlignCenter, "A");
    if (glyph == 1) {
        painter.setPen(QPen(Qt::black, 1.5));
        painter.drawLine(QPointF(10, 9), QPointF(17, 9));
        painter.drawLine(QPointF(14, 6), QPointF(17, 9));
        painter.drawLine(QPointF(14, 12), QPointF(17, 9));
    }
    return QIcon(pixmap);
}

// Half dark, half light disc over the contrast bar.
QPixmap ContrastPixmap()
{
    QPixmap pixmap(24, 25);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(4, 4.5, 16, 16);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(disc);
    painter.setBrush(Qt::black);
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock: from 90
    // degrees over 180 degrees blackens the left half.
    painter.drawPie(disc, 90 * 16, 180 * 16);
    return pixmap;
}

void Place(QWidget* widget, const TRQControlRect& rect) { widget->setGeometry(rect.Left, rect.Top, rect.Width, rect.Height); }

} // namespace

TRQImageControlForm::TRQImageControlForm(QWidget* parent, bool touchPanelMode)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    KeepBelowModalWindows(this);
    setWindowTitle(TranslatedText("Image control"));
    resize(195, 177);
    // Qt enlarges a widget that is below its minimum, so the form is 203 wide from here on, not
    // 195.
    setMinimumWidth(203);
    setMaximumWidth(1600);

    // The geometry given to the bars, views and automatic-brightness button below is provisional;
    // ArrangeControls replaces it from layout_ at the end.
    base_ = new QWidget(this);
    base_->setGeometry(0, 0, 195, 177);
    lutView_ = new TRQLutView(base_);
    histogramView_ = new TRQHistogramView(base_);
    lutView_->setGeometry(0, 0, 170, 88);
    histogramView_->setGeometry(0, 0, 170, 88);
    // Both views cover the same rectangle. The histogram goes to the back, so the LUT view lies
    // over it and receives the mouse.
    histogramView_->lower();
    histogramView_->Model().ColorCodeHistogram = true;
    histogramView_->Model().FilteredHistogram = false;
    histogramView_->Model().HistogramType = htHistogramAfterBaseOperation;
    lutView_->SetLutColor(clRed);
    lutView_->SetLutType(ltPostBaseOperationLut);
    lutView_->SetShowGamma(true);
    lutView_->SetUseAutoMinMax(true);
    lutView_->Model().OnLazyLaunchUndoEventGenerated = [this] { model_.AdjustmentFinished(); };
    // menu_ is created further down. The lambda reads it through this when a button is released,
    // by which time it is set.
    lutView_->Model().OnMouseButtonUp = [this](TMouseButton button, TShiftState, int x, int y) {
        if (button == mbRight && model_.PopupOnRightClick)
            menu_->popup(lutView_->mapToGlobal(QPoint(x, y)));
    };

    // Makes a bar that reports AdjustmentFinished when the mouse is released. The moves during a
    // drag go through OnChange, so the model can tell the steps of an adjustment from its end.
    auto bar = [this](int x, int y, int w, int h, TRQTrackBarOrientation orientation, const char* hint) {
        auto* b = new TRQTrackBar(base_);
        b->setGeometry(x, y, w, h);
        b->SetOrientation(orientation);
        b->setToolTip(TranslatedText(hint));
        b->OnMouseUp = [this](TRQTrackBar*, Qt::MouseButton, int, int) { model_.AdjustmentFinished(); };
        return b;
    };
    contrast_ = bar(170, 24, 22, 85, rqtbVertical, "Adjust contrast");
    brightness_ = bar(25, 88, 147, 23, rqtbHorizontal, "Adjust brightness");
    gamma_ = bar(25, 108, 147, 23, rqtbHorizontal, "Adjust gamma");
    gammaLabel_ = new QLabel("G", base_);
    QFont bold = gammaLabel_->font();
    bold.setBold(true);
    gammaLabel_->setFont(bold);
    contrastImage_ = new QLabel(base_);
    contrastImage_->setPixmap(ContrastPixmap());
    contrastImage_->setAttribute(Qt::WA_TranslucentBackground);
    // Mirror sets bar positions too. Without the mirroring_ test, here and in the handlers below,
    // those would go back to the model as the user's moves.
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
    autoBrightness_->setIconSize(QSize(18, 18));
    autoBrightness_->setIcon(AutoBrightnessIcon(0));
    // Qt has already flipped the button's check when clicked arrives; what it finally shows is
    // decided by AutoBrightnessDown in the next Mirror.
    connect(autoBrightness_, &QToolButton::clicked, this, [this] {
        if (!mirroring_)
            model_.AutoBrightnessClicked();
    });

    // Presets in the toolbar order: linear, logarithmic, low, medium, high.
    presetGroup_ = new QButtonGroup(this);
    presetGroup_->setExclusive(false);
    // Ties each toolbar place to the model's preset number. The equalisations stand in falling
    // order: the third place is preset 4, the fifth is preset 2.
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
        // The left edges are 2, 40, 78, 116 and 154, so the last button ends at 190.
        button->setGeometry(2 + i * 38, 139, 36, 36);
        button->setCheckable(true);
        button->setText(buttons[i].Text);
        button->setIcon(PresetIcon(buttons[i].Preset));
        button->setIconSize(QSize(32, 32));
        // Stored by preset number, not by place: presets_[4] is the third button from the left.
        // Mirror and TranslateTexts rely on this.
        presets_[static_cast<std::size_t>(buttons[i].Preset)] = button;
        // Copied for the lambda, which outlives the local table.
        const int preset = buttons[i].Preset;
        connect(button, &QToolButton::clicked, this, [this, preset] {
            if (!mirroring_)
                model_.PresetClicked(preset);
            // The click has already toggled the button in Qt. Mirroring again restores the model's
            // choice even if the model reported no change, for instance when the checked preset is
            // clicked.
            Mirror();
        });
    }

    advanced_ = new QWidget(this);
    advanced_->setGeometry(5, 177, 185, 169);
    advanced_->setAutoFillBackground(true);
    advanced_->setStyleSheet("background-color: silver;");
    auto* group = new QGroupBox(advanced_);
    baseOperationGroup_ = group;
    group->setGeometry(4, 4, 177, 70);
    auto* layout = new QVBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
        baseOperation_[static_cast<std::size_t>(i)] = new QRadioButton(group);
        layout->addWidget(baseOperation_[static_cast<std::size_t>(i)]);
        connect(baseOperation_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            if (!mirroring_)
                model_.BaseOperationClicked(i);
        });
    }
    logOffset_ = new TRQTrackBar(advanced_);
    logOffset_->setGeometry(4, 80, 177, 40);

    logOffset_->OnChange = [this](TRQTrackBar* b) {
        if (!mirroring_)
            model_.LogOffsetMoved(b->GetPosition());
    };
    logOffset_->OnMouseUp = [this](TRQTrackBar*, Qt::MouseButton, int, int) { model_.AdjustmentFinished(); };
    squeeze_ = new TRQTrackBar(advanced_);
    squeeze_->setGeometry(4, 124, 177, 40);

    squeeze_->OnChange = [this](TRQTrackBar* b) {
        if (!mirroring_)
            model_.SqueezeMoved(b->GetPosition());
    };
    squeeze_->OnMouseUp = [this](TRQTrackBar*, Qt::MouseButton, int, int) { model_.AdjustmentFinished(); };
    advanced_->hide();

    // The order of the five items is fixed: aboutToShow and TranslateTexts walk the actions, skip
    // the separators and count, so their arrays must follow any change made here. The captions
    // stay empty until TranslateTexts fills them.
    menu_ = new QMenu(this);
    menu_->addAction(QString(), this, [this] {
        if (OnHistogramScale)
            OnHistogramScale(false);
    });
    menu_->addAction(QString(), this, [this] {
        if (OnHistogramScale)
            OnHistogramScale(true);
    });
    menu_->addSeparator();
    menu_->addAction(QString(), this, [this] {
        if (OnToggleLimit)
            OnToggleLimit(0);
    });
    menu_->addSeparator();
    menu_->addAction(QString(), this, [this] {
        if (OnToggleLimit)
            OnToggleLimit(1);
    });
    menu_->addAction(QString(), this, [this] {
        if (OnToggleLimit)
            OnToggleLimit(2);
    });

    // On opening, the check marks show the histogram options in force.
    for (QAction* action : menu_->actions())
        action->setCheckable(!action->isSeparator());
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        const THistogramViewModel& histogram = histogramView_->Model();
        const bool checks[5] = {!histogram.LogarithmicHistogramScale, histogram.LogarithmicHistogramScale,
                                histogram.LimitHistogramPeakValueCount != 0,
                                histogram.LimitHistogramLeftEndValueCount != 0,
                                histogram.LimitHistogramRightEndValueCount != 0};
        // Counts real items only. The marks are set afresh on each opening, which also overrides
        // the toggle Qt makes when a checkable item is chosen.
        int item = 0;
        for (QAction* action : menu_->actions())
            if (!action->isSeparator() && item < 5)
                action->setChecked(checks[item++]);
    });
    // Connected only now, since Mirror touches nearly all the widgets built above.
    model_.Changed = [this] { Mirror(); };
    model_.RepaintLutView = [this] { lutView_->repaint(); };
    model_.RepaintHistogramView = [this] { histogramView_->repaint(); };
    TranslateTexts();
    Mirror();
    ArrangeControls(touchPanelMode);
}

TRQImageControlForm::~TRQImageControlForm()
{
    // The callbacks go first, so that detaching the interface below cannot start Mirror or a
    // repaint during destruction. The views are still alive here: Qt deletes child widgets in
    // QWidget's own destructor.
    model_.Changed = nullptr;
    model_.RepaintLutView = nullptr;
    model_.RepaintHistogramView = nullptr;
    SetImageDataInterface(nullptr);
}

// The model and both views each keep their own link to the interface, so the three must be
// switched together. Null detaches them, as the destructor does.
void TRQImageControlForm::SetImageDataInterface(TRQCustomImageInterface* face)
{
    model_.SetImageDataInterface(face);
    lutView_->SetImageDataInterface(face);
    histogramView_->SetImageDataInterface(face);
}

// Copies the model's state into the widgets, never the other way. An early return between the two
// writes of mirroring_ would leave the bars and buttons deaf to the user.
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
        SetAutoBrightnessGlyph(model_.AutoBrightnessGlyph);
    }
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker blocker(presets_[static_cast<std::size_t>(i)]);
        presets_[static_cast<std::size_t>(i)]->setChecked(model_.CheckedPreset == i);
    }
    for (int i = 0; i < 3; ++i) {
        // Qt refuses to uncheck the checked button of an exclusive set of radio buttons. The old
        // item therefore goes out when the new one is checked, not through its own
        // setChecked(false).
        const QSignalBlocker blocker(baseOperation_[static_cast<std::size_t>(i)]);
        baseOperation_[static_cast<std::size_t>(i)]->setChecked(model_.BaseOperationItem == i);
    }
    // Shows or hides the panel only; the form's height is adjusted separately by ArrangeHeight.
    advanced_->setVisible(model_.AdvancedPanelShown);
    // The form's enabled state: the presets, the automatic-brightness button,
    // the base operation and both views follow it (the bars have their own).
    const bool enabled = model_.GetEnabled();
    autoBrightness_->setEnabled(enabled);
    for (QToolButton* preset : presets_)
        preset->setEnabled(enabled);
    if (baseOperationGroup_)
        baseOperationGroup_->setEnabled(enabled);
    lutView_->setEnabled(enabled);
    histogramView_->setEnabled(enabled);
    mirroring_ = false;
}

// Fits the form's height to the advanced panel and keeps its width. It reads AdvancedPanelShown,
// so the model has to be switched before the call.
void TRQImageControlForm::ArrangeHeight()
{
    // The client heights; the window frame and caption lie outside them.
    arranging_ = true;
    // The old minimum must go before the resize: with the panel just closed it is still 364 and
    // would stop the form from shrinking to 177.
    setMinimumHeight(0);
    // 177 without the panel, 177 + 169 + 20 = 366 with it. The minimum set afterwards lies two
    // pixels lower, at 175 or 364.
    const int height = 177 + (model_.AdvancedPanelShown ? 169 + 20 : 0);
    resize(width(), height);
    setMinimumHeight(model_.AdvancedPanelShown ? 169 + 20 + 175 : 175);
    arranging_ = false;
}

void TRQImageControlForm::ArrangeControls(bool touchPanelMode)
{
    // TouchLayout works on the current layout, so a second pass would convert an already converted
    // one; the flag allows it once. A later call with false does not bring the normal layout back.
    if (touchPanelMode && !touchLayoutApplied_) {
        layout_ = TouchLayout(layout_);
        touchLayoutApplied_ = true;
    }
    Place(contrast_, layout_.Contrast);
    Place(brightness_, layout_.Brightness);
    Place(gamma_, layout_.Gamma);
    Place(autoBrightness_, layout_.AutoBrightness);
    Place(gammaLabel_, layout_.GammaLabel);
    Place(contrastImage_, layout_.ContrastImage);
    Place(lutView_, layout_.Views);
    Place(histogramView_, layout_.Views);
    for (TRQTrackBar* bar : {contrast_, brightness_, gamma_}) {
        bar->SetMarkerWidth(layout_.MarkerWidth);
        bar->SetMarkerHeight(layout_.MarkerHeight);
    }
    // Brings the button in front of its siblings wherever the layout lets their rectangles
    // overlap.
    autoBrightness_->raise();
    ArrangeHeight();
}

// Index 1 gives the arrow glyph, any other value the plain one. The number is also kept as a
// property, because an icon cannot tell which glyph it was drawn from.
void TRQImageControlForm::SetAutoBrightnessGlyph(int index)
{
    autoBrightness_->setIcon(AutoBrightnessIcon(index == 1 ? 1 : 0));
    autoBrightness_->setProperty("glyph", index == 1 ? 1 : 0);
}

// The name is only stored; TranslateTexts does not pass it to the translator but fetches the texts
// again.
void TRQImageControlForm::SetDictionaryName(const std::string& name)
{
    dictionaryName_ = name;
    TranslateTexts();
}

void TRQImageControlForm::TranslateTexts()
{
    setWindowTitle(TranslatedText("Image control"));
    contrast_->setToolTip(TranslatedText("Adjust contrast"));
    brightness_->setToolTip(TranslatedText("Adjust brightness"));
    gamma_->setToolTip(TranslatedText("Adjust gamma"));
    autoBrightness_->setToolTip(TranslatedText("Toggle autobrightness"));
    // Listed by preset number, unlike the toolbar table in the constructor: index 2 is high
    // contrast here, while the third button shows low contrast.
    const char* hints[5] = {"Linear", "Logarithmic", "Equalisation (high contrast)", "Equalisation (medium contrast)",
                            "Equalisation (low contrast)"};
    for (int preset = 0; preset < 5; ++preset)
        presets_[static_cast<std::size_t>(preset)]->setToolTip(TranslatedText(hints[preset]));
    // The cast holds because the constructor stores a QGroupBox in this QWidget pointer.
    static_cast<QGroupBox*>(baseOperationGroup_)->setTitle(TranslatedText("Base operation"));
    const char* items[3] = {"Logarithmic", "Equalisation", "Linear"};
    for (int i = 0; i < 3; ++i)
        baseOperation_[static_cast<std::size_t>(i)]->setText(TranslatedText(items[i]));
    logOffset_->SetCaption(Translate("Logarithm offset"));
    squeeze_->SetCaption(Translate("Squeeze"));
    const char* menuItems[5] = {"Linear histogram scale", "Logarithmic histogram scale", "Limit peak values",
                                "Limit left end values", "Limit right end values"};
    int item = 0;
    for (QAction* action : menu_->actions())
        if (!action->isSeparator() && item < 5)
            action->setText(TranslatedText(menuItems[item++]));
}

// Restores the model's settings and then the window's place. Without a store nothing changes.
void TRQImageControlForm::LoadSettings(TRQIniWrapperType store, const std::string& section)
{
    TRQIniWrapperPtr settings = GetIniWrapper(store);
    if (!settings.Get())
        return;
    model_.LoadSettings(*settings, section);
    // Works on a copy, which is written back at the end with the place finally used.
    TRQSizeInfo info = model_.SizeInfo;
    // A maximised or minimised state would get in the way of the stored geometry.
    setWindowState(Qt::WindowNoState);
    // The geometry calls below send resize and move events to a visible form; the flag keeps
    // RecordPlacement from storing them as the user's choice.
    arranging_ = true;
    setGeometry(info.Left, info.Top, info.Width, info.Height);
    if (IsBuiltInPlace(info, BuiltInImageControlPlace())) {
        // No place chosen yet: the corner of the document area, clear of the
        // other tool windows and the status bar (the size as the form took it).
        const TRQSizedRect place =
            FirstToolWindowPlace(TRQToolWindowLane::ImageControl, width(), height(), ToolWindowWorkArea());
        setGeometry(place.Left, place.Top, width(), height());
        // Only the corner is replaced. Width and Height keep the stored values even if the limits
        // changed the real size, as when a stored width of 195 shows as 203.
        info.Left = place.Left;
        info.Top = place.Top;
    }
    arranging_ = false;
    model_.SizeInfo = info;
}

// Writes what the model holds, which is the placement last recorded or loaded, not the window's
// geometry at this moment.
void TRQImageControlForm::SaveSettings(TRQIniWrapperType store, const std::string& section)
{
    TRQIniWrapperPtr settings = GetIniWrapper(store);
    if (settings.Get())
        model_.SaveSettings(*settings, section);
}

// Uses WorkArea if it is set, otherwise the primary screen's available area; with neither, the
// form stays where it is.
void TRQImageControlForm::ForceToScreen()
{
    TRQRect area;
    if (WorkArea) {
        area = WorkArea();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // Right and bottom are computed as edges just past the area, because QRect::right() is one
        // less: a screen 1920 wide at 0 gives 1920 here, not 1919.
        area = TRQRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    } else {
        return;
    }
    // Measured with the frame, so that the caption and borders are brought back as well. move()
    // also takes the frame's corner, so the result can be passed on unchanged.
    const QRect frame = frameGeometry();
    int left = frame.left();
    int top = frame.top();
    ForceRectToWorkArea(left, top, frame.width(), frame.height(), area);
    if (left != frame.left() || top != frame.top())
        move(left, top);
}

// Hands the user's size and position to the model, from where SaveSettings stores them.
void TRQImageControlForm::RecordPlacement()
{
    if (arranging_)
        return;
    // Used only when there is no primary screen.
    int screenWidth = 1920;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenWidth = screen->geometry().width();
    // Height is recorded as if the advanced panel were closed: 366 with the panel open is passed
    // on as 177. Otherwise the panel's share would be stored as part of the basic height.
    const int heightWithoutAdvanced = model_.AdvancedPanelShown ? height() - (169 + 20) : height();
    // The place as setGeometry takes it back (without the window's frame), so
    // that the window comes back where it was and does not creep.
    const QRect placed = geometry();
    model_.FormResized(placed.x(), placed.y(), width(), heightWithoutAdvanced, screenWidth);
}

void TRQImageControlForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecordPlacement();
}

void TRQImageControlForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window the user moved comes back there after it was hidden (the
    // form is made anew each time it shows).
    if (isVisible())
        RecordPlacement();
}


void TRQImageControlForm::keyPressEvent(QKeyEvent* event)
{
    // The modifiers are tested by bit, so Ctrl+F11 also works with Shift or Alt held down.
    if (event->key() == Qt::Key_F11 && (event->modifiers() & Qt::ControlModifier)) {
        // The toggle comes first, because ArrangeHeight takes the new height from the model's
        // flag.
        model_.ToggleAdvancedPanel();
        ArrangeHeight();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs OnShown while Qt is still showing the form, just before it appears on screen.
void TRQImageControlForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (OnShown)
        OnShown();
}

// OnClosed runs while the form is still visible, since Qt hides it only after this handler
// returns. A plain hide() sends no close event and so does not reach OnClosed.
void TRQImageControlForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (OnClosed)
        OnClosed();
}
