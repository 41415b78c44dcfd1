// Stores a value and tells whether it differed: a report changes the record only when it is news.
#pragma once

#include <utility>

namespace kestrane {

template <class T> bool store(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

} // namespace kestrane
