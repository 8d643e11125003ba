// The report-view list control of the locals, the watches and the New Project dialog's types.
#pragma once

#include <wx/listctrl.h>

class CCJListCtrl : public wxListCtrl {
public:
    CCJListCtrl() = default;
    CCJListCtrl(wxWindow* parent, wxWindowID id, long extraStyle = 0)
        : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | extraStyle)
    {
    }
};
