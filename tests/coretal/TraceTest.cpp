/*
 * Checks the text that the trace classes, the debug output and the radix conversion produce. The
 * fixture installs two hooks that append what is written to its own vectors; each test streams
 * pieces into a trace, then compares those vectors and the pending line. Pieces collect behind the
 * prefix until one holding a newline arrives, which ends the line and leaves the prefix alone.
 */
#include "coretal/Trace.h"

#include <gtest/gtest.h>

#include "coretal/TraceSink.h"

namespace {
// Captures what reaches the debug output and the log back-end's line entry.
class TraceCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SetDebugOutputWriter([this](const std::string& s) { Debug.push_back(s); });
        SetTraceSinkWriteObserver([this](std::int32_t handle, const std::string& s) {
            Handles.push_back(handle);
            Sink.push_back(s);
        });
    }
    void TearDown() override
    {
        // The hooks capture this fixture object, which is destroyed after its test, so a hook left
        // installed would push into dead vectors.
        platform::SetDebugOutputWriter(nullptr);
        SetTraceSinkWriteObserver(nullptr);
    }
    std::vector<std::string> Debug;
    std::vector<std::string> Sink;
    std::vector<std::int32_t> Handles;
};

TEST_F(TraceCapture, EnabledTraceWritesPrefixedLine)
{
    CSimpleTrace trace("OVG", "GL", true);
    ASSERT_TRUE(trace.IsEnabled());
    trace << "Angle1=" << 0.5 << "\n";
    // Three insertions make one write, as only the last holds a newline. ASSERT stops the test
    // here, before Debug[0] could index an empty vector.
    ASSERT_EQ(1u, Debug.size());
    EXPECT_EQ("OVG - GL: Angle1=0.5\n", Debug[0]);
    EXPECT_EQ("OVG - GL: ", trace.GetLine());
}

TEST_F(TraceCapture, DisabledTraceWritesNothingButResetsLine)
{
    CSimpleTrace trace("OVG", "GL", false);
    EXPECT_FALSE(trace.IsEnabled());
    trace << "x" << "\n";
    EXPECT_TRUE(Debug.empty());
    EXPECT_EQ("OVG - GL: ", trace.GetLine());
}

TEST_F(TraceCapture, PrefixCases)
{
    struct Case
    {
        const char* Module;
        const char* Subsystem;
        const char* Prefix;
    };
    // A null or empty module falls back to "Trace: ", even with a subsystem given; an empty
    // subsystem alone keeps both separators.
    const Case cases[] = {{"OVG", "GL", "OVG - GL: "},
                          {nullptr, "GL", "Trace: "},
                          {"", "", "Trace: "},
                          {"FileFormats", "", "FileFormats - : "}};
    for (const auto& c : cases) {
        CSimpleTrace trace(c.Module, c.Subsystem, true);
        EXPECT_EQ(c.Prefix, trace.GetLine());
    }
}

TEST_F(TraceCapture, NewlineInsideTextWritesWholePiece)
{
    CSimpleTrace trace("M", "S", true);
    trace << "pending " << "a\nb";
    ASSERT_EQ(1u, Debug.size());
    EXPECT_EQ("M - S: pending a\nb", Debug[0]);
    EXPECT_EQ("M - S: ", trace.GetLine());
}

TEST_F(TraceCapture, IntegerRadixes)
{
    CSimpleTrace trace("M", "S", true);
    // Unsigned values come out in unpadded hex, signed ones in decimal: 255 gives ff, -1 stays -1.
    trace << 4294967295u << " " << -1 << " " << static_cast<unsigned short>(255) << " " << 0UL;
    EXPECT_EQ("M - S: ffffffff -1 ff 0", trace.GetLine());
    EXPECT_TRUE(Debug.empty());
}

TEST_F(TraceCapture, SetEnabledClearsOnlyHighByte)
{
    CSimpleTrace trace("M", "S", false);
    trace.SetFlagWord(0x1FF);
    // Only bit 0x100 and above go: 0x1FF becomes 0xFF, and the non-zero rest still counts as
    // enabled.
    trace.SetEnabled(false);
    EXPECT_EQ(0xFFu, trace.GetFlagWord());
    EXPECT_TRUE(trace.IsEnabled());
    trace.SetFlagWord(0);
    trace.SetEnabled(true);
    EXPECT_EQ(0x100u, trace.GetFlagWord());
}

TEST_F(TraceCapture, LogTraceSharesBackEndWordAndWritesWithoutPrefix)
{
    CLogTrace a("Requant", "TRQZORVCapture", false);
    CLogTrace b("Other", "X", false);
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_EQ("", a.GetLine());
    // Being disabled does not hold this line back: it reaches the sink, with handle 1.
    a << "line\n";
    ASSERT_EQ(1u, Sink.size());
    EXPECT_EQ("line\n", Sink[0]);
    EXPECT_EQ(1, Handles[0]);
    EXPECT_TRUE(Debug.empty());
    a.SetEnabled(true);
    EXPECT_TRUE(b.IsEnabled());
    b.SetEnabled(false);
    EXPECT_FALSE(a.IsEnabled());
}

TEST_F(TraceCapture, DisabledTraceAcceptsInsertions)
{
    CDisabledTrace trace("FileFormats", "Tiff", true);
    EXPECT_FALSE(trace.IsEnabled());
    trace << "x" << 1 << 2.0 << "\n";
    EXPECT_TRUE(Debug.empty());
}

TEST(DebugOutputTest, SilentUnlessTracingIsOn)
{
    testing::internal::CaptureStderr();
    platform::SetDebugOutputEnabled(false);
    platform::OutputDebugString("hidden\n");
    platform::SetDebugOutputEnabled(true);
    platform::OutputDebugString("shown\n");
    // The switch outlives the test, so it is turned off again.
    platform::SetDebugOutputEnabled(false);
    EXPECT_EQ("shown\n", testing::internal::GetCapturedStderr());
}

TEST(IntToRadixTextTest, Cases)
{
    EXPECT_EQ("0", IntToRadixText(0, 16));
    EXPECT_EQ("-255", IntToRadixText(-255, 10));
    EXPECT_EQ("11111111", IntToRadixText(255, 2));
    EXPECT_EQ("z", IntToRadixText(35, 36));
}

}  // namespace
