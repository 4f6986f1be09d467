/*
 * Adapts the file-resource handler and the options' import window to the two interfaces the file
 * manager works with. The browser passes navigation straight to its handler and copies the
 * handler's rows and items into plain entries, so callers hold no resource pointers. The dialog
 * port copies its request into the window, runs it, and takes the choice back only when the window
 * was accepted. It also gives the window a factory for this same browser, so every browser made
 * there has its own handler and history.
 */
#include "ImportDialogBinding.h"

#include "exchange/FileManager.h"
#include "exchange/FileResourceTree.h"
#include "image/ImageFormatContainer.h"

#ifdef QL_APP_WITH_OPTIONS
#include "options/qt/ImportDialog.h"
#endif

#include <QCoreApplication>

namespace {

// Days since 1899-12-30 (the tree's dates) to seconds since 1970.
double EpochSeconds(double days) { return days > 0 ? (days - 25569.0) * 86400.0 : 0; }

class CSystemImportBrowser : public IRQImportBrowser {
public:
    CSystemImportBrowser() : Handler(Platform) {}
    void AddFilter(const std::string& text) override { Handler.AddFilter(text); }
    void SetFilterIndex(int index) override { Handler.SetFilterIndex(index); }
    bool GoToPath(const std::string& path) override { return Handler.NavigateToPath(path); }
    bool GoUp() override { return Handler.GoUp(); }
    bool GoBack() override { return Handler.GoBack(); }
    void OpenItem(int index) override { Handler.OpenChild(index); }
    void GoToLocation(int index) override { Handler.SelectLocation(index); }
    bool CanGoBack() const override { return Handler.CanGoBack(); }
    bool CanGoUp() const override { return Handler.CanGoUp(); }
    void ClearHistory() override { Handler.ClearHistory(); }
    std::string GetCurrentPath() const override { return Handler.GetCurrentPath(); }
    std::vector<TLocation> Locations(int& current) override
    {
        std::vector<TLocation> locations;
        for (int row = 0; row < Handler.GetRowCount(); ++row) {
            int indent = 0;
            // The handler's indent is divided by 10, rounding down, to give the nesting level: 0
            // stays 0 and 20 becomes 2. A row without a resource is left out.
            if (TRQFileResource* resource = Handler.GetRowResource(row, indent))
                locations.push_back({resource->GetDisplayName(), indent / 10});
        }
        current = Handler.GetCurrentRow();
        return locations;
    }
    TRQImportColumnSet List(std::vector<TRQImportListEntry>& entries) override
    {
        // Emptied before the handler is asked, so a failed fill leaves the caller an empty list
        // with the folder columns and not the previous folder's entries.
        entries.clear();
        std::vector<TRQFileListItem> items;
        TRQFileColumnSet columns = fcsFiles;
        if (!Handler.FillFileList(items, columns))
            return icsFolder;
        for (const TRQFileListItem& item : items) {
            const TRQFileResource* r = item.Resource;
            if (!r)
                continue;
            TRQImportListEntry e;
            e.IsFile = r->GetKind() == frkFile;
            e.Name = item.Caption;
            e.FullPath = r->GetFullPath();
            e.TypeText = r->GetTypeName();
            e.Size = r->GetSize();
            e.FreeSpace = r->GetFreeSpace();
            // A day count of 25570.5 becomes 1.5 * 86400 = 129600 seconds; zero or a negative
            // count gives 0.
            e.Modified = EpochSeconds(r->GetModified());
            e.RootPath = r->GetKind() == frkDrive ? r->GetFullPath() : std::string();
            e.Comment = r->GetComment();
            entries.push_back(e);
        }
        // The cast carries the bare number over, so both column-set enumerations must keep the
        // same values for the same sets.
        return static_cast<TRQImportColumnSet>(columns);
    }

private:
    // Must stay declared before Handler, which is constructed from it and destroyed before it.
    TRQLinuxFileResourcePlatform Platform;
    TRQFileResourceHandler Handler;
};

#ifdef QL_APP_WITH_OPTIONS
class CImportDialogPort : public IRQImportDialog {
public:
    explicit CImportDialogPort(const std::string& settingsPath)
    {
        Dialog.SettingsPath = settingsPath;
        Dialog.ProgramFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
        Dialog.CreateBrowser = [] { return CreateSystemImportBrowser(); };
        // Captures nothing, so the callbacks can keep copies of it after the constructor has
        // returned. Each preview is read by a fresh format container.
        const auto load = [](const std::string& name) {
            return CImageFormatContainer().Load(name.c_str(), true);
        };
        Dialog.OnGetPreviewImage = [load](TRQImportDialog*, const std::string& name, CSafePtr<CImage>& image) {
            image = load(name);
        };
        Dialog.OnGetPreviewImageWithPatient = [load](TRQImportDialog*, const std::string& name,
                                                     CSafePtr<CImage>& image, TPatientPtr&) { image = load(name); };
    }
    bool Execute() override
    {
        Dialog.ImportAsType = ImportAsType;
        TRQImageTypes types;
        // The request holds the types as bits, the window wants a set. Only types 1 to 8 are
        // tested, so a new type beyond 8 needs a higher bound here.
        for (int t = 1; t <= 8; ++t)
            if (AvailableTypes & ImageTypeBit(static_cast<TRQImageType>(t)))
                types.Include(static_cast<TRQImageType>(t));
        Dialog.AvailableTypes = types;
        Dialog.ImportPatientData = ImportPatientData;
        Dialog.MultiSelect = MultiSelect;
        Dialog.Filters = Filters;
        // Cleared before the window runs, so after a cancel no names from an earlier run remain,
        // while ImportAsType keeps the value it was called with.
        FileNames.clear();
        if (!Dialog.Execute())
            return false;
        FileNames = Dialog.Files;
        ImportAsType = Dialog.ImportAsType;
        return true;
    }
    TRQImportDialog Dialog;
};
#endif

}  // namespace

std::unique_ptr<IRQImportBrowser> CreateSystemImportBrowser() { return std::make_unique<CSystemImportBrowser>(); }

std::unique_ptr<IRQImportDialog> CreateImportDialog(const std::string& settingsPath)
{
#ifdef QL_APP_WITH_OPTIONS
    return std::make_unique<CImportDialogPort>(settingsPath);
#else
    (void)settingsPath;
    return nullptr;
#endif
}
