#include "analysis/DonutSelection.h"

std::optional<qsizetype> DonutSelection::sliceIndex(double value, const QList<double> &slices)
{
    // Written as "not at least zero" so that NaN is refused too.
    if (slices.isEmpty() || !(value >= 0))
        return std::nullopt;
    double total = 0;
    for (qsizetype i = 0; i < slices.size(); ++i) {
        total += slices[i];
        if (value <= total)
            return i;
    }
    return slices.size() - 1;
}
