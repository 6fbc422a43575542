#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace lumenvale {

// The application's own line icons. The raw value is the case name.
enum class LucideIconKind {
    captions,
    languages,
    leftSidebarOpen,
    leftSidebarClosed,
    rightSidebarOpen,
    rightSidebarClosed,
    copy,
    check,
    share,
    bookOpen,
    externalLink,
    info,
    star,
    starFill,
    plus,
};

inline constexpr std::array<LucideIconKind, 15> allLucideIconKinds = {
    LucideIconKind::captions,     LucideIconKind::languages,         LucideIconKind::leftSidebarOpen,
    LucideIconKind::leftSidebarClosed, LucideIconKind::rightSidebarOpen, LucideIconKind::rightSidebarClosed,
    LucideIconKind::copy,         LucideIconKind::check,             LucideIconKind::share,
    LucideIconKind::bookOpen,     LucideIconKind::externalLink,      LucideIconKind::info,
    LucideIconKind::star,         LucideIconKind::starFill,          LucideIconKind::plus,
};

std::string_view toString(LucideIconKind kind);
// Only a case name gives a kind; a resource name does not.
std::optional<LucideIconKind> lucideIconKindFromString(std::string_view raw);
// The SVG's file name without extension.
std::string_view resourceName(LucideIconKind kind);

}  // namespace lumenvale
