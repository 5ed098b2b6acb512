/*
 * Gives access to the deck's values by number, through one table of member pointers.
 */
#include "run/deck.hpp"

namespace truv {

DeckResult read_deck(std::FILE*) { return DeckError{}; }
DeckResult read_deck(const std::string&) { return DeckError{}; }
namespace {
// The order fixes the numbering: 0 is B, 16 is LW.
constexpr std::array<float Deck::*, kDeckValues> kFields = {
    &Deck::B,     &Deck::H,    &Deck::L,  &Deck::T1,  &Deck::T2, &Deck::T3,
    &Deck::D,     &Deck::SITA, &Deck::WSITA, &Deck::BETA0, &Deck::BETA, &Deck::PL,
    &Deck::PHL,   &Deck::NN,   &Deck::NNW, &Deck::MN, &Deck::LW};
}  // namespace

// at() throws for an index outside the table; a negative one becomes huge when cast.
float& deck_value(Deck& deck, int i) { return deck.*kFields.at(static_cast<std::size_t>(i)); }
float deck_value(const Deck& deck, int i) { return deck.*kFields.at(static_cast<std::size_t>(i)); }

}  // namespace truv
