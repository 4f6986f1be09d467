// The import dialog's rules without its window: "Import as" entries, the
// settings' clamps, the start folder, the file-name field and typed names,
// the order of the list, the preview coalescing and the import decision.

#include "options/ImportDialogModel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace import_dialog_model_test {

namespace {

// A settings store in memory.
class CMemoryStore : public TRQIniWrapper {
public:
    bool ReadString(const std::string& s, const std::string& k, std::string& v, const std::string& d) override
    {
        // Section and key join into one map key, so "S" and "SortColumn0" become "S|SortColumn0".
        // Tests that seed Values directly have to use this form.
        auto it = Values.find(s + "|" + k);
        v = it == Values.end() ? d : it->second;
        // The result says whether the key was stored; v is set in both cases, to the default when
        // it was not.
        return it != Values.end();
    }
    bool ReadInteger(const std::string& s, const std::string& k, int& v, int d) override
    {
        auto it = Values.find(s + "|" + k);
        // std::stoi throws on text that does not start with a number, so integers seeded by hand
        // must be decimal text.
        v = it == Values.end() ? d : std::stoi(it->second);
        return it != Values.end();
    }
    bool ReadBool(const std::string& s, const std::string& k, bool& v, bool d) override
    {
        auto it = Values.find(s + "|" + k);
        // Only the exact text "1" reads as true, which matches what WriteBool stores; a seeded
        // "true" would read as false.
        v = it == Values.end() ? d : it->second == "1";
        return it != Values.end();
    }
    bool WriteString(const std::string& s, const std::string& k, const std::string& v) override
    {
        Values[s + "|" + k] = v;
        return true;
    }
    bool WriteInteger(const std::string& s, const std::string& k, int v) override
    {
        Values[s + "|" + k] = std::to_string(v);
        return true;
    }
    bool WriteBool(const std::string& s, const std::string& k, bool v) override
    {
        Values[s + "|" + k] = v ? "1" : "0";
        return true;
    }
    std::map<std::string, std::string> Values;
};

// Builds a list entry under /data/. The root path, free space and comment keep their defaults, so
// tests that sort by them set them afterwards.
TRQImportListEntry Entry(bool file, const std::string& name, std::int64_t size = 0)
{
    TRQImportListEntry e;
    e.IsFile = file;
    e.Name = name;
    e.FullPath = "/data/" + name;
    e.Size = size;
    return e;
}

}  // namespace

TEST(ImportDialogModel, ImportAsEntriesFollowTheAvailableTypes)
{
    // The types are passed as intra, panorama, scout, but panorama is expected before intra: the
    // list has an order of its own. The placeholder takes index 0, so three types give four
    // entries.
    const TRQImportAsEntries entries =
        MakeImportAsEntries(TRQImageTypes{rqitIntra, rqitPanorama, rqitCBCTScout}, false);
    // ASSERT ends the test here on a wrong count; the lines below index up to entries[3] and would
    // read past a shorter list.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].Text, "(not selected)");
    EXPECT_EQ(entries[0].Type, rqitUnknown);
    EXPECT_EQ(entries[1].Text, "panorama");
    EXPECT_EQ(entries[2].Text, "intra");
    EXPECT_EQ(entries[3].Text, "DO3Z scout");
    // The placeholder exists even with no types available; the flag changes its wording.
    EXPECT_EQ(MakeImportAsEntries(TRQImageTypes{}, true)[0].Text, "(auto select)");

    EXPECT_EQ(ImportAsTypeAt(entries, 2), rqitIntra);
    // Index 4 is one past the last entry and -1 lies before the first; both give the unknown type
    // instead of reading outside the list.
    EXPECT_EQ(ImportAsTypeAt(entries, 4), rqitUnknown);
    EXPECT_EQ(ImportAsTypeAt(entries, -1), rqitUnknown);
    EXPECT_EQ(ImportAsIndexOf(entries, rqitIntra), 2);
    // A type the entries lack selects the first entry.
    EXPECT_EQ(ImportAsIndexOf(entries, rqitPhoto), 0);

    EXPECT_FALSE(ImportAsForcesGrey(rqitUnknown));
    EXPECT_FALSE(ImportAsForcesGrey(rqitPhoto));
    EXPECT_TRUE(ImportAsForcesGrey(rqitIntra));
    EXPECT_TRUE(ImportAsForcesGrey(rqitPanorama));
}

TEST(ImportDialogModel, StoredSettingsAreClampedAndWrittenBack)
{
    CMemoryStore store;
    // Mixes legal and illegal values: column 3 is legal for set 0 but not for set 2, column 4 is
    // too high, view style 7 does not exist, and filter index 2 is past the end of two filters.
    store.Values = {{"S|SortColumn0", "3"}, {"S|SortColumn1", "4"},   {"S|SortColumn2", "3"},
                    {"S|ViewStyle", "7"},   {"S|FilterIndex", "2"},   {"S|SortAscending1", "0"},
                    {"S|ShowPreview", "0"}, {"S|Directory", "/data/x"}};
    TRQImportDialogSettings settings;
    // The numbers are screen width, screen height and filter count. With no placement stored, left
    // is (1280 - 548) / 2 = 366 and top is (1024 - 353) / 2 = 335, rounded down.
    settings.Read(store, "S", 1280, 1024, 2);
    EXPECT_EQ(settings.SortColumn[0], 3);
    EXPECT_EQ(settings.SortColumn[1], 0);
    EXPECT_EQ(settings.SortColumn[2], 0);
    EXPECT_FALSE(settings.SortAscending[1]);
    // SortAscending0 was not seeded, so this is the default direction.
    EXPECT_TRUE(settings.SortAscending[0]);
    EXPECT_EQ(settings.ViewStyle, 2);
    EXPECT_EQ(settings.FilterIndex, 0);  // only two filters
    EXPECT_FALSE(settings.ShowPreview);
    EXPECT_EQ(settings.Directory, "/data/x");
    // No stored placement: centred, 548 x 353.
    EXPECT_EQ(settings.Dialog, TRQSizeInfo(366, 335, 548, 353, false));

    // An illegal column falls back to 0, not to the nearest legal one: set 0 turns 4 into 0 rather
    // than 3. The highest legal column depends on the set, so 2 stays in set 1 but becomes 0 in
    // set 2.
    const struct {
        int Set, Column, Read;
    } columns[] = {{0, -1, 0}, {0, 0, 0}, {0, 3, 3}, {0, 4, 0}, {1, 2, 2}, {2, 1, 1}, {2, 2, 0}};
    for (const auto& c : columns)
        EXPECT_EQ(TRQImportDialogSettings::ClampSortColumn(c.Set, c.Column), c.Read) << c.Set << "/" << c.Column;
    // View styles fall back to 2, unlike columns and filters, which fall back to 0.
    EXPECT_EQ(TRQImportDialogSettings::ClampViewStyle(-1), 2);
    EXPECT_EQ(TRQImportDialogSettings::ClampViewStyle(3), 3);
    EXPECT_EQ(TRQImportDialogSettings::ClampFilterIndex(-1, 3), 0);
    EXPECT_EQ(TRQImportDialogSettings::ClampFilterIndex(2, 3), 2);

    // These values are legal and differ from the clamps' fallbacks, so a value lost or clamped on
    // the round trip shows up. Filter index 1 is the highest that two filters allow.
    settings.ViewStyle = 3;
    settings.FilterIndex = 1;
    settings.SortColumn[2] = 1;
    CMemoryStore written;
    settings.Write(written, "S");
    TRQImportDialogSettings back;
    back.Read(written, "S", 1280, 1024, 2);
    EXPECT_EQ(back.ViewStyle, 3);
    EXPECT_EQ(back.FilterIndex, 1);
    EXPECT_EQ(back.SortColumn[2], 1);
    EXPECT_FALSE(back.ShowPreview);
    EXPECT_EQ(back.Dialog, settings.Dialog);
}

TEST(ImportDialogModel, StartFolderPrefersTheCallersThenTheStoredOne)
{
    // The lookup is an exact string match, so a folder has to be asked for as it was passed in;
    // "/caller" is found without the slash that the result gains.
    const std::set<std::string> existing = {"/caller", "/stored/"};
    const auto exists = [&](const std::string& path) { return existing.count(path) > 0; };
    EXPECT_EQ(ImportStartFolder("/caller", "/stored/", "/program/", exists), "/caller/");
    EXPECT_EQ(ImportStartFolder("/gone", "/stored/", "/program/", exists), "/stored/");
    // The program folder is not in the set of existing ones and is still returned: it is the last
    // resort, whether or not it exists.
    EXPECT_EQ(ImportStartFolder("", "/gone", "/program", exists), "/program/");
}

TEST(ImportDialogModel, FileNameFieldAndTypedNames)
{
    EXPECT_EQ(ImportFileNameField({}), "");
    EXPECT_EQ(ImportFileNameField({"/data/a.png"}), "a.png");
    // Several names are quoted because a bare space could not be told from the one inside "b
    // c.png".
    EXPECT_EQ(ImportFileNameField({"/data/a.png", "/data/b c.png"}), "\"a.png\" \"b c.png\"");

    EXPECT_EQ(ParseTypedImportNames("  ", "/data/"), std::vector<std::string>{});
    EXPECT_EQ(ParseTypedImportNames(" one.png ", "/data"), std::vector<std::string>{"/data/one.png"});
    // Names are trimmed inside their quotes, the empty pair is dropped, and a full path is kept
    // instead of being joined to the folder, so four quoted parts give three paths.
    EXPECT_EQ(ParseTypedImportNames("\"a.png\" \"\" \" b.png \" \"/else/c.png\"", "/data/"),
              (std::vector<std::string>{"/data/a.png", "/data/b.png", "/else/c.png"}));
}

TEST(ImportDialogModel, FoldersComeFirstAscendingAndLastDescending)
{
    std::vector<TRQImportListEntry> entries = {Entry(true, "b.png", 30), Entry(false, "Zeta"), Entry(true, "A.png", 10),
                                               Entry(false, "alpha")};
    const auto sorted = [&](int column, bool ascending) {
        std::vector<TRQImportListEntry> copy = entries;
        // The comparison is three-way; "< 0" makes it the strict ordering std::stable_sort
        // requires, under which equal entries keep their order.
        std::stable_sort(copy.begin(), copy.end(), [&](const auto& a, const auto& b) {
            return CompareImportEntries(icsFolder, column, ascending, a, b) < 0;
        });
        std::vector<std::string> names;
        for (const auto& e : copy)
            names.push_back(e.Name);
        return names;
    };
    // Case is ignored: by character code "Zeta" would come before "alpha".
    EXPECT_EQ(sorted(0, true), (std::vector<std::string>{"alpha", "Zeta", "A.png", "b.png"}));
    // Descending reverses the folder rule too, so folders move to the end.
    EXPECT_EQ(sorted(0, false), (std::vector<std::string>{"b.png", "A.png", "Zeta", "alpha"}));
    EXPECT_EQ(sorted(1, true).back(), "b.png");

    TRQImportListEntry c = Entry(false, "Label Z"), d = Entry(false, "Label A");
    c.RootPath = "/a";
    d.RootPath = "/b";
    EXPECT_LT(CompareImportEntries(icsDrives, 0, true, c, d), 0);  // by root path, not label
    // Free space 5 against 2 must give the opposite sign to the root paths "/a" and "/b", so a
    // fallback to the path would fail here.
    c.FreeSpace = 5;
    d.FreeSpace = 2;
    EXPECT_GT(CompareImportEntries(icsDrives, 3, true, c, d), 0);
    c.Comment = "b";
    d.Comment = "A";
    EXPECT_GT(CompareImportEntries(icsNetwork, 1, true, c, d), 0);

    int column = 0;
    bool ascending = true;
    // Clicking the current column flips its direction; clicking another selects it and starts
    // ascending again, even though the direction was descending just before.
    ImportColumnClick(column, ascending, 0);
    EXPECT_FALSE(ascending);
    ImportColumnClick(column, ascending, 2);
    EXPECT_EQ(column, 2);
    EXPECT_TRUE(ascending);
}

TEST(ImportDialogModel, SelectionsBeforeTheTickPreviewOnlyTheLastOne)
{
    TRQImportPreviewQueue queue;
    // The result tells the caller whether to start the timer, so a quick run of selections starts
    // it once.
    EXPECT_TRUE(queue.Select("/a.png"));   // starts the timer
    EXPECT_FALSE(queue.Select("/b.png"));  // the running timer is not restarted
    EXPECT_FALSE(queue.Select("/c.png"));
    EXPECT_TRUE(queue.Running());
    EXPECT_EQ(queue.Tick(), "/c.png");
    EXPECT_FALSE(queue.Running());
    EXPECT_TRUE(queue.Select("/d.png"));
    // Cancel drops the waiting path, so a tick that still arrives yields an empty string.
    queue.Cancel();
    EXPECT_EQ(queue.Tick(), "");
}

TEST(ImportDialogModel, ImportButtonDecisions)
{
    const std::set<std::string> folders = {"/data/sub", "/data/picked"};
    const std::set<std::string> files = {"/data/a.png", "/data/b.png"};
    TRQImportChecks checks;
    checks.FolderExists = [&](const std::string& p) { return folders.count(p) > 0; };
    checks.FileExists = [&](const std::string& p) { return files.count(p) > 0; };
    // Captured by reference and raised by each BusyStart call; the total is compared after the
    // loop.
    int busy = 0;
    checks.BusyStart = [&] { ++busy; };

    const auto base = [] {
        TRQImportRequest r;
        r.ChosenType = rqitIntra;
        r.CurrentFolder = "/data/";
        return r;
    };
    struct Case {
        const char* Name;
        TRQImportRequest Request;
        // Extra below holds the folder for ikOpenFolder and the path for ikFileMissing; other
        // kinds leave it empty.
        TRQImportOutcome::TKind Kind;
        std::vector<std::string> Files;
        std::string Extra;
    };
    std::vector<Case> cases;
    {
        TRQImportRequest r = base();
        r.ChosenType = rqitUnknown;
        r.SelectedFiles = {"/data/a.png"};
        // The request is copied into the case, so later changes to r affect only the cases added
        // after them.
        cases.push_back({"no modality", r, TRQImportOutcome::ikModalityMissing, {}, ""});
        r.AllowModalityAutoDetect = true;
        cases.push_back({"auto detect keeps none", r, TRQImportOutcome::ikImport, {"/data/a.png"}, ""});
    }
    {
        TRQImportRequest r = base();
        r.NameTyped = true;
        r.TypedText = "\"a.png\" \"b.png\"";
        cases.push_back({"two typed quoted names", r, TRQImportOutcome::ikImport, {"/data/a.png", "/data/b.png"}, ""});
        r.MultiSelect = false;
        cases.push_back({"two typed, single select", r, TRQImportOutcome::ikOnlyOne, {}, ""});
        r.TypedText = "sub";
        cases.push_back({"typed subfolder opens", r, TRQImportOutcome::ikOpenFolder, {}, "/data/sub"});
        // MultiSelect is still false from above, yet the expected outcome is the missing file and
        // not ikOnlyOne: existence is decided before the count.
        r.TypedText = "\"a.png\" \"%s%n.png\"";
        cases.push_back({"missing typed file", r, TRQImportOutcome::ikFileMissing, {}, "/data/%s%n.png"});
    }
    {
        TRQImportRequest r = base();
        // A selected folder wins over a file selected with it.
        r.SelectedFolder = "/data/picked";
        r.SelectedFiles = {"/data/a.png"};
        cases.push_back({"selected folder opens", r, TRQImportOutcome::ikOpenFolder, {}, "/data/picked"});
        r.SelectedFolder.clear();
        r.SelectedFiles = {"/data/b.png", "/data/a.png"};
        r.MultiSelect = false;
        cases.push_back({"two selected, single select", r, TRQImportOutcome::ikOnlyOne, {}, ""});
        r.MultiSelect = true;
        // The files keep the order of selection; they are not sorted.
        cases.push_back({"two selected in order", r, TRQImportOutcome::ikImport, {"/data/b.png", "/data/a.png"}, ""});
        r.SelectedFiles.clear();
        cases.push_back({"nothing", r, TRQImportOutcome::ikNoFiles, {}, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRQImportOutcome outcome = DecideImport(c.Request, checks);
        EXPECT_EQ(outcome.Kind, c.Kind);
        EXPECT_EQ(outcome.Files, c.Files);
        if (c.Kind == TRQImportOutcome::ikOpenFolder) {
            EXPECT_EQ(outcome.Folder, c.Extra);
        }
        if (c.Kind == TRQImportOutcome::ikFileMissing) {
            EXPECT_EQ(outcome.Missing, c.Extra);
        }
        // The busy events frame only the making of the file list.
        EXPECT_EQ(outcome.Busy, c.Kind != TRQImportOutcome::ikModalityMissing &&
                                    c.Kind != TRQImportOutcome::ikOpenFolder);
    }
    // Ten cases, less one without a modality and two that open a folder, leave seven that start
    // the busy state.
    EXPECT_EQ(busy, 7);

    // The patient data check can stop the import.
    TRQImportRequest r = base();
    r.ImportPatientData = true;
    r.SelectedFiles = {"/data/a.png"};
    std::vector<std::string> checked;
    // Returning false stops the import; the copied list shows that the check receives the files
    // about to be imported.
    checks.CheckPatientData = [&](const std::vector<std::string>& list) {
        checked = list;
        return false;
    };
    EXPECT_EQ(DecideImport(r, checks).Kind, TRQImportOutcome::ikCheckStopped);
    EXPECT_EQ(checked, std::vector<std::string>{"/data/a.png"});
}

TEST(ImportDialogModel, MessagesUsePlainSubstitution)
{
    TRQImportOutcome outcome;
    outcome.Kind = TRQImportOutcome::ikFileMissing;
    // The percent signs belong to the file name. Used as a printf format they would ask for
    // arguments that do not exist, so the path must go in as plain text.
    outcome.Missing = "/data/%s%n%d.png";
    EXPECT_EQ(ImportOutcomeMessage(outcome, nullptr), "File /data/%s%n%d.png does not exist.");
    // The translator matches the template with its %s, so translation has to come before the path
    // is filled in.
    const auto german = [](const std::string& text) {
        return text == "File %s does not exist." ? std::string("Datei %s existiert nicht.") : text;
    };
    EXPECT_EQ(ImportOutcomeMessage(outcome, german), "Datei /data/%s%n%d.png existiert nicht.");
    outcome.Kind = TRQImportOutcome::ikNoFiles;
    EXPECT_EQ(ImportOutcomeMessage(outcome, nullptr), "No files selected.");
    outcome.Kind = TRQImportOutcome::ikOnlyOne;
    EXPECT_EQ(ImportOutcomeMessage(outcome, nullptr), "Only one file can be imported.");
    outcome.Kind = TRQImportOutcome::ikModalityMissing;
    EXPECT_EQ(ImportOutcomeMessage(outcome, nullptr), "Modality must be selected before importing.");
    outcome.Kind = TRQImportOutcome::ikOpenFolder;
    // Opening a folder is no failure, so there is no text to show.
    EXPECT_EQ(ImportOutcomeMessage(outcome, nullptr), "");
}

}  // namespace import_dialog_model_test
