// The marker operations an entry needs of an editor to show its breakpoints.
#pragma once

struct BreakpointOptions;

class IBreakpointMarkers {
public:
    virtual ~IBreakpointMarkers() = default;
    // Deletes every breakpoint marker (marker 0).
    virtual void ClearBreakpointMarkers() = 0;
    // Adds the breakpoint marker on a 1-based source line.
    virtual void AddBreakpointMarker(int line) = 0;
    // Marks a breakpoint that is not plain (drawn over the breakpoint marker of an enabled one);
    // an editor that keeps the options with the marker moves them with the text.
    virtual void AddBreakpointOptionsMarker(int /*line*/, const BreakpointOptions& /*options*/) {}
};
