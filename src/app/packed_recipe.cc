#include "app/packed_recipe.h"

#include <algorithm>
#include <cstring>
#include <memory>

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
    makeRoom(lengthsSize_);
    std::memcpy(bytes_.get() + size_, lengths_.get(), lengthsSize_);
    size_ += lengthsSize_;
    lengthsSize_ = 0;
}

void Packer::growLengths() {
    const std::size_t room = std::max<std::size_t>(2 * lengthsRoom_, 4 * MostNumberBytes);
    std::unique_ptr<char[]> lengths(new char[room]);
    if (lengthsSize_ != 0) std::memcpy(lengths.get(), lengths_.get(), lengthsSize_);
    lengths_ = std::move(lengths);
    lengthsRoom_ = room;
}

}  // namespace packed_recipe
