/*
 * Calls the form manager's dialog and settings requests directly and checks what lands in the
 * caller's reference arguments. The manager gets null for its last two constructor arguments and
 * has either no handlers or one that records the mode it receives. Each result flag is declared
 * with the opposite of its first expected answer, so a request that left it alone would fail.
 */
#include "shell/RQFormManager.h"

#include "coretal/XmlTreeNode.h"
#include "processing/ColorMap.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

// A manager whose events nobody answers gives the forms the neutral answers.
TEST(FormDialogRequests, UnansweredRequestsGiveTheNeutralAnswers)
{
    CFakeArea area;
    TRQFormManager manager(&area, nullptr, nullptr);
    CFakeForm form;
    CSafePtr<CImageSeries> series;
    bool accepted = true;
    bool changed = true;
    manager.FormShowSaveDialog(&form, accepted, changed, series);
    EXPECT_FALSE(accepted || changed);

    CSafePtr<CXmlTreeNode> implant(new CXmlTreeNode("implant"));
    // The node starts with text so the check below can show that the manager empties it.
    implant->SetText("A1");
    manager.FormSelectImplant(&form, implant, accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(implant->GetValue(), "");

    int type = 3;
    bool found = true;
    manager.FormGetImagePresetType(&form, type, found, CSafePtr<CImage>());
    EXPECT_FALSE(found);
    EXPECT_EQ(type, 0);
    // Unlike the type above, which falls back to 0, the preset values stay as the caller filled
    // them.
    TRQImagePresetValues values{2.0, 1, 2, 3};
    manager.FormGetImagePreset(&form, 1, found, values, CSafePtr<CImage>());
    EXPECT_FALSE(found);
    EXPECT_EQ(values, (TRQImagePresetValues{2.0, 1, 2, 3}));

    bool a = true, b = true, c = true;
    manager.FormGetScoutOptions(&form, a, b, c);
    EXPECT_FALSE(a || b || c);
    int size = 5;
    bool handled = true;
    unsigned background = 1;
    manager.FormGetFMSPrintSettings(&form, size, handled, background);
    EXPECT_FALSE(handled);
    manager.FormGetDefaultSliceThickness(&form, size, handled, series);
    EXPECT_FALSE(handled);
    bool connected = true;
    manager.FormIsDatabaseConnected(&form, connected);
    EXPECT_FALSE(connected);
    manager.FormSetCaptureRegion(&form, 2);
    CSafePtr<CColorMap> map(new CColorMap());
    // The request takes the smart pointer itself and could replace its target; the same address
    // afterwards means the map was kept.
    CColorMap* before = map.Get();
    manager.FormGetPseudoColorMap(&form, map);
    EXPECT_EQ(map.Get(), before);
}

// The answers pass through with the mode of each save-dialog request and a
// refusal clears what the answer said.
TEST(FormDialogRequests, SaveDialogRequestsCarryTheirModes)
{
    CFakeArea area;
    TRQFormManager manager(&area, nullptr, nullptr);
    std::vector<int> modes;
    bool answer = true;
    manager.OnExecuteSaveDialog = [&](int mode, const CSafePtr<CImageSeries>&, bool& changed) {
        modes.push_back(mode);
        changed = true;
        return answer;
    };
    CFakeForm form;
    bool accepted = false;
    bool changed = false;
    manager.FormShowSaveDialog(&form, accepted, changed, CSafePtr<CImageSeries>());
    manager.FormShowImageInfo(&form, accepted, changed, CSafePtr<CImageSeries>());
    manager.FormEditNotes(&form, accepted, changed, CSafePtr<CImageSeries>());
    EXPECT_EQ(modes, (std::vector<int>{sdmSave, sdmInfo, sdmNotes}));
    EXPECT_TRUE(accepted && changed);
    // The handler still sets changed to true and both flags are true from the calls before, so the
    // two false values can only come from the manager.
    answer = false;
    manager.FormEditNotes(&form, accepted, changed, CSafePtr<CImageSeries>());
    EXPECT_FALSE(accepted || changed);
}
