#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"

void FillViewerCreators(TRQComponentCreators& creators)
{
    // The menus and toolbars come from the main window's own toolbar
    // container unless one is set here; the other components join as their
    // folders provide them.
    (void)creators;
}
