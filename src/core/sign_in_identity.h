#pragma once
// Who a request to the cloud service speaks for: the service (its address) and the account there.
// One rule decides whether two of them are the same sign-in, for the workbench and velmora-mcp
// alike: a job, a token or a request belongs to exactly one.
#include <string>
#include <string_view>

namespace velmora {

// An account of a cloud service as far as it is known: the service's user id and the e-mail
// signed in with ("" when not known: a pair or a job stored before accounts were kept).
struct CloudAccount {
    std::string id;
    std::string email;
    bool known() const { return !id.empty() || !email.empty(); }
    // How a message names it: its e-mail, else its id.
    std::string name() const { return email.empty() ? id : email; }
};

// A sign-in: the service that issued it (as `service_address` writes it; "" when not known) and
// its account there.
struct SignInIdentity {
    std::string service;
    CloudAccount account;
};

// A base URL as services are told apart: scheme and host in small letters, trailing "/" removed.
std::string service_address(std::string_view base_url);

// Whether two accounts of one service are one: by their ids when both have one, else by their
// e-mails in any case of letters; an account not known is taken for any other, as nothing tells
// them apart.
bool same_account(const CloudAccount& a, const CloudAccount& b);

// Whether two sign-ins are one: the same service (accounts of two services are never one; a
// service not known is taken for any) and the same account there.
bool same_sign_in(const SignInIdentity& a, const SignInIdentity& b);

}  // namespace velmora
