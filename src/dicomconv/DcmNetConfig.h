#pragma once
// The configuration of the DICOM network services that the DICOM settings
// dialog shows beside the program's own DICOM settings: one page per service
// group (general, worklist, storage, print, query/retrieve, storage SCP), the
// local ports of storage commitment and of the storage SCP, and the retired
// command elements and worklist visibility kept in the registry. The network
// services layer implements it; TDcmConfig keeps one (or none).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

// Settings groups; also the page order of the DICOM settings dialog.
enum TDcmConfigComponent : std::uint8_t {
    dccGeneral = 0,
    dccSopClasses = 1,
    dccWorklist = 2,
    dccStorage = 3,
    dccPrint = 4,
    dccQueryRetrieve = 5,
    dccStorageScp = 6,
};

// A set of groups: bit n = group n; values above 6 are ignored.
class TDcmConfigComponents {
public:
    constexpr TDcmConfigComponents() = default;
    constexpr TDcmConfigComponents(std::initializer_list<TDcmConfigComponent> components)
    {
        for (TDcmConfigComponent component : components)
            Include(component);
    }
    constexpr TDcmConfigComponents& Include(TDcmConfigComponent component)
    {
        if (component <= dccStorageScp)
            m_Bits = static_cast<std::uint8_t>(m_Bits | 1u << component);
        return *this;
    }
    constexpr TDcmConfigComponents& Include(TDcmConfigComponents other)
    {
        m_Bits = static_cast<std::uint8_t>(m_Bits | other.m_Bits);
        return *this;
    }
    constexpr bool Contains(TDcmConfigComponent component) const
    {
        return component <= dccStorageScp && (m_Bits >> component & 1u) != 0;
    }
    constexpr bool Empty() const { return m_Bits == 0; }
    constexpr void Clear() { m_Bits = 0; }
    constexpr std::uint8_t Bits() const { return m_Bits; }
    constexpr bool operator==(const TDcmConfigComponents&) const = default;

private:
    std::uint8_t m_Bits = 0;
};

// Registry settings of the worklist service and the common configuration.
struct TDcmNetRegistrySettings {
    // "ShowAll", "HideOld" or "HideOldStored".
    std::string ItemVisibility = "ShowAll";
    std::string SendInitiatorNameTag;
    std::string SendReceiverNameTag;
    bool SendLengthToEndTag = false;
    bool SendRecognitionCodeTag = false;
    bool SendMessageIDTagInResponse = false;
    bool SendPriorityTagInResponse = false;
};

class TDcmNetConfig {
public:
    virtual ~TDcmNetConfig() = default;

    // Whether the page of a network group (dccGeneral, dccWorklist,
    // dccStorage, dccPrint, dccQueryRetrieve, dccStorageScp) is offered.
    virtual bool HasPage(TDcmConfigComponent page) const = 0;
    // Saves what the page holds; false when it could not (an exception
    // counts as false for the caller).
    virtual bool SavePage(TDcmConfigComponent page) = 0;
    // The storage commitment local port (dccStorage) and the storage SCP's
    // port (dccStorageScp); may throw when the port cannot be read.
    virtual int GetLocalPort(TDcmConfigComponent page) const = 0;
    // Whether storage uses commitment.
    virtual bool GetUseCommitment() const = 0;

    virtual TDcmNetRegistrySettings ReadRegistrySettings() const = 0;
    virtual bool WriteRegistrySettings(const TDcmNetRegistrySettings& settings) = 0;

    // Raised by the network pages when the user changed one of them.
    std::function<void(TDcmConfigComponent page)> OnConfigControlChanged;
};
