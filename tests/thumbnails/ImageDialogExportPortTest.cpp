// The image dialog component hands its export events to the program's port:
// what the container binds to the port answers the dialog.

#include <gtest/gtest.h>

#include "database/ExportParams.h"
#include "database/Patient.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "shell/ExportPorts.h"
#include "thumbnails/qt/RQImageDialogComponent.h"
#include "thumbnails/ThumbnailFixtures.h"

// Drives the image dialog component through its export port interface. The test sets handlers on
// the port, has the component bind them, then calls the dialog's own events and checks that
// arguments arrive and answers come back. Handlers share one log, so the final comparison proves
// the order of the calls as well as their content.
TEST(ImageDialogExportPort, TheDialogsExportEventsReachThePort)
{
    TRQImageDialogComponent component(thumbtest::ComponentSettingsPath());
    // The static_cast selects the IRQImageDialog base first, so the dynamic_cast is a runtime
    // cross-cast from that interface to the export port. It yields null if the component does not
    // implement the port.
    auto* exports = dynamic_cast<IRQImageDialogExports*>(static_cast<IRQImageDialog*>(&component));
    ASSERT_NE(exports, nullptr);
    std::vector<std::string> log;
    exports->OnExport = [&](void*, CSafePtr<CPatient> patient, CSafePtr<CImageSeries> series) {
        log.push_back(std::string("export:") + (patient.Get() ? "patient" : "-") + (series.Get() ? "+series" : "-"));
    };
    // params and confirmed are references, so what is written here must reach the caller's
    // variables below.
    exports->OnGetExportParameters = [&](void*, TRQExportParams& params, bool& confirmed) {
        log.push_back("parameters:" + params.Title);
        params.Folder = "/chosen/";
        confirmed = true;
    };
    exports->OnExportSingleImage = [&](void*, CSafePtr<CPatient>, CSafePtr<CImageSeries>, CSafePtr<CImage> image,
                                       const std::string& fileName, TRQExportParams&, bool& exported) {
        log.push_back("single:" + fileName + (image.Get() ? "+image" : "-"));
        exported = true;
    };
    // The port's handlers must be set before this call, as the next test shows: binding an empty
    // port leaves the dialog's events empty.
    component.BindPortEvents();
    TRQImageDialog& dialog = component.Dialog();
    ASSERT_TRUE(dialog.OnExport && dialog.OnGetExportParameters && dialog.OnExportSingleImage);

    CSafePtr<CPatient> patient(new CPatient());
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    dialog.OnExport(&dialog, patient, series);
    TRQExportParams params;
    params.Title = "Multilayer stack export";
    bool confirmed = false;
    dialog.OnGetExportParameters(&dialog, params, confirmed);
    bool exported = false;
    dialog.OnExportSingleImage(&dialog, patient, series, CSafePtr<CImage>(new CImage(2, 2, 8, 1, CImage::TypeGrey)),
                               "/chosen/a.png", params, exported);
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(exported);
    EXPECT_EQ(params.Folder, "/chosen/");
    EXPECT_EQ(log, (std::vector<std::string>{"export:patient+series", "parameters:Multilayer stack export",
                                             "single:/chosen/a.png+image"}));
}

TEST(ImageDialogExportPort, UnboundPortLeavesTheDialogsEventsUnset)
{
    TRQImageDialogComponent component(thumbtest::ComponentSettingsPath());
    component.BindPortEvents();
    EXPECT_FALSE(component.Dialog().OnExport);
    EXPECT_FALSE(component.Dialog().OnGetExportParameters);
    EXPECT_FALSE(component.Dialog().OnExportSingleImage);
}
