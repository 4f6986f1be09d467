// The upkeep of full-mouth series when a series leaves a patient.

#include "container/RQComponentContainer.h"

#include <cctype>

#include "database/Patient.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/XmlFields.h"

namespace {

std::string Trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // The cast to unsigned char is needed because std::isspace is undefined for negative char
    // values, which bytes above 127 can be.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    return text.substr(first, last - first);
}

// Accepts one to six digits with white space around them; a sign or an inner blank fails. On
// failure value may already hold a partial number, as 12 for "12a", so callers must use it only
// after true.
bool ParseCount(const std::string& text, int& value)
{
    std::string digits = Trimmed(text);
    // Six digits give at most 999999, so the sum below cannot overflow an int.
    if (digits.empty() || digits.size() > 6) {
        return false;
    }
    value = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

// Returns one entry per slot number, with slot n at position n - 1 and an empty string for a slot
// that is missing or has no guid. With a slot_count of 3 and only slots 1 and 3 present, the
// result is the first guid, an empty string and the third guid. A null series or one without a
// template gives an empty list.
std::vector<std::string> TRQComponentContainer::GetFMSSlotGuids(const CSafePtr<CFMSeries>& fms)
{
    std::vector<std::string> guids;
    if (!fms.Get()) {
        return guids;
    }
    tXmlTreeNodePtr root = fms->GetXmlNode();
    tXmlTreeNodePtr layout = xmlfields::Element(root, "full_mouth_series_template");
    if (!layout.Get()) {
        return guids;
    }
    int present = 0;
    for (std::size_t i = 0; i < layout->GetChildCount(); ++i) {
        tXmlTreeNodePtr child = layout->GetChildAt(i);
        present += child.Get() && child->GetName() == "slot" ? 1 : 0;
    }
    int count = 0;
    if (!ParseCount(xmlfields::AttrText(layout, "slot_count"), count)) {
        // A missing or damaged count: the slots that are there count.
        count = present;
    }
    for (int n = 1; n <= count; ++n) {
        // Looked up without adding a missing slot.
        std::size_t pos = 0;
        std::string guid;
        if (layout->FindChildBySpecifier("slot index=\"" + std::to_string(n) + "\"", 0, pos)) {
            guid = Trimmed(xmlfields::AttrText(layout->GetChildAt(pos), "guid"));
        }
        guids.push_back(guid);
    }
    return guids;
}

// Deletes each full-mouth series that uses the leaving series and has no other series left in its
// slots. With slots A, empty and B, and A leaving, only B is looked up, and finding it keeps the
// full-mouth series. The result tells whether the list could be read, not whether something was
// deleted.
bool TRQComponentContainer::DeleteOrphanedFMS(const std::string& seriesGuid, const CSafePtr<CPatient>& patient)
{
    std::list<CSafePtr<CFMSeries>> list;
    if (!Database || !Database->GetFMSWithSeries(seriesGuid, list, patient)) {
        return false;
    }
    for (const CSafePtr<CFMSeries>& fms : list) {
        bool found = false;
        for (const std::string& guid : GetFMSSlotGuids(fms)) {
            if (found) {
                break;
            }
            // The leaving series may still be in the database at this point, so its own guid must
            // not count as a reason to keep the full-mouth series.
            if (guid.empty() || guid == seriesGuid) {
                continue;
            }
            try {
                CSafePtr<CImageSeries> series;
                found = Database->GetSeriesByGuid(guid, series);
            } catch (...) {
                // A lookup that failed is no proof that the series is gone:
                // the full-mouth series is kept.
                found = true;
            }
        }
        if (!found) {
            Database->DeleteFMS(fms);
        }
    }
    return true;
}

// Replaces the template image of each affected full-mouth series with one returned by
// OnClearFMSThumbnailSlots. A series without an image, or for which the callback returns nothing,
// is passed over.
bool TRQComponentContainer::ClearSeriesFromFMSThumbnails(const std::string& seriesGuid,
                                                         const CSafePtr<CPatient>& patient)
{
    std::list<CSafePtr<CFMSeries>> list;
    if (!Database || !Database->GetFMSWithSeries(seriesGuid, list, patient)) {
        return false;
    }
    try {
        for (const CSafePtr<CFMSeries>& fms : list) {
            TImagePtr image = fms.Get() ? fms->GetTemplateImage() : TImagePtr();
            if (!image.Get() || !OnClearFMSThumbnailSlots) {
                continue;
            }
            TImagePtr cleared = OnClearFMSThumbnailSlots(fms, image, seriesGuid);
            if (!cleared.Get()) {
                continue;
            }
            fms->SetTemplateImage(cleared);
            // The database is written only while the lock is held, and the unlock belongs to a
            // lock that was obtained.
            if (Database->LockFMS(fms)) {
                Database->UpdateFMS(fms);
                Database->UnlockFMS(fms);
            }
        }
    } catch (...) {
        // The thumbnails stay as they were from the failing one on.
    }
    return true;
}
