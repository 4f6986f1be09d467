#pragma once
// Every command a peer sends to the program (a response to its query,
// retrieve, store, print or commitment request; a request to the storage
// SCP or the commitment port) is checked in the bytes of its connection
// before the DICOM library reads it. The library decodes a command set as a
// data set of any content, calling itself for every sequence it meets: a
// command nested some thousands deep ends the program on the stack of the
// thread that receives it. A command set travels in implicit VR little
// endian and holds elements of group 0000 of defined lengths, never a
// sequence: a command that holds anything else is refused, the association
// aborted, and the cause kept for whoever reports it.
//
// Every association of the program reads through a TDcmtkCheckedConnection:
// the clients' (TDcmtkCheckedScu), the commitment port's
// (DcmtkCheckCommands) and the storage SCP's, whose connection adds its
// deadlines and guards to it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmnet/dcmlayer.h"
#include "dcmtk/dcmnet/dcmtrans.h"
#include "dcmtk/dcmnet/scu.h"

class DcmSCP;

// The most bytes a command set may hold (one is some hundred bytes).
constexpr std::size_t kMaxDicomCommandBytes = 64 * 1024;

// What makes the SIZE bytes of a command set unfit for the library ("" when
// nothing does): an element outside group 0000, one of undefined length, a
// length past the end, more than kMaxDicomCommandBytes (named so when its
// first kMaxDicomCommandBytes show nothing else), or what the data set
// checks refuse (DcmLengthCheck.h). With WHOLE false the bytes are the start
// of a command whose other fragments are still to come: only what is wrong
// in them already is told.
std::string CheckDicomCommandBytes(const std::uint8_t* data, std::size_t size, bool whole = true);

// Follows the bytes a connection reads as they come: the PDUs by their
// lengths, the fragments (PDVs) of a P-DATA-TF PDU by theirs. A command's
// fragments are gathered and checked (CheckDicomCommandBytes) as each
// arrives, the data set's are passed over; where the bytes make no sense
// otherwise the library refuses them itself.
//
// It also keeps, for the storage SCP, the Affected SOP Instance UID
// (0000,1000) of every command as it was sent (the library takes blanks and
// line ends out of a UID it reads), in the order of the commands, and marks
// a PDU that holds a fragment after the end of a message (its data set's
// last fragment, or its command's when the command announces no data set).
class TDcmtkMessageTap {
public:
    void Feed(const unsigned char* bytes, std::size_t count);

    // Why a command was refused ("" while none was). The bytes that
    // complete a refused command, and all after them, are not for the
    // library.
    const std::string& Refusal() const { return Refused; }

    // Whether a PDU held a fragment after the end of a message in it.
    bool HeldFragmentPastMessageEnd() const { return PastMessageEnd; }

    // Takes the next whole command's (0000,1000) as it was sent, its padding
    // (trailing NULs and blanks) taken off: false when there is no command
    // waiting, or it had none.
    bool TakeInstanceUid(std::string& uid);

private:
    // Whole commands the library has not handed over yet; past this many
    // (which the library never leaves) they are no longer told.
    static constexpr std::size_t kMaxWaiting = 256;

    void EndFragment();
    bool ReadCommand(std::string& uid, bool& withoutDataSet) const;

    unsigned char PduHead[6] = {};
    std::size_t PduHeadFill = 0;
    std::uint64_t PduLeft = 0;
    bool InData = false;
    unsigned char PdvHead[6] = {};
    std::size_t PdvHeadFill = 0;
    std::uint64_t PdvLeft = 0;
    bool PdvCommand = false;
    bool PdvLast = false;
    std::string Command;
    std::string Refused;
    bool MessageEnded = false;    // a message ended in the PDU being read
    bool PastMessageEnd = false;  // a fragment followed the end of a message in its PDU
    std::deque<std::pair<bool, std::string>> Waiting;
};

// A TCP connection whose reads go through a TDcmtkMessageTap: the read that
// would hand the library the bytes of a refused command fails instead, after
// an A-ABORT went out and the socket was shut down; the cause stays in
// ByteFault.
class TDcmtkCheckedConnection : public DcmTCPConnection {
public:
    explicit TDcmtkCheckedConnection(DcmNativeSocketType socket,
                                     std::shared_ptr<std::string> fault = std::make_shared<std::string>());

    ssize_t read(void* buf, size_t nbyte) override;

    // Sends an A-ABORT of the service provider with the reason (PS3.8
    // 9.3.8) and ends the connection: the library's reads and waits on it
    // end at once.
    void AbortAsProvider(unsigned char reason);
    void ShutDown();

    // What ended the association in the bytes it sent ("" when nothing did),
    // kept by whoever holds it past the connection: the library frees a
    // connection whose read failed inside its own calls.
    std::shared_ptr<const std::string> ByteFault() const { return FaultNote; }

protected:
    // Takes GOT bytes just read into BUF through the tap: GOT, or -1 (errno
    // ECONNRESET) when they complete a refused command or follow one.
    ssize_t Checked(const void* buf, ssize_t got);
    // Ends the association for WHY (kept when no cause was kept before).
    void Refuse(const std::string& why);

    TDcmtkMessageTap Tap;
    DcmNativeSocketType Socket;
    std::shared_ptr<std::string> FaultNote;
};

// Makes a checked connection of every socket; each one's cause is the
// layer's LastFault until the next connection is made.
class TDcmtkCheckedLayer : public DcmTransportLayer {
public:
    DcmTransportConnection* createConnection(DcmNativeSocketType openSocket, OFBool useSecureLayer) override;
    std::shared_ptr<const std::string> LastFault() const { return Fault; }

private:
    std::shared_ptr<std::string> Fault = std::make_shared<std::string>();
};

// Puts a checked layer under NETWORK, which takes it over; LAYER is left
// pointing to it (null on failure).
OFCondition DcmtkCheckCommands(T_ASC_Network* network, TDcmtkCheckedLayer*& layer);

// The network of the library's SCU or SCP (null while none is made): the
// library keeps it to itself.
T_ASC_Network* DcmtkNetworkOf(DcmSCU& scu);
T_ASC_Network* DcmtkNetworkOf(DcmSCP& scp);

// The program's SCU: its network reads through a checked layer.
class TDcmtkCheckedScu : public DcmSCU {
public:
    OFCondition initNetwork() override;

    // COND, or when the association ended on a refused command, a
    // condition naming the cause ("a command was refused: the command set
    // holds an element outside group 0000, (0008,1115)").
    OFCondition Explained(const OFCondition& cond) const;

private:
    TDcmtkCheckedLayer* Layer = nullptr;
};

// True for a condition TDcmtkCheckedScu::Explained names a refused command in.
bool IsPeerCommandRefusal(const OFCondition& cond);
