/*
 * Puts creators for the tool windows into the container's table; each window is built only when
 * its creator is called. Creators that need a main window search for it at that moment, so the
 * table can be filled before any window exists. The build decides which class serves as navigator.
 */
#include "ToolWindowCreators.h"

#include <QApplication>
#include <QMainWindow>

#include "FormMain.h"
#include "container/RQComponentContainer.h"
#include "container/qt/ToolWindowComponents.h"
#if defined(QL_APP_WITH_VOLUME)
#include "volume/qt/RQScout.h"
#endif

namespace {

// The main window that holds the container (the dock owner of the
// pseudo-colour controller and the owner of the Image control and navigator
// windows); null outside a main window.
QMainWindow* MainWindowOf(const TRQComponentContainer& container)
{
    // Compares container addresses, so with several main windows open each container finds its
    // own. Hidden windows count too, because topLevelWidgets lists them as well.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TFormMain*>(widget);
        if (form && form->GetContainer() == &container) {
            return form;
        }
    }
    return nullptr;
}

}  // namespace

void FillToolWindowCreators(TRQComponentCreators& creators)
{
    creators.ImageController = [](TRQComponentContainer& container,
                                  const TRQComponentKeys& keys) -> std::unique_ptr<IRQImageController> {
        return std::make_unique<TRQImageControllerComponent>(MainWindowOf(container), keys.Path);
    };
    creators.ImageToolz = [](TRQComponentContainer&, const TRQComponentKeys&) -> std::unique_ptr<IRQImageToolz> {
        return std::make_unique<TRQImageToolzComponent>();
    };
    creators.PseudoController = [](TRQComponentContainer& container,
                                   const TRQComponentKeys& keys) -> std::unique_ptr<IRQToolWindow> {
        return std::make_unique<TRQPseudoControllerComponent>(MainWindowOf(container), keys.Path);
    };
    creators.Navigator = [](TRQComponentContainer& container,
                            const TRQComponentKeys& keys) -> std::unique_ptr<IRQNavigator> {
#if defined(QL_APP_WITH_VOLUME)
        auto scout = std::make_unique<TRQScout>(MainWindowOf(container), keys.Saver, keys.Path);
        // Done while the concrete type is still at hand; the caller receives the scout only as an
        // IRQNavigator.
        scout->Configure();
        return scout;
#else
        return std::make_unique<TRQNavigatorWindow>(MainWindowOf(container), keys.Saver, keys.Path);
#endif
    };
    creators.ColorMapContainer = [](TRQComponentContainer&,
                                    const TRQComponentKeys&) -> std::unique_ptr<IRQColorMapContainer> {
        return std::make_unique<TRQColorMapContainerComponent>();
    };
}
