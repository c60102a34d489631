/*
 * Checks how MakePluginFilters shares a limited number of extension characters among decoders. The
 * filter texts are split back into extensions, so the tests can count characters, find duplicates
 * and see who got what.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/wic/PluginFilters.h"

namespace {

std::vector<std::string> Split(const std::string& filter)
{
    std::vector<std::string> extensions;
    size_t start = 0;
    for (;;) {
        const size_t end = filter.find(';', start);
        // For the last pattern end is npos, and the oversized count makes substr take the rest. A
        // pattern shorter than "*." would make the substr(2) below throw.
        const std::string pattern = filter.substr(start, end - start);
        EXPECT_EQ(pattern.substr(0, 2), "*.") << filter;
        extensions.push_back(pattern.substr(2));
        if (end == std::string::npos) {
            return extensions;
        }
        start = end + 1;
    }
}

}  // namespace

TEST(PluginFilters, EveryDecoderKeepsItsFirstExtensionWithinTheBudget)
{
    // Windows 11 with the codec extensions and a camera-raw codec, whose
    // list alone would fill the host's.
    const std::vector<InstalledDecoder> decoders = {
        {"GIF", {"gif"}},
        {"ICO", {"ico", "icon"}},
        {"JPEG", {"jpeg", "jpe", "jpg", "jfif", "exif"}},
        {"PNG", {"png"}},
        {"TIFF", {"tiff", "tif"}},
        {"Raw", {"3fr", "ari", "arw", "bay", "cap", "cr2", "cr3", "crw", "dcs", "dcr", "drf", "eip", "erf",
                 "fff", "iiq", "k25", "kdc", "mef", "mos", "mrw", "nef", "nrw", "orf", "ori", "pef", "ptx",
                 "pxn", "raf", "raw", "rw2", "rwl", "sr2", "srf", "srw", "x3f", "dng"}},
        {"DNG", {"dng"}},  // the raw codec's last, so DNG's in the first round
        {"HEIF", {"heic", "heif", "hif", "avci", "heics", "heifs", "avcs"}},
        {"WebP", {"webp"}},
        {"AV1", {"avif"}},
        {"AV1 again", {"avif"}},  // left with nothing of its own
        {"Nothing", {}},
    };
    const std::vector<PluginFilter> filters = MakePluginFilters(decoders);

    std::vector<std::string> names;
    std::vector<std::string> listed;
    size_t listCharacters = 0;
    for (const PluginFilter& filter : filters) {
        // 127 characters and a terminator fill a 128-byte text buffer.
        EXPECT_LE(filter.filter.size(), 127u) << filter.description;
        names.push_back(filter.description);
        for (const std::string& extension : Split(filter.filter)) {
            EXPECT_EQ(std::count(listed.begin(), listed.end(), extension), 0) << extension;
            listed.push_back(extension);
            // Each extension costs its length plus one for a separator, so "jpeg" counts 5; the
            // "*." is not counted.
            listCharacters += extension.size() + 1;
        }
    }
    EXPECT_LE(listCharacters, kExtensionBudget);
    // At most 4 characters of the budget may stay unused.
    EXPECT_GT(listCharacters, kExtensionBudget - 5) << "the budget is used up";
    // Decoder order is kept. "AV1 again" and "Nothing" get no entry, since neither has an
    // extension left to list.
    EXPECT_EQ(names, (std::vector<std::string>{"GIF", "ICO", "JPEG", "PNG", "TIFF", "Raw", "DNG", "HEIF", "WebP", "AV1"}));
    for (const char* first : {"gif", "ico", "jpeg", "png", "tiff", "3fr", "dng", "heic", "webp", "avif"}) {
        EXPECT_EQ(std::count(listed.begin(), listed.end(), first), 1) << first;
    }
    // What is left goes in decoder order: all of JPEG's, a part of the raw
    // codec's, none of HEIF's further names.
    EXPECT_EQ(filters[2].filter, "*.jpeg;*.jpe;*.jpg;*.jfif;*.exif");
    EXPECT_EQ(filters[4].filter, "*.tiff;*.tif");
    // More than two shows that the raw codec got further names after its first, although HEIF,
    // which comes later, got none.
    EXPECT_GT(Split(filters[5].filter).size(), 2u);
    EXPECT_EQ(filters[6].filter, "*.dng");
    EXPECT_EQ(filters[7].filter, "*.heic");
}

TEST(PluginFilters, AnExtensionTooLongForOneFilterLeavesTheOthers)
{
    // Alone it would fit as "*." plus 120 characters, 122 in all. After "*.odd;" it would make
    // 128, one more than the 127 allowed above, so it is dropped while the shorter "od2" behind it
    // is still taken.
    const std::string longest(120, 'x');
    const std::vector<PluginFilter> filters = MakePluginFilters({{"Odd", {"odd", longest, "od2"}}});
    // Must hold before filters[0] is read.
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].filter, "*.odd;*.od2");
    EXPECT_TRUE(MakePluginFilters({}).empty());
}
