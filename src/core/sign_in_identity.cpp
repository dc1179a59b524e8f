/*
 * Decides whether two sign-ins are the same by comparing normalized service addresses first and
 * accounts second. A missing value on either side never tells two apart; only two known, differing
 * values do.
 */
#include "core/sign_in_identity.h"

#include "core/text.h"

namespace velmora {

std::string service_address(std::string_view base_url) {
    std::string address(base_url);
    while (!address.empty() && address.back() == '/') address.pop_back();
    // Scheme and host name no case; the path after them does.
    const size_t scheme_end = address.find("://");
    const size_t authority_start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    const size_t path_start = address.find('/', authority_start);
    const size_t authority_end = path_start == std::string::npos ? address.size() : path_start;
    return text::to_lower_ascii(std::string_view(address).substr(0, authority_end)) + address.substr(authority_end);
}

bool same_account(const CloudAccount& a, const CloudAccount& b) {
    if (!a.known() || !b.known()) return true;
    // Two ids settle it alone, whatever the e-mails say; an id on one side only leaves it to the
    // e-mails.
    if (!a.id.empty() && !b.id.empty()) return a.id == b.id;
    if (a.email.empty() || b.email.empty()) return true;
    return text::to_lower_ascii(a.email) == text::to_lower_ascii(b.email);
}

bool same_sign_in(const SignInIdentity& a, const SignInIdentity& b) {
    if (!a.service.empty() && !b.service.empty() && service_address(a.service) != service_address(b.service))
        return false;
    return same_account(a.account, b.account);
}

}  // namespace velmora
