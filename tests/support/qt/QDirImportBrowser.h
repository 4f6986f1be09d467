/*
 * Keeps one current path and reads the disk again for each listing. GoToPath and GoUp push the
 * folder they leave onto History, and GoBack pops it without keeping a way forward. OpenItem and
 * GoToLocation turn an index into a path and hand it to GoToPath, so these moves are recorded as
 * well. The state fields are public, so a test can inspect them directly.
 */
#pragma once
// A file browser for the import dialog's tests over QDir: the folders of a
// real tree, a history of paths, the filters' masks, and one location entry
// per folder from the root down to the current one.

#include "options/ImportDialogModel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <string>
#include <vector>

class CQDirImportBrowser : public IRQImportBrowser {
public:
    void AddFilter(const std::string& text) override
    {
        // Only the part behind the bar counts: "Images|*.dcm; *.tif" gives the masks *.dcm and
        // *.tif. Without a bar the list stays empty, which lets every file through.
        const auto bar = text.find('|');
        QStringList masks;
        if (bar != std::string::npos)
            for (const QString& mask : QString::fromStdString(text.substr(bar + 1)).split(';', Qt::SkipEmptyParts))
                masks << mask.trimmed();
        Filters.push_back(masks);
        // The first filter becomes the selected one; later ones leave the selection alone.
        if (Filters.size() == 1)
            Filter = 0;
    }
    void SetFilterIndex(int index) override
    {
        if (index >= 0 && index < static_cast<int>(Filters.size()))
            Filter = index;
    }
    bool GoToPath(const std::string& path) override
    {
        const QFileInfo info(QString::fromStdString(path));
        // A refused path changes neither Current nor History.
        if (!info.isDir())
            return false;
        // The first folder has no predecessor, so CanGoBack stays false after it.
        if (!Current.isEmpty())
            History.push_back(Current);
        // The stored path is absolute and has no trailing slash except for the root:
        // "/data/a/../b/" becomes "/data/b". GetCurrentPath and CanGoUp rely on this form.
        Current = QDir::cleanPath(info.absoluteFilePath());
        return true;
    }
    bool GoUp() override
    {
        if (!CanGoUp())
            return false;
        QDir dir(Current);
        dir.cdUp();
        History.push_back(Current);
        Current = dir.absolutePath();
        return true;
    }
    bool GoBack() override
    {
        if (History.empty())
            return false;
        // The folder being left is not pushed, otherwise going back twice would swing between two
        // folders.
        Current = History.back();
        History.pop_back();
        return true;
    }
    void OpenItem(int index) override
    {
        // The index is looked up in a fresh listing, which also raises Listings by one. A file or
        // an index out of range does nothing.
        std::vector<TRQImportListEntry> entries;
        List(entries);
        if (index >= 0 && index < static_cast<int>(entries.size()) && !entries[index].IsFile)
            GoToPath(entries[index].FullPath);
    }
    void GoToLocation(int index) override
    {
        int current = 0;
        const auto paths = LocationPaths(current);
        if (index >= 0 && index < static_cast<int>(paths.size()))
            GoToPath(paths[static_cast<std::size_t>(index)].toStdString());
    }
    bool CanGoBack() const override { return !History.empty(); }
    bool CanGoUp() const override { return !Current.isEmpty() && Current != "/"; }
    void ClearHistory() override { History.clear(); }
    std::string GetCurrentPath() const override
    {
        // Adds the slash that Current lacks: "/data" gives "/data/", while "/" stays as it is and
        // no folder gives an empty string.
        return Current.isEmpty() ? std::string() : (Current == "/" ? Current : Current + "/").toStdString();
    }
    std::vector<TLocation> Locations(int& current) override
    {
        std::vector<TLocation> result;
        const auto paths = LocationPaths(current);
        // The root is named by hand because the file name of "/" is empty.
        for (std::size_t i = 0; i < paths.size(); ++i)
            result.push_back({i == 0 ? std::string("/") : QFileInfo(paths[i]).fileName().toStdString(),
                              static_cast<int>(i)});
        return result;
    }
    TRQImportColumnSet List(std::vector<TRQImportListEntry>& entries) override
    {
        ++Listings;
        entries.clear();
        // Before the first GoToPath the path is empty, and QDir then stands for the working
        // directory.
        QDir dir(Current);
        const QStringList masks = Filter >= 0 ? Filters[static_cast<std::size_t>(Filter)] : QStringList();
        // Folders come first and ignore the masks, so a filter never hides the way to deeper
        // files.
        for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            TRQImportListEntry e;
            e.Name = info.fileName().toStdString();
            e.FullPath = info.absoluteFilePath().toStdString();
            e.TypeText = "File folder";
            e.Modified = static_cast<double>(info.lastModified().toSecsSinceEpoch());
            entries.push_back(e);
        }
        for (const QFileInfo& info : dir.entryInfoList(masks, QDir::Files)) {
            TRQImportListEntry e;
            e.IsFile = true;
            e.Name = info.fileName().toStdString();
            e.FullPath = info.absoluteFilePath().toStdString();
            // "scan.dcm" gives "DCM File"; a name without a suffix gives " File".
            e.TypeText = info.suffix().toUpper().toStdString() + " File";
            e.Size = info.size();
            e.Modified = static_cast<double>(info.lastModified().toSecsSinceEpoch());
            entries.push_back(e);
        }
        return icsFolder;
    }

    std::vector<QStringList> Filters;
    // -1 means that no filter was added, and List then applies no masks.
    int Filter = -1;
    QString Current;
    std::vector<QString> History;
    // Counts the calls of List, those made by OpenItem included.
    int Listings = 0;

private:
    std::vector<QString> LocationPaths(int& current) const
    {
        // "/data/ct" gives "/", "/data" and "/data/ct" with current 2. An empty Current gives the
        // root alone with current 0.
        std::vector<QString> paths{"/"};
        QString path;
        for (const QString& part : Current.split('/', Qt::SkipEmptyParts)) {
            path += "/" + part;
            paths.push_back(path);
        }
        current = static_cast<int>(paths.size()) - 1;
        return paths;
    }
};
