#pragma once
// Follows the framing of a chunked request body as the bytes are handed to the HTTP library,
// which reads each chunk-size line a byte at a time into a buffer that grows without end while
// the line lacks its newline. Every framing line is held to the size of a request line, and a
// framing the library could read another way than the client meant is refused at its first
// wrong byte.
#include <cstdint>
#include <string_view>

namespace velmora {

class ChunkedBody {
public:
    enum class Verdict {
        Reading,  // within the framing so far
        Ended,    // the last chunk and the body's final blank line have come
        Refused,  // a framing line past its size or out of form: answer 400
    };

    // The next bytes of the body, in the order they arrive.
    Verdict take(std::string_view bytes);

private:
    enum class Part { Size, Extension, SizeEnd, Data, DataEnd, DataEndNewline, Last, LastNewline, Done };
    Verdict refuse();
    Verdict take_byte(char c);

    Part part_ = Part::Size;
    size_t line_ = 0;      // bytes of the framing line read so far
    unsigned digits_ = 0;  // hexadecimal digits of the chunk size
    uint64_t left_ = 0;    // the chunk's size, then the bytes of its data still to come
    bool refused_ = false;
};

}  // namespace velmora
