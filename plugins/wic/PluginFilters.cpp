/*
 * Chooses which extensions of the installed decoders go into the host's file filters, under a
 * limit for the whole list and one for each filter. Two passes mark the extensions to keep, and a
 * last one builds the texts from the marks.
 */
#include "plugins/wic/PluginFilters.h"

#include <algorithm>

namespace {

// GetPluginInfo's text buffer in Susie hosts holds 128 bytes.
constexpr size_t kFilterLimit = 127;

// Points into the caller's decoder list, which must outlive it; kept has one mark for each of that
// decoder's extensions.
struct Choice {
    const InstalledDecoder* decoder;
    std::vector<bool> kept;
    size_t filterLength;  // "*.a;*.bc" so far
};

}  // namespace

std::vector<PluginFilter> MakePluginFilters(const std::vector<InstalledDecoder>& decoders)
{
    std::vector<std::string> taken;
    std::vector<Choice> choices;
    for (const InstalledDecoder& decoder : decoders) {
        choices.push_back(Choice{&decoder, std::vector<bool>(decoder.extensions.size(), false), 0});
    }
    size_t used = 0;
    const auto keep = [&](Choice& choice, size_t index) {
        const std::string& extension = choice.decoder->extensions[index];
        const size_t cost = extension.size() + 1;  // in the host's list, with its ';'
        // The first extension costs two more characters for "*." and later ones three for ";*.".
        // So "tif" and "tiff" take 5 + 7 = 12 in the filter, but 4 + 5 = 9 of the shared budget.
        const size_t filterCost = extension.size() + (choice.filterLength == 0 ? 2 : 3);
        if (used + cost > kExtensionBudget || choice.filterLength + filterCost > kFilterLimit ||
            std::find(taken.begin(), taken.end(), extension) != taken.end()) {
            // Only this extension is passed over; a shorter one later may still fit.
            return;
        }
        choice.kept[index] = true;
        choice.filterLength += filterCost;
        used += cost;
        taken.push_back(extension);
    };
    // Leading extensions go first, so that a decoder with a long list cannot use up the budget
    // before the others get one.
    for (Choice& choice : choices) {
        if (!choice.kept.empty()) {
            keep(choice, 0);
        }
    }
    for (Choice& choice : choices) {
        for (size_t index = 1; index < choice.kept.size(); ++index) {
            keep(choice, index);
        }
    }

    std::vector<PluginFilter> filters;
    for (const Choice& choice : choices) {
        PluginFilter filter;
        // Extensions are joined in the decoder's own order, and the length equals the filterLength
        // counted above.
        for (size_t index = 0; index < choice.kept.size(); ++index) {
            if (choice.kept[index]) {
                filter.filter += (filter.filter.empty() ? "*." : ";*.") + choice.decoder->extensions[index];
            }
        }
        if (!filter.filter.empty()) {
            filter.description = choice.decoder->name;
            filters.push_back(filter);
        }
    }
    return filters;
}
