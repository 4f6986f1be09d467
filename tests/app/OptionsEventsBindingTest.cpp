// The program's options store bound to the container where it is created:
// a changed value reaches the components through the container's handler,
// the battery buttons reach the capture facade.

#include <gtest/gtest.h>

#include "OptionsEventsBinding.h"
#include "container/RQComponentContainer.h"
#include "metadata/ImageEnums.h"
#include "shell/RQState.h"

#if __has_include("options/qt/OptionsForms.h")
#include "options/qt/OptionsForms.h"

namespace {

// Stands in for the sensors: every request succeeds, and each device operation leaves its name in
// Log, in the order of arrival. For the Zenta settings the timeout is appended, so a test can
// check the value as well as the call.
class CSensorCapture : public IRQImageCapture {
public:
    bool StartCapture(int) override { return true; }
    bool EndCapture() override { return true; }
    bool RunDeviceTool(int, const std::string&) override { return true; }
    void SetDeviceKindEnabled(int, unsigned char) override {}
    void SetRegion(int) override {}
    bool IsDeviceKindAvailable(int) const override { return true; }
    bool IsSourceReady(int) const override { return true; }
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override
    {
        std::string line = operation->GetOperationName();
        if (auto* zenta = dynamic_cast<const TRQZORVDeviceOperation_ZentaSettings*>(operation.Get())) {
            line += " " + std::to_string(zenta->TimeoutMilliseconds);
        }
        Log.push_back(line);
        return true;
    }
    std::string GetSourceText(int) const override { return std::string(); }
    std::vector<std::string> Log;
};

}  // namespace

TEST(OptionsEventsBinding, AChangedOptionReachesTheSensorsThroughTheContainer)
{
    TRQComponentContainer container;
    container.SetState(std::make_unique<TRQState>());
    auto capture = std::make_unique<CSensorCapture>();
    // The container takes over the capture object below. This plain pointer keeps the log within
    // reach and is valid only as long as the container holds the object.
    CSensorCapture* sensors = capture.get();
    container.SetImageCapture(std::move(capture));
    std::unique_ptr<IRQOptionsDialog> component = CreateBoundOptionsComponent(container, "Settings\\General\\");
    ASSERT_NE(component, nullptr);
    // The cast is unchecked and relies on CreateBoundOptionsComponent returning a
    // TRQOptionsComponent.
    TRQOptionsDialog& options = static_cast<TRQOptionsComponent*>(component.get())->Options();
    int changes = 0;
    // Set after the component was created, so only changes from here on are counted.
    container.OnSettingsChanged = [&changes](TRQComponentContainer*) { ++changes; };

    options.SetZentaTimeoutLimit(3);
    EXPECT_EQ(changes, 1);
    // Guards the access to the second entry; what the first one holds is not checked.
    ASSERT_GE(sensors->Log.size(), 2u);
    // The option is given in minutes and reaches the sensors in milliseconds: 3 * 60 * 1000 =
    // 180000.
    EXPECT_EQ(sensors->Log[1], "SetZentaSettings 180000");

    sensors->Log.clear();
    ASSERT_TRUE(options.OnAbortBatteryRefresh);
    options.OnAbortBatteryRefresh(&options);
    // The order counts: the refresh is aborted first and its status queried afterwards.
    EXPECT_EQ(sensors->Log, (std::vector<std::string>{"AbortBatteryRefresh", "BatteryRefreshStatusQuery"}));
}

// The port through which the main window chooses how image groups show:
// the two modes are taken (and announced once each), any other value is not.
TEST(OptionsEventsBinding, TheStackViewModeOfThePortTakesOnlyItsTwoModes)
{
    TRQComponentContainer container;
    container.SetState(std::make_unique<TRQState>());
    std::unique_ptr<IRQOptionsDialog> component = CreateBoundOptionsComponent(container, "Settings\\General\\");
    ASSERT_NE(component, nullptr);
    TRQOptionsDialog& options = static_cast<TRQOptionsComponent*>(component.get())->Options();
    int changes = 0;
    container.OnSettingsChanged = [&changes](TRQComponentContainer*) { ++changes; };
    // The rows build on each other, and changes is a running total. Mode 1 gives the first change;
    // 7 and -1 leave both mode and total alone. Mode 0 gives the second change, its repetition is
    // not announced again, and 2 is refused.
    const struct {
        int mode;
        TRQStackImageViewMode expected;
        int changes;
    } rows[] = {{1, rqsivmStack, 1}, {7, rqsivmStack, 1}, {-1, rqsivmStack, 1}, {0, rqsivmSingle, 2},
                {0, rqsivmSingle, 2}, {2, rqsivmSingle, 2}};
    for (const auto& row : rows) {
        component->SetStackImageViewMode(row.mode);
        EXPECT_EQ(options.GetStackImageViewMode(), row.expected) << row.mode;
        EXPECT_EQ(changes, row.changes) << row.mode;
    }
    component->SetShowStackImageViewModeButton(true);
    EXPECT_TRUE(options.GetShowStackImageViewModeButton());
    // Two changes came from the modes above, and showing the button adds the third.
    EXPECT_EQ(changes, 3);
}

#endif

#if __has_include("options/qt/OptionsForms.h")
TEST(OptionsEventsBinding, TheDocumentWindowsReadPrintAndSliceOptionsFromTheStore)
{
    TRQComponentContainer container;
    container.SetState(std::make_unique<TRQState>());
    TRQOptionsDialog* options = nullptr;
    // The container receives the component as the creator's result, while options keeps a plain
    // pointer into it for the test. The pointer is null until CreateOptionsDialog has run the
    // creator.
    container.Creators.OptionsDialog = [&options](TRQComponentContainer& owner, const TRQComponentKeys& keys) {
        std::unique_ptr<IRQOptionsDialog> made = CreateBoundOptionsComponent(owner, keys.Path);
        options = &static_cast<TRQOptionsComponent*>(made.get())->Options();
        return made;
    };
    // Before the store exists the windows keep their own values.
    int size = 11;
    bool handled = false;
    unsigned background = 7;
    container.RQFormManagerGetFMSPrintSettings(size, handled, background);
    EXPECT_FALSE(handled);
    // An unhandled request leaves the caller's value as it was.
    EXPECT_EQ(size, 11);

    container.CreateOptionsDialog();
    ASSERT_NE(options, nullptr);
    options->SetFMSPrintImageSize(1024);
    // The three colour bytes differ from each other, so a swapped channel order would show in the
    // comparison below.
    options->SetPrintBackgroundColor(0x00336699);
    options->SetDefaultSliceThickness(sstThick);
    container.RQFormManagerGetFMSPrintSettings(size, handled, background);
    EXPECT_TRUE(handled);
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(background, 0x00336699u);
    int thickness = 0;
    // The print settings request left this at true; without the reset the next check would prove
    // nothing.
    handled = false;
    container.RQFormManagerGetDefaultSliceThickness(thickness, handled);
    EXPECT_TRUE(handled);
    // The enum value sstThick arrives as the plain number 2.
    EXPECT_EQ(thickness, 2);
}
#endif
