#pragma once

namespace lumenvale {

// What one offer of a frame to the display store did; the refresh copies it into its diagnostics.
struct LiveCaptionDisplayUpdateResult {
    double updateRequestIndex = 0;   // offers so far, this one included
    double publishedFrameIndex = 0;  // frames published so far
    bool published = false;
    double compareMS = 0;  // this offer's frame comparison

    friend bool operator==(const LiveCaptionDisplayUpdateResult&, const LiveCaptionDisplayUpdateResult&) = default;
};

}  // namespace lumenvale
