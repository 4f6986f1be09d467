#pragma once
// The small window in which a floating toolbar or tool panel shows: a caption
// strip with the caption and a close button over the content. Dragging the
// strip moves the window; a double-click on it asks to dock again.

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

class TRQFloatingToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit TRQFloatingToolWindow(QWidget* owner);

    void SetCaption(const QString& caption);
    QString GetCaption() const;
    // Puts the content under the caption strip (taking it out of any layout).
    void SetContent(QWidget* content);
    QWidget* GetContent() const { return content_; }
    int CaptionHeight() const;
    QWidget* CaptionStrip() const { return strip_; }
    QToolButton* CloseButton() const { return close_; }

    // The close button (or a close request) hid the window.
    std::function<void()> OnClosed;
    // Double-click on the caption strip.
    std::function<void()> OnDockRequest;
    // The window was moved.
    std::function<void()> OnMoved;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QWidget* strip_;
    QLabel* caption_;
    QToolButton* close_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    QPoint dragOffset_;
    bool dragging_ = false;
};
