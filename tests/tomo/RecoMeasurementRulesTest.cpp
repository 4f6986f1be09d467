/*
 * Checks how a reconstruction window picks its navigator image, keeps stored 3D measurements and
 * edits a label font. The measurement cases build a series XML, load it into a store, write the
 * list back and count what the XML then holds. Loading comes before writing, because the store
 * decides from the load and from later edits whether a write may replace the stored set. The font
 * editing case replaces the dialog and the font access with callbacks that log their calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/ZQM3DMeasurement.h"
#include "tomo/RecoMeasurementRules.h"

namespace {

TZQM3DMeasurement Measurement(double length, int firstSlice, int secondSlice)
{
    // The slices and points are arbitrary but distinct; the tests tell measurements apart by
    // count, not by position.
    TZQM3DMeasurement m;
    m.Length = length;
    m.LengthPos.Pos = {10, 20};
    m.SliceStartPos.SliceIndex = firstSlice;
    m.SliceStartPos.CurrentPos = {1, 2};
    m.SliceEndPos.SliceIndex = secondSlice;
    m.SliceEndPos.CurrentPos = {3, 4};
    return m;
}

tXmlTreeNodePtr SeriesWith(const TZQM3DMeasurementVector& list, const std::string& navigatorGuid)
{
    // Starts from an empty series, so the given list and navigator GUID are the only measurement
    // data in it.
    tXmlTreeNodePtr xml(new CXmlTreeNode("image_series"));
    Set3DMeasurements(xml, navigatorGuid, list);
    return xml;
}

std::size_t StoredCount(const tXmlTreeNodePtr& xml, std::string* guid = nullptr)
{
    // Reads the set back from the XML instead of asking the store, so the counts show what was
    // really written. The GUID is handed out only when the caller passes a pointer.
    TZQM3DMeasurementVector list;
    std::string stored;
    Get3DMeasurements(xml, list, stored);
    if (guid) {
        *guid = stored;
    }
    return list.size();
}

}  // namespace

TEST(RecoMeasurementRules, WhereTheNavigatorImageComesFrom)
{
    using C = TZQMScoutChoice;
    const std::string pano = "{AAAA-1}";
    struct Case {
        const char* what;
        // Read from the cases, the values are: the size of the area, the always calculate switch,
        // the stored image's name, the panorama it was made for, whether that image exists, and
        // the current panorama.
        TZQMScoutFacts facts;
        C choice;
    };
    const std::vector<Case> cases{
        {"no area", {0, false, "s", pano, true, pano}, C::None},
        {"stored, no panorama", {6, false, "s", "{other}", true, ""}, C::UseStored},
        {"stored for this panorama", {6, false, "s", pano, true, pano}, C::UseStored},
        {"stored, letter case aside", {6, false, "s", "{aaaa-1}", true, pano}, C::UseStored},
        {"stored for another panorama", {6, false, "s", "{other}", true, pano}, C::Generate},
        {"always calculate", {6, true, "s", pano, true, pano}, C::Generate},
        {"always calculate, no panorama", {6, true, "s", pano, true, ""}, C::None},
        {"stored image missing", {6, false, "s", pano, false, pano}, C::Generate},
        {"half named", {6, false, "", pano, true, pano}, C::Generate},
        {"nothing stored, no panorama", {6, false, "", "", false, ""}, C::None},
    };
    // An area of 0 ends the choice at once, even with a matching stored image. A stored image is
    // used if the current panorama is empty or has the same GUID in any letter case. Generating
    // needs a current panorama, so always calculate without one gives None.
    for (const Case& c : cases) {
        EXPECT_EQ(ZQMChooseSliceScout(c.facts), c.choice) << c.what;
    }
}

TEST(RecoMeasurementRules, StoredMeasurementsAreNeverReplacedByAnEmptyCalculator)
{
    const TZQM3DMeasurementVector two{Measurement(12.5, 1, 4), Measurement(7.25, 2, 2)};
    struct Case {
        const char* what;
        std::string storedFor;     // empty: nothing stored
        std::string navigator;     // the window's navigator image
        // Load's expected result, which also decides whether the unedited write goes through.
        bool loaded;
        std::size_t afterWrite;    // what the series holds after an unedited write
    };
    const std::vector<Case> cases{
        {"same navigator", "{N1}", "{N1}", true, 2},
        {"same navigator, letter case aside", "{n1}", "{N1}", true, 2},
        {"another navigator", "{N1}", "{N2}", false, 2},
        {"no navigator (always recalculated, none made)", "{N1}", "", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Source and view get separate trees with the same content, so each can be counted on its
        // own after the write.
        tXmlTreeNodePtr source = SeriesWith(two, c.storedFor);
        tXmlTreeNodePtr view = SeriesWith(two, c.storedFor);
        TRQRecoMeasurementStore store;
        TZQM3DMeasurementVector list;
        EXPECT_EQ(store.Load(source, c.navigator, list), c.loaded);
        // A failed load leaves the list empty. This is the empty list that must not wipe the two
        // stored measurements.
        EXPECT_EQ(list.size(), c.loaded ? 2u : 0u);
        // The calculator's list goes back as it is when it was loaded; an
        // empty one for another navigator is not written.
        EXPECT_EQ(store.Write(source, view, list, c.navigator), c.loaded);
        // The count is 2 on both paths: a loaded list is written back unchanged, and a refused
        // write leaves the old set alone.
        EXPECT_EQ(StoredCount(source), c.afterWrite);
        EXPECT_EQ(StoredCount(view), c.afterWrite);
    }
}

TEST(RecoMeasurementRules, EditsAreWrittenAndDeletingTheLastOneEmptiesTheSet)
{
    const TZQM3DMeasurementVector two{Measurement(12.5, 1, 4), Measurement(7.25, 2, 2)};
    tXmlTreeNodePtr source = SeriesWith(two, "{N1}");
    tXmlTreeNodePtr view(new CXmlTreeNode("image_series"));
    TRQRecoMeasurementStore store;
    TZQM3DMeasurementVector list;
    ASSERT_FALSE(store.Load(source, "{N2}", list));
    // A new measurement on the new navigator replaces the old set.
    list.push_back(Measurement(3.0, 0, 5));
    // Without this mark the write below would be refused, as the failed load for {N2} means the
    // list does not come from the stored set.
    store.MarkEdited();
    ASSERT_TRUE(store.Write(source, view, list, "{N2}"));
    std::string guid;
    EXPECT_EQ(StoredCount(source, &guid), 1u);
    // The stored GUID moves along with the list, so a later load for {N2} can match it.
    EXPECT_EQ(guid, "{N2}");
    EXPECT_EQ(StoredCount(view), 1u);
    // The user's deletion of the last one is written too.
    list.clear();
    // No second mark is needed after the first successful write. An empty list is accepted here,
    // unlike after a failed load with no edit.
    ASSERT_TRUE(store.Write(source, view, list, "{N2}"));
    EXPECT_EQ(StoredCount(source), 0u);
    // A series with nothing stored takes whatever the calculator holds.
    tXmlTreeNodePtr fresh(new CXmlTreeNode("image_series"));
    TRQRecoMeasurementStore other;
    EXPECT_FALSE(other.Load(fresh, "{N3}", list));
    // Load returned false because there was nothing to read, yet the store counts as holding the
    // list: no stored set could be lost by a write.
    EXPECT_TRUE(other.HoldsStoredList());
    list.push_back(Measurement(1.0, 0, 1));
    // The same tree may serve as source and view; the set is still stored once.
    EXPECT_TRUE(other.Write(fresh, fresh, list, "{N3}"));
    EXPECT_EQ(StoredCount(fresh), 1u);
    // Reset drops the held state, so the store no longer vouches for a list from an earlier load.
    other.Reset();
    EXPECT_FALSE(other.HoldsStoredList());
}

TEST(RecoMeasurementRules, LabelFontKeepsNameSizeBoldAndItalic)
{
    TZQM3DMeasurementFont font;
    font.Name = "Courier";
    font.Size = 20;
    font.Bold = true;
    // No font at all gives the default, Tahoma 8 without bold, and overwrites what was set before.
    ZQMAssignFromFont(font, nullptr);
    EXPECT_EQ(font.Name, "Tahoma");
    EXPECT_EQ(font.Size, 8);
    EXPECT_FALSE(font.Bold);
    EXPECT_FALSE(font.Italic);
    TZQMFontStyle underlined{"Arial", 12, false, false, true, true};
    // The measurement font has no place for underline, so that flag is dropped and bold and italic
    // stay off.
    ZQMAssignFromFont(font, &underlined);
    EXPECT_EQ(font.Name, "Arial");
    EXPECT_EQ(font.Size, 12);
    EXPECT_FALSE(font.Bold);
    EXPECT_FALSE(font.Italic);
    TZQMFontStyle boldItalic{"Verdana", 9, true, true, false, false};
    ZQMAssignFromFont(font, &boldItalic);
    EXPECT_TRUE(font.Bold && font.Italic);
}

TEST(RecoMeasurementRules, EditingALabelFont)
{
    std::vector<std::string> calls;
    TZQM3DMeasurementFont written;
    TZQMFontEditPorts ports;
    ports.GetFont = [&](const std::string& name, TZQM3DMeasurementFont& font) {
        calls.push_back("get " + name);
        // Only {M1} is known; false for another name stands for a measurement that cannot be
        // found.
        if (name != "{M1}") {
            return false;
        }
        font.Name = "Verdana";
        font.Size = 10;
        font.Italic = true;
        return true;
    };
    // The dialog callback captures this by reference, so changing it later turns the same dialog
    // from cancelled to confirmed.
    bool confirm = false;
    ports.RunDialog = [&](TZQMFontStyle& style) {
        calls.push_back("dialog " + style.Name + " " + std::to_string(style.Size) + (style.Italic ? " italic" : ""));
        // The style is changed even when the dialog is cancelled, so the cancelled case shows that
        // the return value decides, not the style.
        style = TZQMFontStyle{"Arial", 14, true, false, true, false};
        return confirm;
    };
    ports.SetFont = [&](const std::string& name, const TZQM3DMeasurementFont& font) {
        calls.push_back("set " + name);
        written = font;
        return true;
    };
    // An unknown measurement: no dialog.
    EXPECT_FALSE(ZQMEdit3DMeasurementText("{M9}", ports));
    EXPECT_EQ(calls, std::vector<std::string>{"get {M9}"});
    // Cancelled: nothing written.
    calls.clear();
    EXPECT_FALSE(ZQMEdit3DMeasurementText("{M1}", ports));
    // The dialog opens with the measurement's present font, and no set call follows.
    EXPECT_EQ(calls, (std::vector<std::string>{"get {M1}", "dialog Verdana 10 italic"}));
    // Confirmed: the dialog's font without its underline.
    calls.clear();
    confirm = true;
    EXPECT_TRUE(ZQMEdit3DMeasurementText("{M1}", ports));
    EXPECT_EQ(calls.back(), "set {M1}");
    EXPECT_EQ(written.Name, "Arial");
    EXPECT_EQ(written.Size, 14);
    EXPECT_TRUE(written.Bold);
    // Italic was on in the font read first; the dialog's style replaces it and is not merged with
    // it.
    EXPECT_FALSE(written.Italic);
}
