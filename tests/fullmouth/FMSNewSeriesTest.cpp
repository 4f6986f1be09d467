// A new full-mouth series from a template, and the default template chosen
// from the stored "DefaultTemplateID".

#include "fullmouth/FMSNewSeries.h"

#include <gtest/gtest.h>

// The UID generator counts its calls, so each UID in the record shows when it was asked for. The
// record therefore has to request them in the order panorama, cephalo, intra, photo.
TEST(FMSNewSeries, RecordCarriesTemplateDateTimeStudyAndFourSeriesUids)
{
    CFMSeries series;
    int uids = 0;
    ASSERT_TRUE(BuildNewFMSeries(series,
                                 "<full_mouth_series_template><Attribute name=\"template_name\">Adult</Attribute>"
                                 "<Attribute name=\"slot_count\">0</Attribute></full_mouth_series_template>",
                                 "2024-05-06", "08:30:00", "study-1", [&] { return "1.2." + std::to_string(++uids); }));
    tXmlTreeNodePtr root = series.GetXmlNode();
    // The object and its XML carry the same GUID; stored data refers to the XML text, so the two
    // must agree.
    EXPECT_EQ(root->GetAttributeChildValue("guid"), series.GetGuid().GetString());
    EXPECT_EQ(root->GetAttributeChildValue("date"), "2024-05-06");
    EXPECT_EQ(root->GetAttributeChildValue("time"), "08:30:00");
    EXPECT_EQ(root->GetAttributeChildValue("study_guid"), "study-1");
    tXmlTreeNodePtr templ = root->GetChild("full_mouth_series_template");
    ASSERT_TRUE(templ.Get());
    EXPECT_EQ(templ->GetAttributeChildValue("template_name"), "Adult");
    const char* modalities[] = {"panorama", "cephalo", "intra", "photo"};
    for (int k = 0; k < 4; ++k) {
        // The look-up goes by the modality attribute, not by position, and expects "1.2.1" for
        // panorama up to "1.2.4" for photo.
        tXmlTreeNodePtr uid = root->GetChildByAttribute("series_instance_uid", "modality", modalities[k]);
        ASSERT_TRUE(uid.Get()) << modalities[k];
        EXPECT_EQ(uid->GetValue(), "1.2." + std::to_string(k + 1));
    }
    CFMSeries untouched;
    // The whole XML text is kept, so a date or study written before the template turned out to be
    // unparsable would show in the comparison below.
    const std::string before = untouched.GetXmlNode()->GetXml();
    EXPECT_FALSE(BuildNewFMSeries(untouched, "no <xml", "d", "t", "s", nullptr));
    EXPECT_EQ(untouched.GetXmlNode()->GetXml(), before);
}

TEST(FMSNewSeries, DefaultTemplateChoice)
{
    const std::vector<std::string> ids = {"A", "B", "C"};
    // "Single" is no template ID. The first template is preselected all the same, and the format
    // passed in, here 1, is left as it is.
    TRQDefaultTemplateChoice single = ChooseDefaultTemplate(ids, "Single", 1);
    EXPECT_EQ(single.TemplateId, "A");
    EXPECT_EQ(single.Index, 0);
    EXPECT_EQ(single.Format, 1);  // single images stay the format
    // A stored ID that matches switches the format: 0 goes in and 2 comes out.
    TRQDefaultTemplateChoice b = ChooseDefaultTemplate(ids, "B", 0);
    EXPECT_EQ(b.Index, 1);
    EXPECT_EQ(b.Format, 2);
    TRQDefaultTemplateChoice lowercase = ChooseDefaultTemplate(ids, "b", 0);
    EXPECT_EQ(lowercase.Index, -1);  // IDs compare exactly
    TRQDefaultTemplateChoice twice = ChooseDefaultTemplate({"A", "B", "A"}, "A", 0);
    EXPECT_EQ(twice.Index, 2);  // the last of equal IDs
    // With an empty list there is no first template to fall back on, so the ID stays empty.
    EXPECT_EQ(ChooseDefaultTemplate({}, "Single", 0).TemplateId, "");
    EXPECT_EQ(ChooseDefaultTemplate(ids, "", 0).Index, -1);
}
