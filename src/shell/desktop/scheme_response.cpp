/*
 * Builds the WebKit response for a custom-scheme request and finishes the request with it. Text
 * answers are wrapped in a memory stream and then take the same path as file streams, so status,
 * content type and headers are set in one place.
 */
#include "shell/desktop/scheme_response.h"

#include "shell/facilities/reply.h"

#include <optional>

namespace velmora::scheme_response {

void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Headers& headers,
            GInputStream* body, gint64 length) {
    // The response holds its own reference on the body, which is why the caller's can be dropped
    // below.
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), channel::reason_phrase(status));
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(h, "Content-Type", content_type.c_str());  // also for the page to read
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

void finish_text(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Headers& headers,
                 std::string text) {
    // The text moves to the heap because WebKit reads the body after this call returns. The bytes
    // point into that string without copying it, and the last reference to them deletes it; the
    // stream keeps one after the unref below.
    auto* owned = new std::string(std::move(text));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    finish(request, status, content_type, headers, body, length);
}

// Gives a copy, so the result does not depend on the request's lifetime.
std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = h ? soup_message_headers_get_one(h, name) : nullptr;
    if (!value) return std::nullopt;
    return std::string(value);
}
}  // namespace velmora::scheme_response
