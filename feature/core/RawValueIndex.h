#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

// The raw values of a vocabulary whose cases index a static row table (each row has a
// `rawValue` view into static storage): the texts, built once because they are asked
// for in every comparison and write, and the exact reverse lookup.
template<typename E>
class RawValueIndex
{
public:
    template<typename Row, std::size_t N>
    explicit RawValueIndex(const Row (&rows)[N])
    {
        m_texts.reserve(qsizetype(N));
        for (std::size_t i = 0; i < N; ++i) {
            m_texts.append(rows[i].rawValue.toString());
            m_index.insert(rows[i].rawValue, int(i));
        }
    }

    const QString &text(E value) const { return m_texts.at(qsizetype(value)); }

    std::optional<E> find(QStringView raw) const
    {
        const auto it = m_index.constFind(raw);
        if (it == m_index.cend())
            return std::nullopt;
        return E(it.value());
    }

private:
    QList<QString> m_texts;
    QHash<QStringView, int> m_index;
};
