/*
 * Checks three services that tests can replace: the sink for user messages, the clocks and the
 * edition markers. Each replacement affects the whole process, so it is confined to a block or
 * cleared explicitly, and the checks that follow show that the normal behaviour is back.
 */
#include <gtest/gtest.h>

#include "coretal/Clock.h"
#include "coretal/EditionMarker.h"
#include "coretal/MessageSink.h"

#include <atomic>
#include <thread>
#include <vector>

TEST(MessageSinkTest, RecordingSinkReceivesAndDefaultWritesStderr)
{
    {
        CRecordingMessageSink sink;
        // Declared after sink and so destroyed before it: the scope ends while the sink it points
        // to still exists.
        CScopedMessageSink scope(&sink);
        ShowUserMessage(eUserMessageKind::Warning, "Disk almost full");
        ShowUserMessage(eUserMessageKind::Error, "Refused");
        auto messages = sink.GetMessages();
        ASSERT_EQ(2u, messages.size());
        EXPECT_EQ(eUserMessageKind::Warning, messages[0].Kind);
        EXPECT_EQ("Disk almost full", messages[0].Text);
        EXPECT_EQ("Refused", messages[1].Text);
        // messages is a copy of its own, so the checks above don't depend on what the sink holds
        // from here on.
        sink.Clear();
        EXPECT_TRUE(sink.GetMessages().empty());
    }
    // Capturing has to start before the message is shown, and the default sink puts the kind in
    // front of the text and a line break after it.
    testing::internal::CaptureStderr();
    ShowUserMessage(eUserMessageKind::Warning, "to stderr");
    EXPECT_EQ("Warning: to stderr\n", testing::internal::GetCapturedStderr());
}

TEST(ClockTest, ManualClockReplacesBothAndRestores)
{
    {
        // While this object lives, both clocks stand still until the test moves them: two readings
        // in a row are equal, and Advance(250 ms) makes the difference exactly 250 ms.
        CManualClock clock;
        tMonotonicTime t0 = GetMonotonicTime();
        EXPECT_EQ(t0, GetMonotonicTime());
        clock.Advance(std::chrono::milliseconds(250));
        EXPECT_EQ(std::chrono::milliseconds(250), GetMonotonicTime() - t0);
        tWallClockTime w = tWallClockTime{} + std::chrono::hours(24 * 365);
        clock.SetWallTime(w);
        EXPECT_EQ(w, GetWallClockTime());
    }
    // The real clock is back after the block. It is read before and after, as its exact value
    // can't be known.
    auto before = std::chrono::system_clock::now();
    auto now = GetWallClockTime();
    EXPECT_GE(now, before);
    auto m1 = GetMonotonicTime();
    EXPECT_LE(m1, GetMonotonicTime());
}

TEST(EditionMarkerTest, BuiltInMarkersAndOverrides)
{
    platform::ClearStringResourceOverrides();
    EXPECT_EQ("I-AM-QUENTAR", LoadEditionMarker());
    EXPECT_TRUE(IsQuentarVariant());
    EXPECT_TRUE(IsLiteEdition());

    struct Case
    {
        std::optional<std::string> Brand;
        std::optional<std::string> Edition;
        bool Quentar;
        bool Lite;
    };
    // Markers must match exactly: a trailing space or small letters count as a different marker.
    // An override with nullopt acts as an absent text and reads as "", whereas clearing the
    // overrides brings back the built-in markers.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {"I-AM-QUENTAR ", "I-AM-LITE ", false, false},
        {"i-am-quentar", "i-am-lite", false, false},
        {"I-AM-QUENTAR", "", true, false},
        {"OTHER", "I-AM-LITE", false, true},
    };
    for (const auto& c : cases) {
        platform::OverrideStringResource(kBrandMarkerId, c.Brand);
        platform::OverrideStringResource(kEditionMarkerId, c.Edition);
        EXPECT_EQ(c.Quentar, IsQuentarVariant());
        EXPECT_EQ(c.Lite, IsLiteEdition());
        // The loaded marker follows the brand override; the edition override shows in
        // IsLiteEdition alone.
        EXPECT_EQ(c.Brand.value_or(""), LoadEditionMarker());
    }
    platform::ClearStringResourceOverrides();
    EXPECT_TRUE(IsQuentarVariant());
}

namespace {

// The markers are read on many threads at once (every UID made reads the
// brand): without overrides each reader sees the built-in markers; an
// override set on one thread is seen by readers started after it, and
// clearing it gives them the built-in markers again.
TEST(EditionMarkerTest, ReadersOnManyThreadsSeeTheOverridesSetBeforeThem)
{
    platform::ClearStringResourceOverrides();
    // Runs four readers that compare each reading with the expected values and count the
    // differences. The lambdas refer to local variables, so all readers are joined before the
    // count is returned.
    auto readOnThreads = [](std::optional<std::string> brand, bool quentar) {
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    if (IsQuentarVariant() != quentar || LoadEditionMarker() != brand.value_or("")) {
                        ++wrong;
                    }
                }
            });
        }
        for (std::thread& reader : readers) {
            reader.join();
        }
        return wrong.load();
    };
    EXPECT_EQ(readOnThreads("I-AM-QUENTAR", true), 0);
    // The join makes sure that the override is in place before the readers start, so they never
    // run alongside a change.
    std::thread([] { platform::OverrideStringResource(kBrandMarkerId, "OTHER"); }).join();
    EXPECT_EQ(readOnThreads("OTHER", false), 0);
    std::thread([] { platform::OverrideStringResource(kBrandMarkerId, std::nullopt); }).join();
    EXPECT_EQ(readOnThreads(std::nullopt, false), 0);
    std::thread([] { platform::ClearStringResourceOverrides(); }).join();
    EXPECT_EQ(readOnThreads("I-AM-QUENTAR", true), 0);
}

}  // namespace
