#pragma once
#include "App/Desktop/Pasteboard.hpp"

namespace lumenvale {

// The pasteboard through QClipboard. A QGuiApplication must exist.
class QtPasteboard final : public Pasteboard {
public:
    void writeString(const std::string& text) override;

    // The process's pasteboard.
    static QtPasteboard& shared();
};

}  // namespace lumenvale
