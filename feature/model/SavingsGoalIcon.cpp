/*
 * Holds the symbol name of each goal icon, one row per enumerator and in the enum's order: car is
 * "car.fill".
 */
#include "model/SavingsGoalIcon.h"

#include "core/RawValueIndex.h"
namespace {
constexpr const char16_t *kRaw[] = {
    u"airplane", u"car.fill", u"house.fill", u"gift.fill", u"graduationcap.fill", u"heart.fill",
    u"star.fill", u"dollarsign.circle.fill", u"creditcard.fill", u"bag.fill", u"bicycle", u"tram.fill",
    u"globe", u"camera.fill", u"gamecontroller.fill", u"guitars.fill",
};
} // namespace

TILLWISE_RAW_VALUES(SavingsGoalIcon, kRaw)

