#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"

#ifdef QL_APP_WITH_THUMBNAILS
#include "thumbnails/qt/RQImageDialogComponent.h"
#endif

void FillViewerCreators(TRQComponentCreators& creators)
{
    // The menus and toolbars come from the main window's own toolbar
    // container unless one is set here; the other components join as their
    // folders provide them.
    (void)creators;
#ifdef QL_APP_WITH_THUMBNAILS
    creators.ImageDialog = [](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQImageDialog> {
        return std::make_unique<TRQImageDialogComponent>(keys.Path);
    };
#endif
}
