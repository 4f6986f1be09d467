// The full-screen viewer's answer to a document form's request.

#include "container/RQComponentContainer.h"

#include "image/Image.h"

bool TRQComponentContainer::RQFormManagerShowFullScreen(const CSafePtr<CImage>& picture)
{
    if (!FullScreenViewer) {
        return false;
    }
    FullScreenViewer->SetImage(picture);
    return FullScreenViewer->Execute();
}
