#pragma once
// The DCMTK back ends of the DICOM network front ends: association set-up
// from the network configuration, C-ECHO, C-STORE of data sets over one
// association per series, C-FIND and C-MOVE, and an in-process storage SCP
// thread. Every wait has the configuration's time-out; every failure answers
// false with DCMTK's condition text as details.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dicomnet/DcmNetConfig.h"
#include "dicomnet/DcmVerification.h"
#include "dicomnet/DcmtkStorageScp.h"

class DcmDataset;
class DcmItem;

// Keeps the toolkit's own log quiet (fatal messages only) and, once,
// turns Nagle's algorithm off (below).
void DcmtkQuiet();
// Sends small messages at once: the toolkit's network layer keeps Nagle's
// algorithm on unless TCP_NODELAY is set in the environment, and every
// C-STORE then waits for the peer's delayed acknowledgement (tens of
// milliseconds per object). A TCP_NODELAY the user set stays as it is.
void DcmtkNoDelayUnlessSet();

// ---- Data sets and their XML (dicom_item) ----
// The item as data set XML; pixel data left out when asked. (Answers arrive
// on the network worker's thread, where the process-wide stream of the DICOM
// toolkit is not used; data set XML becomes a stream through TDcmStream.)
std::string DcmItemToXml(DcmItem& item, bool skipPixelData);
// The same, each list of elements and items walked once; false (xml "") when
// CANCELLED (null: never) is set while it converts.
bool DcmItemToXml(DcmItem& item, bool skipPixelData, const std::atomic<bool>* cancelled, std::string& xml);

// ---- Results ----
struct TDcmNetStatus {
    bool Ok = false;
    std::string Details;  // DCMTK's condition or the peer's status
};

// C-ECHO to the node.
TDcmNetStatus DcmtkEcho(const TDcmNetSettings& config, const TDcmNetNode& node, const std::atomic<bool>* cancelled);

// One C-STORE per data set over one association; the statuses of the
// responses (0 success, 0xB... warning) come back per data set (-1 when none
// arrived). Ok when the association worked; each data set's own outcome is
// in statuses. A data set of a class the node accepted no context for is not
// sent (-1) while the others are, and the result is not Ok, naming the class.
// An association refused as a whole names the classes proposed. answered(i), when given, is called once data set i has its
// response; the data set is not touched after that, so the caller may free it.
// statusDetails, when given, gets per data set the words of a response other
// than success: the status, its meaning and the peer's Error Comment
// (DescribeDimseStatus); "" for success or no response.
TDcmNetStatus DcmtkStoreDatasets(const TDcmNetSettings& config, const TDcmNetNode& node,
                                 const std::vector<DcmDataset*>& datasets, std::vector<int>& statuses,
                                 const std::atomic<bool>* cancelled,
                                 const std::function<void(std::size_t)>& answered = {},
                                 std::vector<std::string>* statusDetails = nullptr);

// C-STOREs over one association of data sets that come while it is open:
// next() waits for the next one and answers null when there is none more.
// The association offers sopClass; a data set of another class is not sent
// but handed back in refused (and the association ends there). answered(i,
// status, detail) is called for the i-th data set sent once its response is
// there (-1: none came); detail as statusDetails above.
TDcmNetStatus DcmtkStoreDatasetsAsTheyCome(const TDcmNetSettings& config, const TDcmNetNode& node,
                                           const std::string& sopClass, const std::function<DcmDataset*()>& next,
                                           const std::function<void(std::size_t, int, const std::string&)>& answered,
                                           DcmDataset*& refused);

// The answers of one C-FIND that are kept: at one answer more the query is
// stopped (C-CANCEL) and the answers kept are its result.
constexpr std::size_t kMaxDcmFindAnswers = 10000;

// C-FIND with the identifier on the information model (the SOP class UID of
// the find); every answer's identifier as data set XML. The identifier's
// texts are UTF-8; they are encoded and their set declared before they go
// out (DicomCharacterSet.h), and answers are decoded by theirs. Every
// answer's data set is received as bytes and checked before the library
// reads it (DcmtkPeerDataSet.h): one that is refused fails the query with
// its cause, and no answer is kept. Past kMaxDcmFindAnswers answers the
// query is stopped with a C-CANCEL and succeeds with the answers kept;
// stoppedAtBound (when given) tells so. Cancel also ends the conversion of
// an answer under way.
TDcmNetStatus DcmtkFind(const TDcmNetSettings& config, const TDcmNetNode& node, const std::string& sopClass,
                        DcmDataset& identifier, std::vector<std::string>& answers, const std::atomic<bool>* cancelled,
                        bool* stoppedAtBound = nullptr);

// C-MOVE of the identifier's objects to the destination title. A
// response's data set is checked as a C-FIND answer's is.
TDcmNetStatus DcmtkMove(const TDcmNetSettings& config, const TDcmNetNode& node, const std::string& sopClass,
                        const std::string& destinationTitle, DcmDataset& identifier, int& completed,
                        const std::atomic<bool>* cancelled);

// A SOP instance UID fit for a file name: 1 to 64 characters of digits and
// dots, no empty component, no leading zero in a component of several digits.
bool IsValidSopInstanceUid(const std::string& uid);

// The verification object over DCMTK's C-ECHO: the echo runs off the calling
// thread through TDcmNetTask (the application's wait function shows the
// progress with Cancel); the outcome goes to OnOutcome.
class TDcmtkVerificationObject : public IDcmVerificationObject {
public:
    explicit TDcmtkVerificationObject(std::function<TDcmNetSettings()> config);
    bool Verify(const std::string& host, long port, const std::string& applicationTitle, long mode,
                long timeoutSeconds) override;

private:
    std::function<TDcmNetSettings()> Config;
};
