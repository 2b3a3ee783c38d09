/*
 * Derives the layout numbers from a single test, isRegular(): comparing an empty optional with a
 * value gives false, so an unknown size class takes the same branch as a compact one.
 */
#include "widgets/AdaptiveLayout.h"

namespace {

bool isRegular(std::optional<AdaptiveLayout::SizeClass> sizeClass)
{
    return sizeClass == AdaptiveLayout::SizeClass::regular;
}

} // namespace

int AdaptiveLayout::columns(std::optional<SizeClass> sizeClass) { return isRegular(sizeClass) ? 2 : 1; }
int AdaptiveLayout::horizontalPadding(std::optional<SizeClass> sizeClass) { return isRegular(sizeClass) ? 32 : 16; }
int AdaptiveLayout::cardSpacing(std::optional<SizeClass> sizeClass) { return isRegular(sizeClass) ? 20 : 16; }
std::optional<int> AdaptiveLayout::maxContentWidth(std::optional<SizeClass> sizeClass)
{
    return isRegular(sizeClass) ? std::optional<int>(1200) : std::nullopt;
}
