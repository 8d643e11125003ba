// The IDE's entry point: the one application object, then the framework's loop.
#include <wx/app.h>

#include "app/CCorvelApp.h"

int main(int argc, char** argv)
{
    wxApp::SetInstance(new CCorvelApp);
    return wxEntry(argc, argv);
}
