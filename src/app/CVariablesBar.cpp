// The locals list: three left-aligned columns, Name 70, Type 60 and Value 300 pixels.
#include "app/CVariablesBar.h"

#include "app/CVariableList.h"
#include "debugger/DebugTexts.h"
#include "debugger/IPausedSession.h"

bool CVariablesBar::OnCreate()
{
    m_wndList = new CVariableList(this, IDC_LOCALS_LIST, 2, 1, wxBORDER_THEME);
    m_wndList->SetRootsAreLocals(true);
    SetChild(m_wndList);
    m_wndList->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 70);
    m_wndList->InsertColumn(1, "Type", wxLIST_FORMAT_LEFT, 60);
    m_wndList->InsertColumn(2, "Value", wxLIST_FORMAT_LEFT, 300);
    return true;
}

void CVariablesBar::SetSession(IPausedSession* session)
{
    m_wndList->SetSession(session);
}

// Roots are named by name and occurrence, so an open table stays open at the next stop of the
// same function.
void CVariablesBar::ShowLocals(const std::vector<DebugLocalRow>& locals)
{
    std::vector<DebugVariable> roots;
    std::vector<std::string> keys;
    for (const DebugLocalRow& local : locals) {
        int seen = 0;
        for (const DebugVariable& root : roots)
            seen += root.name == local.name ? 1 : 0;
        roots.push_back({local.name, local.type, local.value, local.reference, true});
        keys.push_back("L" + local.name + "#" + std::to_string(seen));
    }
    IPausedSession* session = m_wndList->GetSession();
    if (session != nullptr && session->GetUpvaluesScope() != 0) {
        roots.push_back({DebugTexts::kUpvaluesNode, "", "", session->GetUpvaluesScope(), false});
        keys.push_back("U");
    }
    m_wndList->ShowRoots(roots, keys);
}
