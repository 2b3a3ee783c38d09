#pragma once

#include <optional>

// Size-class rules of the interface kit: only a regular (wide) width counts as wide; a
// compact width and an unknown one count as narrow. Pure; any thread.
class AdaptiveLayout
{
public:
    enum class SizeClass { compact, regular };

    // A window at least this wide is regular.
    static constexpr int regularMinimumWidth = 700;
    static SizeClass sizeClass(int width) { return width >= regularMinimumWidth ? SizeClass::regular : SizeClass::compact; }

    static int columns(std::optional<SizeClass> sizeClass);           // 2 or 1
    static int horizontalPadding(std::optional<SizeClass> sizeClass); // 32 or 16
    static int cardSpacing(std::optional<SizeClass> sizeClass);       // 20 or 16
    static std::optional<int> maxContentWidth(std::optional<SizeClass> sizeClass); // 1200 or none

    AdaptiveLayout() = delete;
};
