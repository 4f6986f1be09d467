// libFuzzer harness of the XML reader. A document the reader accepts must
// come back from its own text form: GetXml() of a parsed tree parses again.
// And the reader must give for every document what expat alone gives: the
// same answer and the same nodes, whether its quick scanner read the
// document or not; its flat reading of a scan's image XML gives the nodes
// the node reading gives, read afresh or through the model of a document
// of the same markup read before it.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlQuickScan.h"
#include "coretal/XmlTreeNode.h"
#include "image/XmlChildren.h"

#include "d32/LoaderFuzz.h"

namespace {

// Seeds in the shapes the program stores: image XML with attribute children,
// mixed content, CDATA, entities, comments and declared encodings.
void MakeSeeds(const std::string& folder)
{
    CSafePtr<CXmlTreeNode> image(new CXmlTreeNode("image"));
    CSafePtr<CXmlTreeNode> general = GetOrAddElementChild(image, "general");
    SetAttributeChildText(general, "title", "seed <&> \"quoted\"");
    SetAttributeChildText(general, "comment", "caf\xC3\xA9");
    general->AddChildWithValue("patient", "Doe^Jane");
    loaderfuzz::WriteSeed(folder, "image.xml", image->GetXml());

    loaderfuzz::WriteSeed(folder, "mixed.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->"
                          "<a x=\"1\" y='&amp;&lt;&#65;'>text<b/>tail<![CDATA[raw <x>]]><?pi data?></a>");
    loaderfuzz::WriteSeed(folder, "latin1.xml",
                          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><n v=\"\xE9\">\xFC</n>");
    loaderfuzz::WriteSeed(folder, "undeclared_latin1.xml", "<n>\xE9t\xE9</n>");
    loaderfuzz::WriteSeed(folder, "nested.xml", "<a><b><c><d><e>deep</e></d></c></b></a>");
    loaderfuzz::WriteSeed(folder, "export.xml",
                          "<image>\n  <general>\n    <Attribute name=\"modality\">intra</Attribute>\n  </general>\n"
                          "  <exported_images export_type=\"patient\">\n    <current_series single_image=\"1\">\n"
                          "      <file index=\"0\">a.d32</file>\n      <patient>\n"
                          "        <Attribute name=\"guid\">x</Attribute>\n      </patient>\n    </current_series>\n"
                          "  </exported_images>\n</image>\n");
    loaderfuzz::WriteSeed(folder, "doctype.xml",
                          "<!DOCTYPE a [<!ENTITY e \"ent\">]><a>&e;&quot;&apos;&gt;</a>");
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
    IsWellFormedXml(text);
    (void)DecodeXmlText(text, true);
    CXmlTreeNode node;
    try {
        // With the ISO-8859-1 retry.
        const bool bRead = node.ParseXml(text);
        {
            CXmlTreeNode byExpat;
            CXmlQuickScanOff off;
            if (byExpat.ParseXml(text) != bRead || byExpat.Pack() != node.Pack()) {
                std::fprintf(stderr, "the quick scanner reads the document otherwise than expat:\n%s\n", text.c_str());
                std::abort();
            }
        }
        // A document the scan reads flat (its image part and its export
        // block) gives the nodes and the block the node reading keeps.
        const auto checkFlat = [](const std::string& document) {
            CXmlFlatBlock rest, block, keptBlock;
            if (ParseXmlFlatKeepingBlock(document, "exported_images", rest, block)) {
                CXmlTreeNode kept;
                const bool bKept = ParseXmlKeepingBlock(kept, document, false, "exported_images", keptBlock);
                const bool bSame = bKept && rest.Materialize(rest.GetRoot())->Pack() == kept.Pack() &&
                                   block.IsEmpty() == keptBlock.IsEmpty() &&
                                   (block.IsEmpty() || (block.GetPosition() == keptBlock.GetPosition() &&
                                                        block.Materialize(block.GetRoot())->Pack() ==
                                                            keptBlock.Materialize(keptBlock.GetRoot())->Pack()));
                if (!bSame) {
                    std::fprintf(stderr, "the flat reading keeps the document otherwise than the nodes:\n%s\n",
                                 document.c_str());
                    std::abort();
                }
            }
        };
        checkFlat(text);
        // The flat reading takes the documents it read for models of the
        // next ones of their markup: the same document with each text
        // before a markup one character longer, read right after it, is
        // read through the model.
        std::string longer;
        longer.reserve(text.size() + text.size() / 8);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char before = i > 0 ? text[i - 1] : '>';
            if (text[i] == '<' && before != '>' && before != ' ' && before != '\n' && before != '\t' && before != '\r')
                longer += 'x';
            longer += text[i];
        }
        checkFlat(longer);
        // The text form is checked for documents read as UTF-8. Read as
        // ISO-8859-1 the parser takes some characters as name characters
        // (0xB5, micro sign) that it refuses in UTF-8, so names read that way
        // need not come back.
        CXmlTreeNode utf8;
        if (!utf8.ParseXmlWithEncoding(text, true, "UTF-8")) return 0;
        const std::string written = utf8.GetXml();
        CXmlTreeNode again;
        if (!again.ParseXml(written)) {
            std::fprintf(stderr, "the text form of a parsed document does not parse:\n%s\n", written.c_str());
            std::abort();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
