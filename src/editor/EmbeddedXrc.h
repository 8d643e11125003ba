// The panes' and dialogs' own resources, read from the bytes compiled into the executable, so a
// dialog or an image list works whether or not the application's start-up loaded res/ already.
#pragma once

#include <wx/bitmap.h>

class wxWindow;

// Makes sure the XRC file `fileName` of res/ is known to wxXmlResource; `objectName` is one of
// its top-level objects, used to see whether someone loaded the file before. False when the
// file is not among the compiled-in resources or does not parse.
bool EnsureXrcResource(const char* fileName, const char* objectName);

// A bitmap of res/ (a PNG); an invalid bitmap when there is none by that name.
wxBitmap LoadEmbeddedBitmap(const char* fileName);

// Dialog units come from the dialog's font, whose shapes differ from the ones the layout was
// drawn with: labels and check boxes whose text does not fit are widened (never narrowed), so
// no text is cut.
void WidenLabelsToFit(wxWindow* dialog);
