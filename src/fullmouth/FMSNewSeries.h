#pragma once
// A new full-mouth series built from a capture template, and the choice of
// the default template from the stored "DefaultTemplateID".

#include <functional>
#include <string>
#include <vector>

#include "database/FMSeries.h"

// Fills a new series record: its template (the template record's text),
// date and time ("yyyy-mm-dd", "hh:nn:ss"), its study, and one Series
// Instance UID each for panorama, cephalo, intra and photo images. False
// when the template text is no XML (the record is then left as it was).
bool BuildNewFMSeries(CFMSeries& series, const std::string& templateXml, const std::string& date,
                      const std::string& time, const std::string& studyGuid,
                      const std::function<std::string()>& newSeriesUid);

// The default template of a form: the stored ID ("Single" stands for single
// images: the first template's ID, the format kept); the index and whether a
// template matched (the last of equal IDs wins).
struct TRQDefaultTemplateChoice {
    std::string TemplateId;
    int Format = 0;
    int Index = -1;
};
TRQDefaultTemplateChoice ChooseDefaultTemplate(const std::vector<std::string>& templateIds,
                                               const std::string& storedId, int currentFormat);
