// The two marker operations an entry needs of an editor to show its breakpoints.
#pragma once

class IBreakpointMarkers {
public:
    virtual ~IBreakpointMarkers() = default;
    // Deletes every breakpoint marker (marker 0).
    virtual void ClearBreakpointMarkers() = 0;
    // Adds the breakpoint marker on a 1-based source line.
    virtual void AddBreakpointMarker(int line) = 0;
};
