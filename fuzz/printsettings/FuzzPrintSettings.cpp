// libFuzzer harness of the print settings text (paper, orientation, the page
// layout's grid, font, the six header and footer positions, the logo and the
// scale factors): the editor's reader, the completion of a stored text, the
// page setup dialog's model (show, typed sizes, unit and paper changes, OK)
// and the header and footer texts.
#include <string>
#include <vector>

#include "printing/HeaderFooter.h"
#include "printing/PageSetup.h"
#include "printing/PrintSettings.h"
#include "printing/ScaleBox.h"

#include "d32/LoaderFuzz.h"

namespace {

void MakeSeeds(const std::string& folder)
{
    loaderfuzz::WriteSeed(folder, "default.xml", DefaultPrintSettingsXml());
    // Holds edge values beside ordinary ones: a decimal comma in the width, a height near the
    // largest double, a negative font size, 300 vertical slots, a logo path that doesn't exist,
    // and scale factors as a ratio, as a word and with a comma.
    loaderfuzz::WriteSeed(
        folder, "grid.xml",
        "<print_settings><Attribute name=\"measurement_units\">Inches</Attribute>"
        "<Attribute name=\"paper_orientation\">Landscape</Attribute><Attribute name=\"paper_width\">8,5</Attribute>"
        "<Attribute name=\"paper_height\">1e308</Attribute><Attribute name=\"paper_type\">Custom Size</Attribute>"
        "<Attribute name=\"header_left\">Patient Name</Attribute><Attribute name=\"header_middle\">Logo</Attribute>"
        "<Attribute name=\"footer_right\">free text</Attribute><Attribute name=\"font_size\">-3</Attribute>"
        "<Attribute name=\"font_color\">0xFFFFFFFF</Attribute><Attribute name=\"font_name\">Sans</Attribute>"
        "<Attribute name=\"horizontal_slots\">3</Attribute><Attribute name=\"vertical_slots\">300</Attribute>"
        "<Attribute name=\"grid_mode_on\">1</Attribute><Attribute name=\"logo\">/nonexistent/logo.bmp</Attribute>"
        "<scale_factors><scale_factor>1:2</scale_factor><scale_factor>x</scale_factor>"
        "<scale_factor>0,75</scale_factor></scale_factors></print_settings>");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The text is read as it stands, and again after completion, so the reader meets both partial
    // and completed settings.
    const TPrintSettingsValues values = ReadPrintSettings(text);
    const std::string completed = CompletePrintSettings(text);
    (void)ReadPrintSettings(completed);

    // The source is fixed, with a constant date, so an input gives the same header and footer
    // texts on each run.
    THeaderFooterSource source;
    source.ChosenCount = 2;
    source.SamePatient = true;
    source.PracticeName = "Practice";
    source.Today = "01.02.2026";
    // The six positions are taken by two routes, straight from the text and from the values
    // already read, and both go through the same text function.
    for (const std::string& value : HeaderFooterValues(text)) (void)GetHeaderFooterText(value, source);
    for (const std::string& value : values.HeaderFooter) (void)GetHeaderFooterText(value, source);

    bool invalid = false;
    for (const std::string& factor : values.ScaleFactors) (void)ParseScaleText(factor, "Fit to Slot", &invalid);
    // The first 16 bytes of the input stand in for a typed scale. An empty input is fine, as
    // substr at position 0 then gives an empty string.
    const std::vector<std::string> items =
        ScaleBoxItems(values.ScaleFactors, values.GridModeOn, "Fit to Slot", AddTypedScale({}, text.substr(0, 16)));
    (void)ScaleBoxHasValue(items, 1.0, "Fit to Slot");

    TPageSetupModel page;
    // The message handler is set before the settings are loaded, so it is in place for any call
    // that reports something.
    page.OnMessage = [](const std::string&) {};
    page.SetSettingsXml(text);
    page.Show();
    page.Step(true, true);
    page.Step(false, false);
    (void)page.SizeText(page.PaperWidth);
    (void)page.TypeSize(true, values.Orientation);
    // Unit code 2 changes to 0 and any other code to 1, so code 1 is set to itself.
    page.SetUnits(page.UnitCode == 2 ? 0 : 1);
    // The current paper type is applied again before the custom one, so both a listed index and
    // the custom case run on sizes that came from the input.
    page.ApplyPaperType(page.PaperIndex);
    page.ApplyPaperType(CustomPaper);
    // Any orientation other than Portrait, including an unknown one, becomes Portrait.
    page.SetOrientation(page.PaperOrientation == "Portrait" ? "Landscape" : "Portrait");
    page.UpdatePaperSize();
    (void)page.Accept([](const std::string&) { return false; });
    (void)page.Accept([](const std::string&) { return true; });
    (void)ReadPrintSettings(page.GetSettingsXml());
    // No results are compared in this harness; an input fails only by a crash, a sanitizer report
    // or a libFuzzer limit.
    return 0;
}
