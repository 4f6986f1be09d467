#include "shell/RQState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Setter {
    const char* name;
    std::function<void(TRQState&, bool)> set;
    std::function<bool(const TRQState&)> get;
    bool initial;
};

std::vector<Setter> Setters()
{
    return {
        {"DicomMode", [](TRQState& s, bool v) { s.SetDicomMode(v); }, [](const TRQState& s) { return s.DicomMode; }, false},
        {"HipaaMode", [](TRQState& s, bool v) { s.SetHipaaMode(v); }, [](const TRQState& s) { return s.HipaaMode; }, false},
        {"PatientActive", [](TRQState& s, bool v) { s.SetPatientActive(v); },
         [](const TRQState& s) { return s.PatientActive; }, false},
        {"ActiveSeriesSaved", [](TRQState& s, bool v) { s.SetActiveSeriesSaved(v); },
         [](const TRQState& s) { return s.ActiveSeriesSaved; }, true},
        {"ActiveSeriesReadOnly", [](TRQState& s, bool v) { s.SetActiveSeriesReadOnly(v); },
         [](const TRQState& s) { return s.ActiveSeriesReadOnly; }, false},
        {"PatientHasImages", [](TRQState& s, bool v) { s.SetPatientHasImages(v); },
         [](const TRQState& s) { return s.PatientHasImages; }, false},
        {"CaptureRefused", [](TRQState& s, bool v) { s.SetCaptureRefused(v); },
         [](const TRQState& s) { return s.CaptureRefused; }, false},
        {"Starting", [](TRQState& s, bool v) { s.SetStarting(v); }, [](const TRQState& s) { return s.GetFlag(0); }, false},
        {"Scanning", [](TRQState& s, bool v) { s.SetScanning(v); }, [](const TRQState& s) { return s.GetFlag(1); }, false},
        {"Closing", [](TRQState& s, bool v) { s.SetClosing(v); }, [](const TRQState& s) { return s.GetFlag(2); }, false},
        {"ReconstructionStarted", [](TRQState& s, bool v) { s.SetReconstructionStarted(v); },
         [](const TRQState& s) { return s.GetFlag(4); }, false},
        {"SavingAllImages", [](TRQState& s, bool v) { s.SetSavingAllImages(v); },
         [](const TRQState& s) { return s.GetFlag(6); }, false},
        {"QueryRetrieveRunning", [](TRQState& s, bool v) { s.SetQueryRetrieveRunning(v); },
         [](const TRQState& s) { return s.GetFlag(7); }, false},
        {"FiducialCalibrationRunning", [](TRQState& s, bool v) { s.SetFiducialCalibrationRunning(v); },
         [](const TRQState& s) { return s.GetFlag(9); }, false},
        {"DeviceCheckRunning", [](TRQState& s, bool v) { s.SetDeviceCheckRunning(v); },
         [](const TRQState& s) { return s.GetFlag(10); }, false},
        {"SelectingCaptureSource", [](TRQState& s, bool v) { s.SetSelectingCaptureSource(v); },
         [](const TRQState& s) { return s.GetFlag(11); }, false},
    };
}

}  // namespace

TEST(State, EverySetterNotifiesOnlyWhenTheValueChanges)
{
    for (const Setter& setter : Setters()) {
        SCOPED_TRACE(setter.name);
        TRQState state;
        int changes = 0;
        state.OnChange = [&](TRQState* sender) {
            EXPECT_EQ(sender, &state);
            ++changes;
        };
        EXPECT_EQ(setter.get(state), setter.initial);
        setter.set(state, setter.initial);
        EXPECT_EQ(changes, 0);
        setter.set(state, !setter.initial);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(setter.get(state), !setter.initial);
        setter.set(state, !setter.initial);
        EXPECT_EQ(changes, 1);
        setter.set(state, setter.initial);
        EXPECT_EQ(changes, 2);
    }
}

TEST(State, FlagsKeepTheirPositionsAndCaptureStatesStayClear)
{
    TRQState state;
    state.SetSavingAllImages(true);
    state.SetSelectingCaptureSource(true);
    for (int p = 0; p < TRQState::kFlagCount; ++p) {
        EXPECT_EQ(state.GetFlag(p), p == 6 || p == 11) << p;
    }
    EXPECT_FALSE(state.GetFlag(-1));
    EXPECT_FALSE(state.GetFlag(48));
    EXPECT_FALSE(state.IsCapturing());
    EXPECT_FALSE(state.IsDeviceCapturing());
}

TEST(State, FreshStateAndSilentFields)
{
    TRQState state;
    int changes = 0;
    state.OnChange = [&](TRQState*) { ++changes; };
    EXPECT_TRUE(state.ActiveSeriesSaved);
    EXPECT_FALSE(state.IsCapturing());
    EXPECT_EQ(state.GetActiveTool(), rqatPoint);
    state.OpenProgressTotal = 5;
    state.OpenProgressCount = 2;
    EXPECT_EQ(changes, 0);
}

TEST(State, ChildCounterFiresOnFirstShowAndLastClose)
{
    TRQState state;
    int changes = 0;
    state.OnChange = [&](TRQState*) { ++changes; };
    state.ChildClosed();
    EXPECT_EQ(state.OpenChildCount, 0);
    EXPECT_EQ(changes, 0);
    state.ChildShown();
    state.ChildShown();
    EXPECT_EQ(changes, 1);
    state.ChildClosed();
    EXPECT_EQ(changes, 1);
    state.ChildClosed();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(state.OpenChildCount, 0);
}

TEST(State, ActiveToolChangeReportsThePreviousToolAndNotOnChange)
{
    TRQState state;
    int changes = 0;
    std::vector<TRQActiveTool> previous;
    state.OnChange = [&](TRQState*) { ++changes; };
    state.OnActiveToolChange = [&](TRQState*, TRQActiveTool tool) { previous.push_back(tool); };
    state.SetActiveTool(rqatPoint);
    EXPECT_TRUE(previous.empty());
    state.SetActiveTool(rqatZoom);
    state.SetActiveTool(rqatPan);
    EXPECT_EQ(previous, (std::vector<TRQActiveTool>{rqatPoint, rqatZoom}));
    EXPECT_EQ(state.GetActiveTool(), rqatPan);
    EXPECT_EQ(changes, 0);
}

TEST(State, ActiveFmsFormIsGuarded)
{
    TRQState state;
    int changes = 0;
    state.OnChange = [&](TRQState*) { ++changes; };
    {
        IRQGuardedForm form;
        state.SetActiveFmsForm(&form);
        EXPECT_EQ(state.GetActiveFmsForm(), &form);
    }
    // The form went away: the state no longer hands out its address.
    EXPECT_EQ(state.GetActiveFmsForm(), nullptr);
    EXPECT_EQ(changes, 0);
}
