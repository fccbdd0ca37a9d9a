/*
 * Closes a recipe's card lines and grows the packer's buffers. The lines' length is filled in once
 * the instructions begin; the units and name lengths wait in a side buffer until finished()
 * appends them. Growth can replace bytes_, so positions are kept as offsets.
 */
#include "app/packed_recipe.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

namespace packed_recipe {

void Packer::endLines() {
    const std::size_t reserved = linesLengthBytes_;
    const std::size_t length = size_ - linesAt_ - reserved;
    linesAt_ = NoLines;
    char* const at = bytes_ + size_ - length - reserved;
    if (reserved == 1 && length < 0x80) {
        at[0] = static_cast<char>(length);
    } else if (reserved == 2 && length < 0x4000) {
        // The top bit stays set even for short lines: 100 becomes E4 00, which still reads back as
        // 100.
        at[0] = static_cast<char>((length & 0x7F) | 0x80);
        at[1] = static_cast<char>(length >> 7);
    } else {
        // A length of another size: the lines move to follow it.
        const std::size_t start = size_ - length - reserved;
        makeRoom(MostNumberBytes);
        // Computed after makeRoom, which may have replaced bytes_. With one byte reserved, 200
        // bytes of lines move up by one.
        char* const from = bytes_ + start;
        std::size_t lengthBytes = 1;
        for (std::size_t rest = length >> 7; rest != 0; rest >>= 7) ++lengthBytes;
        std::memmove(from + lengthBytes, from + reserved, length);
        writeNumber(from, 0, length);
        size_ = start + lengthBytes + length;
    }
}

void Packer::moreRoom(std::size_t more) {
    if (storage_ != nullptr) {
        const std::span<char> room = storage_->newRoom(size_ + more);
        if (size_ != 0) std::memcpy(room.data(), bytes_, size_);
        bytes_ = room.data();
        room_ = room.size();
        return;
    }
    const std::size_t room = std::max(2 * room_, size_ + more);
    std::unique_ptr<char[]> bytes(new char[room]);
    if (size_ != 0) std::memcpy(bytes.get(), bytes_, size_);
    // Frees the old block, so the copy out of bytes_ must come first.
    own_ = std::move(bytes);
    bytes_ = own_.get();
    room_ = ownRoom_ = room;
}

void Packer::addLengths() {
    makeRoom(lengthsSize_);
    std::memcpy(bytes_ + size_, lengths_.get(), lengthsSize_);
    size_ += lengthsSize_;
    // Keeps a second finished() from appending the lengths again.
    lengthsSize_ = 0;
}

void Packer::growLengths() {
    // Starting at 40 bytes, doubling always frees the 20 that unitsWritten needs.
    const std::size_t room = std::max<std::size_t>(2 * lengthsRoom_, 4 * MostNumberBytes);
    std::unique_ptr<char[]> lengths(new char[room]);
    if (lengthsSize_ != 0) std::memcpy(lengths.get(), lengths_.get(), lengthsSize_);
    lengths_ = std::move(lengths);
    lengthsRoom_ = room;
}

}  // namespace packed_recipe
