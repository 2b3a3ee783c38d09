#include "import/SharedTexts.h"

QString SharedTexts::shared(QString &&text)
{
    if (text.size() > longest)
        return std::move(text);
    const auto found = m_texts.constFind(text);
    if (found != m_texts.cend())
        return *found;
    if (m_texts.size() < most)
        m_texts.insert(text);
    return std::move(text);
}

QString sharedEnding(const QString &text, qsizetype length)
{
    Q_ASSERT(length > 0 && length <= text.size());
    // A copy of the storage's handle holds one more reference to it; only its view moves.
    QString::DataPointer ending = text.data_ptr();
    ending.setBegin(ending.data() + (text.size() - length));
    ending.size = length;
    return QString(std::move(ending));
}
