#include "model/SavingsGoalIcon.h"

namespace {
constexpr const char16_t *kRaw[] = {
    u"airplane", u"car.fill", u"house.fill", u"gift.fill", u"graduationcap.fill", u"heart.fill",
    u"star.fill", u"dollarsign.circle.fill", u"creditcard.fill", u"bag.fill", u"bicycle", u"tram.fill",
    u"globe", u"camera.fill", u"gamecontroller.fill", u"guitars.fill",
};
constexpr int kCount = int(sizeof(kRaw) / sizeof(kRaw[0]));
} // namespace

QString rawValue(SavingsGoalIcon icon)
{
    return QString::fromUtf16(kRaw[static_cast<int>(icon)]);
}

template<>
std::optional<SavingsGoalIcon> fromRawValue<SavingsGoalIcon>(QStringView raw)
{
    for (int i = 0; i < kCount; ++i) {
        if (raw == QStringView(kRaw[i]))
            return static_cast<SavingsGoalIcon>(i);
    }
    return std::nullopt;
}

template<>
const QList<SavingsGoalIcon> &allCases<SavingsGoalIcon>()
{
    static const QList<SavingsGoalIcon> cases = [] {
        QList<SavingsGoalIcon> list;
        for (int i = 0; i < kCount; ++i)
            list.append(static_cast<SavingsGoalIcon>(i));
        return list;
    }();
    return cases;
}
