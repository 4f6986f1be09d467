// Why a scan found no images: the folder's problem and the detail lines the
// start shows under its message.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ScanHelpers.h"
#include "database/ImageFolderCheck.h"

namespace fs = std::filesystem;

// Rows are independent. A mismatch in one is reported with its folder and the loop goes on,
// because the checks are EXPECT and not ASSERT.
TEST(ImageFolderCheck, EachKindOfFolderGivesItsReason)
{
    dbtest::TempDir dir;
    const fs::path root(dir.Path());
    fs::create_directories(root / "empty");
    fs::create_directories(root / "withText");
    std::ofstream(root / "withText" / "notes.txt") << "no picture here";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // check runs. Its image-like extension must not hide that it is a plain file.
    std::ofstream(root / "plain.d32") << "a file, not a folder";

    struct Case {
        fs::path Folder;
        TRQImageFolderProblem Expected;
        const char* Text;
    };
    const Case cases[] = {
        {root / "missing", TRQImageFolderProblem::NotFound, "not found"},
        {root / "missing" / "deeper", TRQImageFolderProblem::NotFound, "not found"},
        {root / "plain.d32", TRQImageFolderProblem::NotAFolder, "not a folder"},
        // Below a file there is nothing: not found.
        {root / "plain.d32" / "below", TRQImageFolderProblem::NotFound, "not found"},
        {root / "empty", TRQImageFolderProblem::NoImages, "no images"},
        {root / "withText", TRQImageFolderProblem::NoImages, "no images"},
        {fs::path(), TRQImageFolderProblem::NotFound, "not found"},
    };
    for (const Case& c : cases) {
        const TRQImageFolderProblem problem = CheckImageFolder(c.Folder.string());
        EXPECT_EQ(problem, c.Expected) << c.Folder;
        EXPECT_EQ(ImageFolderProblemText(problem), c.Text) << c.Folder;
    }
}

TEST(ImageFolderCheck, AFolderThatCannotBeListedIsUnreadable)
{
    dbtest::TempDir dir;
    const fs::path locked = fs::path(dir.Path()) / "locked";
    fs::create_directories(locked);
    // Mode 0 takes away the right to list the folder but not to see that it exists, since that
    // depends on its parent. The refusal therefore comes from the listing.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // The super-user lists any folder; everybody else is refused.
    const TRQImageFolderProblem expected =
        geteuid() == 0 ? TRQImageFolderProblem::NoImages : TRQImageFolderProblem::PermissionDenied;
    // EXPECT lets the test go on after a mismatch, so the rights are still restored below.
    EXPECT_EQ(CheckImageFolder(locked.string()), expected);
    // Without its owner rights back, the folder could not be listed by a recursive removal run by
    // an ordinary user.
    chmod(locked.c_str(), 0700);
}

TEST(ImageFolderCheck, FileSystemErrorsMapToTheirReasons)
{
    EXPECT_EQ(FolderProblemOfError(std::make_error_code(std::errc::permission_denied)),
              TRQImageFolderProblem::PermissionDenied);
    EXPECT_EQ(FolderProblemOfError(std::make_error_code(std::errc::operation_not_permitted)),
              TRQImageFolderProblem::PermissionDenied);
    // Looking up a path below a plain file can also raise this code, yet the first test wants
    // NotFound there, so this mapping alone does not settle that case.
    EXPECT_EQ(FolderProblemOfError(std::make_error_code(std::errc::not_a_directory)),
              TRQImageFolderProblem::NotAFolder);
    EXPECT_EQ(FolderProblemOfError(std::make_error_code(std::errc::no_such_file_or_directory)),
              TRQImageFolderProblem::NotFound);
}

TEST(ImageFolderCheck, DetailsNameTheFolderAndTheTranslatedReason)
{
    // Without a translator the English text is used as it is, and no line break follows the last
    // line.
    EXPECT_EQ(ImageFolderProblemDetails("/data/xrays", TRQImageFolderProblem::PermissionDenied),
              "Folder: /data/xrays\nReason: permission denied");
    // The brackets show what goes through the translator: each label with its colon, and the
    // reason by itself. The path stays outside them, as it must never be translated.
    const std::string translated = ImageFolderProblemDetails(
        "/data/xrays", TRQImageFolderProblem::NoImages, [](const std::string& text) { return "<" + text + ">"; });
    EXPECT_EQ(translated, "<Folder:> /data/xrays\n<Reason:> <no images>");
}
