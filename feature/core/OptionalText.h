#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>
#include <type_traits>
#include <utility>

// A text that may be absent, in the room of one QString (24 bytes, against 32 for
// std::optional<QString>): absent is the null string, a present text is never null (a
// present empty text is an empty, non-null string). Reads as std::optional<QString> does
// (has_value, *, ->, value_or, comparisons with none, texts and optionals) and converts
// to it; the text inside is read-only, so a present text cannot become absent by a write
// through `*`.
class OptionalText
{
public:
    OptionalText() noexcept = default;
    OptionalText(std::nullopt_t) noexcept {}  // NOLINT: implicit, as std::optional
    OptionalText(const QString &text) : m_text(present(text)) {}  // NOLINT
    OptionalText(QString &&text) : m_text(present(std::move(text))) {}  // NOLINT
    OptionalText(const std::optional<QString> &text) : m_text(text ? present(*text) : QString()) {}  // NOLINT
    OptionalText(std::optional<QString> &&text)  // NOLINT
        : m_text(text ? present(std::move(*text)) : QString())
    {
    }
    // Anything a QString is made from (QLatin1String, QStringView, …), as std::optional takes it.
    template<typename U,
             std::enable_if_t<!std::is_same_v<std::decay_t<U>, OptionalText>
                                  && !std::is_same_v<std::decay_t<U>, QString>
                                  && !std::is_same_v<std::decay_t<U>, std::optional<QString>>
                                  && !std::is_same_v<std::decay_t<U>, std::nullopt_t>
                                  && std::is_constructible_v<QString, U &&>,
                              int> = 0>
    OptionalText(U &&text) : m_text(present(QString(std::forward<U>(text))))  // NOLINT
    {
    }

    bool has_value() const noexcept { return !m_text.isNull(); }
    explicit operator bool() const noexcept { return has_value(); }
    const QString &operator*() const noexcept { return m_text; }
    const QString *operator->() const noexcept { return &m_text; }
    const QString &value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return m_text;
    }
    QString value_or(const QString &fallback) const { return has_value() ? m_text : fallback; }
    void reset() noexcept { m_text = QString(); }

    std::optional<QString> toOptional() const
    {
        return has_value() ? std::optional<QString>(m_text) : std::nullopt;
    }
    operator std::optional<QString>() const { return toOptional(); }  // NOLINT
    // A view of the text (as std::optional<QString> converts): valid while this lives.
    std::optional<QStringView> view() const
    {
        return has_value() ? std::optional<QStringView>(m_text) : std::nullopt;
    }
    operator std::optional<QStringView>() const { return view(); }  // NOLINT

    friend bool operator==(const OptionalText &a, const OptionalText &b)
    {
        return a.has_value() == b.has_value() && a.m_text == b.m_text;
    }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b)
    {
        return b ? a.has_value() && a.m_text == *b : !a.has_value();
    }
    friend bool operator==(const std::optional<QString> &a, const OptionalText &b) { return b == a; }
    friend bool operator==(const OptionalText &a, const QString &b) { return a.has_value() && a.m_text == b; }
    friend bool operator==(const QString &a, const OptionalText &b) { return b == a; }
    friend bool operator==(const OptionalText &a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend bool operator==(std::nullopt_t, const OptionalText &b) noexcept { return !b.has_value(); }

private:
    static QString present(QString text)
    {
        // fromLatin1 of a zero length keeps a non-null empty text, without allocating.
        return text.isNull() ? QString::fromLatin1("", 0) : std::move(text);
    }

    QString m_text;
};

// As a std::optional<QString> of the same content hashes in Transaction: 0 for none,
// else the text after 1.
inline size_t qHash(const OptionalText &text, size_t seed = 0) noexcept
{
    if (!text)
        return qHash(0, seed);
    return qHash(*text, qHash(1, seed));
}
