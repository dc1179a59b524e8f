/*
 * Wraps another input stream and reports end of stream once a set number of bytes has been read
 * through it. Reads go straight to the base stream from wherever it stands, so the caller seeks to
 * the start of the range before wrapping it.
 */
#include "shell/desktop/range_stream.h"

#include <algorithm>

namespace velmora {

namespace {
struct RangeStream {
    // Must stay the first member: the casts between GInputStream, GObject and RangeStream rely on
    // it.
    GInputStream parent;
    GInputStream* base;
    // Falls by what was really read, not by what was asked for, so short reads do not end the
    // range early.
    uint64_t remaining;
};
struct RangeStreamClass {
    GInputStreamClass parent_class;
};

GType range_stream_get_type();
G_DEFINE_TYPE(RangeStream, range_stream, G_TYPE_INPUT_STREAM)

gssize range_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
    auto* self = reinterpret_cast<RangeStream*>(stream);
    if (self->remaining == 0) return 0;
    // With 100 bytes left and a 65536-byte buffer, 100 are asked for; the next read returns 0.
    const gsize wanted = static_cast<gsize>(std::min<uint64_t>(count, self->remaining));
    const gssize got = g_input_stream_read(self->base, buffer, wanted, cancellable, error);
    if (got > 0) self->remaining -= static_cast<uint64_t>(got);
    return got;
}

gboolean range_close(GInputStream* stream, GCancellable* cancellable, GError** error) {
    return g_input_stream_close(reinterpret_cast<RangeStream*>(stream)->base, cancellable, error);
}

void range_finalize(GObject* object) {
    g_object_unref(reinterpret_cast<RangeStream*>(object)->base);
    G_OBJECT_CLASS(range_stream_parent_class)->finalize(object);
}

void range_stream_class_init(RangeStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = range_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = range_read;
    G_INPUT_STREAM_CLASS(klass)->close_fn = range_close;
}

void range_stream_init(RangeStream*) {}
}  // namespace

GInputStream* range_stream_new(GInputStream* base, uint64_t length) {
    auto* self = static_cast<RangeStream*>(g_object_new(range_stream_get_type(), nullptr));
    self->base = G_INPUT_STREAM(g_object_ref(base));
    self->remaining = length;
    return G_INPUT_STREAM(self);
}

}  // namespace velmora
