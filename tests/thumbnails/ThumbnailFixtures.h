#pragma once
// Small in-memory series, full-mouth series and a plain stand-in for the rows
// of the image list view, for the image dialog's tests.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/FMSeries.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "thumbnails/ImageRows.h"
#include "thumbnails/ThumbnailTypes.h"

namespace thumbtest {

// Where a dialog component made by a test keeps its settings (the dialog's
// place): a file of the test's own in the temporary folder, never the
// folder the tests run in.
inline std::string ComponentSettingsPath()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "ImageDialog-" + (test ? std::string(test->test_suite_name()) + "." + test->name() : "");
}

// "00000000-0000-0000-0000-0000000000NN" (n below 1000).
std::string GuidText(int n);
// The number a GuidText was made of (any letter case); -1 for another text.
int GuidNumber(const std::string& text);

struct SeriesRecipe {
    int Id = 0;
    std::string Modality = "intra";
    std::string Date = "2020-01-01";
    std::string Time = "10:00:00";
    std::vector<std::string> Teeth;
    std::map<std::string, std::string> General;
    std::map<std::string, std::string> Device;
    std::map<std::string, std::string> SeriesAttrs;
    int Images = 1;
    bool WithXml = true;
    int Width = 40;
    int Height = 30;
};

// A series of Images pictures; image 0 carries the XML made from the recipe's
// modality, date, time, general, teeth and device fields.
CSafePtr<CImageSeries> MakeSeries(const SeriesRecipe& recipe);
// The XML text of the first image of a series made from the recipe.
std::string ImageXmlText(const SeriesRecipe& recipe);

// A full-mouth series with slot_count and the slot GUIDs given (index from 1).
CSafePtr<CFMSeries> MakeFMS(int id, const std::string& date, const std::string& time, const std::string& slotCount,
                            const std::vector<std::string>& slotGuids);

struct FakeSlot {
    bool Selected = false;
    bool Marked = false;
    std::string Info, Message, MessageExt, Hint;
    CSafePtr<CImage> Image;
    int ImageWidth = 0, ImageHeight = 0;
};

// The rows as plain vectors; every call is counted.
class FakeRows : public IRQImageRows {
public:
    explicit FakeRows(int listCount) : Lists(static_cast<std::size_t>(listCount)), Heights(listCount, 50) {}
    int GetListCount() const override { return static_cast<int>(Lists.size()); }
    int GetSlotCount(int l) override { return Ok(l) ? static_cast<int>(Lists[l].size()) : -1; }
    void SetTitle(int l, const std::string& t) override
    {
        if (Ok(l))
            Titles[l] = t;
    }
    int GetRowHeight(int l) override { return Ok(l) ? Heights[static_cast<std::size_t>(l)] : 0; }
    void SetRowHeight(int l, int h) override
    {
        if (Ok(l))
            Heights[static_cast<std::size_t>(l)] = h;
    }
    void EqualizeRowHeights() override { ++Equalized; }
    bool GetSelected(int l, int s) override { return Has(l, s) && Lists[l][s].Selected; }
    void SetSelected(int l, int s, bool v) override
    {
        if (Has(l, s))
            Lists[l][s].Selected = v;
    }
    bool GetMarked(int l, int s) override { return Has(l, s) && Lists[l][s].Marked; }
    void SetMarked(int l, int s, bool v) override
    {
        if (Has(l, s))
            Lists[l][s].Marked = v;
    }
    void SetInfoText(int l, int s, const std::string& t) override
    {
        if (Has(l, s))
            Lists[l][s].Info = t;
    }
    void SetMessage(int l, int s, const std::string& t) override
    {
        if (Has(l, s))
            Lists[l][s].Message = t;
    }
    void SetMessageExt(int l, int s, const std::string& t) override
    {
        if (Has(l, s))
            Lists[l][s].MessageExt = t;
    }
    void SetHintText(int l, int s, const std::string& t) override
    {
        if (Has(l, s))
            Lists[l][s].Hint = t;
    }
    int BeginSlotGroup(int l) override;
    int EndSlotGroup(int l) override;
    int AddSlot(int l, int w, int h) override;
    bool DeleteSlot(int l, int s) override;
    bool SetImage(int l, int& s, const CSafePtr<CImage>& image) override;
    bool Clear() override;
    void ClearSlotFlags() override { ++SlotFlagClears; }

    bool Ok(int l) const { return l >= 0 && l < static_cast<int>(Lists.size()); }
    bool Has(int l, int s) const { return Ok(l) && s >= 0 && s < static_cast<int>(Lists[l].size()); }
    FakeSlot& At(int l, int s) { return Lists[l][s]; }

    std::vector<std::vector<FakeSlot>> Lists;
    std::vector<int> Heights;
    std::map<int, std::string> Titles;
    // Closed groups per row as (first, last).
    std::map<int, std::vector<std::pair<int, int>>> Groups;
    std::map<int, int> OpenGroup;
    int Equalized = 0;
    int SlotFlagClears = 0;
    int FailAddSlotInRow = -1;
    int SetImageCalls = 0;
};

}  // namespace thumbtest
