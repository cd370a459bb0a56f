// The files the page's module carries in itself: the resources folder, made at build time.
#pragma once

#include <cstddef>
#include <span>

namespace gw::embedded {

struct File {
    const char* name;  ///< relative to the resources folder, e.g. "Translations/translation.txt"
    const unsigned char* data;
    std::size_t size;
};

std::span<const File> files();

}  // namespace gw::embedded
