#pragma once
#include "cloud/cloud_client.h"

// How a renewal of the stored sign-in can fail besides the refusal of its refresh token.
namespace velmora::cloud {

// The service could not renew just now (it answered 500 or more or 429, or the connection was
// lost): the sign-in stands, and a later renewal may well succeed.
class RenewalPostponed : public PassingFailure {
public:
    // What the renewal met; that it may have been carried out says nothing of the request that
    // waited for it, which its service refused.
    explicit RenewalPostponed(const PassingFailure& failure)
        : PassingFailure(failure, {failure.met().status, failure.met().text, false}) {}
};

// The stored pair was issued by another service than the client's: neither of its tokens is
// sent there, and the caller is answered as if the refresh token had been refused.
class PairOfAnotherService : public AppError {
public:
    PairOfAnotherService() : AppError("E_AUTH_EXPIRED", "signed in at another cloud service address, login again") {}
};

}  // namespace velmora::cloud
