#pragma once

#include <utility>

// The one way a holder that keeps a setting in a field takes a new value: the field holds
// `value` while `write` (which reads it) runs; where the write does not reach the file the
// earlier value goes back, as it does in SettingsStore, and `changed` is not called.
// `changed` runs after a write that did reach it, when the value differs (a NaN always
// does). Returns what `write` returned. The holder's thread.
template <typename T, typename Write, typename Changed>
bool assignStored(T &field, T value, Write &&write, Changed &&changed)
{
    const bool differs = !(field == value);
    T earlier = std::exchange(field, std::move(value));
    if (!std::forward<Write>(write)()) {
        field = std::move(earlier);
        return false;
    }
    if (differs)
        std::forward<Changed>(changed)();
    return true;
}
