#pragma once
// The monitor test: a test picture centred on the whole screen over a
// background colour; a picture larger than the screen can be dragged, never
// so far that the screen's edge shows. Escape or the close button end it.

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

class TFormMonitorTest : public QDialog {
    Q_OBJECT
public:
    TFormMonitorTest(const QImage& picture, const QColor& colour, bool showCloseButton, const QRect& screen,
                     QWidget* parent = nullptr);
    QLabel* ImageTest;
    QToolButton* SpeedButtonClose;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize ScreenSize;
    bool Dragging = false;
    QPoint Pressed;
};

class TRQMonitorTest {
public:
    // A copy of the picture (null: none).
    void SetBitmap(const QImage* picture);
    const QImage* GetBitmap() const { return Bitmap.get(); }
    QColor Color = Qt::black;
    bool ShowCloseButton = true;

    // Shows the picture until Escape or the close button; false when it
    // could not be shown.
    bool Execute();
    TFormMonitorTest* Form() const { return form_; }
    std::function<void(TFormMonitorTest& form)> OnFormShown;

private:
    std::unique_ptr<QImage> Bitmap;
    TFormMonitorTest* form_ = nullptr;
};
