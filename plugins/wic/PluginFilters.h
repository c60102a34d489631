// The file-type filters that GetPluginInfo offers, one per decoder.
#pragma once

#include <string>
#include <vector>

#include "plugins/wic/InstalledDecoders.h"

// The host's extension list holds 260 characters, "bmp;" and every plug-in's
// extensions each followed by ';'. wic.spi takes at most this many of them,
// which leaves room for stbimage.spi's list and further plug-ins.
constexpr size_t kExtensionBudget = 128;

struct PluginFilter {
    std::string filter;       // "*.tif;*.tiff", at most 127 characters
    std::string description;  // the decoder's name
};

// Every decoder first gets its leading extension, then the others fill what
// is left of the budget, in decoder order; an extension an earlier decoder
// has is left out, and so is a decoder left with none.
std::vector<PluginFilter> MakePluginFilters(const std::vector<InstalledDecoder>& decoders);
