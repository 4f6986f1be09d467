/*
 * Screens DICOM command sets in the raw bytes of a connection, so that the read completing an
 * unfit one fails before the library decodes it. A checked layer makes the connection, whose read
 * hands what arrived to the message tap; the tap finds PDU and fragment borders, gathers command
 * bytes and has them judged as fragments end. A refusal is final: the cause goes into a string
 * shared with the layer, an A-ABORT is sent, the socket is shut down and the read fails. The SCU
 * later puts that cause into the condition its caller sees.
 */
#include "dicomnet/DcmtkCommandCheck.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/scp.h"

#include "image/dicom/DcmLengthCheck.h"

namespace {

constexpr unsigned short kPeerCommandModule = 1102;  // an application module of ours
constexpr unsigned short kPeerCommandRefused = 1;

// PDU and fragment lengths travel high byte first, unlike the fields of the command set itself: 00
// 00 01 02 gives 258.
std::uint32_t BigEndian32(const unsigned char* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

unsigned Le16(const std::uint8_t* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

std::string TagText(unsigned group, unsigned element)
{
    char text[16];
    std::snprintf(text, sizeof text, "(%04X,%04X)", group, element);
    return text;
}

}  // namespace

std::string CheckDicomCommandBytes(const std::uint8_t* data, std::size_t size, bool whole)
{
    // The inner call gets exactly the limit as its size, so it cannot recurse again; WHOLE is
    // false there because the cut may fall inside an element.
    if (size > kMaxDicomCommandBytes) {
        // What is wrong within the most a command may hold names the cause.
        const std::string within = CheckDicomCommandBytes(data, kMaxDicomCommandBytes, false);
        return !within.empty() ? within
                               : "the command set is longer than " + std::to_string(kMaxDicomCommandBytes) + " bytes";
    }
    std::size_t at = 0;
    // AT never passes SIZE, since a length is compared with what is left before it is added; the
    // unsigned subtraction therefore cannot wrap.
    while (size - at >= 8) {
        const unsigned group = Le16(data + at);
        const unsigned element = Le16(data + at + 2);
        const std::uint32_t length = static_cast<std::uint32_t>(Le16(data + at + 4) | Le16(data + at + 6) << 16);
        if (group != 0x0000)
            return "the command set holds an element outside group 0000, " + TagText(group, element);
        // Tested before the length comparison, which would otherwise take FFFFFFFFH for a value
        // running past the end or, with WHOLE false, for one still to come.
        if (length == 0xFFFFFFFFu)
            return "the command set holds an element of undefined length, " + TagText(group, element);
        if (length > size - at - 8) {
            if (!whole)
                return {};
            return "a length in the command set runs past its end, " + TagText(group, element);
        }
        // An element of length 2 takes 10 bytes with its header, so the next header is read at AT
        // + 10.
        at += 8 + length;
    }
    if (!whole)
        return {};
    if (at != size)
        return "the command set ends within an element's header";
    // What the data set checks refuse (nothing a command of defined lengths
    // in group 0000 nests, but the order of its elements counts as well).
    const TDicomStructure structure = CheckDicomDataSetBytes(data, size, false, false);
    if (structure == TDicomStructure::Fits)
        return {};
    if (structure == TDicomStructure::LengthPastEnd)
        return "a length in the command set runs past its end";
    std::string text = DicomStructureCondition(structure).text();
    const std::string dataSet = "the data set";
    if (text.compare(0, dataSet.size(), dataSet) == 0)
        text.replace(0, dataSet.size(), "the command set");
    return text;
}

// ---- TDcmtkMessageTap ----

void TDcmtkMessageTap::Feed(const unsigned char* bytes, std::size_t count)
{
    while (count > 0 && Refused.empty()) {
        // A read may stop anywhere, even inside a header; the fill counts keep the part already
        // seen until the next call brings the rest.
        if (PduLeft == 0) {
            // The PDU header: type, reserved, 32-bit length.
            const std::size_t take = std::min<std::size_t>(count, 6 - PduHeadFill);
            std::memcpy(PduHead + PduHeadFill, bytes, take);
            PduHeadFill += take;
            bytes += take;
            count -= take;
            if (PduHeadFill == 6) {
                PduHeadFill = 0;
                // A PDU of length 0 leaves PduLeft at 0, so the next byte opens a new header.
                PduLeft = BigEndian32(PduHead + 2);
                InData = PduHead[0] == 0x04;
                PdvHeadFill = 0;
                PdvLeft = 0;
                MessageEnded = false;
            }
            continue;
        }
        std::size_t here = static_cast<std::size_t>(std::min<std::uint64_t>(count, PduLeft));
        if (!InData) {
            bytes += here;
            count -= here;
            PduLeft -= here;
            continue;
        }
        if (PdvLeft == 0) {
            // The fragment's header: 32-bit length, context, control byte.
            if (MessageEnded)
                PastMessageEnd = true;
            const std::size_t take = std::min<std::size_t>(here, 6 - PdvHeadFill);
            std::memcpy(PdvHead + PdvHeadFill, bytes, take);
            PdvHeadFill += take;
            bytes += take;
            count -= take;
            PduLeft -= take;
            if (PdvHeadFill == 6) {
                PdvHeadFill = 0;
                const std::uint32_t length = BigEndian32(PdvHead);
                if (length < 2) {
                    InData = false;  // the rest of the PDU is passed over
                    continue;
                }
                // The length counts the context ID and the control byte too: a length of 10 leaves
                // 8 bytes of content.
                PdvLeft = length - 2;
                PdvCommand = (PdvHead[5] & 0x01) != 0;
                PdvLast = (PdvHead[5] & 0x02) != 0;
                // A fragment without content never gets to the end of the loop body, so it is
                // closed here.
                if (PdvLeft == 0)
                    EndFragment();
            }
            continue;
        }
        here = static_cast<std::size_t>(std::min<std::uint64_t>(here, PdvLeft));
        if (PdvCommand) {
            // A command past the most one may hold is refused at once, also
            // within a fragment.
            const std::size_t keep = std::min(here, kMaxDicomCommandBytes + 1 - Command.size());
            // One byte over the limit is enough to show the excess. Command holds at most the
            // limit at this point, so the room computed above is at least 1.
            Command.append(reinterpret_cast<const char*>(bytes), keep);
            if (Command.size() > kMaxDicomCommandBytes) {
                Refused = CheckDicomCommandBytes(reinterpret_cast<const std::uint8_t*>(Command.data()),
                                                 Command.size(), false);
                // The swap gives the memory back as well, which clear need not do.
                std::string().swap(Command);
                return;
            }
        }
        bytes += here;
        count -= here;
        PduLeft -= here;
        PdvLeft -= here;
        if (PdvLeft == 0)
            EndFragment();
    }
}

bool TDcmtkMessageTap::TakeInstanceUid(std::string& uid)
{
    uid.clear();
    if (Waiting.empty())
        return false;
    const bool known = Waiting.front().first;
    uid = std::move(Waiting.front().second);
    Waiting.pop_front();
    return known;
}

void TDcmtkMessageTap::EndFragment()
{
    if (PdvCommand) {
        // Every fragment is checked as it ends, so that what is wrong in a
        // long command's first fragments ends it before the others come.
        Refused = CheckDicomCommandBytes(reinterpret_cast<const std::uint8_t*>(Command.data()), Command.size(),
                                         PdvLast);
        if (!Refused.empty()) {
            std::string().swap(Command);
            return;
        }
    }
    // The bytes of a command whose last fragment is still to come stay in Command, and the next
    // fragment is appended to them.
    if (!PdvLast)
        return;
    if (!PdvCommand) {
        MessageEnded = true;
        return;
    }
    std::string uid;
    bool withoutDataSet = false;
    const bool known = ReadCommand(uid, withoutDataSet);
    MessageEnded = withoutDataSet;
    if (Waiting.size() < kMaxWaiting)
        Waiting.emplace_back(known, std::move(uid));
    else
        Waiting.clear();
    Command.clear();
}

// The command's (0000,1000), and whether its Command Data Set Type
// (0000,0800) announces no data set (0101H); the command is whole and
// checked. False when it holds no (0000,1000).
bool TDcmtkMessageTap::ReadCommand(std::string& uid, bool& withoutDataSet) const
{
    bool found = false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(Command.data());
    for (std::size_t at = 0; Command.size() - at >= 8;) {
        const std::uint32_t length = static_cast<std::uint32_t>(Le16(bytes + at + 4) | Le16(bytes + at + 6) << 16);
        if (length > Command.size() - at - 8)
            return found;
        if (Le16(bytes + at) == 0x0000 && Le16(bytes + at + 2) == 0x1000) {
            uid = Command.substr(at + 8, length);
            // A UID of odd length is sent with one byte of padding: "1.2.3" arrives as six bytes
            // and leaves here as five characters.
            while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
                uid.pop_back();
            found = true;
        } else if (Le16(bytes + at) == 0x0000 && Le16(bytes + at + 2) == 0x0800 && length == 2) {
            // The test for length 2 above guarantees that both bytes read here belong to this
            // element.
            withoutDataSet = Le16(bytes + at + 8) == 0x0101;
        }
        at += 8 + length;
    }
    return found;
}

// ---- TDcmtkCheckedConnection ----

TDcmtkCheckedConnection::TDcmtkCheckedConnection(DcmNativeSocketType socket, std::shared_ptr<std::string> fault)
    : DcmTCPConnection(socket), Socket(socket), FaultNote(fault ? std::move(fault) : std::make_shared<std::string>())
{
}

ssize_t TDcmtkCheckedConnection::read(void* buf, size_t nbyte)
{
    if (!Tap.Refusal().empty()) {
        errno = ECONNRESET;
        return -1;
    }
    return Checked(buf, DcmTCPConnection::read(buf, nbyte));
}

ssize_t TDcmtkCheckedConnection::Checked(const void* buf, ssize_t got)
{
    // Remembered before the tap is fed, so that only the read that brings the refusal aborts the
    // association; later ones just fail.
    const bool refusedBefore = !Tap.Refusal().empty();
    if (got > 0 && !refusedBefore)
        Tap.Feed(static_cast<const unsigned char*>(buf), static_cast<std::size_t>(got));
    // An end of the stream or a failed read leaves here as it came, with the errno of the read
    // untouched.
    if (Tap.Refusal().empty())
        return got;
    if (!refusedBefore)
        Refuse(Tap.Refusal());
    // Set last, since the send and the shutdown within Refuse may change errno.
    errno = ECONNRESET;
    return -1;
}

void TDcmtkCheckedConnection::Refuse(const std::string& why)
{
    if (FaultNote->empty())
        *FaultNote = why;
    AbortAsProvider(0);  // reason not specified
}

void TDcmtkCheckedConnection::AbortAsProvider(unsigned char reason)
{
    // Ten bytes: type 7, a length of 4, source 2 for the service provider, then the reason.
    // MSG_NOSIGNAL keeps a peer that is already gone from raising SIGPIPE; the result is dropped
    // because the socket is shut down next either way.
    const unsigned char abort[] = {0x07, 0, 0, 0, 0, 4, 0, 0, 2, reason};
    (void)::send(Socket, abort, sizeof abort, MSG_NOSIGNAL);
    ShutDown();
}

// Both directions end, but the descriptor stays open: a thread waiting on it wakes, and its number
// cannot be given to another socket meanwhile.
void TDcmtkCheckedConnection::ShutDown() { ::shutdown(Socket, SHUT_RDWR); }

// ---- layer, SCU ----

DcmTransportConnection* TDcmtkCheckedLayer::createConnection(DcmNativeSocketType openSocket,
                                                             OFBool /*useSecureLayer*/)
{
    // A new string for each connection, so that the holder of an earlier one still reads that
    // connection's own cause.
    Fault = std::make_shared<std::string>();
    return new TDcmtkCheckedConnection(openSocket, Fault);
}

OFCondition DcmtkCheckCommands(T_ASC_Network* network, TDcmtkCheckedLayer*& layer)
{
    layer = nullptr;
    if (!network)
        return ASC_NULLKEY;
    auto* made = new TDcmtkCheckedLayer;
    // The last argument hands the layer's ownership to the network. When the call fails the layer
    // is still ours, hence the delete below.
    const OFCondition cond = ASC_setTransportLayer(network, made, 1);
    if (cond.bad()) {
        delete made;
        return cond;
    }
    layer = made;
    return cond;
}

OFCondition TDcmtkCheckedScu::initNetwork()
{
    // The base call creates the network, which has to exist before a layer can be put under it.
    OFCondition cond = DcmSCU::initNetwork();
    if (cond.good())
        cond = DcmtkCheckCommands(DcmtkNetworkOf(*this), Layer);
    return cond;
}

OFCondition TDcmtkCheckedScu::Explained(const OFCondition& cond) const
{
    // Layer stays null until initNetwork has succeeded; before that there is no cause to look for.
    if (cond.good() || !Layer)
        return cond;
    const std::shared_ptr<const std::string> fault = Layer->LastFault();
    if (!fault || fault->empty())
        return cond;
    return OFCondition(kPeerCommandModule, kPeerCommandRefused, OF_error,
                       ("a command was refused: " + *fault).c_str());
}

bool IsPeerCommandRefusal(const OFCondition& cond)
{
    return cond.bad() && cond.module() == kPeerCommandModule && cond.code() == kPeerCommandRefused;
}
