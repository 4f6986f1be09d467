// Messages of one sequence of N empty items (as a peer's answer may hold
// them) built from their XML, and read back from their stream to XML: the
// time per item stays the same as N grows. Each long sequence is measured
// against as many items in sequences of 1000 (the same work if it is linear).
#include <benchmark/benchmark.h>

#include <string>

#include "../support/BenchReport.h"

#include "dicom/DcmStream.h"
#include "dicom/DicomDictionary.h"

namespace {

std::string SequenceXml(int items)
{
    std::string xml = "<dicom_item><dicom_sequence group=\"0x0040\" element=\"0x0100\">";
    for (int i = 0; i < items; ++i) xml += "<dicom_item/>";
    return xml + "</dicom_sequence></dicom_item>";
}

constexpr int kShortItems = 1000;

// range(0) items in sequences of range(1) items each.
void SetXmlOfSequences(benchmark::State& state)
{
    EnsureDefaultDcmDictionaryLoaded();
    const int perSequence = static_cast<int>(state.range(1));
    const int sequences = static_cast<int>(state.range(0)) / perSequence;
    const std::string xml = SequenceXml(perSequence);
    for (auto _ : state) {
        for (int i = 0; i < sequences; ++i) {
            TDcmStream message;
            if (!message.OpenEmptyMessage(2) || !message.SetXml(xml, nullptr)) state.SkipWithError("SetXml failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StreamToXmlOfSequences(benchmark::State& state)
{
    EnsureDefaultDcmDictionaryLoaded();
    const int perSequence = static_cast<int>(state.range(1));
    const int sequences = static_cast<int>(state.range(0)) / perSequence;
    TDcmGlobalBuffer block;
    {
        TDcmStream message;
        if (!message.OpenEmptyMessage(2) || !message.SetXml(SequenceXml(perSequence), nullptr) ||
            !message.GetStream(block)) {
            state.SkipWithError("the stream could not be made");
            return;
        }
    }
    for (auto _ : state) {
        for (int i = 0; i < sequences; ++i) {
            TDcmStream reader;
            std::string xml;
            if (!reader.SetStream(block, 2) || !reader.GetXml(xml, true, nullptr)) state.SkipWithError("GetXml failed");
            benchmark::DoNotOptimize(xml.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(SetXmlOfSequences)->Args({20000, 20000})->Args({20000, kShortItems})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamToXmlOfSequences)->Args({20000, 20000})->Args({20000, kShortItems})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return qlbench::RunAndSummarize(&argc, argv, [](const qlbench::MedianReporter& reporter) {
        return std::vector<qlbench::Row>{
            {"message from XML: one sequence of 20000 empty items vs 20 of 1000",
             reporter.Median("SetXmlOfSequences/20000/20000"), reporter.Median("SetXmlOfSequences/20000/1000"), 2.0},
            {"XML from stream: one sequence of 20000 empty items vs 20 of 1000",
             reporter.Median("StreamToXmlOfSequences/20000/20000"),
             reporter.Median("StreamToXmlOfSequences/20000/1000"), 2.0},
        };
    });
}
