#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

// The raw values of a closed vocabulary whose cases index a static row table (row i
// describes case E(i), in declaration order): the texts, built once because they are
// asked for in every comparison and write, the exact, case-sensitive reverse lookup
// and the list of cases. Rows are either raw texts themselves or records whose raw
// value the projection picks (by default their `rawValue` member). Build one as a
// function-local static; it is read-only afterwards, so any thread may use it.
template<typename E>
class RawValueIndex
{
public:
    template<typename Row, std::size_t N, typename Projection>
    RawValueIndex(const Row (&rows)[N], Projection rawOf)
    {
        m_texts.reserve(qsizetype(N));
        m_cases.reserve(qsizetype(N));
        for (std::size_t i = 0; i < N; ++i) {
            const QStringView raw(std::invoke(rawOf, rows[i]));
            m_texts.append(raw.toString());
            m_cases.append(E(i));
            if (!m_index.contains(raw))
                m_index.insert(raw, int(i));
        }
    }

    template<typename Row, std::size_t N>
    explicit RawValueIndex(const Row (&rows)[N]) : RawValueIndex(rows, defaultRaw<Row>())
    {
    }

    const QString &text(E value) const { return m_texts.at(qsizetype(value)); }

    std::optional<E> find(QStringView raw) const
    {
        const auto it = m_index.constFind(raw);
        if (it == m_index.cend())
            return std::nullopt;
        return E(it.value());
    }

    const QList<E> &cases() const { return m_cases; }

private:
    template<typename Row>
    static auto defaultRaw()
    {
        if constexpr (std::is_constructible_v<QStringView, const Row &>)
            return [](const Row &row) { return QStringView(row); };
        else
            return &Row::rawValue;
    }

    QList<QString> m_texts;
    QList<E> m_cases;
    QHash<QStringView, int> m_index;
};

// Defines the three functions of vocabulary E (rawValue, fromRawValue<E>, allCases<E>)
// over a RawValueIndex built from the constructor arguments that follow E: the row
// table and, where its rows are records without a `rawValue` member, the projection.
#define TILLWISE_RAW_VALUES(E, ...)                                                                \
    static const RawValueIndex<E> &rawValueIndex(const E *)                                        \
    {                                                                                              \
        static const RawValueIndex<E> index(__VA_ARGS__);                                          \
        return index;                                                                              \
    }                                                                                              \
    QString rawValue(E value) { return rawValueIndex(static_cast<const E *>(nullptr)).text(value); } \
    template<>                                                                                     \
    std::optional<E> fromRawValue<E>(QStringView raw)                                              \
    {                                                                                              \
        return rawValueIndex(static_cast<const E *>(nullptr)).find(raw);                           \
    }                                                                                              \
    template<>                                                                                     \
    const QList<E> &allCases<E>()                                                                  \
    {                                                                                              \
        return rawValueIndex(static_cast<const E *>(nullptr)).cases();                             \
    }
