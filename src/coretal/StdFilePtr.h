#pragma once
#include <cstdio>

// Owner of one C library file pointer: opens on construction when a name is
// given, closes on destruction or before reopening.
class CStdFilePtr
{
public:
    CStdFilePtr() {}
    CStdFilePtr(const char* pszName, const char* pszMode) { Reopen(pszName, pszMode); }
    ~CStdFilePtr() { Close(); }
    CStdFilePtr(const CStdFilePtr&) = delete;
    CStdFilePtr& operator=(const CStdFilePtr&) = delete;

    // Closes the held file, then opens the name (nothing when it is null).
    FILE* Reopen(const char* pszName, const char* pszMode)
    {
        Close();
        if (pszName)
            m_pFile = std::fopen(pszName, pszMode);
        return m_pFile;
    }
    // Closes the held file; returns fclose's result (0 when none was open).
    int Close()
    {
        int result = 0;
        if (m_pFile)
            result = std::fclose(m_pFile);
        m_pFile = nullptr;
        return result;
    }
    FILE* Get() const { return m_pFile; }
    operator FILE*() const { return m_pFile; }

private:
    FILE* m_pFile = nullptr;
};
