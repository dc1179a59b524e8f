// velmora-http: libcurl behind one entry point, loaded on the first HTTP request.
#include "modules/http/curl_api.h"

extern "C" __attribute__((visibility("default"))) const VelmoraCurlApi* velmora_curl_api() {
    static const VelmoraCurlApi api{
        &curl_global_init,  &curl_easy_init,     &curl_easy_cleanup, &curl_easy_setopt,    &curl_easy_perform,
        &curl_easy_getinfo, &curl_easy_strerror, &curl_slist_append, &curl_slist_free_all, &curl_url,
        &curl_url_cleanup,  &curl_url_set,       &curl_url_get,      &curl_url_strerror,   &curl_free,
    };
    return &api;
}
