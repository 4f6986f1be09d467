/*
 * Links the container with the status bar and the document area in the constructor and takes those
 * links apart in the destructor. The container writes to the status bar's model and asks for
 * repaints through a callback; clicks travel the other way, and the container can open the popup
 * menu through OnPopupStoreStatus. Qt objects are held by guarded pointers because a Qt parent may
 * delete them first, while the container is a raw pointer and must still exist when the binding is
 * destroyed.
 */
#include "StatusAndDropBinding.h"

#include "container/PatientHandlerPorts.h"
#include "container/RQComponentContainer.h"
#include "container/qt/DocumentAreaDrop.h"
#include "controls/qt/RQMDIParent.h"
#include "controls/qt/RQStatusBarEx.h"
#include "shell/qt/QtPopupMenu.h"
#if defined(QL_APP_WITH_FULLMOUTH)
#include "fullmouth/qt/SlotImageDragSource.h"
#endif

#include <QMenu>

namespace {

// The study panels of the status bar (the active study's date and time,
// modality, status and instance UID).
class TRQStudyPanels : public IRQStudyStatusBar {
public:
    explicit TRQStudyPanels(TRQStatusBarEx* bar) : Bar(bar) {}
    void SetStudyPanels(const std::string& dateTime, const std::string& modality, const std::string& status,
                        const std::string& uid) override
    {
        if (!Bar) {
            return;
        }
        TRQStatusBarExModel& model = Bar->Model();
        model.SetStudyDate(dateTime);
        model.SetStudyModality(modality);
        model.SetStudyStatus(status);
        model.SetStudyUID(uid);
        Bar->update();
    }

private:
    QPointer<TRQStatusBarEx> Bar;
};

}  // namespace

TRQStatusAndDropBinding::TRQStatusAndDropBinding(TRQComponentContainer* container, TRQStatusBarEx* statusBar,
                                                 TRQMDIParent* area, const TRQQtActionList* actions, QWidget* window)
    : Container(container), StatusBar(statusBar)
{
    if (!container) {
        return;
    }
    if (statusBar) {
        container->StatusBar = &statusBar->Model();
        // Captures its own guarded pointer, so a repaint asked for after the bar is gone does
        // nothing.
        container->OnRepaintStatusBar = [bar = QPointer<TRQStatusBarEx>(statusBar)] {
            if (bar) {
                bar->update();
            }
        };
        Menu = new QMenu(window);
        Menu->setObjectName("StoreStatusPopup");
        Popup = std::make_unique<TRQQtPopupMenu>(Menu, actions);
        container->CreateStoreStatusPopup(Popup.get());
        // The position arrives in status bar coordinates, while QMenu::popup wants screen
        // coordinates. The lambda holds this, so the destructor has to clear it.
        container->OnPopupStoreStatus = [this](IRQPopupMenu*, int x, int y) {
            if (Menu && StatusBar) {
                Menu->popup(StatusBar->mapToGlobal(QPoint(x, y)));
            }
        };
        statusBar->Model().OnStatusBarClick = [container](TRQStatusBarExModel*, int button, unsigned, int x, int y,
                                                          TRQStatusBarPanelType panel) {
            container->RQStatusBarExStatusBarClick(button, x, y, panel);
        };
        StudyPanels = std::make_unique<TRQStudyPanels>(statusBar);
        container->StudyStatusBar = StudyPanels.get();
    }
    container->CreateProgressInfoContainer();
    container->UpdateProgressBar();
    if (area) {
        // What the area takes: an image dragged out of a full-mouth-series
        // slot (the view's own drag data).
        TRQDropSourceResolver resolver;
#if defined(QL_APP_WITH_FULLMOUTH)
        resolver = [](const QMimeData* data) -> std::unique_ptr<IRQDragSource> {
            return TRQSlotImageDragSource::FromMimeData(data);
        };
#endif
        DropTarget = new TRQDocumentAreaDropTarget(area->viewport(), container, std::move(resolver));
    }
}

TRQStatusAndDropBinding::~TRQStatusAndDropBinding()
{
    // The drop target is not deleted here and may outlive the binding, so it must let go of the
    // container.
    if (DropTarget) {
        DropTarget->SetContainer(nullptr);
    }
    if (StatusBar) {
        StatusBar->Model().OnStatusBarClick = nullptr;
    }
    if (Container) {
        Container->OnPopupStoreStatus = nullptr;
        Container->OnRepaintStatusBar = nullptr;
        Container->CreateStoreStatusPopup(nullptr);
        Container->StatusBar = nullptr;
        // Takes away only the panels installed by this binding; another object set since then
        // stays.
        if (Container->StudyStatusBar == StudyPanels.get()) {
            Container->StudyStatusBar = nullptr;
        }
    }
    // The popup wraps the menu and therefore goes first. If the window has already deleted the
    // menu, the guarded pointer is null and the delete does nothing.
    Popup.reset();
    delete Menu.data();
}
