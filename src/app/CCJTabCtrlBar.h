// A sizable bar whose client is a row of tabs, each holding one view. Tabs keep the order of
// the AddView calls, from 0. Hosted views are created inside the bar (their parent is the
// bar's tab control, whose parent is the bar), so a view finds its bar with FromView.
#pragma once

#include <utility>

#include <wx/notebook.h>

#include "app/CCJControlBar.h"

class wxImageList;

class CCJTabCtrlBar : public CCJControlBar {
public:
    // Creates a view of class T as a tab labelled `label`: T's constructor takes the parent
    // window first, then `args`.
    template <class T, class... Args>
    T* AddView(const wxString& label, Args&&... args)
    {
        T* view = new T(GetTabParent(), std::forward<Args>(args)...);
        AddView(label, view);
        return view;
    }
    // Adds a view that was created with GetTabParent() as its parent; returns its tab index.
    int AddView(const wxString& label, wxWindow* view);

    wxWindow* GetTabParent() const { return m_pTabs; }
    int GetViewCount() const;
    wxWindow* GetView(int index) const;
    template <class T>
    T* GetView() const
    {
        for (int i = 0; i < GetViewCount(); ++i)
            if (T* view = dynamic_cast<T*>(GetView(i)))
                return view;
        return nullptr;
    }
    wxWindow* GetActiveView() const;
    int GetActiveIndex() const;
    void SetActiveView(int index);
    void SetTabImageList(wxImageList* images);

    // The tabbed bar that hosts `view`, or none.
    static CCJTabCtrlBar* FromView(wxWindow* view);

protected:
    bool OnCreate() override;

private:
    wxNotebook* m_pTabs = nullptr;
};
