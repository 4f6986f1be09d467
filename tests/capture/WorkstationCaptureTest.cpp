// The full workstation's facade: every source present, TWAIN over SANE ready,
// the sources of missing libraries and controls saying so; the container's
// status bar panels and the capture status titles follow it.

#include <gtest/gtest.h>

#include "capture/RQImageCapture.h"
#include "capture/qt/CaptureStatusDialog.h"
#include "capture/qt/WorkstationCapture.h"
#include "container/RQComponentContainer.h"
#include "coretal/MessageSink.h"
#include "image/Image.h"
#include "platform/Registry.h"
#include "settings/MainThreadInvoker.h"
#include "settings/RQRegistry.h"
#include "support/qt/QtTestSupport.h"

namespace {

TEST(WorkstationCapture, EverySourceIsPresentAndAnswers)
{
    qttest::EnsureQtApplication();
    TRQRegistry registry(true);
    std::unique_ptr<TRQImageCapture> capture = CreateWorkstationImageCapture(registry);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->Sources.size(), 6u);
    for (int index = 0; index < 6; ++index) {
        EXPECT_NE(capture->GetSource(index), nullptr) << index;
    }
    EXPECT_TRUE(capture->GetSource(csiTWAIN)->IsInitialized());
    EXPECT_FALSE(capture->GetSource(csiZORV)->IsInitialized());
    EXPECT_EQ(capture->GetDeviceKindName(8), "TWAIN");
    EXPECT_EQ(capture->GetDeviceKindName(1), "Zenta");
    EXPECT_EQ(capture->GetDeviceKindName(22), "QUENTAR 3D");
    EXPECT_EQ(capture->GetDeviceKindName(25), "TRM-450");
    // A start on the missing sensor library is refused with the base's text.
    std::vector<std::string> shown;
    capture->OnShowMessage = [&](const std::string& text) { shown.push_back(text); };
    EXPECT_FALSE(capture->StartCapture(1));
    EXPECT_EQ(shown, (std::vector<std::string>{"Capturing is not initialized."}));
    // No battery sensor: the container hides the battery panel.
    TRQComponentContainer container;
    container.SetImageCapture(std::move(capture));
    auto status = std::make_unique<TRQCaptureStatusDialog>();
    TRQCaptureStatusDialog* dialog = status.get();
    container.SetCaptureStatusDialog(std::move(status));
    EXPECT_EQ(dialog->Entry(8).Title, "TWAIN");
    EXPECT_EQ(dialog->Entry(27).Title, "QUENTAR 3Dx");
    EXPECT_FALSE(container.GetImageCapture()->IsDeviceKindAvailable(1));
}

}  // namespace

namespace {

TEST(WorkstationCapture, TheSimulatedSensorsChosenBySettingCaptureIntoTheStore)
{
    qttest::EnsureQtApplication();
    auto store = std::make_shared<platform::MemoryRegistry>();
    TRQRegistry registry(true, store);
    ASSERT_TRUE(registry.WriteIntegerValue(platform::RegistryRoot::LocalMachine,
                                           registry.GetRootKeyPath(0) + "\\Capture", "SimulatedDevices", 1));
    TRQComponentContainer container;
    container.SetImageCapture(CreateWorkstationImageCapture(registry));
    IRQImageCapture* capture = container.Components.ImageCapture;
    ASSERT_NE(capture, nullptr);
    // The brand serves the Pilo sensors, not the Flarix ones.
    EXPECT_TRUE(capture->IsDeviceKindAvailable(6));
    EXPECT_FALSE(capture->IsDeviceKindAvailable(4));
    std::vector<CSafePtr<CImage>> stored;
    container.Components.Routines.StoreCapturedImage = [&](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image,
                                                           const CSafePtr<CImageSeries>&) { stored.push_back(image); };
    ASSERT_TRUE(capture->StartCapture(6));
    EXPECT_TRUE(stored.empty());
    for (int i = 0; i < 5 && stored.empty(); ++i) {
        GetMainThreadInvoker().ProcessPending();
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->width, 1000u);
    EXPECT_EQ(stored[0]->height, 1360u);
    EXPECT_EQ(stored[0]->bits, 12u);

    // Without the setting the sensor library is missing.
    TRQRegistry plain(true, std::make_shared<platform::MemoryRegistry>());
    EXPECT_FALSE(CreateWorkstationImageCapture(plain)->IsDeviceKindAvailable(6));
}

}  // namespace
