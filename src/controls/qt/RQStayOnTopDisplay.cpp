/*
 * Keeps a list of previews, each with an optional window. ShowPreviews replaces the list and
 * RemovePreviewOfForm drops one entry; OnFirstShown and OnAllClosed follow the list becoming
 * filled or empty, not the windows. Opening and closing windows leaves the list alone, so closed
 * previews can be opened again.
 */
#include "controls/qt/RQStayOnTopDisplay.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>

TRQStayOnTopDisplayForm::TRQStayOnTopDisplayForm()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Keeps a newly shown preview from taking the focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(300, 200);
    image_ = new QLabel(this);
    image_->setGeometry(rect());
    image_->setScaledContents(false);
}

void TRQStayOnTopDisplayForm::SetPreviewImage(const TRQPreviewImage& preview)
{
    preview_ = preview;
    setWindowTitle(preview.Caption);
    // Without a picture the window keeps its present size and only moves.
    QSize size = this->size();
    if (preview.Bitmap && !preview.Bitmap->isNull()) {
        size = preview.Bitmap->size();
        image_->setGeometry(0, 0, size.width(), size.height());
        image_->setPixmap(QPixmap::fromImage(*preview.Bitmap));
    }
    // The client area starts exactly at the preview's position; the window
    // system puts the frame round it.
    setGeometry(QRect(preview.Position, size));
}

void TRQStayOnTopDisplayForm::closeEvent(QCloseEvent* event)
{
    // Only the display closes preview windows.
    event->ignore();
}

TRQStayOnTopDisplay::~TRQStayOnTopDisplay() { CloseAllWindows(); }

TRQStayOnTopDisplayForm* TRQStayOnTopDisplay::Window(int index) const
{
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].Window.get() : nullptr;
}

void TRQStayOnTopDisplay::ShowPreviews(const TRQPreviewImageVector& previews)
{
    // Read before the list is cleared, so only a real change counts: replacing two previews with
    // three fires neither event.
    const bool before = !entries_.empty();
    CloseAllWindows();
    entries_.clear();
    for (const TRQPreviewImage& preview : previews)
        entries_.push_back(Entry{preview, nullptr});
    OpenAllWindows();
    if (!entries_.empty() && !before && OnFirstShown)
        OnFirstShown(this);
    if (entries_.empty() && before && OnAllClosed)
        OnAllClosed(this);
}

void TRQStayOnTopDisplay::RemovePreviewOfForm(QWidget* form)
{
    // SourceForm turns null when its form is destroyed, so a null argument would match such an
    // entry.
    if (!form)
        return;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Preview.SourceForm == form) {
            ClosePreviewWindow(static_cast<int>(i));
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            if (entries_.empty() && OnAllClosed)
                OnAllClosed(this);
            // Only the first match is removed; leaving here also avoids going on with shifted
            // indices.
            return;
        }
    }
}

void TRQStayOnTopDisplay::OpenAllWindows()
{
    for (int i = 0; i < GetCount(); ++i)
        OpenPreviewWindow(i);
}

void TRQStayOnTopDisplay::CloseAllWindows()
{
    for (int i = 0; i < GetCount(); ++i)
        ClosePreviewWindow(i);
}

void TRQStayOnTopDisplay::OpenPreviewWindow(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    // An open window is left as it is, and an entry without a picture gets none.
    if (entry.Window || !entry.Preview.Bitmap)
        return;
    entry.Window = std::make_unique<TRQStayOnTopDisplayForm>();
    entry.Window->SetPreviewImage(entry.Preview);
    entry.Window->show();
}

void TRQStayOnTopDisplay::ClosePreviewWindow(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    entries_[static_cast<std::size_t>(index)].Window.reset();
}
