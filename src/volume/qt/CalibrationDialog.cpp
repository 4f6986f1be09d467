/*
 * Builds the calibration window and runs it as a modal dialog. The constructor creates the widgets
 * once, and LayoutPanels places them by hand from the window size, first at the end of
 * construction and again on every resize. Labels, image areas and the progress bar are children of
 * their panels, so their coordinates are relative to the panel and they move and hide with it.
 */
#include "volume/qt/CalibrationDialog.h"

#include "controls/qt/QtText.h"
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include "settings/Translator.h"

namespace {


// A plain child widget does not paint its own background by default, so the black palette entry
// shows only with auto fill switched on.
QWidget* BlackPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);
    return panel;
}

}  // namespace

TZQMCalibrationDialogForm::TZQMCalibrationDialogForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(TranslatedText("VT Calibration"));
    resize(424, 548);
    panelPan = new QWidget(this);
    labelPanImage = new QLabel(TranslatedText("Panoramic image"), panelPan);
    panelPanImage = BlackPanel(panelPan);
    panelRightProj = new QWidget(this);
    labelRightProjSrs = new QLabel(TranslatedText("Right projection series"), panelRightProj);
    panelRightProjSrs = BlackPanel(panelRightProj);
    panelLeftProj = new QWidget(this);
    labelLeftProjSrs = new QLabel(TranslatedText("Left projection series"), panelLeftProj);
    panelLeftProjSrs = BlackPanel(panelLeftProj);
    panelProgress = new QWidget(this);
    labelProgress = new QLabel(TranslatedText("Calculating..."), panelProgress);
    // font() returns a copy, so the bold version has to be set back on the label.
    QFont bold = labelProgress->font();
    bold.setBold(true);
    labelProgress->setFont(bold);
    labelProgress->setAlignment(Qt::AlignCenter);
    labelTimeUsed = new QLabel(panelProgress);
    labelTimeLeft = new QLabel(panelProgress);
    labelTimeLeft->setAlignment(Qt::AlignRight);
    progressBar = new QProgressBar(panelProgress);
    progressBar->setRange(0, 100);
    panelProgress->hide();  // shown while a calculation runs
    buttonCapture = new QPushButton(TranslatedText("Start capture"), this);
    buttonCalculate = new QPushButton(TranslatedText("Start calculation"), this);
    buttonClose = new QPushButton(TranslatedText("Cancel"), this);
    // Neither a capture device nor a calibration program exists here.
    buttonCapture->setEnabled(false);
    buttonCalculate->setEnabled(false);
    // reject() ends exec() with a result other than Accepted, so Execute answers false after this
    // button.
    connect(buttonClose, &QPushButton::clicked, this, &QDialog::reject);
    timerCaptureRestart = new QTimer(this);
    // Sets the period only; a QTimer stays idle until it is started.
    timerCaptureRestart->setInterval(500);
    timerCalcTimeEstimate = new QTimer(this);
    timerCalcTimeEstimate->setInterval(5000);
    // Has to come last, since the layout uses nearly all the widgets created above.
    LayoutPanels();
}

void TZQMCalibrationDialogForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayoutPanels();
}

// Works upward from the bottom edge: buttons, progress strip, then two picture rows sharing the
// rest. At 424 x 548 the buttons start at 516 and the strip at 460; both rows are 218 high, at 8
// and 234, and each projection panel is 200 wide.
void TZQMCalibrationDialogForm::LayoutPanels()
{
    const int w = width();
    const int h = height();
    const int margin = 8;
    const int buttonsTop = h - 32;
    const int progressTop = buttonsTop - 56;
    const int half = (w - 3 * margin) / 2;
    const int panTop = margin;
    const int panHeight = (progressTop - 3 * margin) / 2;
    const int projTop = panTop + panHeight + margin;
    // Takes what is left instead of repeating panHeight, so a pixel lost in the halving goes to
    // the lower row.
    const int projHeight = progressTop - margin - projTop;
    auto place = [](QWidget* panel, QLabel* label, QWidget* image, int x, int y, int pw, int ph) {
        panel->setGeometry(x, y, pw, ph);
        label->setGeometry(0, 0, pw, 16);
        // The image starts 2 pixels below the 16 pixel label; the lower bound keeps its height
        // from going negative in a very small window.
        image->setGeometry(0, 18, pw, std::max(0, ph - 18));
    };
    place(panelPan, labelPanImage, panelPanImage, margin, panTop, w - 2 * margin, panHeight);
    // The right series sits in the left half of the window and the left series in the right half.
    place(panelRightProj, labelRightProjSrs, panelRightProjSrs, margin, projTop, half, projHeight);
    place(panelLeftProj, labelLeftProjSrs, panelLeftProjSrs, 2 * margin + half, projTop, half, projHeight);
    // The height of 48 holds the caption at 0, the two time labels at 16 and the bar at 32, so
    // these offsets have to change together.
    panelProgress->setGeometry(margin, progressTop, w - 2 * margin, 48);
    labelProgress->setGeometry(0, 0, w - 2 * margin, 16);
    labelTimeUsed->setGeometry(0, 16, (w - 2 * margin) / 2, 14);
    labelTimeLeft->setGeometry((w - 2 * margin) / 2, 16, (w - 2 * margin) / 2, 14);
    progressBar->setGeometry(0, 32, w - 2 * margin, 16);
    const int bw = (w - 4 * margin) / 3;
    buttonCapture->setGeometry(margin, buttonsTop, bw, 24);
    buttonCalculate->setGeometry(2 * margin + bw, buttonsTop, bw, 24);
    buttonClose->setGeometry(3 * margin + 2 * bw, buttonsTop, bw, 24);
}

// Blocks until the dialog closes; the form lives on the stack, so nothing of it outlasts the call
// except the answer.
bool TZQMCalibrationDialog::Execute()
{
    TZQMCalibrationDialogForm form;
    return form.exec() == QDialog::Accepted;
}
