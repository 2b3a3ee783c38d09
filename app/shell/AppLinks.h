#pragma once

#include <QUrl>

#include <functional>

// The maker's pages and the support address: build settings (TILLWISE_WEBSITE_URL,
// TILLWISE_PRIVACY_URL, TILLWISE_TERMS_URL, TILLWISE_SUPPORT_MAILTO), empty when a build
// leaves them out. Links open through an opener that tests replace. GUI thread.
class AppLinks
{
public:
    static QUrl website();
    static QUrl privacy();
    static QUrl terms();
    static QUrl supportMailto();

    using Opener = std::function<bool(const QUrl &)>;
    // The desktop's handler unless replaced; an empty opener restores it.
    static void setOpener(Opener opener);
    // False for an empty link or when the handler refuses.
    static bool open(const QUrl &url);

    AppLinks() = delete;
};
