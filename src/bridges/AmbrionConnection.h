#pragma once
// The connection to the outside 3D program Ambrion, which is registered as
// an imaging program of the VDDS media interface. Toward it this program is
// the practice-management side: it sends it the active patient, and fetches
// the patient's images from it and imports them as series of its own. A
// folder of CT slices becomes one CBCT volume series, a single image file a
// series of one image. Every exchange is a request of the owned VDDS client;
// the connection knows no database: its owner answers which series the
// patient has and stores the new ones (IRQAmbrionConnection's events).

#include "bridges/RQResult.h"
#include "bridges/VDDSClient.h"
#include "bridges/VDDSRecords.h"
#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "settings/RQError.h"
#include "shell/AmbrionPort.h"

#include <list>
#include <string>

class CImage;

class TRQAmbrionConnection : public IRQAmbrionConnection {
public:
    // The program's name on the interface, and the source written into the
    // vdds_info marker of every imported series.
    static constexpr const char* IpsName = "LOMVAR_3DTrova";
    static constexpr const char* Component = "TRQAmbrionConnection";

    // mmiFolder: the folder of VDDS_MMI.INI; tempRoot: the writable folder
    // of the client's command files (see TRQVDDSPMS).
    TRQAmbrionConnection(std::string mmiFolder, std::string tempRoot);
    ~TRQAmbrionConnection() override;

    TRQVDDSPMS& GetVddsClient() { return VddsClient; }

    bool SendPatientInfo(const CSafePtr<CPatient>& patient) override;
    void GetPatientImages(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study) override;

    // Imports one received image by its type number; may clear the
    // description's ImageData once the received file is gone.
    bool ImportImage(TRQVDDSImageInfo& info, const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study);
    bool Import3DImage(const std::string& folder, const std::string& imageId, const CSafePtr<CPatient>& patient,
                       const CSafePtr<CStudy>& study);
    // forcedType: the image type the series gets, 0 to keep the file's own.
    bool Import2DImage(const std::string& file, const std::string& imageId, const CSafePtr<CPatient>& patient,
                       const CSafePtr<CStudy>& study, int forcedType);

    void DoError(TRQError error);
    static TRQError MakeResultError(const TRQResult& result, const std::string& message, const std::string& function);
    // The message, its detail lines indented by two blanks, then the earlier
    // results from the latest to the first, one per line.
    static std::string ResultToText(const TRQResult& result);
    static bool IsImageAlreadyImported(const std::string& imageId, const std::list<CSafePtr<CImageSeries>>& series);

private:
    // The new series of the image in the study, marked as imported from the
    // 3D program, handed to the owner; the owner's answer.
    bool AddImportedSeries(const CSafePtr<CImage>& image, const CSafePtr<CXmlTreeNode>& carriedSeries,
                           const std::string& seriesModule, const std::string& imageId, bool ok,
                           const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study);
    void Fail(const std::string& message, std::uint8_t type, const std::string& function,
              const std::string& details = std::string());
    void Inform(const std::string& text);

    TRQVDDSPMS VddsClient;
};
