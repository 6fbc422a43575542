/*
 * Maps each icon kind to its case name and resource name, and a case name back to its kind,
 * through one table whose row index is the enum's numeric value.
 */
#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {

namespace {

struct Row {
    std::string_view raw;
    std::string_view resource;
};

// In declaration order.
constexpr std::array<Row, 15> rows = {{
    {"captions", "lucide-captions"},
    {"languages", "lucide-languages"},
    {"leftSidebarOpen", "left-sidebar-open"},
    {"leftSidebarClosed", "left-sidebar-closed"},
    {"rightSidebarOpen", "right-sidebar-open"},
    {"rightSidebarClosed", "right-sidebar-closed"},
    {"copy", "lucide-copy"},
    {"check", "lucide-check"},
    {"share", "lucide-share"},
    {"bookOpen", "lucide-book-open"},
    {"externalLink", "lucide-square-arrow-out-up-right"},
    {"info", "lucide-info"},
    {"star", "lucide-star"},
    {"starFill", "lucide-star-fill"},
    {"plus", "lucide-plus"},
}};

}  // namespace

// The kind is used as an index without a range check, so a new case needs its row at the same
// position.
std::string_view toString(LucideIconKind kind) { return rows[static_cast<std::size_t>(kind)].raw; }

// The comparison is exact and case-sensitive: "copy" gives row 6 and so LucideIconKind::copy,
// while "lucide-copy" gives nothing.
std::optional<LucideIconKind> lucideIconKindFromString(std::string_view raw) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].raw == raw) return static_cast<LucideIconKind>(i);
    }
    return std::nullopt;
}

std::string_view resourceName(LucideIconKind kind) { return rows[static_cast<std::size_t>(kind)].resource; }

}  // namespace lumenvale
