#pragma once

#include <QList>

#include <optional>

// Which slice of a donut chart lies under a position given as a value between zero and
// the total of the slices. Pure; any thread.
class DonutSelection
{
public:
    // The first slice whose running total reaches `value`; the last slice beyond the
    // total; none for no slices or a value below zero or not a number.
    static std::optional<qsizetype> sliceIndex(double value, const QList<double> &slices);

    DonutSelection() = delete;
};
