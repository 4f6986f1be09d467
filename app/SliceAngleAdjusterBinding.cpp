#include "SliceAngleAdjusterBinding.h"

#if defined(QL_APP_WITH_VOLUME) && defined(QL_APP_WITH_TOMO_FORMS)
#include "matrix/qt/RecoImageViewer.h"
#include "volume/qt/VolumeCreators.h"
#include "volume/qt/ZQMSliceAngleAdjuster.h"

bool InstallSliceAngleAdjusterCreator()
{
    ZQMSetSliceAngleAdjusterCreator([](QWidget* viewer) {
        TZQMSliceAngleAdjusterHandle handle;
        // Without OpenGL widgets the viewer keeps showing the stored slices.
        if (!SliceAngleAdjusterAvailable()) {
            return handle;
        }
        std::unique_ptr<IZQMSliceAngleAdjuster> adjuster = CreateSliceAngleAdjuster(viewer);
        QWidget* widget = SliceAngleAdjusterWidget(adjuster.get());
        if (!widget) {
            // Only a widget can be laid over the viewer and owned by it.
            return handle;
        }
        // The viewer owns the widget, which is the adjuster itself.
        handle.Adjuster = adjuster.release();
        handle.Widget = widget;
        return handle;
    });
    return true;
}
#else
bool InstallSliceAngleAdjusterCreator() { return false; }
#endif
