// The texts of the breakpoint dialogs and the margin's breakpoint menu, in one place.
#pragma once

namespace BreakpointTexts {

// The Breakpoint dialog's title: "Breakpoint at FILE:LINE".
inline constexpr const char* kTitle = "Breakpoint at %s:%d";
inline constexpr const char* kBadHits =
    "The hit count is a number of passes: N stops on the Nth pass, >=N from the Nth on, %N on every Nth.";
// The Breakpoints list's columns and states.
inline constexpr const char* kColumnFile = "File";
inline constexpr const char* kColumnLine = "Line";
inline constexpr const char* kColumnCondition = "Condition";
inline constexpr const char* kColumnHits = "Hit count";
inline constexpr const char* kColumnLog = "Log message";
inline constexpr const char* kColumnState = "State";
inline constexpr const char* kEnabled = "Enabled";
inline constexpr const char* kDisabled = "Disabled";
inline constexpr const char* kEnable = "E&nable";
inline constexpr const char* kDisable = "Disa&ble";
// The margin's menu over a breakpoint, and over a line without one.
inline constexpr const char* kEditBreakpoint = "&Edit Breakpoint...";
inline constexpr const char* kEnableBreakpoint = "E&nable Breakpoint";
inline constexpr const char* kDisableBreakpoint = "Disa&ble Breakpoint";
inline constexpr const char* kRemoveBreakpoint = "&Remove Breakpoint";
inline constexpr const char* kInsertBreakpoint = "&Insert Breakpoint";
inline constexpr const char* kInsertConditional = "Insert &Conditional Breakpoint...";
inline constexpr const char* kInsertLogPoint = "Insert &Log Point...";

} // namespace BreakpointTexts
