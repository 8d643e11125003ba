// The IDE's entry point: the one application object.
#include "app/CCorvelApp.h"

wxIMPLEMENT_WXWIN_MAIN
