#pragma once
#include "App/Desktop/Clipboard.hpp"

namespace lumenvale {

// The clipboard through QClipboard. A QGuiApplication must exist.
class QtClipboard final : public Clipboard {
public:
    void writeString(const std::string& text) override;

    // The process's clipboard.
    static QtClipboard& shared();
};

}  // namespace lumenvale
