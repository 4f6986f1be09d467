// A single image printed to a PDF file as a user does it (Ctrl+P in the
// image window, Ctrl+P in the print editor, the printer dialog's output
// file): the PDF holds the image at the image's own pixel size. The sizes
// are read with pdfimages (poppler) and ImageMagick's identify, not with the
// program.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace desktop;

namespace {

// The standard output of a command (empty when it cannot run).
std::string PrintResolutionRun(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

struct PrintResolutionSize {
    int w = 0;
    int h = 0;
};

// The images pdfimages lists in the file (page, number, type, width, height...).
std::vector<PrintResolutionSize> PrintResolutionPdfImages(const std::string& pdf)
{
    std::vector<PrintResolutionSize> sizes;
    std::istringstream lines(PrintResolutionRun("pdfimages -list '" + pdf + "' 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        int page = 0, number = 0;
        std::string type;
        PrintResolutionSize size;
        if (row >> page >> number >> type >> size.w >> size.h && type == "image") sizes.push_back(size);
    }
    return sizes;
}

}  // namespace

TEST(PrintResolutionDesktop, APrintedImageHasItsOwnPixelSizeInThePdf)
{
    // Marchetti's photograph is a JPEG file of the folder: its size is read
    // from the file itself.
    const std::string photo = RealisticSampleFolder() + "/Marchetti_export_7_1.jpg";
    ASSERT_TRUE(std::filesystem::exists(photo)) << photo;
    std::istringstream identified(PrintResolutionRun("identify -format '%w %h' '" + photo + "' 2>/dev/null"));
    PrintResolutionSize own;
    ASSERT_TRUE(identified >> own.w >> own.h) << "identify (ImageMagick) could not read " << photo;

    Viewer viewer;
    // The photograph's row is the last.
    ASSERT_TRUE(viewer.OpenPatientLastImage(RealisticSampleFolder(), "Marchetti", 0));

    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow("Print Editor", Session::kPatienceMs);
    ASSERT_TRUE(editor) << "no print editor" << viewer.Output();
    viewer.session.WaitStable(editor->geometry, 300);
    viewer.session.Key("p", {"ctrl"});
    const auto dialog = viewer.session.WaitForWindow("Print", Session::kPatienceMs);
    ASSERT_TRUE(dialog) << "no printer dialog" << viewer.Output();
    viewer.session.WaitStable(dialog->geometry, 300);

    // The output file: Alt+F reaches the field; the path replaces its text.
    const std::string pdf = viewer.session.TempFolder() + "/printed.pdf";
    std::filesystem::remove(pdf);
    viewer.session.Key("f", {"alt"});
    viewer.session.Key("a", {"ctrl"});
    viewer.session.Type(pdf);
    viewer.Save("print-to-file");
    viewer.session.Key("Return");
    ASSERT_TRUE(viewer.session.WaitWindowGone("Print", Session::kPatienceMs)) << viewer.Output();
    // Written once the file is there and pdfimages reads an image from it.
    std::vector<PrintResolutionSize> images;
    ASSERT_TRUE(viewer.session.WaitUntil(
        [&] {
            if (!std::filesystem::exists(pdf)) return false;
            images = PrintResolutionPdfImages(pdf);
            return !images.empty();
        },
        Session::kPatienceMs, 250))
        << "no PDF with an image at " << pdf << viewer.Output();
    bool atOwnSize = false;
    for (const PrintResolutionSize& size : images) atOwnSize = atOwnSize || (size.w == own.w && size.h == own.h);
    EXPECT_TRUE(atOwnSize) << "the PDF holds no image of " << own.w << " x " << own.h << "; the first is "
                           << images.front().w << " x " << images.front().h;
    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone("Print Editor", Session::kPatienceMs));
}
