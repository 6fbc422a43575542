/*
 * The constructor saves the old value before changing the variable and the destructor puts it
 * back, so guards on the same name must end in reverse order.
 */
#pragma once
#include <stdlib.h>

#include <optional>
#include <string>

namespace lumenvale {

// Sets or clears one environment variable for a test and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) previous_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous_) {
            setenv(name_, previous_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    // Empty when the variable was unset, as opposed to set to "".
    std::optional<std::string> previous_;
};

}  // namespace lumenvale
