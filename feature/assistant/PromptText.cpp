/*
 * Flattens text to a single line by copying it character for character, so the reserved input size
 * is exactly what the result needs.
 */
#include "assistant/PromptText.h"

QString promptField(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            out.append(u' ');
        else
            out.append(c);
    }
    return out;
}
