// The export save dialog's option state against a recording option area.

#include "options/ExportDialogOptions.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace export_dialog_options_test {

namespace {

struct TFakeArea : IRQExportOptionArea {
    bool AdditionalVisible = false;
    std::array<bool, 3> AdditionalEnabled{}, AdditionalChecked{};
    std::array<bool, 4> Checked{}, Enabled{true, true, true, true};
    std::vector<std::string> Choices;
    int ChoiceIndex = -1;
    int CheckedWrites = 0;
    void SetAdditionalVisible(bool visible) override { AdditionalVisible = visible; }
    void SetAdditionalEnabled(int index, bool enabled) override { AdditionalEnabled[index] = enabled; }
    void SetAdditionalChecked(int index, bool checked) override
    {
        AdditionalChecked[index] = checked;
        ++CheckedWrites;
    }
    void SetOptionChecked(int index, bool checked) override { Checked[index] = checked; }
    bool GetOptionChecked(int index) const override { return Checked[index]; }
    void SetOptionEnabled(int index, bool enabled) override { Enabled[index] = enabled; }
    void SetChoices(const std::vector<std::string>& texts) override { Choices = texts; }
    void SetChoiceIndex(int index) override { ChoiceIndex = index; }
};

struct TMapSaver : TRQCustomSettingSaver {
    std::map<std::string, std::string> Values;
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(section + "|" + key);
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    bool WriteString(const std::string&, const std::string&, const std::string&) override { return false; }
};

}  // namespace

TEST(ExportDialogOptions, SettersInTheFileManagersOrder)
{
    struct Case {
        std::uint8_t kind;
        bool live;
    } cases[] = {{2, true}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        TFakeArea area;
        TRQExportDialogOptions options(area);
        options.ExportKind = c.kind;
        options.OptionAreaLive = c.live;
        options.SetAdditionalEnabled(0b101);
        options.SetAdditionalChosen(0b001);
        options.SetOptionA(true);
        options.SetOptionB(true);
        options.SetOptionC(true);
        options.SetChoiceTexts({"CR", "DX", "IO"});
        options.SetChoiceIndex(2);
        options.SetOptionD(true);
        options.SetOptionE(true);
        SCOPED_TRACE(std::to_string(c.kind) + (c.live ? " live" : " kept"));
        EXPECT_EQ(area.AdditionalVisible, c.kind == 2);
        EXPECT_EQ(area.AdditionalEnabled, (std::array<bool, 3>{c.kind == 2, false, c.kind == 2}));
        EXPECT_EQ(area.AdditionalChecked, (std::array<bool, 3>{true, false, false}));
        EXPECT_EQ(area.Checked, (std::array<bool, 4>{true, true, true, true}));
        EXPECT_FALSE(area.Enabled[2]);  // option E disables option C's box
        const std::vector<std::string> expectedChoices =
            c.live ? std::vector<std::string>{"CR", "DX", "IO"} : std::vector<std::string>();
        EXPECT_EQ(area.Choices, expectedChoices);
        EXPECT_EQ(area.ChoiceIndex, c.live ? 2 : -1);
        // Option B: the box's state when live, the kept value otherwise.
        area.Checked[1] = false;
        EXPECT_EQ(options.GetOptionB(), !c.live);
    }
}

TEST(ExportDialogOptions, UnchangedChosenSetLeavesTheBoxesAlone)
{
    TFakeArea area;
    TRQExportDialogOptions options(area);
    options.ExportKind = 2;
    options.SetAdditionalChosen(0b010);
    const int writes = area.CheckedWrites;
    area.AdditionalChecked[1] = false;  // the user unchecked it
    options.SetAdditionalChosen(0b010);
    EXPECT_EQ(area.CheckedWrites, writes);
    EXPECT_FALSE(area.AdditionalChecked[1]);
}

TEST(ExportDialogOptions, SettingsReadBothTextsOrReportFalse)
{
    TFakeArea area;
    TRQExportDialogOptions options(area);
    EXPECT_FALSE(options.LoadSettings());
    auto* saver = new TMapSaver();
    options.Saver = TRQSettingSaverPtr(saver);
    options.SettingsPath = "Export";
    options.DefaultFileExtension = ".png";
    saver->Values["Export|DefaultDir"] = "/data/out";
    EXPECT_FALSE(options.LoadSettings());  // the extension is not stored
    EXPECT_EQ(options.DefaultDir, "/data/out");
    EXPECT_EQ(options.DefaultFileExtension, ".png");
    saver->Values["Export|DefaultFileExtension"] = ".tif";
    EXPECT_TRUE(options.LoadSettings());
    EXPECT_EQ(options.DefaultFileExtension, ".tif");
}

}  // namespace export_dialog_options_test
