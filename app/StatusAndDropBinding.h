#pragma once
// The main window's status bar and document area as the container sees them
// beyond activation and hints: the progress bar, the store-status popup of
// the store-status panel, the study panels and the drop of a slot image on
// the empty area.

#include <QPointer>

#include <memory>

class QMenu;
class QWidget;
class TRQComponentContainer;
class TRQDocumentAreaDropTarget;
class TRQMDIParent;
class TRQQtActionList;
class TRQQtPopupMenu;
class TRQStatusBarEx;
class IRQStudyStatusBar;

class TRQStatusAndDropBinding {
public:
    // Binds at once; the objects given must outlive the binding or be
    // guarded (the status bar and the area are).
    TRQStatusAndDropBinding(TRQComponentContainer* container, TRQStatusBarEx* statusBar, TRQMDIParent* area,
                            const TRQQtActionList* actions, QWidget* window);
    // Unbinds: the container and the status bar no longer reach each other.
    ~TRQStatusAndDropBinding();
    TRQStatusAndDropBinding(const TRQStatusAndDropBinding&) = delete;
    TRQStatusAndDropBinding& operator=(const TRQStatusAndDropBinding&) = delete;

    QMenu* StoreStatusMenu() const { return Menu; }

private:
    TRQComponentContainer* Container;
    QPointer<TRQStatusBarEx> StatusBar;
    QPointer<QMenu> Menu;
    std::unique_ptr<TRQQtPopupMenu> Popup;
    std::unique_ptr<IRQStudyStatusBar> StudyPanels;
    QPointer<TRQDocumentAreaDropTarget> DropTarget;
};
