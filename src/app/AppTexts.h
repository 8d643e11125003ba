// The texts the application shell shows, and the Help menu's targets.
#pragma once

namespace AppTexts {
inline constexpr const char* kBaseTitle = "Corvel v1.0 Beta";                                        // 128
inline constexpr const char* kTemplateDescriptor =
    "Corvel\nLua\nLua\nLua (*.lua)\n.lua\nCorvel.Document\nCorvel Document";                        // 129
inline constexpr const char* kAppName = "Corvel";                                                    // 57344
inline constexpr const char* kReady = "Ready";                                                       // 57345
inline constexpr const char* kCannotLoadEditor = "Can't load Scintilla dll 'SciLexer.dll'";
inline constexpr const char* kStopDebugger = "This command will stop debugger";
inline constexpr const char* kVersion = "1.0.0.1";
inline constexpr const char* kUsage = "Usage: corvel [FILE | -p FILE | -pt FILE PRINTER [DRIVER [PORT]]]";
// The start-up question about copies of unsaved documents left by an IDE that did not end
// normally: the count, then one line per document.
inline constexpr const char* kRecoveryQuestion =
    "Corvel did not close normally. Restore the unsaved changes of %d document(s)?\n\n%s";
inline constexpr const char* kRecoveryUntitled = "(untitled document)";
inline constexpr const char* kRecoveryMore = "(and %d more)";
// The Debug tab's input field, and what a stop at an error shows in the status bar and the tab.
inline constexpr const char* kProgramInputHint = "Input for the program: Enter sends the line, Ctrl+D ends the input";
inline constexpr const char* kStoppedAtError = "Stopped at an error: ";
// The settings key of Debug > Break on Errors.
inline constexpr const char* kBreakOnErrorsKey = "/Debug/BreakOnErrors";
// Debug > Attach to Program...: its dialog and the settings key of the last address.
inline constexpr const char* kAttachTitle = "Attach to Program";
inline constexpr const char* kAttachPrompt =
    "Address of the program's debugger agent (HOST:PORT, or the path of a Unix socket):";
inline constexpr const char* kAttachAddressKey = "/Debug/AttachAddress";
// File > Recent Projects.
inline constexpr const char* kRecentProjectPlaceholder = "Recent Project";
inline constexpr const char* kRecentProjectPrompt = "Open this project";
inline constexpr const char* kReopenLastProject = "&Reopen Last Project at Start";
inline constexpr const char* kReopenLastProjectPrompt =
    "Open the last project again, with its documents and watches, when Corvel starts without a file";
}

// Where the Help menu's commands lead: one place, so they are settings rather than code.
struct HelpTargets {
    const char* contactAuthor;
    const char* productHomepage;
    const char* luaHomepage;
    const char* manualPdf;            // under the program's directory
    const char* manualHtml;           // under the program's directory, when there is no PDF
    const char* packagedManualHtml;   // the system's copy, when neither is beside the program
};

inline constexpr HelpTargets kHelpTargets = {
    "mailto:corvel-ide@users.noreply.example.org",
    "https://corvel-ide.example.org/",
    "https://www.lua.org/",
    "/docs/refman-5.0.pdf",
    "/docs/manual.html",
    "/usr/share/doc/lua50-doc/manual/manual.html",
};
