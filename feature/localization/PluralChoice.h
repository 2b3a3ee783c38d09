#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The plural choice of count texts. A key whose arguments hold counts ("count" in the
// manifest) has singular forms beside it: "key_one" for one count; for two,
// "key_one_other", "key_other_one" and "key_one_one". Each count is one or other by
// the plural rule of the language (one: 1 in en, nl and de, 0 and 1 in fr; a negative
// count is other); the key itself stands for every count other, and for a form that
// the table lacks. L10n::format() chooses this way for every key with counts. Any
// thread.
class PluralChoice
{
public:
    // Whether `count` takes the singular form in `language` ("fr"), or in the language
    // looked up now.
    static bool takesOne(qint64 count, QStringView language);
    static bool takesOne(qint64 count);
    // The key of the form the counts choose in the language looked up now.
    static QString formKey(QStringView key, const QList<qint64> &counts);
    // The argument positions of the counts of `key`, none for a key without counts.
    static QList<int> countPositions(QStringView key);

    PluralChoice() = delete;
};
