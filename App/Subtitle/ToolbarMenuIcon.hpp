#pragma once
#include <string>
#include <utility>
#include <variant>

namespace lumenvale {

// The small icon at the left of a toolbar menu's label.
struct ToolbarMenuIcon {
    // A system symbol, drawn in white.
    struct System {
        std::string name;
        friend bool operator==(const System&, const System&) = default;
    };
    // A system symbol filled with a rainbow gradient.
    struct MulticolorSystem {
        std::string name;
        friend bool operator==(const MulticolorSystem&, const MulticolorSystem&) = default;
    };
    // An image file of the application's resources.
    struct ResourceImage {
        std::string name;
        std::string extension;
        friend bool operator==(const ResourceImage&, const ResourceImage&) = default;
    };
    // The drawn chip with the apple mark.
    struct RecogniserChip {
        friend bool operator==(const RecogniserChip&, const RecogniserChip&) = default;
    };

    static ToolbarMenuIcon system(std::string name) { return {System{std::move(name)}}; }
    static ToolbarMenuIcon multicolorSystem(std::string name) { return {MulticolorSystem{std::move(name)}}; }
    static ToolbarMenuIcon resourceImage(std::string name, std::string extension) {
        return {ResourceImage{std::move(name), std::move(extension)}};
    }
    static ToolbarMenuIcon recogniserChip() { return {RecogniserChip{}}; }

    std::variant<System, MulticolorSystem, ResourceImage, RecogniserChip> value;

    friend bool operator==(const ToolbarMenuIcon&, const ToolbarMenuIcon&) = default;
};

}  // namespace lumenvale
