// Build text and messages of a DAP session, handed on as they come.
#include "dap/CDapProjectUI.h"

void CDapProjectUI::ShowMessage(const std::string& text)
{
    m_strLastMessage = text;
    if (m_messageSink)
        m_messageSink(text);
}

void CDapProjectUI::AppendBuildText(const std::string& text)
{
    m_strBuildText += text;
    if (m_buildSink)
        m_buildSink(text);
}
