/*
 * Declares the functions that register the route groups, and the bundle of shared objects they are
 * given.
 */
#pragma once
// Route groups of the service, one file each.
#include "cloud.h"
#include "fault_injection.h"
#include "journal.h"
#include "media_factory.h"
#include "router.h"

#include <string>

namespace devcloud {

// Holds references only, so the objects must outlive the handlers that capture them. api escapes
// the prefix but not the pattern: a dot in the prefix is literal, while a group such as ([^/]+)
// still captures.
struct Services {
    Cloud& cloud;
    MediaFactory& media;
    Journal& journal;
    FaultInjector& faults;

    // A route pattern under the API prefix.
    std::string api(const std::string& pattern) const { return regex_escape(cloud.options().prefix) + pattern; }
};

void add_account_routes(Router& r, Services& s);
void add_billing_routes(Router& r, Services& s);
void add_catalog_routes(Router& r, Services& s);
void add_job_routes(Router& r, Services& s);
void add_llm_routes(Router& r, Services& s);
void add_speech_routes(Router& r, Services& s);
void add_voice_routes(Router& r, Services& s);
void add_file_routes(Router& r, Services& s);
void add_event_routes(Router& r, Services& s);
void add_state_controls(Router& r, Services& s);
void add_behaviour_controls(Router& r, Services& s);

}  // namespace devcloud
