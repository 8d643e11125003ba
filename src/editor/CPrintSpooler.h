// Printing without a dialog, for the command line's print switches: the printout is rendered
// to a PostScript file and handed to the system's print command, `lp`, which queues it for the
// named printer or the default one. Unlike the desktop's print dialog this never waits for a
// printer to appear: no printer or no print system is a failure with the command's own words.
#pragma once

#include <string>

class wxPrintout;

class CPrintSpooler {
public:
    // `printer` empty: the default destination.
    explicit CPrintSpooler(std::string printer);

    // Renders every page of `printout` and queues them under the printout's title. False with
    // the reason when nothing was queued.
    bool Print(wxPrintout& printout, std::string& reason);

private:
    bool Render(wxPrintout& printout, const std::string& path, std::string& reason);
    bool Queue(const std::string& path, const std::string& title, std::string& reason);

    std::string m_strPrinter;
};
