#include "app/packed_recipe.h"

namespace packed_recipe {

void Packer::endLines() {
    makeRoom(MostNumberBytes);
    const std::size_t length = size_ - linesAt_ - 1;
    placeLength(linesAt_, length);
    size_ += length;
    linesAt_ = NoLines;
}
// After the instructions: the lengths of each ingredient's units and
// name.
void Packer::addLengths() {
    makeRoom(lengths_.size() * MostNumberBytes);
    char* at = bytes_.get() + size_;
    for (std::size_t part : lengths_) {
        for (; part >= 0x80; part >>= 7) *at++ = static_cast<char>((part & 0x7F) | 0x80);
        *at++ = static_cast<char>(part);
    }
    size_ = static_cast<std::size_t>(at - bytes_.get());
    lengths_.clear();
}

}  // namespace packed_recipe
