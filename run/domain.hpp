// The one table of the conditions under which the method's figures mean
// something, checked on the deck and the geometry before the stages.
#pragma once

#include <string_view>
#include <vector>

#include <truv/deck.hpp>
#include <truv/domain.hpp>

#include "core/blocks.hpp"

namespace truv {

// The warnings of a deck, in the order of the table.  `geometry` holds the
// words the geometry stage stored (no later stage changes them); when
// `geometry_formed` is false (the skew check stopped the run) only the
// deck's own values are looked at.  `reader_note` is what the deck reader
// said about values left over after the seventeenth ("LINE:COLUMN: ..."),
// empty when there were none.
std::vector<DomainWarning> domain_warnings(const Deck& deck, const Design& geometry,
                                           bool geometry_formed,
                                           std::string_view reader_note = {});

}  // namespace truv
