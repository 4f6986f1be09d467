/*
 * Builds the test data for the image dialog and implements the row operations of an in-memory list
 * view. A recipe becomes XML text, which is attached to the first image of a series; a full-mouth
 * series gets a template node whose slots refer to other series by GUID text. Small integers stand
 * for GUIDs throughout, so a test can turn a GUID back into its number. The row operations work on
 * shared vectors of slots and report failure through -1 or false.
 */
#include "thumbnails/ThumbnailFixtures.h"

#include <cstdio>

namespace thumbtest {

// The number is zero-padded to twelve digits, so 7 ends in "000000000007" and the text is 36
// characters long.
std::string GuidText(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return text;
}

int GuidNumber(const std::string& text)
{
    // The fixed prefix takes 24 of the 36 characters; the other twelve are read as decimal, so
    // leading zeros drop out.
    if (text.size() != 36 || text.compare(0, 24, "00000000-0000-0000-0000-") != 0)
        return -1;
    return std::stoi(text.substr(24));
}

namespace {
std::string Attr(const std::string& name, const std::string& value)
{
    return "<Attribute name=\"" + name + "\">" + value + "</Attribute>";
}
}  // namespace

// Modality is written even when empty, while an empty date, time, teeth list or device map leaves
// its element out, which lets a recipe describe an image lacking it.
std::string ImageXmlText(const SeriesRecipe& recipe)
{
    std::string xml = "<image><general>" + Attr("modality", recipe.Modality);
    if (!recipe.Date.empty())
        xml += Attr("date_of_image", recipe.Date);
    if (!recipe.Time.empty())
        xml += Attr("time_of_image", recipe.Time);
    for (const auto& [name, value] : recipe.General)
        xml += Attr(name, value);
    if (!recipe.Teeth.empty()) {
        xml += "<teeth>";
        for (const auto& tooth : recipe.Teeth)
            xml += "<tooth number=\"" + tooth + "\"/>";
        xml += "</teeth>";
    }
    xml += "</general>";
    if (!recipe.Device.empty()) {
        xml += "<device_data>";
        for (const auto& [name, value] : recipe.Device)
            xml += Attr(name, value);
        xml += "</device_data>";
    }
    return xml + "</image>";
}

namespace {
// A series whose images carry no information XML at all.
class CNoXmlSeries : public CImageSeries {
public:
    using CImageSeries::CImageSeries;
    CSafePtr<CXmlTreeNode> GetImageInfo(unsigned) override { return CSafePtr<CXmlTreeNode>(); }
};
}  // namespace

CSafePtr<CImageSeries> MakeSeries(const SeriesRecipe& recipe)
{
    // The class is chosen here because a series without XML must answer GetImageInfo with a null
    // pointer.
    CSafePtr<CImageSeries> series(recipe.WithXml ? new CImageSeries(CGuid(GuidText(recipe.Id)))
                                               : new CNoXmlSeries(CGuid(GuidText(recipe.Id))));
    for (const auto& [name, value] : recipe.SeriesAttrs)
        series->GetInfo()->SetAttributeChildValue(name, value);
    for (int i = 0; i < recipe.Images; ++i) {
        CSafePtr<CImage> image(
            new CImage(static_cast<unsigned>(recipe.Width), static_cast<unsigned>(recipe.Height), 8, 1, 1));
        // The grey value depends on the last digit of the id: 3 and 13 both give 70, and
        // non-negative ids stay within 40 to 130.
        image->Fill(static_cast<unsigned>(40 + 10 * (recipe.Id % 10)));
        if (recipe.WithXml && i == 0)
            image->SetInfoXmlText(ImageXmlText(recipe));
        series->AddImage(image);
    }
    return series;
}

CSafePtr<CFMSeries> MakeFMS(int id, const std::string& date, const std::string& time, const std::string& slotCount,
                            const std::vector<std::string>& slotGuids)
{
    CSafePtr<CFMSeries> fms(new CFMSeries(CGuid(GuidText(id))));
    fms->SetValue("date", date);
    fms->SetValue("time", time);
    tXmlTreeNodePtr& node = fms->GetXmlPtr();
    std::string xml = "<full_mouth_series_template>" + Attr("slot_count", slotCount);
    for (std::size_t i = 0; i < slotGuids.size(); ++i) {
        xml += "<slot index=\"" + std::to_string(i + 1) + "\">" + Attr("guid", slotGuids[i]) + "</slot>";
    }
    xml += "</full_mouth_series_template>";
    tXmlTreeNodePtr tmpl(new CXmlTreeNode());
    tmpl->ParseXml(xml);
    // Blanks in values are kept as given (the parser would trim them).
    for (std::size_t i = 0; i < slotGuids.size(); ++i) {
        // The lookup key includes the index attribute, counted from 1, so slotGuids[0] belongs to
        // index 1.
        tXmlTreeNodePtr slot = tmpl->GetChild("slot index=\"" + std::to_string(i + 1) + "\"");
        if (slot.Get())
            slot->SetAttributeChildValue("guid", slotGuids[i]);
    }
    tmpl->SetAttributeChildValue("slot_count", slotCount);
    node->AppendNode(tmpl);
    return fms;
}

// The group starts at the index the next added slot will get: with three slots present it returns
// 3. A row holds one open group at a time.
int FakeRows::BeginSlotGroup(int l)
{
    if (!Ok(l) || OpenGroup.count(l))
        return -1;
    OpenGroup[l] = static_cast<int>(Lists[l].size());
    return OpenGroup[l];
}

int FakeRows::EndSlotGroup(int l)
{
    if (!Ok(l) || !OpenGroup.count(l))
        return -1;
    // A group closed without new slots is recorded with its last index below its first, such as
    // (3, 2).
    const int last = static_cast<int>(Lists[l].size()) - 1;
    Groups[l].emplace_back(OpenGroup[l], last);
    OpenGroup.erase(l);
    return last;
}

int FakeRows::AddSlot(int l, int w, int h)
{
    // FailAddSlotInRow lets a test force a failure in one row; its default of -1 matches no valid
    // row.
    if (!Ok(l) || l == FailAddSlotInRow)
        return -1;
    FakeSlot slot;
    slot.ImageWidth = w;
    slot.ImageHeight = h;
    Lists[l].push_back(slot);
    return static_cast<int>(Lists[l].size()) - 1;
}

bool FakeRows::DeleteSlot(int l, int s)
{
    if (!Has(l, s))
        return false;
    Lists[l].erase(Lists[l].begin() + s);
    return true;
}

// A negative s asks for the first slot without an image, and the index found is written back; if
// none is free, s stays unchanged. A null image at an explicit index empties that slot, making it
// available to such a search again.
bool FakeRows::SetImage(int l, int& s, const CSafePtr<CImage>& image)
{
    // Counted before the checks, so failed calls are included.
    ++SetImageCalls;
    if (!Ok(l))
        return false;
    if (s < 0) {
        for (std::size_t i = 0; i < Lists[l].size(); ++i) {
            if (!Lists[l][i].Image.Get()) {
                s = static_cast<int>(i);
                Lists[l][i].Image = image;
                return true;
            }
        }
        return false;
    }
    if (!Has(l, s))
        return false;
    Lists[l][s].Image = image;
    return true;
}

// The rows themselves stay, as do heights, titles and counters; only slots and groups go, so the
// next group starts at 0.
bool FakeRows::Clear()
{
    for (auto& list : Lists)
        list.clear();
    Groups.clear();
    OpenGroup.clear();
    return true;
}

}  // namespace thumbtest
