#pragma once
// The numbered messages the CBCT source hands to its link: a map from a
// 16-bit id to a message under a reader-writer lock. Ids rotate through 1 to
// 65,535 and skip ids still in use; at most MaxMessages wait at a time (a
// receiver that takes nothing out cannot make the map grow without end).

#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

class eMailBoxFull : public std::exception {
public:
    const char* what() const noexcept override { return "mailbox full"; }
};

// One message of the source: byte 0 the marker (1), byte 2 the message number,
// from byte 3 a NUL-terminated text (message 7 only).
struct TRQCBCTCommMessage {
    std::uint8_t Payload[8192] = {};
    std::int16_t Value = 0;

    std::uint8_t Marker() const { return Payload[0]; }
    std::uint8_t MessageType() const { return Payload[2]; }
    std::string Text() const
    {
        return std::string(reinterpret_cast<const char*>(Payload + 3), strnlen(reinterpret_cast<const char*>(Payload + 3), sizeof Payload - 3));
    }
};

template <class T> class TRQMailBox {
public:
    static constexpr std::size_t MaxMessages = 1024;

    // Stores a copy; answers its id. Throws eMailBoxFull.
    std::uint16_t Put(const T& message)
    {
        std::unique_lock lock(Lock);
        const std::uint16_t id = NewId();
        Messages.emplace(id, message);
        return id;
    }
    // Takes the message of an id out; false when there is none.
    bool Take(std::uint16_t id, T& message)
    {
        std::unique_lock lock(Lock);
        auto it = Messages.find(id);
        if (it == Messages.end()) {
            return false;
        }
        message = it->second;
        Messages.erase(it);
        return true;
    }
    std::size_t Size() const
    {
        std::shared_lock lock(Lock);
        return Messages.size();
    }
    std::uint16_t GetLastId() const
    {
        std::shared_lock lock(Lock);
        return LastId;
    }

private:
    // Called with the write lock held.
    std::uint16_t NewId()
    {
        if (Messages.size() >= MaxMessages) {
            throw eMailBoxFull();
        }
        if (LastId == 65535) {
            LastId = 0;
        }
        ++LastId;
        const std::uint16_t start = LastId;
        while (Messages.count(LastId)) {
            LastId = LastId == 65535 ? 1 : static_cast<std::uint16_t>(LastId + 1);
            if (LastId == start) {
                throw eMailBoxFull();
            }
        }
        return LastId;
    }

    std::map<std::uint16_t, T> Messages;
    mutable std::shared_mutex Lock;
    std::uint16_t LastId = 0;
};
