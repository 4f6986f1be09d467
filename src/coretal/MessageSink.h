#pragma once
// Messages to the user from code below the GUI (refusals, warnings). The GUI
// installs a sink that shows them; the default writes to standard error and
// tests install a recording sink.

#include <mutex>
#include <string>
#include <vector>

enum class eUserMessageKind
{
    Information,
    Warning,
    Error
};

class IMessageSink
{
public:
    virtual ~IMessageSink() {}
    virtual void ShowMessage(eUserMessageKind kind, const std::string& text) = 0;
};

// Writes "Warning: text" (and so on) as one line to standard error.
class CStderrMessageSink : public IMessageSink
{
public:
    void ShowMessage(eUserMessageKind kind, const std::string& text) override;
};

// Keeps every message in order, for tests.
class CRecordingMessageSink : public IMessageSink
{
public:
    struct sMessage
    {
        eUserMessageKind Kind;
        std::string Text;
    };
    void ShowMessage(eUserMessageKind kind, const std::string& text) override;
    std::vector<sMessage> GetMessages() const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<sMessage> m_Messages;
};

// Installs the sink (not owned; null restores the stderr sink); returns the previous one.
IMessageSink* SetMessageSink(IMessageSink* pSink);
// Hands the message to the installed sink.
void ShowUserMessage(eUserMessageKind kind, const std::string& text);

// Installs a sink for the life of the object and restores the previous one.
class CScopedMessageSink
{
public:
    explicit CScopedMessageSink(IMessageSink* pSink) : m_pPrevious(SetMessageSink(pSink)) {}
    ~CScopedMessageSink() { SetMessageSink(m_pPrevious); }
    CScopedMessageSink(const CScopedMessageSink&) = delete;
    CScopedMessageSink& operator=(const CScopedMessageSink&) = delete;

private:
    IMessageSink* m_pPrevious;
};
