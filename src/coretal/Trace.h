#pragma once
// Diagnostic trace lines for developers. A trace collects a line through
// insertions and writes it when an inserted text contains a newline. Callers
// test IsEnabled() before they build a line.

#include <cstdint>
#include <mutex>
#include <string>

class CProcessLock
{
public:
    CProcessLock() {}
    virtual ~CProcessLock() {}
    void Enter() { m_Mutex.lock(); }
    void Leave() { m_Mutex.unlock(); }

private:
    std::recursive_mutex m_Mutex;
};

// Writes to the debug output (standard error when tracing is switched on),
// each line beginning with "Module - Subsystem: ".
class CSimpleTrace
{
public:
    CSimpleTrace(const char* pszModule, const char* pszSubsystem, bool bEnabled);
    virtual ~CSimpleTrace() {}
    CSimpleTrace(const CSimpleTrace&) = delete;
    CSimpleTrace& operator=(const CSimpleTrace&) = delete;

    bool IsEnabled() const { return *FlagWord != 0; }
    virtual void SetEnabled(bool bEnabled);
    virtual void WriteLine();
    virtual void BeginLine();
    virtual void ResetFormat();

    CSimpleTrace& operator<<(const std::string& text);
    CSimpleTrace& operator<<(const char* psz) { return *this << std::string(psz ? psz : ""); }
    CSimpleTrace& operator<<(int value);
    CSimpleTrace& operator<<(unsigned short value);
    CSimpleTrace& operator<<(unsigned int value);
    CSimpleTrace& operator<<(unsigned long value);
    CSimpleTrace& operator<<(double value);

    const std::string& GetLine() const { return Line; }
    std::uint32_t GetFlagWord() const { return *FlagWord; }
    void SetFlagWord(std::uint32_t value) { *FlagWord = value; }

protected:
    CProcessLock Lock;
    std::string Line;
    std::string ModuleName;
    std::string SubsystemName;
    std::int32_t SinkHandle = 0;
    std::int32_t SignedRadix = 10;
    std::int32_t UnsignedRadix = 16;
    std::uint32_t OwnFlags = 0;
    std::uint32_t* FlagWord = &OwnFlags;
};

// Hands its lines to the log back-end, without prefix.
class CLogTrace : public CSimpleTrace
{
public:
    CLogTrace(const char* pszModule, const char* pszSubsystem, bool bEnabled);
    ~CLogTrace() override {}
    void SetEnabled(bool bEnabled) override { CSimpleTrace::SetEnabled(bEnabled); }
    void WriteLine() override;
    void BeginLine() override;
};

// Stands where tracing is switched off when the program is built.
class CDisabledTrace
{
public:
    CDisabledTrace(const char*, const char*, bool) {}
    virtual ~CDisabledTrace() {}
    bool IsEnabled() const { return false; }
    template <class T> CDisabledTrace& operator<<(const T&) { return *this; }

private:
    CProcessLock Lock;
};

// Integer in the radix (2..36), lower-case letters, no prefix or padding;
// signed only in radix 10.
std::string IntToRadixText(long long value, int radix);
