/*
 * Keeps the registered provider in an atomic, so registering and asking may happen on different
 * threads; before registration the answer is null.
 */
#include "shell/facilities/platform.h"

#include <atomic>

namespace velmora::facilities {
namespace {
std::atomic<DialogsProvider> provider{nullptr};
}

void register_serve_dialogs(DialogsProvider p) { provider.store(p); }

std::shared_ptr<Dialogs> serve_dialogs() {
    const DialogsProvider p = provider.load();
    return p ? p() : nullptr;
}
}  // namespace velmora::facilities
