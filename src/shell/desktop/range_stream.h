#pragma once
#include <cstdint>
#include <gio/gio.h>

namespace velmora {

// An input stream that ends after `length` bytes of `base`: the body of a 206 answer whose
// range stops before the end of the file. Takes a reference on `base`.
GInputStream* range_stream_new(GInputStream* base, uint64_t length);

}  // namespace velmora
