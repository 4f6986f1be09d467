#include "capture/SimulatedVktControl.h"

#include <filesystem>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include "capture/ZorvLibrary.h"
#include "settings/MainThreadInvoker.h"

CSimulatedVktControl::CSimulatedVktControl(std::function<void(std::function<void()>)> defer) : Defer(std::move(defer))
{
    if (!Defer) {
        Defer = [](std::function<void()> call) { GetMainThreadInvoker().Post(std::move(call)); };
    }
}

CSimulatedVktControl::~CSimulatedVktControl() { *Alive = false; }

void CSimulatedVktControl::Raise(std::function<void(CSimulatedVktControl&)> event)
{
    std::weak_ptr<bool> alive = Alive;
    Defer([this, alive, event = std::move(event)] {
        if (auto token = alive.lock(); token && *token) {
            event(*this);
        }
    });
}

void CSimulatedVktControl::RaiseStatus(std::int32_t code)
{
    Raise([code](CSimulatedVktControl& c) {
        if (c.OnStatusEvent) {
            c.OnStatusEvent(code);
        }
    });
}

void CSimulatedVktControl::RaiseEndOfImage(std::int32_t code)
{
    Raise([code](CSimulatedVktControl& c) {
        if (c.OnEndOfImage) {
            c.OnEndOfImage(code);
        }
    });
}

void CSimulatedVktControl::RaiseMCStatus(std::int32_t state, const std::string& text)
{
    Raise([state, text](CSimulatedVktControl& c) {
        if (c.OnMCStatus) {
            c.OnMCStatus(state, text);
        }
    });
}

void CSimulatedVktControl::OpenScanner(std::int32_t, std::int32_t, bool& opened)
{
    opened = Opens;
    if (Opens && !Open) {
        Open = true;
        RaiseStatus(SoS_CONNECTED);
    }
}

std::int32_t CSimulatedVktControl::CloseScanner()
{
    if (!Open) {
        return SoS_NOTOPEN;
    }
    if (CloseAnswer != SoS_OK) {
        return CloseAnswer;
    }
    Open = false;
    ScanActive = false;
    Reserved = false;
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::ActivateSetup(std::int32_t)
{
    if (!Open) {
        return SoS_NOTOPEN;
    }
    ++SetupShown;
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::ActivateSM(std::int32_t)
{
    if (!Open) {
        return SoS_NOTOPEN;
    }
    ++MaintenanceShown;
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::EnableDevice(std::int32_t, std::int32_t enable)
{
    if (EnableAnswer != SoS_OK) {
        return EnableAnswer;
    }
    DeviceEnabled = enable != 0;
    if (!DeviceEnabled) {
        ScanActive = false;
    }
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::CheckInstallation(std::int32_t, std::vector<std::string>& blocking)
{
    blocking = IncompatibleDevices;
    return blocking.empty() ? SoS_OK : SoS_NOTSUPPORTED;
}

std::int32_t CSimulatedVktControl::GetDeviceInfo(std::int32_t, VktDeviceInfo& info)
{
    if (InfoAnswer != SoS_OK) {
        return InfoAnswer;
    }
    info = Info;
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::ActivateScan(std::int32_t value)
{
    if (!Open) {
        return SoS_NOTOPEN;
    }
    if (!DeviceEnabled) {
        return SoS_NOTINITIALIZED;
    }
    if (ActivateAnswer != SoS_OK) {
        return ActivateAnswer;
    }
    ScanActive = value != 0;
    if (ScanActive && ScanOnActivate) {
        Scan();
    }
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::SetImageStore(const std::string& store)
{
    if (ImageStoreAnswer != SoS_OK) {
        return ImageStoreAnswer;
    }
    if (store.empty()) {
        return SoS_INVALIDPATH;
    }
    ImageStore = store;
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::SetImageFormat(std::int32_t format)
{
    if (format != kVktImageFormatDicom) {
        return SoS_NOTSUPPORTED;
    }
    ImageFormat = format;
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::SetPixelSize(std::int32_t size)
{
    if (size <= 0) {
        return SoS_BADPARAM;
    }
    PixelSize = size;
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::DiscardImage()
{
    if (DiscardAnswer != SoS_OK) {
        return DiscardAnswer;
    }
    if (!Pending) {
        return SoS_BADPARAM;
    }
    Pending = false;
    std::error_code ec;
    std::filesystem::remove(ImageStore, ec);
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::ReserveDevice(std::int32_t value)
{
    if (!Open) {
        return SoS_NOTOPEN;
    }
    if (ReserveAnswer != SoS_OK) {
        return ReserveAnswer;
    }
    if (!OtherWorkstation.empty()) {
        RaiseMCStatus(SoS_MC_RESERVED_OTHER, OtherWorkstation);
        return SoS_MC_RESERVED_OTHER;
    }
    Reserved = value != 0;
    if (!Reserved) {
        ScanActive = false;
    }
    RaiseMCStatus(Reserved ? SoS_MC_RESERVED_THIS : SoS_MC_FREE, "");
    return SoS_OK;
}

std::int32_t CSimulatedVktControl::SetPatientName(const std::string& name)
{
    if (PatientNameAnswer != SoS_OK) {
        return PatientNameAnswer;
    }
    PatientName = name;
    return SoS_OK;
}

bool CSimulatedVktControl::Scan()
{
    if (!Open || !ScanActive) {
        return false;
    }
    RaiseStatus(SoS_PLATEINSERTED);
    RaiseStatus(SoS_SCAN_STARTED);
    if (EndCode == SoS_OK) {
        if (!WriteImageFile(ImageStore)) {
            RaiseEndOfImage(SoS_IOERROR);
            return true;
        }
        ++ImageNumber;
        ScannedParms = ImageParms;
        Pending = true;
    }
    RaiseEndOfImage(EndCode);
    return true;
}

bool CSimulatedVktControl::WriteImageFile(const std::string& path) const
{
    if (path.empty() || Width == 0 || Height == 0 || Width > 0xFFFF || Height > 0xFFFF || Bits < 8 || Bits > 16) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::vector<std::uint16_t> pixels = CSimulatedZorvLibrary::MakeFrame(Width, Height, Bits);
    DcmFileFormat file;
    DcmDataset* data = file.getDataset();
    char uid[100];
    data->putAndInsertString(DCM_SOPClassUID, UID_DigitalIntraOralXRayImageStorageForPresentation);
    data->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    data->putAndInsertString(DCM_Modality, "IO");
    data->putAndInsertString(DCM_PatientName, PatientName.c_str());
    data->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(Height));
    data->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(Width));
    data->putAndInsertUint16(DCM_BitsAllocated, 16);
    data->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(Bits));
    data->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(Bits - 1));
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    data->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}
