#include "FMSThumbnailBinding.h"

#include "container/RQComponentContainer.h"

#if defined(QL_HAVE_VIEW_QT)
#include "view/qt/FMSThumbEditor.h"
#endif

void BindFMSThumbnailEditor(TRQComponentContainer& container, TRQTemplateSlotsFactory templates)
{
#if defined(QL_HAVE_VIEW_QT)
    container.OnClearFMSThumbnailSlots = [templates = std::move(templates)](
                                             const CSafePtr<CFMSeries>& fms, const TImagePtr& thumbnail,
                                             const std::string& guid) -> TImagePtr {
        // The picture is redrawn and the series' slots blanked; the new
        // picture is the thumbnail stored back (empty when it could not be
        // made, and the old one stays).
        TRQFMSThumbEditor editor(templates ? templates() : nullptr);
        if (!editor.SetFullMouthSeries(fms, thumbnail)) {
            return TImagePtr();
        }
        editor.ClearSeriesSlots(guid);
        TImagePtr cleared;
        if (!editor.GetThumbnail(cleared)) {
            return TImagePtr();
        }
        return cleared;
    };
#else
    (void)container;
    (void)templates;
#endif
}
