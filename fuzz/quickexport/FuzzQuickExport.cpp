// libFuzzer harness of the quick-export lists: the input up to the first
// "\n--\n" is the folder list ("QuickExportFolders.tmp"), the rest the file
// list ("QuickExportFiles.tmp"), each "@" in them standing for the harness's
// own folder. Both are read as the file manager reads them at its start (the
// folder list pruned, the file list purged), a patient's folder is looked up
// or added, and the listed files are deleted below the quick-export root.
// The folder holds the root with a file, an empty folder and links to a
// folder and a file outside it: what lies outside the root must stay,
// whatever the lists say. Deleting runs only for lists whose every path lies
// in the harness's folder without a ".." (the file names are the input's:
// a fault must not reach anything else).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "d32/LoaderFuzz.h"
#include "database/Patient.h"
#include "exchange/QuickExportLists.h"

namespace {

namespace fs = std::filesystem;

const char kSeparator[] = "\n--\n";

const std::string& Folder()
{
    static const std::string folder = loaderfuzz::InputPath("quickexport");
    return folder;
}

// The root with its contents, and what lies outside it.
void MakeFixture()
{
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    fs::create_directories(Folder() + "/lists", ec);
    fs::create_directories(Folder() + "/root/Smith/empty", ec);
    fs::create_directories(Folder() + "/outside", ec);
    loaderfuzz::WriteBytes(Folder() + "/root/Smith/a.dcm", "a", 1);
    loaderfuzz::WriteBytes(Folder() + "/outside/keep.txt", "k", 1);
    fs::create_directory_symlink(Folder() + "/outside", Folder() + "/root/folderlink", ec);
    fs::create_symlink(Folder() + "/outside/keep.txt", Folder() + "/root/filelink", ec);
}

std::string WithFolder(std::string text)
{
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + Folder().size()))
        text.replace(at, 1, Folder());
    return text;
}

// Every path of the file list lies in the harness's folder and climbs out of
// nothing.
bool PathsStayInside(const std::string& list)
{
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string kind, path;
        if (ParseQuickExportListLine(list.substr(start, end - start), kind, path) && !path.empty() &&
            (path.rfind(Folder() + "/", 0) != 0 || path.find("..") != std::string::npos))
            return false;
        start = end + 1;
    }
    return true;
}

void MakeSeeds(const std::string& folder)
{
    loaderfuzz::WriteSeed(folder, "lists",
                          "@/root\r\n0f8fad5b-d9cb-469f-a165-70867728950e\tSmith\r\nx\tMiller_2\r\n" + std::string(kSeparator) +
                              "FILE\t@/root/Smith/a.dcm\r\nFOLDER\t@/root/Smith/empty\r\nFOLDER\t@/root/Smith\r\n");
    loaderfuzz::WriteSeed(folder, "outside",
                          "@/root/\r\n" + std::string(kSeparator) +
                              "FILE\t@/outside/keep.txt\r\nFILE\t@/root/filelink\r\nFILE\t@/root/folderlink/keep.txt\r\n"
                              "FOLDER\t@/root/folderlink\r\nFOLDER\t@/outside\r\n");
    loaderfuzz::WriteSeed(folder, "empty", std::string(kSeparator));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSeparator);
    const std::string folders = WithFolder(input.substr(0, split));
    const std::string files =
        WithFolder(split == std::string::npos ? std::string() : input.substr(split + sizeof kSeparator - 1));
    MakeFixture();
    const std::string lists = Folder() + "/lists";
    if (!loaderfuzz::WriteBytes(lists + "/QuickExportFolders.tmp", folders.data(), folders.size()) ||
        !loaderfuzz::WriteBytes(lists + "/QuickExportFiles.tmp", files.data(), files.size()))
        return 0;

    TRQQuickExportFolderList folderList;
    folderList.SetListFolder(lists);
    folderList.EnsureLoaded();
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetLastName("Smith");
    std::string path;
    folderList.GetPatientFolder(patient, path);
    folderList.SetRootFolder(Folder() + "/root");

    TRQQuickExportFileList fileList;
    fileList.SetListFolder(lists);
    fileList.EnsureLoaded();
    fileList.AddFile(Folder() + "/root/Smith/a.dcm");
    fileList.Save();
    if (PathsStayInside(files)) fileList.DeleteAll(Folder() + "/root");
    std::error_code ec;
    if (!fs::is_regular_file(Folder() + "/outside/keep.txt", ec) || !fs::is_directory(Folder() + "/outside", ec))
        std::abort(); // deleted outside the root
    return 0;
}
