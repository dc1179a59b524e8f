#pragma once
#include <curl/curl.h>

// The libcurl functions the program uses, handed out by the velmora-http module so that
// libcurl and its twenty-odd libraries (TLS, Kerberos, LDAP, SSH, IDN) are mapped on the
// first HTTP request instead of at start.
struct VelmoraCurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_url) url;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_strerror) url_strerror;
    decltype(&curl_free) free;
};

// The module's one entry point.
extern "C" const VelmoraCurlApi* velmora_curl_api();
