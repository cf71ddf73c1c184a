// The card art of the table, drawn at build time: the 52 faces, the plain back and the
// face-down question card.
//
// Implements: the card designs, deterministic to the byte, in memory; the generator program
// writes them out. Number cards show their rank big over one big symbol, so they read at a
// glance on a phone; court cards (J, Q, K) a framed figure, its bust twice, the lower turned
// half a turn, robed in the suit's colour with the suit's symbol by the head.
// Does not: read or cache anything on disk.
// Needs: Shapes (suit symbols), Lettering (ranks and "?"), Raster (canvas, PNG).
#pragma once

#include "cardfaces/Lettering.h"
#include "cardfaces/Raster.h"
#include "cardfaces/Shapes.h"

#include <string>
#include <string_view>
#include <vector>

namespace CardArt {

inline constexpr int CardWidth = 240;
inline constexpr int CardHeight = 336;
inline constexpr int RanksPerSuit = 13;
inline constexpr int FaceCount = 4 * RanksPerSuit;

// "A", "2".."10", "J", "Q", "K" for rank 0..12; empty outside.
std::string_view RankLabel(int rank);
Colour SuitColour(Suit suit);

// The symbol alone, `size` pixels tall, centred on a transparent square of that size.
Image DrawSuitSymbol(Suit suit, int size, Colour colour);
// face = suit * 13 + rank, 0..51; outside that range, a blank card.
Image DrawFace(int face, const Lettering& lettering);
Image DrawBack();
// The back with a big "?": the slot whose card the player must name.
Image DrawQuestionCard(const Lettering& lettering);

struct CardFile {
    std::string name;
    Image image;
};

// Everything the table loads from Cards/: "0.png".."51.png", "question.png", "back.png".
std::vector<CardFile> DrawDeck(const Lettering& lettering);

}  // namespace CardArt
