/*
 * Builds the text of one sort indication from left to right: negation, move number, piece, squares
 * with the sign between them, promotion and check. A move number, piece or promotion of 0 adds
 * nothing.
 */
#include "precalc/sort_indication_text.h"

#include "problem/sort_indications.h"

namespace {

// Letter of a piece kind; a pawn kind gives a blank, unknown kinds "E".
char KindLetter(uint8_t kind) {
    switch (kind) {
    case 1: return 'K';
    case 2: return ' ';
    case 4: return 'B';
    case 8: return 'R';
    case 12: return 'Q';
    case 16: return 'N';
    default: return 'E';
    }
}

void AppendSquare(std::string& text, uint8_t square) {
    // 255, the mark of an unset square, is dropped here too; square 39 becomes "h5".
    if (square >= 64) return;
    text += char('a' + (square & 7));
    text += char('1' + (square >> 3));
}

} // namespace

std::string SortIndicationToText(const TSortIndication& item) {
    std::string text;
    if (item.m_bNegated) text += '~';
    if (item.m_shMoveNumber != 0) {
        text += std::to_string(item.m_shMoveNumber);
        text += '.';
    }
    // The low five bits hold the piece kind. 0x42 is tested first because its kind, 2, would come
    // out as a blank.
    if (item.m_nPiece != 0) text += item.m_nPiece == 0x42 ? 'p' : KindLetter(item.m_nPiece & 0x1F);
    if (item.m_nFrom != 255) AppendSquare(text, item.m_nFrom);
    if (item.m_nCapture == 0)
        text += '>';
    else if (item.m_nCapture != 255)
        text += ':';
    else if (item.m_nFrom != 255)
        text += '-';
    AppendSquare(text, item.m_nTo);
    if (item.m_nPromotion != 0) text += KindLetter(item.m_nPromotion);
    if (item.m_nCheck == 1)
        text += '+';
    else if (item.m_nCheck >= 2)
        text += "++";
    return text;
}
