#pragma once
// The full workstation's viewers behind the container's ports: the
// full-screen viewer and the monitor test take their pictures as images, the
// restore-media selector takes and gives the database's media records.

#include "options/qt/FullScreenViewer.h"
#include "options/qt/MonitorTest.h"
#include "options/qt/RestoreMediaSelector.h"
#include "shell/ModalComponentPort.h"
#include "shell/RoutinePorts.h"

#include <QImage>

// The first frame of an image with 8 bits per sample as a picture: 4 bytes
// per pixel (blue, green, red, unused), 3 (blue, green, red) or 1 (grey),
// rows as held; a null picture for an empty image or any other layout.
QImage PictureToQImage(const CSafePtr<CImage>& picture);

class TRQFullScreenViewerComponent : public IRQFullScreenViewerPort {
public:
    TRQFullScreenViewer Viewer;
    void SetImage(const CSafePtr<CImage>& picture) override;
    bool Execute() override { return Viewer.Execute(); }
    bool Abort() override { return Viewer.Abort(); }
};

class TRQRestoreMediaComponent : public IRQRestoreMediaPort {
public:
    TRQRestoreMediaSelector Selector;
    void SetMediaList(const std::list<tMediaInfo>& media) override;
    bool Execute() override { return Selector.Execute(); }
    bool Abort() override { return Selector.Abort(); }
    tMediaInfo GetSelectedMedium() const override;
    std::string GetAlternativeFolder() const override { return Selector.Selection.AlternativeFolder; }
    bool GetOpenOnly() const override { return Selector.Selection.OpenOnly; }
};

class TRQMonitorTestComponent : public IRQMonitorTest {
public:
    TRQMonitorTest Test;
    // Draws the image onto a picture of its size, its aspect ratio kept.
    bool SetImage(const CSafePtr<CImage>& image) override;
    bool HasPicture() const override { return Test.GetBitmap() != nullptr; }
    // Shows the picture; nothing without one.
    void Execute() override;
};
