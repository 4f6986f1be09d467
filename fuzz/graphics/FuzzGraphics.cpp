// libFuzzer harness of the overlay graphics document: any text goes to the
// container, which loads what it can, draws it on a recording canvas, is
// clicked at, and writes its document, which must be XML again and must load
// again (for documents that are UTF-8).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coretal/XmlTreeNode.h"
#include "graphics/GraphicContainer.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/RecordingCanvas.h"

#include "d32/LoaderFuzz.h"

namespace {

void MakeSeeds(const std::string& folder)
{
    const char* layer = "<overlay_graphics><layer name=\"default\"><Attribute name=\"visible\">1</Attribute>";
    const char* measure = "</layer><layer name=\"measure\"><Attribute name=\"visible\">1</Attribute>"
                          "<Attribute name=\"calibrated\">1</Attribute><Attribute name=\"pixel_width\">0.1</Attribute>"
                          "<Attribute name=\"pixel_height\">0.1</Attribute>";
    const char* end = "</layer></overlay_graphics>";
    // Joins the fragments into one document: the first argument lands in the default layer, the
    // second in the measure layer. The measure fragment starts by closing the default layer, so
    // the order of the parts matters, and either argument may be empty.
    auto seed = [&](const char* name, const std::string& drawings, const std::string& measurements) {
        loaderfuzz::WriteSeed(folder, name, layer + drawings + measure + measurements + end);
    };
    // The arrow is nested in its line and starts at (90, 40), which is the line's end point.
    seed("line_arrow.xml",
         "<graphic type=\"Line\"><Attribute name=\"start_x\">10</Attribute><Attribute name=\"start_y\">10</Attribute>"
         "<Attribute name=\"end_x\">90</Attribute><Attribute name=\"end_y\">40</Attribute>"
         "<Attribute name=\"pen_color\">0X000000FF</Attribute><graphic type=\"Arrow\" name=\"end_image\">"
         "<Attribute name=\"direction\">20</Attribute><Attribute name=\"start_x\">90</Attribute>"
         "<Attribute name=\"start_y\">40</Attribute><Attribute name=\"size\">30</Attribute></graphic></graphic>",
         "");
    // The numbers agree with each other: the line is 50 - 5 = 45 pixels long, and at 0.1 per pixel
    // that gives the 4.5 mm of its text. The two lines of the angle meet at (10, 40).
    seed("measurements.xml", "",
         "<graphic type=\"MeasureLine\"><Attribute name=\"start_x\">5</Attribute><Attribute name=\"start_y\">5</Attribute>"
         "<Attribute name=\"end_x\">50</Attribute><Attribute name=\"end_y\">5</Attribute><graphic type=\"MeasureText\">"
         "<Attribute name=\"start_x\">20</Attribute><Attribute name=\"start_y\">8</Attribute>"
         "<Attribute name=\"size\">10</Attribute><Attribute name=\"text\">=4.5 mm</Attribute></graphic></graphic>"
         "<graphic type=\"Angle\"><Attribute name=\"open\">0</Attribute><graphic type=\"Line\">"
         "<Attribute name=\"start_x\">40</Attribute><Attribute name=\"start_y\">10</Attribute>"
         "<Attribute name=\"end_x\">10</Attribute><Attribute name=\"end_y\">40</Attribute></graphic>"
         "<graphic type=\"Line\"><Attribute name=\"start_x\">10</Attribute><Attribute name=\"start_y\">40</Attribute>"
         "<Attribute name=\"end_x\">60</Attribute><Attribute name=\"end_y\">40</Attribute></graphic>"
         "<graphic type=\"MeasureText\"><Attribute name=\"start_x\">30</Attribute><Attribute name=\"start_y\">30"
         "</Attribute></graphic></graphic>");
    seed("shapes.xml",
         "<graphic type=\"FreeLine\"><Attribute name=\"points\">(1.000;2.000;0.000)(3.000;4.000;0.000)</Attribute>"
         "</graphic><graphic type=\"Circle\"><Attribute name=\"center_x\">30</Attribute><Attribute name=\"center_y\">30"
         "</Attribute><Attribute name=\"radius\">10</Attribute></graphic><graphic type=\"Rectangle\">"
         "<Attribute name=\"start_x\">5</Attribute><Attribute name=\"start_y\">5</Attribute><Attribute name=\"end_x\">"
         "25</Attribute><Attribute name=\"end_y\">15</Attribute></graphic><graphic type=\"Text\"><Attribute name="
         "\"start_x\">3</Attribute><Attribute name=\"start_y\">3</Attribute><Attribute name=\"font_styles\">bold;"
         "</Attribute><Attribute name=\"text\">abc</Attribute></graphic>",
         "");
    // Written without the helper because these graphics sit in layers of their own, implant and
    // marker, which the helper's fixed frame doesn't have. The marker layer leaves out the visible
    // attribute.
    loaderfuzz::WriteSeed(folder, "implants.xml",
                          "<overlay_graphics><layer name=\"implant\"><Attribute name=\"visible\">1</Attribute>"
                          "<graphic type=\"Implant\"><Attribute name=\"ref_x\">5</Attribute><Attribute name=\"ref_y\">"
                          "5</Attribute><Attribute name=\"rotation_angle\">30</Attribute><Attribute name=\"points\">"
                          "((0;0;0)(4;0;0))((4;0;0)(4;10;0))</Attribute></graphic><graphic type=\"MeasureImplant\">"
                          "<Attribute name=\"start_x\">10</Attribute><Attribute name=\"start_y\">10</Attribute>"
                          "<Attribute name=\"end_x\">20</Attribute><Attribute name=\"end_y\">40</Attribute>"
                          "<Attribute name=\"rotation_angle\">15</Attribute></graphic></layer><layer name=\"marker\">"
                          "<graphic type=\"BallMarker\"><Attribute name=\"center_x\">7</Attribute>"
                          "<Attribute name=\"center_y\">7</Attribute></graphic></layer></overlay_graphics>");
}

// Runs one container through drawing, clicking, dragging, rotating, recolouring and undoing. It
// works on the caller's container, so the document written afterwards is that of the edited
// graphics, not simply of the loaded text.
void Exercise(CGraphicContainer& container)
{
    // The canvas is declared before the layer that is given its address, so it is destroyed after
    // it.
    CRecordingCanvas canvas;
    CGraphicsLayer layer;
    layer.SetCanvas(&canvas);
    layer.SetPixelWidth(0.1);
    layer.SetPixelHeight(0.1);
    container.Draw(layer);
    container.SelectAt(layer, CGPoint(20, 20));
    // Each graphic is selected directly, so dragging and rotating are tried even on those the
    // click at (20, 20) missed.
    for (const TOVGGraphPtr& g : container.GetGraphics()) {
        g->Select(layer);
        g->Draw(layer);
        // Zero means that no drag began, and Drag and EndDrag are then left out. A drag that did
        // begin moves by 5 in x and 2 in y and is ended before rotation is tried.
        if (g->BeginDrag(layer, CGPoint(20, 20)) != 0) {
            g->Drag(layer, CGPoint(25, 22));
            g->EndDrag(layer);
        }
        // Only the result 2 leads on to Rotate; with any other value EndRotate isn't called
        // either.
        if (g->BeginRotate(layer, CGPoint(20, 20)) == 2) {
            g->Rotate(layer, CGPoint(30, 25));
            g->EndRotate();
        }
    }
    // The colour change comes first so that Undo follows an edit even when no graphic could be
    // dragged or rotated.
    container.ChangeColor(layer, 0x00FF00);
    container.Undo();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    // Runs once per process, before the first input, so the graphic classes are registered by the
    // time a document is loaded. The seeds are plain text and don't need them.
    RegisterGraphicClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CGraphicContainer container;
    // The result is ignored on purpose: a text that is refused or only partly loaded still leaves
    // a container that must survive the calls below and write a document.
    container.SetXmlText(text);
    Exercise(container);
    const std::string written = container.WriteXml()->GetXml();
    // Documents read as ISO-8859-1 may hold names that only that reading
    // accepts (see the XML harness); the written form is checked for
    // documents that are UTF-8.
    CXmlTreeNode utf8;
    // Leaving here is a normal end of the run; drawing, editing and writing have already been
    // exercised for this input.
    if (!utf8.ParseXmlWithEncoding(text, true, "UTF-8"))
        return 0;
    // Well-formedness is checked before loading, so the message tells a broken writer from a
    // reader that refuses good XML. The document is printed before the abort, as it can differ
    // from the saved input.
    if (!IsWellFormedXml(written)) {
        std::fprintf(stderr, "the written overlay document is not XML:\n%s\n", written.c_str());
        std::abort();
    }
    // A new container is used so that nothing left from the first one can help the written text to
    // load.
    CGraphicContainer again;
    if (!again.SetXmlText(written)) {
        std::fprintf(stderr, "the written overlay document does not load:\n%s\n", written.c_str());
        std::abort();
    }
    // The reloaded graphics go through the same calls, which covers objects restored from the
    // writer's own form as well as from the input.
    Exercise(again);
    (void)again.WriteXml();
    return 0;
}
