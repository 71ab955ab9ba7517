// Sort-indication rules checked on the line of play: the earlier White moves
// against the rules of their own move numbers, the moves before a position
// against a stored variant, and the board against a FEN placement pattern.
#include "board/chessboard.h"
#include "problem/sort_indications.h"

namespace {

int CheckLevel(const TChessboard& position) {
    if (position.m_nBlackChecker == kNoSquare) return 0;
    return position.m_nBlackChecker == 64 ? 2 : 1;
}

bool HasLetter(const std::string& text) {
    for (char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

// The position `plies` plies up the parent chain, or null when the chain is
// shorter.
const TChessboard* Ancestor(const TChessboard* position, int plies) {
    for (; position && plies > 0; --plies) position = position->m_pParent;
    return position;
}

// One rule against the position after White's move.
bool RuleMatches(const TSortIndications& rules, const TSortIndication& rule, const TChessboard& after) {
    const TChessboard* before = after.m_pParent;
    if (!before) return false;
    const TChessMove& move = after.m_move;
    if (move.m_nFrom >= 64 || move.m_nTo >= 64) return false;
    if (rule.m_nTo != move.m_nTo) return false;
    if (rule.m_nFrom != 255 && rule.m_nFrom != move.m_nFrom) return false;
    const uint8_t moving = before->m_aSquares[move.m_nFrom] & uint8_t(~MARK);
    if (rule.m_nCapture != 255) {
        const bool enPassant = moving == WP && FileOf(move.m_nFrom) != FileOf(move.m_nTo) &&
                               before->m_aSquares[move.m_nTo] == 0;
        const bool captured = before->m_aSquares[move.m_nTo] != 0 || enPassant;
        if (captured != (rule.m_nCapture == 1)) return false;
    }
    if (rule.m_nPiece != 0 && rule.m_nPiece != moving) return false;
    if (CheckLevel(after) < rule.m_nCheck) return false;
    if (rule.m_nPromotion != 0 && rule.m_nPromotion != move.PromotionKind()) return false;
    if (rule.m_nFromText && !TChessboard::MatchPredefinedLineRules(rules, rule.m_shMoveNumber, after)) return false;
    if (rule.m_pSourceVariant && rule.m_shMoveNumber > 1 &&
        !TChessboard::DoesHistoryMatchMoveLine(rules, *rule.m_pSourceVariant, *before,
                                               int16_t(2 * rule.m_shMoveNumber - 2)))
        return false;
    if (!rule.m_sPositionText.empty() && !TChessboard::MatchesFenRowPattern(before->m_aSquares, rule.m_sPositionText))
        return false;
    if (rule.m_bStarred) {
        // The take test lifts pieces for a moment: it runs on a copy.
        TChessboard probe = after;
        if (probe.CanBlackCaptureOnSquare(int8_t(FileOf(move.m_nTo)), int8_t(RankOf(move.m_nTo)))) return false;
    }
    return true;
}

const TSortIndication* FirstMatchingRule(const TSortIndications& rules, const std::vector<TSortIndication>& list,
                                         const TChessboard& after) {
    for (const TSortIndication& rule : list)
        if (RuleMatches(rules, rule, after)) return &rule;
    return nullptr;
}

} // namespace

bool TChessboard::MatchPredefinedLineRules(const TSortIndications& rules, int16_t moveNumber,
                                           const TChessboard& after) {
    const auto& map = rules.m_mapByMove;
    const auto any = map.find(0);
    const TChessboard* position = &after;
    int level = moveNumber;
    // The rules of the earlier move numbers, the nearest first. A move
    // number without rules starts below it as well: starting at a larger
    // key would walk down the line past the position instead of up it.
    for (auto it = map.lower_bound(moveNumber); it != map.begin();) {
        --it;
        if (it->first <= 0) return true;
        position = Ancestor(position, 2 * (level - it->first));
        if (!position) return false; // the line does not reach back that far
        level = it->first;
        const TSortIndication* match = FirstMatchingRule(rules, it->second, *position);
        if (!match && any != map.end()) match = FirstMatchingRule(rules, any->second, *position);
        if (!match) return false;
        if (!match->m_bNegated && !match->m_sPositionText.empty() && !HasLetter(match->m_sPositionText)) return false;
    }
    return true;
}

bool TChessboard::DoesHistoryMatchMoveLine(const TSortIndications&, const TProblemVariant& variant,
                                           const TChessboard& position, int16_t count) {
    if (count < 0 || size_t(count) > variant.m_moves.size()) return false;
    const TChessboard* p = &position;
    for (int i = count - 1; i >= 0; --i) {
        if (!p) return false;
        if (!IsSameMove(p->m_move, variant.m_moves[size_t(i)].m_move)) return false;
        p = p->m_pParent;
    }
    return true;
}

bool TChessboard::MatchesFenRowPattern(const uint8_t* squares, std::string_view pattern) {
    size_t at = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (file < 8) {
            if (at >= pattern.size()) return false;
            const char c = pattern[at++];
            if (c >= '0' && c <= '9') {
                const int run = c - '0';
                if (file + run > 8) return false;
                for (int i = 0; i < run; ++i, ++file) {
                    const uint8_t code = squares[SquareOf(file, rank)] & uint8_t(~MARK);
                    if (code != 0 && code != BP) return false;
                }
            } else {
                const uint8_t wanted = g_aPieceCodeOfLetter[uint8_t(c)];
                if (wanted == 0 || (squares[SquareOf(file, rank)] & uint8_t(~MARK)) != wanted) return false;
                ++file;
            }
        }
        if (rank > 0 && (at >= pattern.size() || pattern[at++] != '/')) return false;
    }
    return true;
}
