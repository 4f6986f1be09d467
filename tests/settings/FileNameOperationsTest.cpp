/*
 * Pins down the string rules for dialog filters, file names and paths, and the two helpers that
 * read the disk. A filter is a flat text of description and pattern fields separated by bars, and
 * pairs are addressed by zero-based index. The disk tests work in a scratch folder of their own.
 */
#include "settings/FileNameOperations.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

// Both pairs hold two patterns, so a search has to look past the first one: .d12 belongs to pair 0
// and .tiff to pair 1.
const std::string kNativeFilter = "Native (*.d32;*.d12)|*.d32;*.d12|TIFF (*.tif;*.tiff)|*.tif;*.tiff";

TEST(FileNameOperations, PopFilterPair)
{
    std::string filter = "Bitmap|*.bmp";
    std::string description, patterns;
    // Moves the first pair out of the filter. Both outputs end in a bar, even where the source
    // text stops without one.
    PopFilterPair(filter, description, patterns);
    EXPECT_EQ(description, "Bitmap|");
    EXPECT_EQ(patterns, "*.bmp|");
    EXPECT_EQ(filter, "");

    filter = "A|*.a|B|*.b";
    PopFilterPair(filter, description, patterns);
    EXPECT_EQ(filter, "B|*.b");

    // An empty filter still yields a bar in both outputs, so a loop has to test the filter itself
    // for the end, not the description.
    filter.clear();
    PopFilterPair(filter, description, patterns);
    EXPECT_EQ(description, "|");
    EXPECT_EQ(patterns, "|");
}

TEST(FileNameOperations, SkipFilterPairs)
{
    std::string filter = "A|*.a|B|*.b|C|*.c";
    SkipFilterPairs(filter, 2);
    EXPECT_EQ(filter, "C|*.c");
    // Skipping more pairs than remain empties the filter and stops there.
    SkipFilterPairs(filter, 5);
    EXPECT_EQ(filter, "");
}

TEST(FileNameOperations, FindFilterPairByExtension)
{
    EXPECT_EQ(FindFilterPairByExtension(kNativeFilter, ".d12", false), 0);
    // The comparison respects letter case, and an extension must match a whole pattern: .ti does
    // not find *.tif.
    EXPECT_EQ(FindFilterPairByExtension(kNativeFilter, ".D12", false), -1);
    EXPECT_EQ(FindFilterPairByExtension(kNativeFilter, ".tiff", false), 1);
    EXPECT_EQ(FindFilterPairByExtension(kNativeFilter, ".ti", false), -1);
    EXPECT_EQ(FindFilterPairByExtension(kNativeFilter, "", false), -1);
    // The leading entry moves the native pair from 0 to 1. The last argument decides whether *.*
    // counts as a match, which gives 0 with true and 1 with false.
    std::string withAll = "All files (*.*)|*.*|" + kNativeFilter;
    EXPECT_EQ(FindFilterPairByExtension(withAll, ".d12", true), 0);
    EXPECT_EQ(FindFilterPairByExtension(withAll, ".d12", false), 1);
    std::string jpeg = "JPEG|*.jpg;*.jpeg";
    EXPECT_EQ(FindFilterPairByExtension(jpeg, ".jpg", false), 0);
    EXPECT_EQ(FindFilterPairByExtension(jpeg, ".jpeg", false), 0);
    EXPECT_EQ(FindFilterPairByExtension(jpeg, ".jp", false), -1);
    EXPECT_EQ(FindFilterPairByExtension(jpeg, ".peg", false), -1);
}

TEST(FileNameOperations, GetFilterPairExtension)
{
    std::string extension;
    // Takes the pair's first pattern without its star, so *.tif;*.tiff gives .tif. A bad index
    // clears the output.
    EXPECT_TRUE(GetFilterPairExtension(kNativeFilter, 1, extension));
    EXPECT_EQ(extension, ".tif");
    EXPECT_TRUE(GetFilterPairExtension("All|*.*", 0, extension));
    EXPECT_EQ(extension, ".*");
    EXPECT_FALSE(GetFilterPairExtension(kNativeFilter, -1, extension));
    EXPECT_EQ(extension, "");
    EXPECT_FALSE(GetFilterPairExtension(kNativeFilter, 5, extension));
}

TEST(FileNameOperations, FilterPairHasExtension)
{
    EXPECT_TRUE(FilterPairHasExtension(kNativeFilter, 0, ".d32"));
    EXPECT_FALSE(FilterPairHasExtension(kNativeFilter, 0, ".tif"));
    EXPECT_TRUE(FilterPairHasExtension(kNativeFilter, 1, ".tiff"));
    EXPECT_FALSE(FilterPairHasExtension(kNativeFilter, -1, ".d32"));
    EXPECT_FALSE(FilterPairHasExtension(kNativeFilter, 0, ""));
}

TEST(FileNameOperations, ReplaceInvalidFileNameChars)
{
    EXPECT_EQ(ReplaceInvalidFileNameChars("Smith/Jones: who? a\\b*c\"d<e>f|g", "_"),
              "Smith_Jones_ who_ a_b_c_d_e_f_g");
    // The replacement is a whole string per invalid character, so the name can grow, or shrink
    // when it is empty.
    EXPECT_EQ(ReplaceInvalidFileNameChars("a:b", "--"), "a--b");
    EXPECT_EQ(ReplaceInvalidFileNameChars("a:b", ""), "ab");
}

TEST(FileNameOperations, FileSizeAndListing)
{
    CScratchFolder folder;
    folder.Write("one.d32", "12345");
    folder.Write("two.D32", "1");
    folder.Write("three.png", "");
    folder.Write("noext", "abc");
    // This folder's name fits the *.d32 mask, so the listing must tell folders from files.
    mkdir(folder.File("sub.d32").c_str(), 0777);

    EXPECT_EQ(GetFileSize64(folder.File("one.d32")), 5);
    // A missing file reports 0, the same as an empty one, so the size can't serve as an existence
    // test.
    EXPECT_EQ(GetFileSize64(folder.File("missing")), 0);

    std::vector<std::string> files;
    EXPECT_TRUE(ListFolderFiles(files, folder.Path(), "*.d32", false));
    // Sorted first because the order of a folder listing is not part of the promise.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"one.d32", "two.D32"}));

    // The second call replaces the two earlier names. *.* also takes noext, which has no dot, and
    // the last argument asks for full paths.
    EXPECT_TRUE(ListFolderFiles(files, folder.Path() + "/", "*.*", true));
    EXPECT_EQ(files.size(), 4u);
    EXPECT_NE(std::find(files.begin(), files.end(), folder.File("noext")), files.end());

    // A missing folder counts as success with an empty list.
    EXPECT_TRUE(ListFolderFiles(files, folder.File("missing"), "*.*", false));
    EXPECT_TRUE(files.empty());
}

TEST(FileNameOperations, LargeFileSize)
{
    CScratchFolder folder;
    std::string file = folder.Write("big.bin", "");
    // A sparse file larger than 4 GiB.
    ASSERT_EQ(truncate(file.c_str(), 5LL * 1024 * 1024 * 1024), 0);
    // The size is 5368709120 bytes. Cut to 32 bits it would read 1073741824, so this fails if a
    // narrower type creeps in.
    EXPECT_EQ(GetFileSize64(file), 5LL * 1024 * 1024 * 1024);
}

TEST(FileNameOperations, PathHelpers)
{
    EXPECT_EQ(NativePath("C:\\data\\x.d32"), "C:/data/x.d32");
    // Either kind of slash ends the path part, and the last one stays with it.
    EXPECT_EQ(ExtractFilePath("a\\b/c.txt"), "a\\b/");
    EXPECT_EQ(ExtractFileName("a\\b/c.txt"), "c.txt");
    EXPECT_EQ(IncludeTrailingDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingDelimiter("/tmp\\"), "/tmp\\");
}

}  // namespace
