#include "SliceAngleAdjusterBinding.h"

#if defined(QL_APP_WITH_VOLUME) && defined(QL_APP_WITH_TOMO_FORMS)
#include "matrix/qt/MatrixArtwork.h"
#include "matrix/qt/RecoImageViewer.h"
#include "volume/qt/ImagePanel3D.h"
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
        // The cells' bookmark and lock icons are the viewer's own artwork.
        if (auto* own = dynamic_cast<TZQMSliceAngleAdjuster*>(adjuster.get())) {
            own->Panel()->IconSource = [](const std::string& name) { return ZQMLoadArtwork(name.c_str()); };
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
