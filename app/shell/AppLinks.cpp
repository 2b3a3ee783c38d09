/*
 * Link texts are macros fixed at compile time and parsed anew on each request; a text that fails
 * strict parsing becomes an empty URL, which open() turns down before a handler sees it. The
 * replaceable opener lives in one function-local static, built on first use and shared by
 * setOpener() and open().
 */
#include "shell/AppLinks.h"

#include <QDesktopServices>

#ifndef TILLWISE_WEBSITE_URL
#define TILLWISE_WEBSITE_URL ""
#endif
#ifndef TILLWISE_PRIVACY_URL
#define TILLWISE_PRIVACY_URL ""
#endif
#ifndef TILLWISE_TERMS_URL
#define TILLWISE_TERMS_URL ""
#endif
#ifndef TILLWISE_SUPPORT_MAILTO
#define TILLWISE_SUPPORT_MAILTO ""
#endif

namespace {

AppLinks::Opener &opener()
{
    static AppLinks::Opener current;
    return current;
}

QUrl configured(const char *text)
{
    const QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

} // namespace

QUrl AppLinks::website() { return configured(TILLWISE_WEBSITE_URL); }
QUrl AppLinks::privacy() { return configured(TILLWISE_PRIVACY_URL); }
QUrl AppLinks::terms() { return configured(TILLWISE_TERMS_URL); }
QUrl AppLinks::supportMailto() { return configured(TILLWISE_SUPPORT_MAILTO); }

void AppLinks::setOpener(Opener replacement)
{
    opener() = std::move(replacement);
}

bool AppLinks::open(const QUrl &url)
{
    if (url.isEmpty())
        return false;
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}
