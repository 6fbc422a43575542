#pragma once
#include <string>

namespace lumenvale {

// The product data the about pane shows, stamped in by the build (LUMENVALE_WEBSITE_URL, LUMENVALE_FEEDBACK_ADDRESS,
// LUMENVALE_FEEDBACK_SUBJECT, next to the update feed's address). An empty address leaves its button out.
namespace AboutProductInfo {

std::string websiteURL();
std::string feedbackAddress();
// "mailto:<address>?subject=<percent-encoded subject>"; empty without an address.
std::string feedbackURL();
std::string slogan();
std::string legalNotice();

// The mailto address for `address` and `subject`, the subject percent-encoded (UTF-8, unreserved bytes kept).
std::string mailtoURL(const std::string& address, const std::string& subject);

}  // namespace AboutProductInfo

}  // namespace lumenvale
