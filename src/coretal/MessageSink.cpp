/*
 * Routes user messages to one process-wide sink, replaceable at run time, with the stderr sink as
 * the starting value and fallback.
 */
#include "coretal/MessageSink.h"

#include <cstdio>

namespace {
CStderrMessageSink g_stderrSink;
std::mutex g_sinkMutex;
// Never null: SetMessageSink stores the stderr sink in place of a null, so ShowUserMessage calls
// through it unchecked.
IMessageSink* g_pSink = &g_stderrSink;

const char* KindName(eUserMessageKind kind)
{
    switch (kind) {
    case eUserMessageKind::Information: return "Information";
    case eUserMessageKind::Warning: return "Warning";
    case eUserMessageKind::Error: return "Error";
    }
    return "Message";
}
}  // namespace

void CStderrMessageSink::ShowMessage(eUserMessageKind kind, const std::string& text)
{
    std::string line = std::string(KindName(kind)) + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void CRecordingMessageSink::ShowMessage(eUserMessageKind kind, const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    m_Messages.push_back(sMessage{kind, text});
}

std::vector<CRecordingMessageSink::sMessage> CRecordingMessageSink::GetMessages() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Messages;
}

void CRecordingMessageSink::Clear()
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    m_Messages.clear();
}

IMessageSink* SetMessageSink(IMessageSink* pSink)
{
    std::lock_guard<std::mutex> guard(g_sinkMutex);
    IMessageSink* pPrevious = g_pSink;
    g_pSink = pSink ? pSink : &g_stderrSink;
    return pPrevious;
}

void ShowUserMessage(eUserMessageKind kind, const std::string& text)
{
    // The pointer is copied under the lock but called after its release, so a sink may itself call
    // SetMessageSink or ShowUserMessage without deadlock. A sink just replaced may still be
    // running a call, so it must outlive that.
    IMessageSink* pSink;
    {
        std::lock_guard<std::mutex> guard(g_sinkMutex);
        pSink = g_pSink;
    }
    pSink->ShowMessage(kind, text);
}
