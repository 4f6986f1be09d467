// A peer's answer of 80,000 empty items (640 KB, in explicit VR little
// endian), as the query front end reads it: the DICOM library's read of the
// bytes (after the program's checks of them) beside the conversion of the
// data set it gives into the answer's XML, which walks every list once.
// Target: the conversion within 2x of the read (a walk from each list's
// start took over a thousand times as long).
#include <benchmark/benchmark.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdint>
#include <string>

#include "../support/BenchReport.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkPeerDataSet.h"
#include "support/dicom/CraftedDicom.h"

namespace {

constexpr std::size_t kItems = 80000;

const std::string& AnswerBytes()
{
    static const std::string bytes = dicomtest::CraftedElement(0x0010, 0x0010, "PN", "ITEMS^ANSWER") +
                                     dicomtest::CraftedSequenceOfEmptyItems(kItems);
    return bytes;
}

bool Read(DcmDataset& dataset)
{
    const std::string& bytes = AnswerBytes();
    return DcmtkReadPeerDataSet(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                EXS_LittleEndianExplicit, dataset)
        .good();
}

void BM_ReadAnswer(benchmark::State& state)
{
    for (auto _ : state) {
        DcmDataset dataset;
        if (!Read(dataset)) {
            state.SkipWithError("the answer was not read");
            return;
        }
        benchmark::DoNotOptimize(&dataset);
    }
}

void BM_ConvertAnswer(benchmark::State& state)
{
    DcmDataset dataset;
    if (!Read(dataset)) {
        state.SkipWithError("the answer was not read");
        return;
    }
    std::string xml;
    for (auto _ : state) {
        if (!DcmItemToXml(dataset, true, nullptr, xml)) {
            state.SkipWithError("the answer was not converted");
            return;
        }
        benchmark::DoNotOptimize(xml.data());
    }
}

}  // namespace

BENCHMARK(BM_ReadAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({{"answer of 80,000 items converted to its XML vs the DICOM library's read of it",
                         reporter.Median("BM_ConvertAnswer"), reporter.Median("BM_ReadAnswer"), 2.0}});
    benchmark::Shutdown();
    return 0;
}
