/*
 * Checks the texts and constants that the application's context supplies: the content security
 * policy, the hosts that go into it, and the version and update settings. The policy test brings
 * its own hosts, so its expected text does not depend on the build. The host test reads the
 * built-in hosts from the code it checks, and so holds for whichever hosts a build carries.
 */
#include "shell/facilities/app_context.h"

#include <gtest/gtest.h>

namespace velmora {

TEST(AppContext, ContentSecurityPolicyWordForWord) {
    const app_context::PolicyHosts hosts{"https://media.velmora.example", "https://cdn.cutout.example",
                                         "cutout.example"};
    // The whole string is compared, so the order of directives and sources counts too. The media
    // host has to appear under img-src, media-src and connect-src, while the cutout hosts belong
    // to connect-src alone, where the bare domain becomes a wildcard source.
    EXPECT_EQ(app_context::content_security_policy(hosts),
              "default-src 'self'; "
              "img-src 'self' asset: http://asset.localhost data: blob: https://media.velmora.example; "
              "media-src 'self' asset: http://asset.localhost https://media.velmora.example; "
              "script-src 'self' 'wasm-unsafe-eval' blob:; "
              "worker-src 'self' blob:; "
              "connect-src 'self' ipc: http://ipc.localhost https://media.velmora.example https://cdn.cutout.example "
              "https://*.cutout.example blob: data:; "
              "style-src 'self' 'unsafe-inline'");
}

// The origin of a service other than the built-in one joins the media hosts; anything that is
// not a plain http(s) origin could end a source or a directive, and adds nothing.
TEST(AppContext, HostsForTheServiceInUse) {
    const std::string built_in = app_context::built_in_hosts().media;
    // The expected media value is a list separated by spaces with the built-in host first. An
    // added origin loses its path, has its scheme and host in lower case and keeps its port. A
    // user name before the host or a port of six digits is enough to have the URL add nothing.
    const struct {
        std::string url;
        std::string media;
    } cases[] = {
        {built_in + "/api", built_in},
        {"http://127.0.0.1:40000/api", built_in + " http://127.0.0.1:40000"},
        {"HTTPS://Cloud.Example.com:8443/api/v1", built_in + " https://cloud.example.com:8443"},
        {"https://cloud.example.com", built_in + " https://cloud.example.com"},
        {"", built_in},
        {"ftp://cloud.example.com/api", built_in},
        {"http://a.example;script-src *", built_in},
        {"http://a.example 'unsafe-eval'/api", built_in},
        {"http://a.example\r\nX-Other: 1", built_in},
        {"http://user@a.example/api", built_in},
        {"http://a.example:123456/api", built_in},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto hosts = app_context::hosts_for_service(c.url);
        EXPECT_EQ(hosts.media, c.media);
        // The service's URL affects the media hosts only; the cutout host must stay as built in,
        // also for refused URLs.
        EXPECT_EQ(hosts.cutout_cdn, app_context::built_in_hosts().cutout_cdn);
    }
}

TEST(AppContext, BuiltInValues) {
    // The version is written out here and again in the updater check below, so a new version
    // number means changing both.
    EXPECT_STREQ(app_context::kVersion, "1.0.5");
    EXPECT_STREQ(app_context::kOrigin, "velmora://localhost");
    EXPECT_STREQ(app_context::kIdentifier, "ai.velmora.desktop");
    // The build's hosts are origins the policy can name.
    for (const auto& origin : {app_context::built_in_hosts().media, app_context::built_in_hosts().cutout_cdn})
        EXPECT_NE(origin.find("://"), std::string::npos) << origin;
    const auto config = app_context::updater_config("/opt/velmora");
    EXPECT_EQ(config.current_version, "1.0.5");
    EXPECT_EQ(config.target, "linux");
    // The endpoint must still carry its placeholders at this point: updater_config hands over a
    // template, not a finished address.
    for (const char* placeholder : {"{{target}}", "{{arch}}", "{{current_version}}"})
        EXPECT_NE(config.endpoint.find(placeholder), std::string::npos) << placeholder;
    EXPECT_NE(config.endpoint.find("/api/update/velmora/"), std::string::npos);
}

}  // namespace velmora
