/*
 * Connects three signals of the web view and answers each at once. Responses are judged by whether
 * the view can show their type; navigations and new-window requests go through navigation::decide,
 * which also picks the links to open outside. Each signal handler that returns TRUE keeps WebKit's
 * default handling from running.
 */
#include "shell/desktop/web_view_policy.h"

#include "shell/facilities/navigation.h"
#include "shell/facilities/opener.h"

#include <iostream>

namespace velmora::web_view_policy {
namespace {
gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    // The list is read at each decision, not copied, so later changes to it take effect.
    const auto* origins = static_cast<const std::vector<std::string>*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What the view cannot show would become a download: the application has none.
        if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
            webkit_policy_decision_ignore(decision);
        else webkit_policy_decision_use(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Either sign is enough: a script acting on a user's click counts as followed even when the
    // navigation type is not a link click.
    const bool followed = webkit_navigation_action_is_user_gesture(action) ||
                          webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    const auto verdict = navigation::decide(uri ? uri : "", followed, *origins);
    // The type is tested too, so an allowed address that asks for a new window is still ignored
    // below.
    if (verdict == navigation::Decision::Allow && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);  // never a new window, nor a page of elsewhere
    if (verdict == navigation::Decision::OpenExternally) {
        // An exception must not pass through the C signal code that called this, so a failed
        // opening is only logged.
        try {
            opener::open_url(uri);
        } catch (const std::exception& e) { std::cerr << "velmora: " << e.what() << "\n"; }
    }
    return TRUE;
}

// A null result tells WebKit that no view was made, so window.open gets no window.
GtkWidget* no_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean deny(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}
}  // namespace

void apply(WebKitWebView* view, const std::vector<std::string>* origins) {
    // The cast only fits the signal's untyped data pointer; `decide` reads the list as const
    // again.
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide), const_cast<std::vector<std::string>*>(origins));
    g_signal_connect(view, "permission-request", G_CALLBACK(deny), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(no_new_view), nullptr);
}
}  // namespace velmora::web_view_policy
