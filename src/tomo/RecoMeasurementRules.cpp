/*
 * Decides which navigator image a window gets, keeps stored 3D measurements from being replaced by
 * an unrelated empty list, and carries label fonts to and from a dialog. In the store, Load and
 * MarkEdited set the two flags that Write depends on, so a Write straight after construction or
 * Reset does nothing. Font editing reaches the measurement and the dialog only through the ports
 * it is given.
 */
#include "tomo/RecoMeasurementRules.h"

#include <algorithm>
#include <cctype>

TZQMScoutChoice ZQMChooseSliceScout(const TZQMScoutFacts& facts)
{
    if (facts.Area == 0) {
        return TZQMScoutChoice::None;
    }
    const bool named = !facts.StoredScoutGuid.empty() && !facts.StoredSourceGuid.empty();
    // Without a panorama a stored scout is accepted as it is; with one, it must have been made
    // from that same panorama.
    if (!facts.AlwaysCalculate && named && facts.StoredImageFound &&
        (facts.PanoramaGuid.empty() || ZQMSameGuid(facts.StoredSourceGuid, facts.PanoramaGuid))) {
        return TZQMScoutChoice::UseStored;
    }
    // A rejected stored scout ends here as well, so AlwaysCalculate without a panorama gives None
    // even if a stored image was found.
    return facts.PanoramaGuid.empty() ? TZQMScoutChoice::None : TZQMScoutChoice::Generate;
}

bool ZQMSameGuid(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts are needed since std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool TRQRecoMeasurementStore::Load(const tXmlTreeNodePtr& sourceXml, const std::string& navigatorGuid,
                                   TZQM3DMeasurementVector& list)
{
    list.clear();
    Edited = false;
    TZQM3DMeasurementVector stored;
    std::string storedGuid;
    if (sourceXml.Get()) {
        Get3DMeasurements(sourceXml, stored, storedGuid);
    }
    const bool present = sourceXml.Get() && sourceXml->GetChild("measurements_3d", 0).Get();
    if (!present) {
        // Nothing can be overwritten here, so writing is allowed although the result is false.
        Loaded = true;
        return false;
    }
    // An empty navigator GUID never matches, not even an empty stored one. On a mismatch the list
    // stays empty and Write refuses until MarkEdited is called.
    Loaded = !navigatorGuid.empty() && ZQMSameGuid(storedGuid, navigatorGuid);
    if (Loaded) {
        list = stored;
    }
    return Loaded;
}

bool TRQRecoMeasurementStore::Write(const tXmlTreeNodePtr& sourceXml, const tXmlTreeNodePtr& viewXml,
                                    const TZQM3DMeasurementVector& list, const std::string& navigatorGuid) const
{
    if (!HoldsStoredList()) {
        return false;
    }
    bool written = false;
    for (const tXmlTreeNodePtr& xml : {sourceXml, viewXml}) {
        if (xml.Get()) {
            Set3DMeasurements(xml, navigatorGuid, list);
            written = true;
        }
        // When both handles refer to the same node, one pass is enough.
        if (viewXml.Get() == sourceXml.Get()) {
            break;
        }
    }
    return written;
}

void TRQRecoMeasurementStore::Reset()
{
    Loaded = false;
    Edited = false;
}

void ZQMResetMeasurementFont(TZQM3DMeasurementFont& font) { font = TZQM3DMeasurementFont(); }

void ZQMAssignFromFont(TZQM3DMeasurementFont& font, const TZQMFontStyle* style)
{
    ZQMResetMeasurementFont(font);
    if (!style) {
        return;
    }
    font.Name = style->Name;
    font.Size = style->Size;
    font.Bold = style->Bold;
    font.Italic = style->Italic;
}

TZQMFontStyle ZQMFontStyleOf(const TZQM3DMeasurementFont& font)
{
    TZQMFontStyle style;
    style.Name = font.Name;
    style.Size = font.Size;
    style.Bold = font.Bold;
    style.Italic = font.Italic;
    return style;
}

bool ZQMEdit3DMeasurementText(const std::string& name, const TZQMFontEditPorts& ports)
{
    TZQM3DMeasurementFont font;
    // An unset port ends the edit with false, just like a cancelled dialog, and nothing is
    // written.
    if (!ports.GetFont || !ports.GetFont(name, font)) {
        return false;
    }
    TZQMFontStyle style = ZQMFontStyleOf(font);
    if (!ports.RunDialog || !ports.RunDialog(style)) {
        return false;
    }
    ZQMAssignFromFont(font, &style);
    return ports.SetFont && ports.SetFont(name, font);
}
