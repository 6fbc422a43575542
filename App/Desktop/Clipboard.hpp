#pragma once
#include <string>

namespace lumenvale {

// The desktop's clipboard for plain text, behind one small interface so that copy actions can be tested.
// Called on the GUI thread.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Empties the clipboard and puts `text` on it as plain text; an empty text leaves an empty string there.
    virtual void writeString(const std::string& text) = 0;
};

}  // namespace lumenvale
