// Output gathered for a byte stream and handed to the system in large writes.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/short_copy.h"

namespace platform {

/// Gathers the bytes written to a stream that is no console and hands them on
/// in large writes. The bytes come out exactly as written, in order. The
/// layer that owns it flushes before anything may wait: before a read that
/// may block, before a sleep or a console call, and at exit.
class OutputBuffer {
public:
    /// Writes bytes to the stream; false on failure. The count written may be
    /// short of the length, and 0 counts as a failure.
    using Sink = std::function<bool(const char* bytes, std::size_t length, std::size_t* written)>;

    static constexpr std::size_t Capacity = std::size_t{1} << 16;

    explicit OutputBuffer(Sink stream)
        : sink_(std::move(stream)), gathered_(std::make_unique<char[]>(Capacity)) {}

    /// Gathers the bytes, handing on what was gathered whenever the buffer is
    /// full. A piece that fits is one copy; only a full buffer leaves the line.
    void write(const char* bytes, std::size_t length) {
        if (length < Capacity - size_) {
            copyShort(gathered_.get() + size_, bytes, length);
            size_ += length;
            return;
        }
        writeFilling(bytes, length);
    }

    /// Gathers the pieces one after another, then the line end CR LF: the
    /// same bytes as a write of each.
    void writeLine(std::initializer_list<std::string_view> pieces) {
        std::size_t length = 0;
        for (const std::string_view piece : pieces) length += piece.size();
        if (length + 2 >= Capacity - size_) {
            for (const std::string_view piece : pieces) write(piece.data(), piece.size());
            write("\r\n", 2);
            return;
        }
        char* at = gathered_.get() + size_;
        for (const std::string_view piece : pieces) {
            copyShort(at, piece.data(), piece.size());
            at += piece.size();
        }
        at[0] = '\r';
        at[1] = '\n';
        size_ += length + 2;
    }

    /// Gathers a text and then, when lineEnd is set, the line end CR LF: the
    /// same bytes as the two writes of them, one copy where they fit.
    void writeLine(const char* bytes, std::size_t length, bool lineEnd) {
        if (length + 2 < Capacity - size_) {
            char* const at = gathered_.get() + size_;
            copyShort(at, bytes, length);
            at[length] = '\r';
            at[length + 1] = '\n';
            size_ += length + (lineEnd ? 2 : 0);
            return;
        }
        write(bytes, length);
        if (lineEnd) write("\r\n", 2);
    }

    /// Hands every gathered byte on, going on after a short write; a failed
    /// write drops the bytes not yet written, as an unbuffered write would.
    void flush();

    bool empty() const { return size_ == 0; }

private:
    void writeFilling(const char* bytes, std::size_t length);

    Sink sink_;
    std::unique_ptr<char[]> gathered_;
    std::size_t size_ = 0;
};

}  // namespace platform
