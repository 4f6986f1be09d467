#pragma once
// Still copies of the pictures of document windows kept on screen in small
// windows that stay above all others, each laid exactly over the place its
// picture came from. The user cannot close them; only the display does.

#include "controls/SystemMetrics.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;

struct TRQPreviewImage {
    std::shared_ptr<QImage> Bitmap;  // empty: no picture
    QString Caption;
    QPoint Position;               // screen point of the picture's top-left pixel
    QPointer<QWidget> SourceForm;  // not owned

    void Clear()
    {
        Bitmap.reset();
        Caption.clear();
        Position = QPoint();
        SourceForm = nullptr;
    }
};
using TRQPreviewImageVector = std::vector<TRQPreviewImage>;

class TRQStayOnTopDisplayForm : public QWidget {
    Q_OBJECT
public:
    TRQStayOnTopDisplayForm();

    // Shows the preview: the client area at the preview's position, with the
    // picture's size, the caption as the window title.
    void SetPreviewImage(const TRQPreviewImage& preview);
    const TRQPreviewImage& GetPreviewImage() const { return preview_; }
    QLabel* Image() const { return image_; }
    // The frame of the small-caption tool window.
    static TRect FrameRect() { return GetFormFrameRect(bsToolWindow); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TRQPreviewImage preview_;
    QLabel* image_;
};

class TRQStayOnTopDisplay {
public:
    TRQStayOnTopDisplay() = default;
    ~TRQStayOnTopDisplay();
    TRQStayOnTopDisplay(const TRQStayOnTopDisplay&) = delete;
    TRQStayOnTopDisplay& operator=(const TRQStayOnTopDisplay&) = delete;

    void ShowPreviews(const TRQPreviewImageVector& previews);
    void RemovePreviewOfForm(QWidget* form);
    void OpenAllWindows();
    void CloseAllWindows();
    void OpenPreviewWindow(int index);
    void ClosePreviewWindow(int index);

    int GetCount() const { return static_cast<int>(entries_.size()); }
    TRQStayOnTopDisplayForm* Window(int index) const;

    std::function<void(TRQStayOnTopDisplay* sender)> OnFirstShown;
    std::function<void(TRQStayOnTopDisplay* sender)> OnAllClosed;

private:
    struct Entry {
        TRQPreviewImage Preview;
        std::unique_ptr<TRQStayOnTopDisplayForm> Window;
    };
    std::vector<Entry> entries_;
};
