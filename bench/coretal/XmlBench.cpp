// Parsing and writing a 5 MB document shaped like image metadata (many small
// elements holding attribute children), with a bare expat pass over the same
// bytes for comparison. Prints the ratio of tree parsing to the bare pass.

#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"
#include <expat.h>

#include <cstdio>
#include <map>
#include <string>

#include "coretal/XmlTreeNode.h"

namespace {
// Builds the text on the first call and returns the same string afterwards, so all benchmarks that
// use it work on identical bytes.
const std::string& Document()
{
    static const std::string text = [] {
        CXmlTreeNode series("image_series");
        series.SetAttributeInt("version", 2);
        int i = 0;
        std::string xml;
        // Left only through the break below, once the written text is large enough.
        while (true) {
            tXmlTreeNodePtr image = series.GetChildAt(series.AppendChild("image"));
            image->AttributeValueRef("index") = std::to_string(i);
            tXmlTreeNodePtr general = image->GetOrAddChild("general");
            general->AddChildWithValue("Attribute name=\"modality\"", "intra");
            general->AddChildWithValue("Attribute name=\"date_of_image\" type=\"dicom\"", "20240131");
            general->AddChildWithValue("Attribute name=\"time_of_image\"", "12:34:56");
            general->AddChildWithValue("Attribute name=\"guid\"", "0f8fad5b-d9cb-469f-a165-70867728950e");
            general->AddChildWithValue("Attribute name=\"width\"", "1600");
            general->AddChildWithValue("Attribute name=\"height\"", "1200");
            general->AddChildWithValue("Attribute name=\"bits\"", "12");
            tXmlTreeNodePtr view = image->GetOrAddChild("view");
            view->AddChildWithValue("Attribute name=\"window\"", "2048");
            view->AddChildWithValue("Attribute name=\"level\"", "1024");
            view->AddChildWithValue("Attribute name=\"gamma\"", "1.25");
            tXmlTreeNodePtr teeth = image->GetOrAddChild("teeth");
            teeth->AddChildWithValue("tooth number=\"11\"", "");
            teeth->AddChildWithValue("tooth number=\"12\"", "");
            // The text holds & and <, which XML reserves, so the document has CDATA sections
            // beside its plain values.
            image->GetOrAddChild("notes")->SetCDataText("Patient & doctor <notes>");
            ++i;
            // Writing out the whole tree is costly and gets slower as it grows, so the size is
            // looked at only after each 1000 images. The image count is thus a multiple of 1000,
            // and the text may pass the limit of 5,242,880 bytes by up to the last thousand
            // images.
            if (i % 1000 == 0) {
                xml = series.GetXml();
                if (xml.size() >= 5u * 1024 * 1024)
                    break;
            }
        }
        return xml;
    }();
    return text;
}

// No handlers are set, so this times expat's own reading and well-formedness checks and nothing
// built from them: the floor for the tree parse.
void BM_BareExpat(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        // An expat parser reads one document, so each iteration makes its own; making and freeing
        // it is part of the measured time.
        XML_Parser parser = XML_ParserCreate(nullptr);
        // The last argument marks the final piece: the whole text is handed over in a single call.
        bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Parsing into the tree; the tree is freed outside the measured time.
void BM_ParseTree(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        // On the heap so that the delete can stand between PauseTiming and ResumeTiming; a local
        // tree would be freed at the end of the loop body, with the clock running.
        auto* pRoot = new CXmlTreeNode;
        bool ok = pRoot->ParseXml(text);
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        delete pRoot;
        state.ResumeTiming();
        if (!ok)
            state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The same with freeing the tree inside the measured time.
void BM_ParseAndFreeTree(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        // A local tree: its destructor runs at the end of each iteration, before the clock stops.
        CXmlTreeNode root;
        bool ok = root.ParseXml(text);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The tree is parsed once before the loop, so only the writing, and freeing the written string, is
// timed. The rate is based on the length of the parsed text, not of the output.
void BM_WriteTree(benchmark::State& state)
{
    const std::string& text = Document();
    CXmlTreeNode root;
    root.ParseXml(text);
    for (auto _ : state) {
        std::string out = root.GetXml();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// One element of 200,000 tag attributes (462 KB), read into the tree and by
// a bare expat pass: the check for names met twice takes each name once.
const std::string& ManyAttributes()
{
    // The names a0 to a199999 are all different and the values empty, so the work lies in the
    // names and the element stays well-formed.
    static const std::string text = [] {
        std::string xml = "<a";
        for (int i = 0; i < 200000; ++i) xml += " a" + std::to_string(i) + "=\"\"";
        return xml + "/>";
    }();
    return text;
}

void BM_ManyAttributesTree(benchmark::State& state)
{
    for (auto _ : state) {
        CXmlTreeNode root;
        bool ok = root.ParseXml(ManyAttributes());
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("parse failed");
    }
}

// Expat itself refuses an element that repeats an attribute name, so this pass already includes
// one such check, and the tree's time comes on top of it.
void BM_ManyAttributesExpat(benchmark::State& state)
{
    const std::string& text = ManyAttributes();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(ok);
    }
}

BENCHMARK(BM_BareExpat)->Unit(benchmark::kMillisecond)->UseRealTime();
// Benchmarks run in the order they are registered. This one calls ManyAttributes() before its
// loop, so the text is already built when BM_ManyAttributesTree asks for it inside its own timed
// loop; keep it first.
BENCHMARK(BM_ManyAttributesExpat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManyAttributesTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseAndFreeTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    // Asking for the size also builds the document here, before any benchmark starts.
    std::printf("Document: %zu bytes\n", Document().size());
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians are looked up by name, so renaming a benchmark function means changing its
    // string here too.
    const double bare = reporter.Median("BM_BareExpat");
    // Only the first row has a target: a bare pass of 10 ms and a tree parse of 18 ms give 1.8,
    // within 2.0. BM_WriteTree is timed but has no row, as no bare pass matches it.
    qlbench::Summarize({
        {"XML parse into the tree vs bare expat pass", reporter.Median("BM_ParseTree"), bare, 2.0},
        {"XML parse and free the tree vs bare expat pass", reporter.Median("BM_ParseAndFreeTree"), bare, 0},
        {"XML element of 200,000 attributes into the tree vs bare expat pass", reporter.Median("BM_ManyAttributesTree"),
         reporter.Median("BM_ManyAttributesExpat"), 0},
    });
    benchmark::Shutdown();
    return 0;
}
