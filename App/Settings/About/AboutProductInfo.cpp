/*
 * Supplies the about pane's texts and addresses, and builds the feedback link from the compiled-in
 * address and subject. The #ifndef blocks let a definition from the build win and keep the file
 * compiling without one.
 */
#include "App/Settings/About/AboutProductInfo.hpp"

#include "Core/Runtime/Localizer.hpp"

#ifndef LUMENVALE_WEBSITE_URL
#define LUMENVALE_WEBSITE_URL ""
#endif
#ifndef LUMENVALE_FEEDBACK_ADDRESS
#define LUMENVALE_FEEDBACK_ADDRESS ""
#endif
#ifndef LUMENVALE_FEEDBACK_SUBJECT
#define LUMENVALE_FEEDBACK_SUBJECT ""
#endif

namespace lumenvale::AboutProductInfo {

std::string websiteURL() { return LUMENVALE_WEBSITE_URL; }

std::string feedbackAddress() { return LUMENVALE_FEEDBACK_ADDRESS; }

std::string feedbackURL() { return mailtoURL(feedbackAddress(), LUMENVALE_FEEDBACK_SUBJECT); }

std::string slogan() { return localized("听见世界，读懂每一句。"); }

std::string legalNotice() { return localized("© Lumenvale. 保留所有权利。"); }

// Only the subject is percent-encoded; the address goes in as given, so it must already be fit for
// a URL.
std::string mailtoURL(const std::string& address, const std::string& subject) {
    if (address.empty()) return {};
    std::string url = "mailto:" + address;
    if (subject.empty()) return url;
    url += "?subject=";
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : subject) {
        // Bytes from 0x80 up would be negative where char is signed, and the shift below would
        // then index outside `hex`.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            url += c;
        } else {
            // One escape per byte, high half first: a space (0x20) gives "%20", and a two-byte
            // UTF-8 character gives two escapes.
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 0x0F];
        }
    }
    return url;
}

}  // namespace lumenvale::AboutProductInfo
