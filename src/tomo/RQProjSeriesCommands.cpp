// Commands of the projection window on the main window's actions: image
// copies within their limits.

#include "tomo/RQProjSeriesDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/Translator.h"

// Checks the selection against the copy limits by number and by uncompressed size, then leaves the
// copying to CreateImageCopies.
bool TRQProjSeriesDocument::CreateImageCopy()
{
    if (!Series.Get() || !Viewer) {
        return false;
    }
    const std::vector<bool> selected = Viewer->GetSelection();
    int count = 0;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i]) {
            continue;
        }
        // Counted before the fetch: an unreadable image adds no bytes but still takes a progress
        // step.
        ++count;
        CSafePtr<CImage> image;
        try {
            image = Series->GetImage(static_cast<unsigned>(i));
        } catch (...) {
            image.Reset();
        }
        if (image.Get()) {
            // The cast on the first factor makes the whole product 64 bits wide. An image of 1056
            // x 1538 at 2 bytes adds 3248256.
            bytes += static_cast<std::uint64_t>(image->width) * image->height * image->bytesPerPixel;
        }
    }
    const std::string refusal = ZQMImageCopyRefusal(count, bytes, [](const std::string& text) { return Translate(text); });
    if (!refusal.empty()) {
        docmsg::Show(refusal, docmsg::Warning, docmsg::Ok);
        return false;
    }
    return CreateImageCopies(count);
}

// `count` has to be the number of selected images, since it is the total the progress is measured
// against.
bool TRQProjSeriesDocument::CreateImageCopies(int count)
{
    if (!Series.Get() || !Viewer) {
        return false;
    }
    const std::vector<bool> selected = Viewer->GetSelection();
    StartProgress(pkImageCopies);
    bool result = true;
    int done = 0;
    Viewer->UpdateImageXml();
    for (int i = 0; i < GetImageCount() && i < static_cast<int>(selected.size()); ++i) {
        if (!selected[static_cast<std::size_t>(i)]) {
            continue;
        }
        bool ok = false;
        try {
            CSafePtr<CImage> source = Series->GetImage(static_cast<unsigned>(i));
            // A placeholder counts as done without being copied. An empty slot leaves `ok` false
            // and is reported as a failure.
            if (source.Get() && source->info.Get() && IsNonExistingImage(source->info)) {
                ok = true;
            } else if (source.Get()) {
                // The new window gets a clone, so it does not share the image object with this
                // series.
                ok = OpenCopyOfImage(source->Clone(), Study, true);
            }
        } catch (...) {
            ok = false;
        }
        // A failure clears `result` but does not stop the loop, so the remaining images are still
        // copied.
        CopyStepDone(i, ok, done, count, result);
    }
    EndProgress();
    return result;
}
