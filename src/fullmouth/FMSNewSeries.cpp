/*
 * Fills a new series record from a template text and picks the template a form starts with. The
 * two functions are independent of each other: the first changes the series it is given, the
 * second only computes a result from its arguments.
 */
#include "fullmouth/FMSNewSeries.h"

bool BuildNewFMSeries(CFMSeries& series, const std::string& templateXml, const std::string& date,
                      const std::string& time, const std::string& studyGuid,
                      const std::function<std::string()>& newSeriesUid)
{
    // A trial parse into a scratch node, so that bad text is found before the series is touched.
    tXmlTreeNodePtr parsed(new CXmlTreeNode("full_mouth_series_template"));
    if (!parsed->ParseXml(templateXml, false)) {
        return false;
    }
    // Held by reference, so a root created here becomes the series' own.
    tXmlTreeNodePtr& root = series.GetXmlPtr();
    if (!root.Get()) {
        root = tXmlTreeNodePtr(new CXmlTreeNode("full_mouth_series"));
    }
    tXmlTreeNodePtr& templ = root->GetOrAddChild("full_mouth_series_template");
    templ->ParseXml(templateXml, false);
    // Set after the parse, so the element has this name whatever root name the text carried;
    // look-ups go by it.
    templ->SetName("full_mouth_series_template");
    root->SetAttributeChildValue("date", date);
    root->SetAttributeChildValue("time", time);
    root->SetAttributeChildValue("study_guid", studyGuid);
    for (const char* modality : {"panorama", "cephalo", "intra", "photo"}) {
        tXmlTreeNodePtr uid(new CXmlTreeNode("series_instance_uid"));
        uid->AttributeValueRef("modality") = modality;
        // Without a generator the four elements are still added, with empty text; calling an empty
        // std::function would throw.
        uid->SetText(newSeriesUid ? newSeriesUid() : std::string());
        root->AppendNode(uid);
    }
    return true;
}

TRQDefaultTemplateChoice ChooseDefaultTemplate(const std::vector<std::string>& templateIds,
                                               const std::string& storedId, int currentFormat)
{
    TRQDefaultTemplateChoice choice;
    choice.TemplateId = storedId;
    choice.Format = currentFormat;
    // With IDs "A" and "B" and format 1, "Single" gives "A", format 1, index 0, while "B" gives
    // format 2, index 1. An unknown "C" is kept as the ID with format 2 and index -1.
    if (storedId == "Single") {
        choice.TemplateId = templateIds.empty() ? std::string() : templateIds.front();
    } else {
        choice.Format = 2;
    }
    for (std::size_t k = 0; k < templateIds.size(); ++k) {
        if (!choice.TemplateId.empty() && templateIds[k] == choice.TemplateId) {
            choice.Index = static_cast<int>(k);
        }
    }
    return choice;
}
