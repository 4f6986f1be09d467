// The browsing tree of the import dialog over a fake platform (drives,
// folders, shares) and over the real back end on a generated mountinfo file
// and a temporary folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "exchange/FileResourceTree.h"

namespace fs = std::filesystem;

namespace {

// Answers from tables held in memory, which the fixture fills, and counts calls so that a test can
// tell a fresh request from a remembered answer. The handler works on this same object, so a test
// can read the counters between two of its calls.
struct CFakePlatform : IRQFileResourcePlatform {
    std::vector<TRQMountedVolume> ListVolumes() override { return Volumes; }
    std::vector<TRQFolderEntry> ListFolder(const std::string& folder) override
    {
        // Counted before the lookup, so requests for folders without a table entry show up as
        // well.
        ++Listings[folder];
        // Keys match exactly and carry the trailing slash. An unknown folder gives the same empty
        // list as an empty one.
        auto it = Folders.find(folder);
        return it == Folders.end() ? std::vector<TRQFolderEntry>{} : it->second;
    }
    // Returns false and leaves both outputs untouched for a folder without an entry; that is how
    // the fixture's USB drive ends up with blank size columns.
    bool DiskSpace(const std::string& folder, std::int64_t& total, std::int64_t& free) override
    {
        ++SpaceQueries;
        auto it = Space.find(folder);
        if (it == Space.end()) {
            return false;
        }
        total = it->second.first;
        free = it->second.second;
        return true;
    }
    std::vector<TRQNetworkShare> ListShares() override { return Shares; }
    std::string FileTypeDescription(const std::string& extension) override
    {
        ++TypeQueries;
        // Only the lower-case spelling with its dot is known. "PNG image" for b.PNG therefore
        // shows that the handler folds the case before it asks.
        return extension == ".png" ? "PNG image" : "";
    }
    // Hands out a new number at each call, whatever the extension, so two files with equal numbers
    // prove that the handler reused an icon.
    int AddFileIcon(const std::string&) override { return NextIcon++; }

    std::vector<TRQMountedVolume> Volumes;
    std::map<std::string, std::vector<TRQFolderEntry>> Folders;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> Space;
    std::vector<TRQNetworkShare> Shares;
    std::map<std::string, int> Listings;
    int SpaceQueries = 0;
    int TypeQueries = 0;
    int NextIcon = 16;
};

// The third field stays false even for names with a leading dot, so hiding those entries rests on
// the name alone.
TRQFolderEntry Dir(const std::string& name) { return {name, true, false, 45000.5, 0}; }
TRQFolderEntry File(const std::string& name, std::int64_t size = 100) { return {name, false, false, 45000.25, size}; }

// Holds a small world of three volumes and one share. The platform is declared before the handler
// and so outlives it, as members are destroyed in reverse order.
struct TreeFixture : ::testing::Test {
    TreeFixture()
    {
        platform.Volumes = {{"/", "ext4", "/dev/sda1", rqdtFixed, ""},
                            {"/media/usb/", "vfat", "/dev/sdb1", rqdtRemovable, "STICK"},
                            {"/mnt/scans/", "cifs", "//clinic-srv/scans", rqdtRemote, "//clinic-srv/scans"}};
        platform.Folders["/"] = {Dir("home"), Dir(".hidden"), File("boot.img")};
        // The sizes 2047 and 2048 lie on either side of a whole kilobyte, and b.PNG and c.png
        // share an extension in different letter case.
        platform.Folders["/home/"] = {Dir("images"), File("a.dcm"), File("b.PNG", 2047), File("c.png", 2048),
                                      File("notes.txt"), File(".secret.png")};
        // "old" has no listing of its own and so opens as an empty folder.
        platform.Folders["/home/images/"] = {Dir("old"), File("pan.png")};
        platform.Folders["/mnt/scans/"] = {Dir("2024"), File("x.dcm")};
        platform.Space["/"] = {1610612736, 0};
        platform.Space["/mnt/scans/"] = {1023700, 1023700};
        // The share names the same mount point as the third volume, so one folder can be reached
        // both as a drive and as a share.
        platform.Shares = {{"cifs", "clinic-srv", "scans", "/mnt/scans/"}};
        handler = std::make_unique<TRQFileResourceHandler>(platform);
        // The first filter added is in force without a call to SetFilterIndex. The order matters,
        // as tests select the second one by index 1.
        handler->AddFilter("Images (*.png;*.dcm)|*.png;*.dcm");
        handler->AddFilter("All files (*.*)|*.*");
    }
    std::vector<std::string> Captions()
    {
        std::vector<TRQFileListItem> items;
        TRQFileColumnSet columns{};
        handler->FillFileList(items, columns);
        std::vector<std::string> names;
        for (const auto& item : items) {
            names.push_back(item.Caption);
        }
        return names;
    }
    CFakePlatform platform;
    std::unique_ptr<TRQFileResourceHandler> handler;
};


TEST(FileResourceTexts, SizesAndFilters)
{
    struct Case {
        std::int64_t bytes;
        const char* drive;
        const char* file;
    };
    // Drive sizes are rounded, file sizes cut to whole kilobytes but never below 1KB. For example,
    // 1023700 bytes are 999.7 kilobytes, which gives "1000 KB" for a drive and "999KB" for a file.
    const Case cases[] = {
        {1610612736, "1.5 GB", "1572864KB"}, {1023700, "1000 KB", "999KB"}, {0, "0 KB", "1KB"},
        {2047, "2 KB", "1KB"},               {2048, "2 KB", "2KB"},         {12897484, "12.3 MB", "12595KB"},
        {256000, "250 KB", "250KB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDriveSize(c.bytes), c.drive) << c.bytes;
        EXPECT_EQ(FormatFileSize(c.bytes), c.file) << c.bytes;
    }
    TRQFileFilter all("All files (*.*)|*.*");
    EXPECT_EQ(all.Description, "All files (*.*)");
    EXPECT_TRUE(all.Matches("anything"));
    // Without a bar the whole text is the pattern and the description stays empty. Matching
    // ignores letter case.
    TRQFileFilter bare("*.dcm");
    EXPECT_EQ(bare.Description, "");
    EXPECT_TRUE(bare.Matches("X.DCM"));
    // Splits at the semicolons into four patterns. The lone "*" does not work like "*.*": it lets
    // README through but not a.jpg, which is why the two refusals below hold.
    TRQFileFilter spaced("Images|*.png; *.jpg;.dcm;*");
    EXPECT_TRUE(spaced.Matches("a.png"));
    EXPECT_FALSE(spaced.Matches("a.jpg"));  // the blank spoils the pattern
    EXPECT_FALSE(spaced.Matches("a.dcm"));  // held as "dcm"
    EXPECT_TRUE(spaced.Matches("README"));  // "*" admits names without extension
}

TEST_F(TreeFixture, NavigationHistoryAndListings)
{
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkDesktop);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"My Computer", "My Network Places"}));
    ASSERT_TRUE(handler->NavigateToPath("/home/"));
    // Makes /home/ the oldest place in the history, so the two steps back further down end exactly
    // there.
    handler->ClearHistory();
    EXPECT_FALSE(handler->CanGoBack());
    // Hidden entries never show; files only when the filter admits them.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"images", "a.dcm", "b.PNG", "c.png"}));
    ASSERT_TRUE(handler->NavigateToPath("/HOME/Images"));  // letter case and no trailing slash
    // The path comes back in the spelling of the listing, not in the one that was typed.
    EXPECT_EQ(handler->GetCurrentPath(), "/home/images/");
    EXPECT_EQ(handler->GetCurrentResource()->GetImageIndex(), rqfiOpenFolder);
    EXPECT_EQ(handler->GetCurrentResource()->GetLocation(), "Desktop::MyComputer::/home/images/");
    ASSERT_TRUE(handler->NavigateToPath("/media/usb/"));
    EXPECT_TRUE(handler->GoBack());
    EXPECT_EQ(handler->GetCurrentPath(), "/home/images/");
    EXPECT_TRUE(handler->GoBack());
    EXPECT_EQ(handler->GetCurrentPath(), "/home/");
    EXPECT_FALSE(handler->CanGoBack());
    // A path that does not resolve leaves the Desktop current; Back returns.
    EXPECT_FALSE(handler->NavigateToPath("/home/a.dcm"));
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkDesktop);
    // Unlike folder names, the leading word of a location is not accepted in lower case.
    EXPECT_FALSE(handler->NavigateToPath("desktop::"));
    EXPECT_TRUE(handler->NavigateToPath("Desktop::MyComputer::"));
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkMyComputer);
    EXPECT_TRUE(handler->GoBack());
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkDesktop);
}

TEST_F(TreeFixture, UpOpenRowsAndPruning)
{
    ASSERT_TRUE(handler->NavigateToPath("/home/images/"));
    // Desktop, My Computer, "/", home, images, the two other drives, My
    // Network Places.
    EXPECT_EQ(handler->GetRowCount(), 8);
    EXPECT_EQ(handler->GetCurrentRow(), 4);
    int indent = 0;
    EXPECT_EQ(handler->GetRowResource(4, indent), handler->GetCurrentResource());
    // The row lies four levels below the Desktop, through My Computer, "/" and home, which fits an
    // indent of 10 for each level.
    EXPECT_EQ(indent, 40);
    // Rows count from 0, so 8 is one past the last and gives null.
    EXPECT_EQ(handler->GetRowResource(8, indent), nullptr);
    // Only the way to the current folder stays below the root drive.
    TRQFileResource* home = handler->GetCurrentResource()->Parent;
    EXPECT_EQ(home->Children.size(), 1u);
    // The index refers to the list of the current folder, where "old" is 0 and pan.png is 1.
    handler->OpenChild(1);  // a file: nothing opens
    EXPECT_EQ(handler->GetCurrentPath(), "/home/images/");
    handler->OpenChild(0);
    EXPECT_EQ(handler->GetCurrentPath(), "/home/images/old/");
    // Three steps lead from old through images and home to the root drive.
    EXPECT_TRUE(handler->GoUp());
    EXPECT_TRUE(handler->GoUp());
    EXPECT_TRUE(handler->GoUp());
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkDrive);
    const int spaceBefore = platform.SpaceQueries;
    EXPECT_TRUE(handler->GoUp());
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkMyComputer);
    std::vector<TRQFileListItem> items;
    TRQFileColumnSet columns{};
    handler->FillFileList(items, columns);
    EXPECT_EQ(columns, fcsDrives);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Caption, "Local Disk (/)");
    // A free space of zero has its own text, "0 bytes", whereas FormatDriveSize turns 0 into "0
    // KB".
    EXPECT_EQ(items[0].SubItems, (std::vector<std::string>{"Local Disk", "1.5 GB", "0 bytes"}));
    // The volume label takes the place of the type name in the caption, and the mount point loses
    // its trailing slash.
    EXPECT_EQ(items[1].Caption, "STICK (/media/usb)");
    EXPECT_EQ(items[1].SubItems, (std::vector<std::string>{"Removable storage", "", ""}));
    EXPECT_GT(platform.SpaceQueries, spaceBefore);
    handler->SelectLocation(0);
    // Row 0 is the Desktop, which has nothing above it.
    EXPECT_FALSE(handler->GoUp());
    handler->SelectLocation(99);  // outside: nothing
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkDesktop);
}

TEST_F(TreeFixture, FilterChangesIconsTypeNamesAndOrder)
{
    ASSERT_TRUE(handler->NavigateToPath("/home/"));
    std::vector<TRQFileListItem> items;
    TRQFileColumnSet columns{};
    handler->FillFileList(items, columns);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].ImageIndex, 16);  // a.dcm
    EXPECT_EQ(items[2].ImageIndex, 17);  // b.PNG
    EXPECT_EQ(items[3].ImageIndex, 17);  // c.png: same extension, same picture
    // The platform returned an empty description for this extension, so the name is built from the
    // extension itself.
    EXPECT_EQ(items[1].SubItems[1], "DCM File");
    EXPECT_EQ(items[2].SubItems[1], "PNG image");
    EXPECT_EQ(items[2].SubItems[0], "1KB");
    EXPECT_EQ(platform.TypeQueries, 2);  // once per extension
    // Sorting by name: folders first ascending, files first descending.
    EXPECT_LT(CompareFileListItems(*items[0].Resource, *items[1].Resource, fcsFiles, 0), 0);
    // Descending order negates the whole result, so the folder's lead over the file turns round
    // too.
    EXPECT_GT(-CompareFileListItems(*items[0].Resource, *items[1].Resource, fcsFiles, 0), 0);
    EXPECT_LT(CompareFileListItems(*items[2].Resource, *items[3].Resource, fcsFiles, 1), 0);
    const int listed = platform.Listings["/home/"];
    handler->SetFilterIndex(1);  // all files: listed again
    EXPECT_EQ(platform.Listings["/home/"], listed + 1);
    // notes.txt joins the four earlier entries; .secret.png stays out even with this filter.
    EXPECT_EQ(Captions().size(), 5u);
    handler->SetFilterIndex(1);  // the same index rereads nothing
    EXPECT_EQ(platform.Listings["/home/"], listed + 1);
    handler->SetFilterIndex(-1);  // no filter: folders only
    EXPECT_EQ(Captions(), std::vector<std::string>{"images"});
}

TEST_F(TreeFixture, NetworkSharesResolveTheirServersAndMountPoints)
{
    ASSERT_TRUE(handler->NavigateToPath("//clinic-srv/scans/"));
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkSharedFolder);
    // A share reports the folder where it is mounted as its path, while its location keeps the
    // server and share names.
    EXPECT_EQ(handler->GetCurrentPath(), "/mnt/scans/");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"2024", "x.dcm"}));
    const std::string location = handler->GetCurrentResource()->GetLocation();
    EXPECT_EQ(location, "Desktop::MyNetwork::EntireNetwork::cifs::Mounted shares:://clinic-srv/scans/");
    EXPECT_TRUE(handler->GoUp());
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkComputer);
    EXPECT_EQ(handler->GetCurrentResource()->GetDisplayName(), "clinic-srv");
    // A location text is enough to find the share again after leaving it.
    EXPECT_TRUE(handler->NavigateToPath(location));
    EXPECT_EQ(handler->GetCurrentPath(), "/mnt/scans/");
    EXPECT_FALSE(handler->NavigateToPath("//other-srv/scans/"));
    // The same server also hangs below a second branch of the network tree.
    EXPECT_TRUE(handler->NavigateToPath("Desktop::MyNetwork::NearComputers:://clinic-srv/"));
    EXPECT_EQ(handler->GetCurrentResource()->GetKind(), frkComputer);
    // The network drive shows its share and its sizes.
    ASSERT_TRUE(handler->NavigateToPath("/mnt/scans/2024"));
    TRQFileResource* drive = handler->GetCurrentResource()->Parent;
    EXPECT_EQ(drive->GetKind(), frkDrive);
    EXPECT_EQ(drive->GetSizeText(), "1000 KB");
    EXPECT_EQ(drive->GetImageIndex(), rqfiNetworkDrive);
}

TEST(LinuxFileResources, MountInfoFoldersAndSpace)
{
    // The process id in the name keeps test runs going on at the same time apart.
    const fs::path root = fs::temp_directory_path() / ("ql_tree_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sys" / "sdb");
    fs::create_directories(root / "sys" / "sda");
    // The flag sits with the whole disk, sdb, while the mount line names the partition sdb1, so
    // the back end has to get from one to the other. Each temporary stream closes at the end of
    // its statement, so the file is complete before it is read.
    std::ofstream(root / "sys" / "sdb" / "removable") << "1\n";
    std::ofstream(root / "sys" / "sda" / "removable") << "0\n";
    fs::create_directories(root / "data" / "sub");
    std::ofstream(root / "data" / "scan.dcm") << "1234";
    std::ofstream(root / "data" / ".hidden.dcm") << "1";
    fs::create_symlink(root / "data" / "scan.dcm", root / "data" / "link.dcm");
    // The text before the lone dash holds the mount point, the text after it the file system type
    // and the source. A blank in a path is written as the octal escape \040. Nothing is really
    // mounted; the last line merely declares the data folder a mount point.
    const std::string mountInfo =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "23 22 0:5 / /proc rw - proc proc rw\n"
        "30 22 8:17 / /media/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
        "31 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "32 22 0:40 / /mnt/share rw - cifs //srv/xrays rw\n"
        "33 22 0:41 / /mnt/nfs rw - nfs4 backup:/export/images rw\n"
        "34 22 0:42 / " + (root / "data").string() + " rw - tmpfs tmpfs rw\n";
    std::ofstream(root / "mountinfo") << mountInfo;
    TRQLinuxFileResourcePlatform platform((root / "mountinfo").string(), (root / "sys").string());
    const std::vector<TRQMountedVolume> volumes = platform.ListVolumes();
    // Seven lines give six volumes, as proc is left out.
    ASSERT_EQ(volumes.size(), 6u);
    EXPECT_EQ(volumes[0].DriveType, rqdtFixed);
    EXPECT_EQ(volumes[1].MountPoint, "/media/USB STICK/");
    EXPECT_EQ(volumes[1].DriveType, rqdtRemovable);
    EXPECT_EQ(volumes[2].DriveType, rqdtCDRom);
    EXPECT_EQ(volumes[3].DriveType, rqdtRemote);
    EXPECT_EQ(volumes[4].DriveType, rqdtRemote);
    const std::vector<TRQNetworkShare> shares = platform.ListShares();
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].Server, "srv");
    EXPECT_EQ(shares[0].Share, "xrays");
    EXPECT_EQ(shares[1].Server, "backup");
    // The slash inside the exported path becomes an underscore, so the share name stays a single
    // path part.
    EXPECT_EQ(shares[1].Share, "export_images");

    TRQFileResourceHandler handler(platform);
    handler.AddFilter("DICOM files (*.dcm)|*.dcm");
    // The data folder resolves through its own, longest mount point.
    ASSERT_TRUE(handler.NavigateToPath((root / "data").string()));
    EXPECT_EQ(handler.GetCurrentResource()->GetKind(), frkDrive);
    std::vector<TRQFileListItem> items;
    TRQFileColumnSet columns{};
    handler.FillFileList(items, columns);
    std::vector<std::string> names;
    for (const auto& item : items) {
        names.push_back(item.Caption);
    }
    // The order in which a real directory is read is unspecified, so the names are sorted before
    // comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"scan.dcm", "sub"}));  // no link, nothing hidden
    std::int64_t total = 0, free = 0;
    EXPECT_TRUE(platform.DiskSpace((root / "data").string(), total, free));
    // The figures come from the real file system under the temporary folder, so no exact value can
    // be expected.
    EXPECT_GT(total, 0);
    fs::remove_all(root);
}

}  // namespace
