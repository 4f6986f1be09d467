#include "documents/qt/RQImageForm.h"

#include "documents/qt/SimpleDocumentView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TRQImageForm::TRQImageForm(QWidget* parent) : TRQCustomImageForm(parent)
{
    resize(355, 290);
    CreateImageView();
}

TRQImageForm::~TRQImageForm()
{
    AttachView(nullptr);
}

void TRQImageForm::CreateImageView()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TRQSimpleDocumentView(this);
    layout->addWidget(view);
    ViewWidget = view;
    view->OnImageMouseMove = [this](bool inside, int value, int x, int y) { ViewMouseMove(inside, value, x, y); };
    view->OnImageMouseLeave = [this]() { ViewMouseLeave(); };
    view->OnImageMouseDown = [this]() { ViewImageMouseDown(); };
    view->OnOrientationChanged = [this]() { ViewOrientationChanged(); };
    view->OnImageRotated = [this]() { ViewImageGeometryChanged(); };
    AttachView(view);
}

void TRQImageForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        HandleDeleteKey();
        event->accept();
        return;
    }
    TRQCustomImageForm::keyPressEvent(event);
}
