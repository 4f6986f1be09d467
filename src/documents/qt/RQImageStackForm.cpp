#include "documents/qt/RQImageStackForm.h"

#include "documents/qt/SimpleDocumentView.h"
#include "image/Image.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <cmath>

TRQImageStackForm::TRQImageStackForm(QWidget* parent) : TRQCustomImageForm(parent)
{
    resize(635, 337);
    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->setRange(0, 0);
    ScrollBar->setSingleStep(1);
    ScrollBar->setPageStep(1);
    ScrollBar->setFocusPolicy(Qt::NoFocus);
    ScrollBar->hide();
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!UpdatingScrollBar)
            SetActiveItem(value);
    });
}

TRQImageStackForm::~TRQImageStackForm()
{
    // The layer views are child widgets; the items only point at them.
    Items.clear();
}

QWidget* TRQImageStackForm::GetLayerWidget(int index) const
{
    return IsValidIndex(index) ? dynamic_cast<QWidget*>(GetItem(index).View) : nullptr;
}

IRQDocumentView* TRQImageStackForm::CreateItemView()
{
    auto* view = new TRQSimpleDocumentView(this);
    view->hide();
    view->OnImageMouseMove = [this, view](bool inside, int value, int x, int y) {
        ViewMouseMove(view, inside, value, x, y);
    };
    view->OnImageMouseLeave = [this, view]() { ViewMouseLeave(view); };
    view->OnImageMouseDown = [this]() {
        if (!IsFormActive())
            RequestActivation();
    };
    view->OnOrientationChanged = [this, view]() {
        if (IsActiveView(view))
            StateChanged(5);
    };
    view->OnImageRotated = [this]() { ViewImageGeometryChanged(); };
    return view;
}

void TRQImageStackForm::FreeItemView(IRQDocumentView* view)
{
    delete dynamic_cast<TRQSimpleDocumentView*>(view);
}

void TRQImageStackForm::UpdateLayerScrollBar()
{
    UpdatingScrollBar = true;
    const int count = GetItemCount();
    if (count >= 2) {
        ScrollBar->setRange(0, count - 1);
        ScrollBar->setValue(std::max(0, GetActiveIndex()));
        ScrollBar->show();
        SetAspectMargins(0, 0, ScrollBar->sizeHint().width(), 0);
    } else {
        ScrollBar->hide();
        ScrollBar->setRange(0, 0);
        SetAspectMargins(0, 0, 0, 0);
    }
    UpdatingScrollBar = false;
}

int TRQImageStackForm::GetLayerScrollBarWidth() const { return ScrollBar->sizeHint().width(); }

void TRQImageStackForm::ArrangeItemViews()
{
    const int barWidth = GetItemCount() >= 2 ? ScrollBar->sizeHint().width() : 0;
    const int availableWidth = width() - barWidth;
    const int clientHeight = height();
    ScrollBar->setGeometry(availableWidth, 0, barWidth, clientHeight);
    const TRQFormPoint largest = GetLargestImageSize();
    for (int i = 0; i < GetItemCount(); ++i) {
        QWidget* widget = GetLayerWidget(i);
        const auto& image = GetItem(i).Image;
        if (!widget)
            continue;
        int w = availableWidth;
        int h = clientHeight;
        if (FitMode && image.Get() && largest.x > 0 && largest.y > 0) {
            w = static_cast<int>(std::round(static_cast<double>(image->width) * availableWidth / largest.x));
            h = static_cast<int>(std::round(static_cast<double>(image->height) * clientHeight / largest.y));
        }
        widget->setGeometry((availableWidth - w) / 2, (clientHeight - h) / 2, w, h);
    }
}

void TRQImageStackForm::resizeEvent(QResizeEvent* event)
{
    TRQCustomImageForm::resizeEvent(event);
    ArrangeItemViews();
}

void TRQImageStackForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        if (HasCapability(fac_OLGDeleteSelected))
            DeleteSelectedGraphic();
        event->accept();
        return;
    }
    TRQCustomImageForm::keyPressEvent(event);
}
