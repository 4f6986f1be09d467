// The notifier's listeners: none, removed, two with their own messages, a
// replaced registration; delivery through the GUI's sink is queued.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "capture/qt/QtClassEventSink.h"
#include "coretal/ClassEventNotifier.h"
#include "support/qt/QtTestSupport.h"

namespace class_event_notifier_test {

namespace {

struct sReceived {
    int Listener;
    std::uint32_t Message, WParam, LParam;
    bool operator==(const sReceived& o) const
    {
        return Listener == o.Listener && Message == o.Message && WParam == o.WParam && LParam == o.LParam;
    }
};

struct CaseStep {
    const char* Name;
    // Registrations: listener index (0 or 1) and message; -1 message removes.
    std::vector<std::pair<int, int>> Registrations;
    std::vector<sReceived> Expected;
};

void PrintTo(const CaseStep& c, std::ostream* out) { *out << c.Name; }

class ClassEventNotifierTest : public ::testing::TestWithParam<CaseStep> {};

TEST_P(ClassEventNotifierTest, PostsQueuedToEveryListenerWithItsMessage)
{
    qttest::EnsureQtApplication();
    std::vector<sReceived> received;
    TQtClassEventSink first([&](std::uint32_t m, std::uint32_t w, std::uint32_t l) { received.push_back({0, m, w, l}); });
    TQtClassEventSink second([&](std::uint32_t m, std::uint32_t w, std::uint32_t l) { received.push_back({1, m, w, l}); });
    TQtClassEventSink* sinks[] = {&first, &second};
    CClassEventNotifier notifier;
    for (auto [listener, message] : GetParam().Registrations) {
        if (message < 0) {
            notifier.RemoveListener(sinks[listener]);
        } else {
            notifier.AddListener(sinks[listener], static_cast<std::uint32_t>(message));
        }
    }
    EXPECT_EQ(notifier.Notify(0x200002, 17), 0);
    // Nothing runs inside Notify: the events wait for the loop.
    EXPECT_TRUE(received.empty());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    std::sort(received.begin(), received.end(), [](const sReceived& a, const sReceived& b) { return a.Listener < b.Listener; });
    EXPECT_EQ(received, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassEventNotifierTest,
    ::testing::Values(CaseStep{"None", {}, {}}, CaseStep{"Removed", {{0, 0x8001}, {0, -1}}, {}},
                      CaseStep{"Two", {{0, 0x8001}, {1, 0x9002}}, {{0, 0x8001, 17, 0x200002}, {1, 0x9002, 17, 0x200002}}},
                      CaseStep{"Replace", {{0, 0x8001}, {0, 0x8005}}, {{0, 0x8005, 17, 0x200002}}},
                      CaseStep{"RemoveUnknown", {{0, 0x8001}, {1, -1}}, {{0, 0x8001, 17, 0x200002}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ClassEventNotifierOrder, ListenersAreNotifiedInAscendingIdOrder)
{
    struct CIdSink : IClassEventSink {
        CIdSink(std::uintptr_t id, std::vector<std::uintptr_t>& log) : Id(id), Log(log) {}
        std::uintptr_t GetListenerId() const override { return Id; }
        void PostEvent(std::uint32_t, std::uint32_t, std::uint32_t) override { Log.push_back(Id); }
        std::uintptr_t Id;
        std::vector<std::uintptr_t>& Log;
    };
    std::vector<std::uintptr_t> log;
    CIdSink high(30, log), low(10, log), middle(20, log);
    CClassEventNotifier notifier;
    notifier.AddListener(&high, 1);
    notifier.AddListener(&low, 1);
    notifier.AddListener(&middle, 1);
    notifier.Notify(1, 0);
    EXPECT_EQ(log, (std::vector<std::uintptr_t>{10, 20, 30}));
    EXPECT_EQ(notifier.GetListenerCount(), 3u);
}

}  // namespace

}  // namespace class_event_notifier_test
