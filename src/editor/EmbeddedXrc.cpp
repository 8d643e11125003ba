// Reading XRC and PNG files of res/ from the compiled-in byte arrays.
#include "editor/EmbeddedXrc.h"

#include <cstring>

#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "EmbeddedResources.h"

// Finds compiled-in resource files by exact, case-sensitive name and turns them into XRC objects
// or bitmaps. The two loaders share this lookup, and a null result becomes their false or invalid
// bitmap. Layouts are registered once with the global wxXmlResource, while a bitmap is decoded
// anew on each call. Label widening is a separate step for a dialog that already has its controls.
static const EmbeddedResource* FindEmbedded(const char* fileName)
{
    for (unsigned i = 0; i < kEmbeddedResourceCount; ++i)
        if (std::strcmp(kEmbeddedResources[i].name, fileName) == 0)
            return &kEmbeddedResources[i];
    return nullptr;
}

bool EnsureXrcResource(const char* fileName, const char* objectName)
{
    wxXmlResource* resources = wxXmlResource::Get();
    if (resources->GetResourceNode(objectName) != nullptr)
        return true;
    const EmbeddedResource* file = FindEmbedded(fileName);
    if (file == nullptr)
        return false;
    // A second set of handlers beside the application's is harmless; none at all is not.
    static bool handlersAdded = false;
    if (!handlersAdded) {
        resources->InitAllHandlers();
        handlersAdded = true;
    }
    // The stream reads the embedded bytes in place, without copying them.
    wxMemoryInputStream stream(file->data, file->size);
    auto* document = new wxXmlDocument;
    if (!document->Load(stream)) {
        delete document;
        return false;
    }
    // The resource object takes the document.
    return resources->LoadDocument(document, wxString("memory:") + fileName) &&
           resources->GetResourceNode(objectName) != nullptr;
}

wxBitmap LoadEmbeddedBitmap(const char* fileName)
{
    const EmbeddedResource* file = FindEmbedded(fileName);
    if (file == nullptr)
        return wxBitmap();
    // Registered only if absent, as the application may have added PNG support already; wxImage
    // then owns the handler.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(file->data, file->size);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

// Looks at direct children only and moves no neighbours. A label 100 wide that needs 120 becomes
// 120 with its height kept; one that needs 80 stays at 100.
void WidenLabelsToFit(wxWindow* dialog)
{
    for (wxWindow* child : dialog->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(child) == nullptr && dynamic_cast<wxCheckBox*>(child) == nullptr)
            continue;
        const wxSize best = child->GetBestSize();
        const wxSize size = child->GetSize();
        if (best.x > size.x)
            child->SetSize(best.x, size.y);
    }
}
