// A tabbed bar whose text pane views hand every notification of their control to the bar.
#pragma once

#include <cstdint>

#include <wx/stc/stc.h>

#include "app/CCJTabCtrlBar.h"

class CScintillaView;

class CNotifyTabBar : public CCJTabCtrlBar {
public:
    // Handles one notification of the control of one of the bar's views; the result goes
    // back to the control.
    virtual intptr_t OnViewNotify(CScintillaView* view, wxStyledTextEvent& event) = 0;
};
