/*
 * Checks how a port text is read and how TDcmVerification drives an IDcmVerificationObject. Verify
 * turns the dialog's kind into a mode, adds TimeoutSeconds and forwards the call, with the busy
 * callbacks around it; a recording verifier keeps the arguments for comparison. Execute collects
 * the applications, marks the object busy and open, and hands control to ShowDialog, which is
 * expected to end the busy state itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dicomnet/DcmVerification.h"

namespace dcm_verification_test {

namespace {

struct Call {
    std::string host;
    long port;
    std::string title;
    long mode;
    long timeout;
};

// TDcmVerification owns the verifier, so the calls go by reference into a vector of the test,
// which has to outlive the verification.
class RecordingVerifier : public IDcmVerificationObject {
public:
    explicit RecordingVerifier(std::vector<Call>& calls, bool answer = true) : Calls(calls), Answer(answer) {}
    bool Verify(const std::string& host, long port, const std::string& title, long mode, long timeout) override
    {
        // Recorded before the throw, so a call that fails still leaves an entry.
        Calls.push_back({host, port, title, mode, timeout});
        if (Throw)
            throw std::runtime_error("object failed");
        return Answer;
    }
    std::vector<Call>& Calls;
    bool Answer;
    bool Throw = false;
};

struct PortCase {
    const char* text;
    bool ok;
    int port;
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class VerificationPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(VerificationPort, OnlyNumbersWithinThePortRangePass)
{
    // No case expects 99, so a port left unwritten would show up; a refused text has to give -1.
    int port = 99;
    std::string message;
    EXPECT_EQ(ReadVerificationPort(GetParam().text, port, message), GetParam().ok) << GetParam().text;
    EXPECT_EQ(port, GetParam().port);
    EXPECT_EQ(message, GetParam().ok ? "" : "Invalid port number.");
}

// 0 and 65535 are the inclusive ends of the range. 99999999999 does not fit 32 bits and has to be
// refused, not cut down to some valid port.
INSTANTIATE_TEST_SUITE_P(Ports, VerificationPort,
                         ::testing::Values(PortCase{"104", true, 104}, PortCase{"abc", false, -1},
                                           PortCase{"-1", false, -1}, PortCase{"0", true, 0},
                                           PortCase{"65535", true, 65535}, PortCase{"65536", false, -1},
                                           PortCase{"99999999999", false, -1}, PortCase{"", false, -1}));

TEST(Verification, KindsMapToModesAndTheConfiguredTimeOutIsPassedOn)
{
    std::vector<Call> calls;
    TDcmVerification verification(std::make_unique<RecordingVerifier>(calls));
    verification.TimeoutSeconds = 30;
    int busyStarts = 0, busyEnds = 0;
    verification.OnBusyStart = [&](TDcmVerification*) { ++busyStarts; };
    verification.OnBusyEnd = [&](TDcmVerification*) { ++busyEnds; };
    // Kinds 0, 1 and 2 become modes 2, 3 and 1; kind 7, outside that range, gets mode 1 as well.
    EXPECT_TRUE(verification.Verify("127.0.0.1", 104, 0, "ARCHIVE"));
    EXPECT_TRUE(verification.Verify("h", 0, 1, "A"));
    EXPECT_TRUE(verification.Verify("h", 1, 2, "A"));
    EXPECT_TRUE(verification.Verify("h", 1, 7, "A"));
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].mode, 2);
    EXPECT_EQ(calls[1].mode, 3);
    EXPECT_EQ(calls[2].mode, 1);
    EXPECT_EQ(calls[3].mode, 1);
    EXPECT_EQ(calls[0].host, "127.0.0.1");
    EXPECT_EQ(calls[0].port, 104);
    EXPECT_EQ(calls[0].title, "ARCHIVE");
    EXPECT_EQ(calls[0].timeout, 30);
    EXPECT_EQ(calls[1].port, 0);  // port 0 passed on as 0
    EXPECT_EQ(busyStarts, 4);
    EXPECT_EQ(busyEnds, 4);
}

TEST(Verification, WithoutObjectNothingRunsAndAThrowingObjectAnswersFalse)
{
    TDcmVerification none(nullptr);
    bool shown = false;
    none.ShowDialog = [&](TDcmVerification*) { return shown = true; };
    EXPECT_FALSE(none.Execute());
    EXPECT_FALSE(shown);
    EXPECT_FALSE(none.Verify("h", 1, 2, "A"));

    std::vector<Call> calls;
    // The raw pointer serves to set Throw after construction; ownership passes to the unique_ptr
    // below, so the test must not delete it.
    auto* object = new RecordingVerifier(calls);
    object->Throw = true;
    TDcmVerification verification{std::unique_ptr<IDcmVerificationObject>(object)};
    EXPECT_FALSE(verification.Verify("h", 1, 2, "A"));
    EXPECT_FALSE(verification.IsBusy());
}

TEST(Verification, ExecuteRefreshesTheApplicationsAndEndsBusy)
{
    std::vector<Call> calls;
    TDcmVerification verification(std::make_unique<RecordingVerifier>(calls));
    verification.OnGetApplications = [](TDcmVerification*, std::vector<dcmverification::TDcmApplicationInfo>& list) {
        list.push_back({"ARCHIVE", "10.0.0.5", 11112});
        list.push_back({"PRINTER", "printer", 104});
    };
    int shown = 0;
    verification.ShowDialog = [&](TDcmVerification* v) {
        ++shown;
        EXPECT_TRUE(v->IsBusy());  // the form's show ends it
        EXPECT_TRUE(v->IsFormOpen());
        // The nested call has to return before it reaches ShowDialog, otherwise this lambda would
        // call itself without end; shown staying at 1 confirms it.
        EXPECT_FALSE(v->Execute());  // a second run while open is refused
        v->SetBusy(false);
        return true;
    };
    EXPECT_TRUE(verification.Execute());
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(verification.IsBusy());
    ASSERT_EQ(verification.GetApplicationCount(), 2);
    dcmverification::TDcmApplicationInfo info;
    EXPECT_TRUE(verification.GetApplication(1, info));
    EXPECT_EQ(info.Name, "PRINTER");
    // Index 2 is one past the end. The failed lookup also clears info, which still held PRINTER
    // from the call before.
    EXPECT_FALSE(verification.GetApplication(2, info));
    EXPECT_EQ(info.Name, "");
    // Defaults: centred 276 x 159.
    EXPECT_EQ(verification.GetSizeInfo().Width, 276);
    EXPECT_EQ(verification.GetSizeInfo().Height, 159);
}

}  // namespace

}  // namespace dcm_verification_test
