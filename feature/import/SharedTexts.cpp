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
