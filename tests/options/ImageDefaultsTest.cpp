/*
 * Checks the tables that hold, for each X-ray model, the active preset, the preset values, a pixel
 * average limit and the list of automatic operations. They travel as two separate XML texts, one
 * for the image settings and one for the operations, and the tests parse written text, feed
 * hand-made text to the readers, or do both in a round trip. The last test goes through the
 * options dialog, whose accessors check their indexes and report changes. Which operations may run
 * automatically depends on a switch in the global application info, so a test that changes it has
 * to put it back.
 */
#include "options/ImageDefaults.h"
#include "options/RQOptionsDialog.h"

#include "coretal/XmlTreeNode.h"
#include "settings/AppInfo.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Returns the direct children with exactly this name, in document order; deeper nodes are not
// searched, and no match gives an empty list.
std::vector<tXmlTreeNodePtr> Children(const CXmlTreeNode& node, const std::string& name)
{
    std::vector<tXmlTreeNodePtr> list;
    for (std::size_t i = 0; i < node.GetChildCount(); ++i)
        if (node.GetChildAt(i)->GetName() == name)
            list.push_back(node.GetChildAt(i));
    return list;
}

// Shows or hides the first brand's devices for one scope.
struct FirstBrandShown {
    bool Former;
    // The old value is saved in the initializer list, before the body overwrites the shared flag.
    explicit FirstBrandShown(bool shown) : Former(GetRQAppInfo().ShowOstrelDevices)
    {
        GetRQAppInfo().ShowOstrelDevices = shown;
    }
    // Runs at the end of the scope even when a failed assertion leaves the test early, so later
    // tests see the flag as it was.
    ~FirstBrandShown() { GetRQAppInfo().ShowOstrelDevices = Former; }
};

TEST(ImageDefaults, AFreshStoreWritesEveryModelWithItsDefaults)
{
    TRQOptionsDialog d;
    CXmlTreeNode root;
    ASSERT_TRUE(root.ParseXml(d.CreateImageDefaultsString()));
    EXPECT_EQ(root.GetName(), "default_image_settings");
    const auto models = Children(root, "modality_settings");
    // Every modality is written, including the two that the defaults form does not list.
    ASSERT_EQ(models.size(), 50u);
    EXPECT_EQ(models[0]->AttributeValue("modality"), "intra");
    EXPECT_EQ(models[1]->AttributeValue("modality"), "panoramic");
    for (const auto& model : models) {
        EXPECT_EQ(model->GetChildValue("active_preset"), "linear");
        EXPECT_EQ(model->GetChildValue("image_originality_pixel_average_limit_8bit"), "200");
        const auto presets = Children(*model, "preset");
        ASSERT_EQ(presets.size(), 5u);
        const char* types[] = {"linear", "log", "higheq", "medeq", "loweq"};
        for (int p = 0; p < 5; ++p) {
            EXPECT_EQ(presets[p]->AttributeValue("type"), types[p]);
            EXPECT_EQ(presets[p]->GetChildValue("contrast"), "0");
            EXPECT_EQ(presets[p]->GetChildValue("brightness"), "50");
            EXPECT_EQ(presets[p]->GetChildValue("gamma"), "1");
            EXPECT_EQ(presets[p]->GetChildValue("windowing_priority"), "keep_contrast_brightness");
        }
    }
    // Without any operation the text is empty rather than a root element with nothing in it.
    EXPECT_EQ(d.CreateAutoOpsString(), "");
}

TEST(ImageDefaults, ReadingToleratesCaseMissingValuesAndUnknownNames)
{
    TRQImageDefaultTables t;
    // Values other than the defaults, set before reading, show which models the reader resets and
    // which it leaves alone.
    t.Model(rqxmPanoramic).ActivePreset = 2;
    t.Preset(rqxmCephalometric, 0).Contrast = 33;
    // The text mixes upper and lower case, a decimal comma, a preset type and a modality that do
    // not exist, unreadable values and limits on both sides of the range. One bad entry must not
    // stop the rest from being read.
    t.ReadImageDefaultsFromString(
        "<default_image_settings>"
        "<modality_settings modality=\"INTRA\"><active_preset>MedEq</active_preset>"
        "<image_originality_pixel_average_limit_8bit>300</image_originality_pixel_average_limit_8bit>"
        "<preset type=\"LOG\"><contrast>-20</contrast><brightness>70</brightness><gamma>1,5</gamma>"
        "<windowing_priority>KEEP_AUTOWINDOWING</windowing_priority></preset>"
        "<preset type=\"sharp\"><contrast>99</contrast></preset>"
        "<preset type=\"loweq\"><contrast>x</contrast><windowing_priority>none</windowing_priority></preset>"
        "</modality_settings>"
        "<modality_settings modality=\"panoramic\"/>"
        "<modality_settings modality=\"vq99\"><active_preset>log</active_preset></modality_settings>"
        "<modality_settings modality=\"TRM450\"><image_originality_pixel_average_limit_8bit>-5"
        "</image_originality_pixel_average_limit_8bit></modality_settings>"
        "</default_image_settings>");
    EXPECT_EQ(t.Model(rqxmIntra).ActivePreset, 3);
    // Limits outside 0..255 are brought into it when read.
    EXPECT_EQ(t.Model(rqxmIntra).PixelAverageLimit, 255);
    EXPECT_EQ(t.Model(rqxmTRM450).PixelAverageLimit, 0);
    const auto& log = t.Preset(rqxmIntra, 1);
    EXPECT_EQ(log.Contrast, -20);
    EXPECT_EQ(log.Brightness, 70);
    EXPECT_DOUBLE_EQ(log.Gamma, 1.5);
    EXPECT_EQ(log.WindowingPriority, wpKeepAutoWindowing);
    // An unknown preset type is skipped; unreadable values take their defaults.
    EXPECT_EQ(t.Preset(rqxmIntra, 0), TRQImageDefaultTables::TPreset{});
    EXPECT_EQ(t.Preset(rqxmIntra, 4), TRQImageDefaultTables::TPreset{});
    // A known model without active_preset becomes linear; others keep their values.
    EXPECT_EQ(t.Model(rqxmPanoramic).ActivePreset, 0);
    // The cephalometric model does not occur in the text, so its contrast survives the read.
    EXPECT_EQ(t.Preset(rqxmCephalometric, 0).Contrast, 33);
    // An empty text changes nothing.
    TRQImageDefaultTables before = t;
    t.ReadImageDefaultsFromString("");
    t.ReadImageDefaultsFromString("<not xml");
    // Neither the empty text nor the malformed one may change a single value, so the tables are
    // compared as a whole.
    EXPECT_EQ(t, before);

    // Written and read back, the tables stay the same.
    TRQImageDefaultTables copy;
    // The copy starts from the defaults. It can equal t because the text carries all models, not
    // just the changed ones.
    copy.ReadImageDefaultsFromString(t.CreateImageDefaultsString());
    EXPECT_EQ(copy, t);
}

TEST(ImageDefaults, AutomaticOperationsKeepTheirStoredWords)
{
    struct Row {
        int op;
        const char* word;
        const char* display;
    };
    // From 13 on the stored word is not the display text; 17 has no word.
    const Row rows[] = {
        {6, "sharpen 1", "sharpen 1"},
        {12, "sharpen UM", "sharpen UM"},
        {13, "sharpen UM 2", "sharpen VT"},
        {14, "sum successive slices (weak)", "sharpen pan"},
        {15, "sum successive slices (normal)", "sum successive slices (weak)"},
        {16, "sum successive slices (strong)", "sum successive slices (normal)"},
        {17, "", "sum successive slices (strong)"},
        {18, "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AutoOperationToText(row.op), row.word) << row.op;
        EXPECT_EQ(AutoOperationDisplayText(row.op), row.display) << row.op;
        TRQImageAutoOperation back = -1;
        // A row without a stored word cannot be read back, so the return trip is tried for the
        // others alone.
        if (*row.word) {
            EXPECT_TRUE(TextToAutoOperation(row.word, back));
            EXPECT_EQ(back, row.op);
        }
    }

    TRQImageDefaultTables t;
    // The repeated 1 must be written twice. Just one modality element is expected, since models
    // without operations are left out.
    t.Model(rqxmIntra).AutoOperations = {1, 1, 12};
    CXmlTreeNode root;
    ASSERT_TRUE(root.ParseXml(t.CreateAutoOpsString()));
    const auto models = Children(root, "modality_operations");
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->AttributeValue("modality"), "intra");
    const auto ops = Children(*models[0], "operation");
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[2]->GetValue(), "sharpen UM");
    // Sharpen pan (14) is stored as the weak slice sum's word and read back as 14.
    t.Model(rqxmPanoramic).AutoOperations = {14, 17};
    TRQImageDefaultTables copy;
    copy.ReadAutoOpsFromString(t.CreateAutoOpsString());
    EXPECT_EQ(copy.Model(rqxmPanoramic).AutoOperations, std::vector<int>{14});
    EXPECT_EQ(copy.Model(rqxmIntra).AutoOperations, (std::vector<int>{1, 1, 12}));
    // Here an empty text clears the lists, unlike the image settings, where it changes nothing.
    copy.ReadAutoOpsFromString("");
    EXPECT_TRUE(copy.Model(rqxmIntra).AutoOperations.empty());
}

TEST(ImageDefaults, ReadingDropsOperationsThatMayNotRunAutomatically)
{
    // Of these words "SHARPEN 1" is accepted in any case as 6, and "sharpen UM 2" as 13 when the
    // first brand is shown. The other operations, the element with another name and the unknown
    // modality are passed over.
    const std::string text = "<auto_operations>"
                             "<modality_operations modality=\"Flarix\">"
                             "<operation>emboss</operation><operation>noise reduction average</operation>"
                             "<operation>SHARPEN 1</operation><operation>sharpen UM 2</operation>"
                             "<operation>blur</operation><other>sharpen 2</other>"
                             "</modality_operations>"
                             "<modality_operations modality=\"nowhere\"><operation>sharpen 3</operation>"
                             "</modality_operations></auto_operations>";
    for (bool shown : {false, true}) {
        FirstBrandShown brand(shown);
        TRQImageDefaultTables t;
        // Intra does not occur in the text, yet its 5 must go: reading replaces the operations of
        // all models.
        t.Model(rqxmIntra).AutoOperations = {5};
        t.ReadAutoOpsFromString(text);
        const std::vector<int> expected = shown ? std::vector<int>{6, 13} : std::vector<int>{6};
        EXPECT_EQ(t.Model(rqxmFlarixIntra).AutoOperations, expected) << shown;
        EXPECT_TRUE(t.Model(rqxmIntra).AutoOperations.empty());
        EXPECT_EQ(IsAllowedAutoOperation(13), shown);
    }
    for (int op : {0, 10, 15, 16, 17})
        EXPECT_FALSE(IsAllowedAutoOperation(op)) << op;
}

TEST(ImageDefaults, AccessorsRefuseIndexesOutsideTheTables)
{
    TRQOptionsDialog d;
    int changes = 0;
    d.OnSettingsChanged = [&](TRQOptionsDialog*) { ++changes; };
    // Valid modalities run from 0 to 49 and presets from 0 to 4, so 50, -1 and preset 5 lie just
    // outside. An operation index must be below the current count, which makes 0 invalid on an
    // empty list.
    EXPECT_THROW(d.GetContrast(50, 0), std::out_of_range);
    EXPECT_THROW(d.GetContrast(-1, 0), std::out_of_range);
    EXPECT_THROW(d.SetBrightness(0, 5, 1), std::out_of_range);
    EXPECT_THROW(d.SetPresetType(0, 5), std::out_of_range);
    EXPECT_THROW(d.AddAutoOperation(60, 1), std::out_of_range);
    EXPECT_THROW(d.GetAutoOperation(0, 0), std::out_of_range);
    EXPECT_THROW(d.DeleteAutoOperation(0, 0), std::out_of_range);
    // A refused call throws before it reports a change.
    EXPECT_EQ(changes, 0);

    d.SetImageOriginalityPixelAverageLimit(3, 300);
    EXPECT_EQ(d.GetImageOriginalityPixelAverageLimit(3), 255);
    d.SetImageOriginalityPixelAverageLimit(3, -5);
    EXPECT_EQ(d.GetImageOriginalityPixelAverageLimit(3), 0);
    d.SetGamma(3, 2, 1.0);  // unchanged: no report
    d.SetGamma(3, 2, 1.2);
    d.SetWindowingPriority(3, 2, wpKeepWidthOffset);
    // The four reports are the limit going from 200 to 255, then to 0, the gamma 1.2 and the
    // windowing priority. Setting the gamma to its present value 1.0 adds none.
    EXPECT_EQ(changes, 4);
    d.AddAutoOperation(3, 7);
    d.AddAutoOperation(3, 7);
    d.DeleteAutoOperation(3, 0);
    EXPECT_EQ(d.GetAutoOperationCount(3), 1);
    d.ClearAutoOperations(3);
    // Two additions, one deletion and the clearing add four more reports.
    EXPECT_EQ(changes, 8);
    // Starting from 3 shows that an unknown name sets the type to 0 and does not leave the old
    // value in place.
    TRQImagePresetType type = 3;
    EXPECT_FALSE(AnsiStringToImagePresetType("sharp", type));
    EXPECT_EQ(type, 0);
    EXPECT_TRUE(AnsiStringToImagePresetType("HighEq", type));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(ImagePresetTypeToAnsiString(5), "");
}

}  // namespace
