#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {

// A settings section's glyph: a symbol name or one of the application's own line icons, never both.
class SettingsSectionIcon {
public:
    static SettingsSectionIcon system(std::string name) { return SettingsSectionIcon(std::move(name)); }
    static SettingsSectionIcon lucide(LucideIconKind kind) { return SettingsSectionIcon(kind); }

    // The symbol name, or none for a line icon.
    std::optional<std::string> systemImage() const {
        if (const auto* name = std::get_if<std::string>(&value_)) return *name;
        return std::nullopt;
    }
    // The line icon, or none for a symbol.
    std::optional<LucideIconKind> lucideIcon() const {
        if (const auto* kind = std::get_if<LucideIconKind>(&value_)) return *kind;
        return std::nullopt;
    }

    friend bool operator==(const SettingsSectionIcon&, const SettingsSectionIcon&) = default;

private:
    explicit SettingsSectionIcon(std::variant<std::string, LucideIconKind> value) : value_(std::move(value)) {}

    std::variant<std::string, LucideIconKind> value_;
};

}  // namespace lumenvale
