/*
 * Collects pages as 8-bit grey images and prints them together as one film on a DICOM printer.
 * AddImage and SetPrintProperty fill the control's state; StartPrinting copies that state into a
 * TJob and has RunJob work on the copy inside a TDcmNetTask. RunJob keeps a fixed order, as later
 * steps need UIDs from earlier answers: film session, film box, image boxes, print action,
 * deletion of the session. TDcmtkPrintScu sends each of these requests through Exchange, which
 * waits for the matching response. A request can fail by its condition or by the printer's status,
 * so both are checked up to the print action.
 */
#include "dicomnet/DcmtkPrintControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/dul.h"
#include "dcmtk/dcmnet/scu.h"

#include "dicomnet/DcmNetRefusal.h"
#include "dicomnet/DcmNetTask.h"
#include "image/dicom/DicomCharacterSet.h"
#include "image/dicom/DicomLibraryCall.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkCommandCheck.h"
#include "dicomnet/DcmtkPeerDataSet.h"

namespace {
// A text field of the film record: UTF-8, cut to the field's bytes; a
// character that the cut split is left out whole.
std::string FieldText(const TDcmFilmRecord& film, std::size_t at, std::size_t size)
{
    const char* begin = reinterpret_cast<const char*>(film.data() + at);
    // A text that fills its field has no terminating NUL, so the length is bounded by the field's
    // size.
    std::string text(begin, strnlen(begin, size));
    std::size_t start = text.size();
    // Steps back over the continuation bytes (10xxxxxx) at the end, so that text[start - 1] is the
    // byte that begins the last character.
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
        // The lead byte tells how many bytes its character needs. For "A" followed by C3 alone,
        // start is 2, the length is 2 and only 1 byte is there, so the text is cut to "A"; with C3
        // A9 both bytes are there and the text stays.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (text.size() - (start - 1) < length)
            text.resize(start - 1);
    }
    return text;
}

// The UTF-8 text with every character outside ASCII as "?".
std::string PrintTextInAscii(const std::string& utf8)
{
    std::string ascii;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A character's lead byte gives the one "?", its continuation bytes give nothing: C3 A9
        // becomes a single "?", so the text keeps its number of characters.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
            ascii += static_cast<char>(c);
        else if ((c & 0xC0) != 0x80)
            ascii += '?';
    }
    return ascii;
}

// Reads four bytes in the machine's own byte order. They are copied rather than read through a
// pointer cast, as the record is a byte array with no alignment promised for an int. The caller
// keeps at + 4 within the record.
std::int32_t FieldInt(const TDcmFilmRecord& film, std::size_t at)
{
    std::int32_t value = 0;
    std::memcpy(&value, film.data() + at, 4);
    return value;
}

// An empty text leaves the attribute out of the data set instead of sending it without a value.
void PutIfSet(DcmDataset& d, const DcmTagKey& key, const std::string& value)
{
    if (!value.empty())
        d.putAndInsertString(key, value.c_str());
}

// The film session's attributes from the film record; its texts declared in
// the set they need, or, for a printer that takes no Specific Character Set,
// in ASCII.
void FillFilmSession(DcmDataset& session, const TDcmFilmRecord& film, bool asciiOnly)
{
    // The data set may hold an earlier filling (the ASCII retry below and the one in RunJob),
    // whose Specific Character Set must not stay.
    session.clear();
    auto text = [asciiOnly](const std::string& utf8) { return asciiOnly ? PrintTextInAscii(utf8) : utf8; };
    // A count of 0 or less in the record is sent as one copy.
    session.putAndInsertString(DCM_NumberOfCopies, std::to_string(std::max(1, FieldInt(film, 4))).c_str());
    // The text fields follow one another: 8 + 16 = 24, 24 + 16 = 40, 40 + 16 = 56, and the label's
    // 64 bytes end at 120, where RunJob reads on for the film box.
    PutIfSet(session, DCM_PrintPriority, text(FieldText(film, 8, 16)));
    PutIfSet(session, DCM_MediumType, text(FieldText(film, 24, 16)));
    PutIfSet(session, DCM_FilmDestination, text(FieldText(film, 40, 16)));
    PutIfSet(session, DCM_FilmSessionLabel, text(FieldText(film, 56, 64)));
    // When the texts cannot be encoded, the session is filled again in ASCII. That call passes
    // true and so skips this test, which limits the recursion to one step.
    if (!asciiOnly && !EncodeDicomTexts(session))
        FillFilmSession(session, film, true);
}

// All that RunJob needs, held by value: a cancelled job may still be running after StartPrinting
// has returned, so it must not refer to the control's members.
struct TJob {
    TDcmNetSettings Config;
    TDcmFilmRecord Film;
    std::string DisplayFormat;
    int Slots = 1;
    // The width of the film's grid, taken from CountA; RunJob turns a page's column and row into
    // an image box index with it.
    int Columns = 1;
    std::vector<TDcmtkPrintControl::TPage> Pages;
    // When false, no page sends a Requested Image Size.
    bool RequestedSize = true;
};

// The print SCU over the Basic Grayscale Print Management Meta SOP Class.
// Every data set the printer sends (the attributes of an N-CREATE, N-SET or
// N-ACTION response, an event report's) is received as bytes and checked
// before the library reads it (DcmtkPeerDataSet.h).
class TDcmtkPrintScu : public TDcmtkCheckedScu {
public:
    // The request's condition; STATUS and OUT (null when the response has no
    // data set) as the printer answered. A data set that is refused fails
    // the request with its cause.
    OFCondition Create(const char* sopClass, OFString& instance, DcmDataset* attributes, Uint16& status,
                       std::unique_ptr<DcmDataset>& out)
    {
        T_DIMSE_Message request = Request(DIMSE_N_CREATE_RQ);
        T_DIMSE_N_CreateRQ& create = request.msg.NCreateRQ;
        create.MessageID = NextMessageId();
        OFStandard::strlcpy(create.AffectedSOPClassUID, sopClass, sizeof create.AffectedSOPClassUID);
        // Without an instance UID the field is left out and the printer chooses one. The field is
        // optional in the command, so its flag in opts has to be set for it to be sent.
        if (!instance.empty()) {
            OFStandard::strlcpy(create.AffectedSOPInstanceUID, instance.c_str(), sizeof create.AffectedSOPInstanceUID);
            create.opts = O_NCREATE_AFFECTEDSOPINSTANCEUID;
        }
        create.DataSetType = attributes ? DIMSE_DATASET_PRESENT : DIMSE_DATASET_NULL;
        T_DIMSE_Message response;
        const OFCondition cond = Exchange(request, create.MessageID, attributes, DIMSE_N_CREATE_RSP, response, out);
        if (cond.bad())
            return cond;
        status = response.msg.NCreateRSP.DimseStatus;
        // The printer's UID replaces the caller's; when the response names none, INSTANCE keeps
        // what was passed in.
        if (response.msg.NCreateRSP.opts & O_NCREATE_AFFECTEDSOPINSTANCEUID)
            instance = response.msg.NCreateRSP.AffectedSOPInstanceUID;
        return cond;
    }
    // A good condition says only that a matching response came; whether the printer did what was
    // asked is in STATUS, which is left unchanged when the condition is bad.
    OFCondition Set(const char* sopClass, const char* instance, DcmDataset* modifications, Uint16& status,
                    std::unique_ptr<DcmDataset>& out)
    {
        T_DIMSE_Message request = Request(DIMSE_N_SET_RQ);
        T_DIMSE_N_SetRQ& set = request.msg.NSetRQ;
        set.MessageID = NextMessageId();
        OFStandard::strlcpy(set.RequestedSOPClassUID, sopClass, sizeof set.RequestedSOPClassUID);
        OFStandard::strlcpy(set.RequestedSOPInstanceUID, instance, sizeof set.RequestedSOPInstanceUID);
        set.DataSetType = modifications ? DIMSE_DATASET_PRESENT : DIMSE_DATASET_NULL;
        T_DIMSE_Message response;
        const OFCondition cond = Exchange(request, set.MessageID, modifications, DIMSE_N_SET_RSP, response, out);
        if (cond.good())
            status = response.msg.NSetRSP.DimseStatus;
        return cond;
    }
    OFCondition Action(const char* sopClass, const char* instance, Uint16 actionType, Uint16& status,
                       std::unique_ptr<DcmDataset>& out)
    {
        T_DIMSE_Message request = Request(DIMSE_N_ACTION_RQ);
        T_DIMSE_N_ActionRQ& action = request.msg.NActionRQ;
        action.MessageID = NextMessageId();
        OFStandard::strlcpy(action.RequestedSOPClassUID, sopClass, sizeof action.RequestedSOPClassUID);
        OFStandard::strlcpy(action.RequestedSOPInstanceUID, instance, sizeof action.RequestedSOPInstanceUID);
        action.ActionTypeID = actionType;
        action.DataSetType = DIMSE_DATASET_NULL;
        T_DIMSE_Message response;
        const OFCondition cond = Exchange(request, action.MessageID, nullptr, DIMSE_N_ACTION_RSP, response, out);
        if (cond.good())
            status = response.msg.NActionRSP.DimseStatus;
        return cond;
    }
    OFCondition Delete(const char* sopClass, const char* instance, Uint16& status)
    {
        T_DIMSE_Message request = Request(DIMSE_N_DELETE_RQ);
        T_DIMSE_N_DeleteRQ& remove = request.msg.NDeleteRQ;
        remove.MessageID = NextMessageId();
        OFStandard::strlcpy(remove.RequestedSOPClassUID, sopClass, sizeof remove.RequestedSOPClassUID);
        OFStandard::strlcpy(remove.RequestedSOPInstanceUID, instance, sizeof remove.RequestedSOPInstanceUID);
        remove.DataSetType = DIMSE_DATASET_NULL;
        T_DIMSE_Message response;
        // A data set that comes with the response is still read off the association by Exchange,
        // then dropped with this pointer.
        std::unique_ptr<DcmDataset> out;
        const OFCondition cond = Exchange(request, remove.MessageID, nullptr, DIMSE_N_DELETE_RSP, response, out);
        if (cond.good())
            status = response.msg.NDeleteRSP.DimseStatus;
        return cond;
    }
    // A time-out of 0 or less becomes 30 seconds.
    void SetDataTimeout(int seconds) { DataTimeout = seconds > 0 ? seconds : 30; }

private:
    // The message is zeroed, so optional fields count as absent and UIDs as empty until the caller
    // sets them.
    static T_DIMSE_Message Request(T_DIMSE_Command field)
    {
        T_DIMSE_Message message;
        std::memset(&message, 0, sizeof message);
        message.CommandField = field;
        return message;
    }
    // Takes the number from the association's own counter, so that a response can be matched to
    // its request by the id it answers.
    Uint16 NextMessageId()
    {
        T_ASC_Association* assoc = DcmtkAssociationOf(*this);
        return assoc ? assoc->nextMsgID++ : 1;
    }
    // The message body is a union: only the member that belongs to CommandField may be read. For a
    // command other than these four responses the result is false and the outputs stay as they
    // were.
    static bool ResponseFields(const T_DIMSE_Message& response, Uint16& answered, T_DIMSE_DataSetType& type)
    {
        switch (response.CommandField) {
        case DIMSE_N_CREATE_RSP:
            answered = response.msg.NCreateRSP.MessageIDBeingRespondedTo;
            type = response.msg.NCreateRSP.DataSetType;
            return true;
        case DIMSE_N_SET_RSP:
            answered = response.msg.NSetRSP.MessageIDBeingRespondedTo;
            type = response.msg.NSetRSP.DataSetType;
            return true;
        case DIMSE_N_ACTION_RSP:
            answered = response.msg.NActionRSP.MessageIDBeingRespondedTo;
            type = response.msg.NActionRSP.DataSetType;
            return true;
        case DIMSE_N_DELETE_RSP:
            answered = response.msg.NDeleteRSP.MessageIDBeingRespondedTo;
            type = response.msg.NDeleteRSP.DataSetType;
            return true;
        default:
            return false;
        }
    }
    // Sends the request on the meta class's context and waits for its
    // response; the printer's event reports meanwhile are answered (their
    // data sets checked and left).
    OFCondition Exchange(T_DIMSE_Message& request, Uint16 messageId, DcmDataset* dataset, T_DIMSE_Command expected,
                         T_DIMSE_Message& response, std::unique_ptr<DcmDataset>& out)
    {
        // RunJob passes the same pointer to request after request; a data set of an earlier
        // response must not pass for this one's.
        out.reset();
        // The empty transfer syntax accepts whichever one was negotiated. Film session, film box
        // and image box requests all travel on this one context, though their commands name their
        // own SOP classes.
        const T_ASC_PresentationContextID id =
            findAnyPresentationContextID(UID_BasicGrayscalePrintManagementMetaSOPClass, "");
        if (id == 0)
            return DIMSE_NOVALIDPRESENTATIONCONTEXTID;
        OFCondition cond = GuardedDicomCall([&] { return sendDIMSEMessage(id, &request, dataset); });
        if (cond.bad())
            return cond;
        for (;;) {
            T_ASC_PresentationContextID presId = 0;
            std::memset(&response, 0, sizeof response);
            cond = GuardedDicomCall([&] { return receiveDIMSECommand(&presId, &response, nullptr); });
            if (cond.bad())
                return Explained(cond);
            // A printer may report an event between the request and its response. The report is
            // answered on the context it came on, and the wait for the response goes on.
            if (response.CommandField == DIMSE_N_EVENT_REPORT_RQ) {
                cond = AnswerEventReport(presId, response.msg.NEventReportRQ);
                if (cond.bad())
                    return cond;
                continue;
            }
            Uint16 answered = 0;
            T_DIMSE_DataSetType type = DIMSE_DATASET_NULL;
            // The order matters: ResponseFields has to fill ANSWERED before it is compared. A
            // response of the right kind to another message, say to 6 when 7 was sent, ends the
            // exchange as well.
            if (response.CommandField != expected || !ResponseFields(response, answered, type) ||
                answered != messageId)
                return DIMSE_BADCOMMANDTYPE;
            if (type == DIMSE_DATASET_NULL)
                return EC_Normal;
            // The data set follows its command on the association and has to be read before
            // another command can be received.
            return DcmtkReceivePeerDataSet(DcmtkAssociationOf(*this), DataTimeout, presId, out);
        }
    }
    // REPORT refers into the response message that Exchange is using, so the answer is built in a
    // message of its own. The report's data set, when announced, is taken off the association
    // first; if that fails, no answer is sent.
    OFCondition AnswerEventReport(T_ASC_PresentationContextID presId, const T_DIMSE_N_EventReportRQ& report)
    {
        std::unique_ptr<DcmDataset> data;
        if (report.DataSetType != DIMSE_DATASET_NULL) {
            const OFCondition cond = DcmtkReceivePeerDataSet(DcmtkAssociationOf(*this), DataTimeout, presId, data);
            if (cond.bad())
                return cond;
        }
        T_DIMSE_Message answer = Request(DIMSE_N_EVENT_REPORT_RSP);
        T_DIMSE_N_EventReportRSP& rsp = answer.msg.NEventReportRSP;
        rsp.MessageIDBeingRespondedTo = report.MessageID;
        OFStandard::strlcpy(rsp.AffectedSOPClassUID, report.AffectedSOPClassUID, sizeof rsp.AffectedSOPClassUID);
        OFStandard::strlcpy(rsp.AffectedSOPInstanceUID, report.AffectedSOPInstanceUID,
                            sizeof rsp.AffectedSOPInstanceUID);
        rsp.EventTypeID = report.EventTypeID;
        rsp.DimseStatus = STATUS_Success;
        rsp.DataSetType = DIMSE_DATASET_NULL;
        // These fields are optional in the response; without their flags the values set above
        // would not be sent.
        rsp.opts = O_NEVENTREPORT_AFFECTEDSOPCLASSUID | O_NEVENTREPORT_AFFECTEDSOPINSTANCEUID |
                   O_NEVENTREPORT_EVENTTYPEID;
        return GuardedDicomCall([&] { return sendDIMSEMessage(presId, &answer, nullptr); });
    }

    // In seconds, and for data sets only; the wait for a command follows the time-out set with
    // setDIMSETimeout.
    int DataTimeout = 30;
};

// The words of a failed request: the refusal of a data set the printer sent
// names its cause.
std::string PrintFailure(const OFCondition& cond)
{
    return IsPeerDataSetRefusal(cond) ? std::string("an answer was refused: ") + cond.text()
                                      : std::string(cond.text());
}

// Runs the whole job on one association. Each return of false has set ERROR first; on success
// ERROR is left untouched.
bool RunJob(const TJob& job, std::string& error)
{
    DcmtkQuiet();
    const TDcmNetNode& node = job.Config.PrintNode;
    const Uint32 timeout = static_cast<Uint32>(job.Config.TimeoutSeconds > 0 ? job.Config.TimeoutSeconds : 30);
    TDcmtkPrintScu printer;
    printer.setAETitle(job.Config.AETitle.c_str());
    printer.setPeerHostName(node.Host.c_str());
    printer.setPeerPort(static_cast<Uint16>(node.Port));
    printer.setPeerAETitle(node.Title.c_str());
    printer.setMaxReceivePDULength(16384);
    printer.setACSETimeout(timeout);
    // The DIMSE time-out takes effect only in non-blocking mode; in blocking mode a silent printer
    // would be waited for without end.
    printer.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    printer.setDIMSETimeout(timeout);
    printer.setConnectionTimeout(static_cast<Sint32>(timeout));
    printer.setVerbosePCMode(OFFalse);
    printer.SetDataTimeout(static_cast<int>(timeout));
    // A global of the library, not a setting of this printer object: it applies to other
    // connections the process opens as well.
    dcmConnectionTimeout.set(static_cast<Sint32>(timeout));
    OFList<OFString> syntaxes;
    // Uncompressed syntaxes only, as the pages are sent as plain pixel values.
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_BigEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    printer.addPresentationContext(UID_BasicGrayscalePrintManagementMetaSOPClass, syntaxes);
    OFCondition cond = printer.initNetwork();
    if (cond.good())
        cond = printer.negotiateAssociation();
    // A peer can accept the association and still refuse the context, and without it no print
    // request can be sent.
    if (cond.good() && printer.findAnyPresentationContextID(UID_BasicGrayscalePrintManagementMetaSOPClass, "") == 0) {
        printer.abortAssociation();
        error = "No presentation context accepted for " + DescribeUid(UID_BasicGrayscalePrintManagementMetaSOPClass);
        return false;
    }
    if (cond.bad()) {
        error = std::string("Association: ") + cond.text();
        if (cond == DUL_ASSOCIATIONREJECTED) {
            const std::string why =
                DescribeAssociationRejection(job.Config, node, UID_BasicGrayscalePrintManagementMetaSOPClass);
            if (!why.empty())
                error += " (" + why + ")";
        }
        return false;
    }
    // Ends the job from here on: the text names the step and gives the condition's words or, when
    // the exchange itself went well, the printer's status, as in "Image box: status 0x0110". It
    // returns false so that callers can return its result directly.
    auto fail = [&](const std::string& what, const OFCondition& c, Uint16 status) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", status);
        error = what + ": " + (c.bad() ? PrintFailure(c) : std::string("status ") + text);
        printer.abortAssociation();
        return false;
    };
    // Film session.
    DcmDataset session;
    FillFilmSession(session, job.Film, false);
    OFString sessionUid;
    Uint16 status = 0;
    std::unique_ptr<DcmDataset> out;
    cond = printer.Create(UID_BasicFilmSessionSOPClass, sessionUid, &session, status, out);
    // The second try is made only when the first one declared a character set; without that
    // attribute, dropping it could not change the printer's answer.
    if (cond.good() && (status == STATUS_N_NoSuchAttribute || status == STATUS_N_InvalidAttributeValue) &&
        session.tagExists(DCM_SpecificCharacterSet)) {
        // Printers may take no Specific Character Set in the film session
        // (DCMTK's print SCP refuses it as an unknown attribute): the film
        // is printed with the texts in ASCII rather than not at all.
        FillFilmSession(session, job.Film, true);
        // The refused request's response may have filled in a UID, which the new request would
        // otherwise ask for as its own instance.
        sessionUid.clear();
        cond = printer.Create(UID_BasicFilmSessionSOPClass, sessionUid, &session, status, out);
    }
    if (cond.bad() || DICOM_FAILURE_STATUS(status))
        return fail("Film session", cond, status);
    // Film box.
    DcmDataset box;
    box.putAndInsertString(DCM_ImageDisplayFormat, job.DisplayFormat.c_str());
    PutIfSet(box, DCM_FilmOrientation, FieldText(job.Film, 120, 16));
    PutIfSet(box, DCM_FilmSizeID, FieldText(job.Film, 136, 16));
    PutIfSet(box, DCM_BorderDensity, FieldText(job.Film, 152, 16));
    PutIfSet(box, DCM_EmptyImageDensity, FieldText(job.Film, 168, 16));
    DcmItem* reference = nullptr;
    // Item number -2 appends a new item. The box owns it; the pointer is only used to fill it.
    box.findOrCreateSequenceItem(DCM_ReferencedFilmSessionSequence, reference, -2);
    reference->putAndInsertString(DCM_ReferencedSOPClassUID, UID_BasicFilmSessionSOPClass);
    // The film box is tied to its session by the UID the printer returned, so the session has to
    // exist first.
    reference->putAndInsertString(DCM_ReferencedSOPInstanceUID, sessionUid.c_str());
    OFString boxUid;
    cond = printer.Create(UID_BasicFilmBoxSOPClass, boxUid, &box, status, out);
    // The response's data set lists the image boxes, so a success without one ends the job too,
    // with the status text "status 0x0000".
    if (cond.bad() || DICOM_FAILURE_STATUS(status) || !out)
        return fail("Film box", cond, status);
    std::vector<std::string> imageBoxes;
    DcmItem* item = nullptr;
    // An index in this list is the box's place on the film, counted from 0. An item without a UID
    // still adds an entry, which keeps the later indexes right.
    for (int i = 0; out->findAndGetSequenceItem(DCM_ReferencedImageBoxSequence, item, i).good(); ++i) {
        OFString uid;
        item->findAndGetOFString(DCM_ReferencedSOPInstanceUID, uid);
        imageBoxes.push_back(uid.c_str());
    }
    out.reset();
    // One image box per page: the box of the page's column and row (boxes
    // run row by row), so that an empty slot stays empty on the film; a page
    // outside the grid takes the box of its place in the job.
    for (std::size_t p = 0; p < job.Pages.size() && p < imageBoxes.size(); ++p) {
        const auto& page = job.Pages[p];
        std::size_t slot = p;
        // With 3 columns, a page at column 1, row 2 goes to index 2 * 3 + 1 = 7. The column is
        // checked against the grid because column 3 in row 0 would otherwise land on index 3, the
        // start of the next row; the row is bounded by the number of boxes below.
        if (page.Column >= 0 && page.Row >= 0 && page.Column < job.Columns) {
            const std::size_t placed = static_cast<std::size_t>(page.Row) * static_cast<std::size_t>(job.Columns) +
                                       static_cast<std::size_t>(page.Column);
            if (placed < imageBoxes.size()) slot = placed;
        }
        DcmDataset set;
        // Positions on the film count from 1, the slots from 0.
        set.putAndInsertUint16(DCM_ImageBoxPosition, static_cast<Uint16>(slot + 1));
        // A size of 0 or less means that none is asked for, and the attribute is left out.
        if (job.RequestedSize && page.RequestedSize > 0)
            set.putAndInsertString(DCM_RequestedImageSize, std::to_string(page.RequestedSize).c_str());
        DcmItem* grey = nullptr;
        set.findOrCreateSequenceItem(DCM_BasicGrayscaleImageSequence, grey, -2);
        grey->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        grey->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        // Rows and Columns are 16-bit values: the limits AddImage scales to must not exceed 65535,
        // or the cast would cut the size while the pixel data keeps its full length.
        grey->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(page.Height));
        grey->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(page.Width));
        // Square pixels, as ToGreyPage scales both directions by the same factor.
        grey->putAndInsertString(DCM_PixelAspectRatio, "1\\1");
        grey->putAndInsertUint16(DCM_BitsAllocated, 8);
        grey->putAndInsertUint16(DCM_BitsStored, 8);
        grey->putAndInsertUint16(DCM_HighBit, 7);
        grey->putAndInsertUint16(DCM_PixelRepresentation, 0);
        grey->putAndInsertUint8Array(DCM_PixelData, page.Grey.data(), static_cast<unsigned long>(page.Grey.size()));
        cond = printer.Set(UID_BasicGrayscaleImageBoxSOPClass, imageBoxes[slot].c_str(), &set, status, out);
        if (cond.bad() || DICOM_FAILURE_STATUS(status))
            return fail("Image box", cond, status);
    }
    // Prints the film box as a whole, so it comes after the last image box has been set.
    cond = printer.Action(UID_BasicFilmBoxSOPClass, boxUid.c_str(), 1, status, out);
    if (cond.bad() || DICOM_FAILURE_STATUS(status))
        return fail("Print", cond, status);
    // The printer has accepted the film by now, so a failed deletion does not turn the job into a
    // failure.
    printer.Delete(UID_BasicFilmSessionSOPClass, sessionUid.c_str(), status);
    printer.releaseAssociation();
    return true;
}
}  // namespace

// The function is kept, not its result: StartPrinting asks it for each job, so changed settings
// apply from the next print on.
TDcmtkPrintControl::TDcmtkPrintControl(std::function<TDcmNetSettings()> config) : Config(std::move(config)) {}

// Picks the nearest source pixel for each target pixel, without averaging. The picture needs at
// least one pixel in each direction: with a width of 0 the page would still be 1 wide and sx would
// become -1. AddImage turns empty pixels away before it calls this.
TDcmtkPrintControl::TPage TDcmtkPrintControl::ToGreyPage(const TDcmBitmapPixels& pixels, int maxWidth, int maxHeight)
{
    TPage page;
    // The smaller factor serves both directions, and 1.0 keeps small pictures from being enlarged.
    // 8190 x 2000 within 4095 x 4095 gives 0.5 and a page of 4095 x 1000. A limit of 0 or less
    // sets no bound.
    const double scale = std::min({1.0, maxWidth > 0 ? static_cast<double>(maxWidth) / pixels.Width : 1.0,
                                   maxHeight > 0 ? static_cast<double>(maxHeight) / pixels.Height : 1.0});
    // Rounded, not cut: 5000 pixels scaled to 4095 are 4095 wide, not 4094
    // (the product misses the whole number by a rounding error).
    auto scaled = [scale](int size, int limit) {
        int value = static_cast<int>(std::lround(size * scale));
        if (limit > 0)
            value = std::min(value, limit);
        // A very narrow picture keeps one pixel: 10000 x 1 scaled by 0.4095 would round to a
        // height of 0.
        return std::max(1, value);
    };
    page.Width = scaled(pixels.Width, maxWidth);
    page.Height = scaled(pixels.Height, maxHeight);
    // Widened before the multiplication, so that the product is not formed as an int.
    page.Grey.resize(static_cast<std::size_t>(page.Width) * page.Height);
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) {
            // Back to the source by the same factor: at 0.5, column 3 reads column 6. The bound
            // keeps a rounding error from reading past the last pixel.
            const int sx = std::min(pixels.Width - 1, static_cast<int>(x / scale));
            const int sy = std::min(pixels.Height - 1, static_cast<int>(y / scale));
            const std::uint8_t* p = pixels.Pixel(sx, sy);
            // The weights add up to 1000, so white stays 255 and the sum always fits a byte; pure
            // red gives 255 * 299 / 1000 = 76.
            page.Grey[static_cast<std::size_t>(y) * page.Width + x] =
                static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
        }
    return page;
}

bool TDcmtkPrintControl::AddImage(const TDcmBitmapPixels& pixels, const TDcmImageRecord& record)
{
    if (pixels.IsEmpty())
        return false;
    // The page is reduced to its own grey copy here, so the caller's pixels are not needed when
    // the job is printed.
    TPage page = ToGreyPage(pixels, MaxPrintImageWidth, MaxPrintImageHeight);
    float scale = 0, x = 0, y = 0;
    std::memcpy(&scale, record.data() + 8, 4);
    std::memcpy(&x, record.data() + 20, 4);
    std::memcpy(&y, record.data() + 24, 4);
    page.RequestedSize = scale;
    // The record holds column and row as floats; the fraction is dropped. Values outside the grid
    // are kept, and RunJob then places the page by its order in the job.
    page.Column = static_cast<int>(x);
    page.Row = static_cast<int>(y);
    Pages.push_back(std::move(page));
    return true;
}

bool TDcmtkPrintControl::SetPrintProperty(int property, const std::vector<std::uint8_t>& value)
{
    if ((property == kDcmPrintLayoutA || property == kDcmPrintLayoutB) && value.size() == 4) {
        std::int32_t count = 0;
        std::memcpy(&count, value.data(), 4);
        // A count out of range is refused and the earlier one stays in force.
        if (count < 1 || count > 32)
            return false;
        (property == kDcmPrintLayoutA ? CountA : CountB) = count;
        return true;
    }
    // The exact size is required because FieldText and FieldInt read at fixed offsets without
    // checking the record's length.
    if (property == kDcmPrintFilmRecord && value.size() == kDcmFilmRecordSize) {
        std::copy(value.begin(), value.end(), Film.begin());
        return true;
    }
    return false;
}

// Returns true only when the job ran to its end with success. A cancelled job gives false with an
// empty LastError, which tells it apart from a failed one.
bool TDcmtkPrintControl::StartPrinting()
{
    if (Pages.empty()) {
        LastError = "no page to print";
        return false;
    }
    auto job = std::make_shared<TJob>();
    // Asked here, before the task starts, so the job works with one fixed set of settings. Without
    // a function the defaults are used.
    job->Config = Config ? Config() : TDcmNetSettings();
    job->Film = Film;
    job->DisplayFormat = GetImageDisplayFormat();
    job->Columns = CountA;
    // A copy: the control keeps its pages, and another StartPrinting prints them again until
    // ClearPrintJob is called.
    job->Pages = Pages;
    job->RequestedSize = ReqImgSizeOnFreeLayout;
    auto error = std::make_shared<std::string>();
    // The task holds shared pointers to the job and its error text by value, so both live until
    // RunJob is done, even after this method has returned.
    const auto outcome =
        TDcmNetTask::Execute("Printing", [job, error](const std::atomic<bool>&) { return RunJob(*job, *error); });
    // A cancelled print job still writes its error: it is left to it.
    LastError = outcome == TDcmNetTask::eOutcome::Cancelled ? std::string() : *error;
    return outcome == TDcmNetTask::eOutcome::Succeeded;
}

// Drops the pages alone; the layout counts, the film record and the last error stay for the next
// job.
bool TDcmtkPrintControl::ClearPrintJob()
{
    Pages.clear();
    return true;
}
