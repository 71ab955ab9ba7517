// The exchange probe of the start position: White takes the single most
// valuable blocked black figure with its only capturer, Black wins back the
// one white figure it can win, and the black king has no more flights than
// before. The analysis repeats its blocked-figure work on the result.
#include "heuristics/heuristic_analysis.h"
#include "search/search_context.h"

namespace {

uint8_t ValueOf(uint8_t code) { return g_aPieceValue[code & 0x1F]; }

// Flights of the black king counted with the king lifted.
uint8_t LiftedFlights(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const uint8_t flights = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    return flights;
}

// The white king may take on the square: it stands next to it and Black does
// not cover the square with the white king lifted.
bool CanWhiteKingTake(TChessboard& b, uint8_t square) {
    const uint8_t king = b.WhiteKingSquare();
    if (KingDistance(king, square) != 1) return false;
    return !b.IsSquareAttackedByBlackWithSquareEmptied(int8_t(FileOf(square)), int8_t(RankOf(square)), king);
}

// The set and state word of the probed position come back on every return.
struct THeuristicsOff {
    TChessboard& m_board;
    uint32_t m_nSet, m_nWord;
    explicit THeuristicsOff(TChessboard& b) : m_board(b), m_nSet(b.m_nSpecialHeuristics), m_nWord(b.m_nHeuristicStateWord) {
        // The state word is computed after the set is cleared, so that it matches the empty set.
        // Boards copied from this one while the guard lives start with the cleared set; the
        // destructor restores m_board alone.
        b.m_nSpecialHeuristics = 0;
        b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    }
    ~THeuristicsOff() {
        m_board.m_nSpecialHeuristics = m_nSet;
        m_board.m_nHeuristicStateWord = m_nWord;
    }
    // A copy of the guard would write the saved values back a second time, at the end of its own
    // life.
    THeuristicsOff(const THeuristicsOff&) = delete;
    THeuristicsOff& operator=(const THeuristicsOff&) = delete;
};

} // namespace

// The search stops at the first group with a blocked figure, so the list never mixes groups: one
// blocked queen hides all blocked rooks. A bishop and a knight can stand in it together.
uint8_t TChessboard::ListMostValuableBlockedBlackFigures(TSquareList64& out) {
    out.Clear();
    // Queens first, then rooks, then bishops and knights together.
    for (int group = 0; group < 3 && out.m_nCount == 0; ++group) {
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = m_aSquares[s];
            const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
            // Both lists are scratch space for the blocked tests and start empty for each square.
            TSquareList visited, record;
            visited.Clear();
            record.Clear();
            uint8_t escapes = 0;
            bool blocked = false;
            if (group == 0 && code == BQ) blocked = IsBlackQueenBlocked(f, r, visited, record);
            else if (group == 1 && code == BR) blocked = IsBlackRookBlocked(f, r, escapes, record);
            else if (group == 2 && code == BB) blocked = IsBlackBishopBlocked(f, r, escapes, record, 0);
            else if (group == 2 && code == BN) blocked = IsBlackKnightBoxedIn(f, r);
            if (blocked) out.Insert(uint8_t(s));
        }
    }
    return out.m_nCount;
}

// Bishops and knights are separate steps here, unlike in the black list, so all entries share one
// kind and the first stands for the value of all. Knights are never taken as trapped.
uint8_t TChessboard::ListMostValuableFreeWhiteFigures(TSquareList64& out) {
    out.Clear();
    static constexpr uint8_t kKinds[4] = {WQ, WR, WB, WN};
    for (int k = 0; k < 4 && out.m_nCount == 0; ++k) {
        for (int s = 0; s < 64; ++s) {
            if (m_aSquares[s] != kKinds[k]) continue;
            const uint8_t sq = uint8_t(s);
            const bool trapped = kKinds[k] == WQ   ? IsWhiteQueenTrappedByPawns(sq)
                                 : kKinds[k] == WR ? IsWhiteRookTrappedByPawns(sq)
                                 : kKinds[k] == WB ? IsWhiteBishopTrappedByPawns(sq)
                                                   : false;
            if (!trapped) out.Insert(sq);
        }
    }
    return out.m_nCount;
}

// Returns the position after both moves, or null as soon as one condition fails. The board lives
// in the context's board stack, so it holds only until that slot is written again.
TChessboard* TChessboard::FindFlightReducingExchange() {
    const uint8_t* n = m_aPieceCounts;
    if (m_shPliesLeft <= 1) return nullptr;
    if (n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] == 0 || n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] == 0)
        return nullptr;
    if (HasWhiteSafeCheckEx(255, 0)) return nullptr;
    // This must be read before the guard below empties the heuristic set.
    const bool keyFigureSet = HasSpecialHeuristic(SH_KEYWHITEFIGURE);
    THeuristicsOff off(*this);

    TSquareList64 targets;
    // Two blocked figures of the same group are refused as well, since the probe needs a single
    // target.
    if (ListMostValuableBlockedBlackFigures(targets) != 1) return nullptr;
    const uint8_t target = targets.m_aSquares[0];
    const int8_t tf = int8_t(FileOf(target)), tr = int8_t(RankOf(target));
    const int value = ValueOf(m_aSquares[target]);
    // The target must be worth at least half of Black's free material after one point per pawn is
    // taken off. With value 5, free material 14 and 3 pawns, 5 < 14 - 3 - 5 = 6 fails; with 4
    // pawns the limit is 5 and the probe goes on.
    if (value < int(CountBlackFreeMaterial()) - n[PC_BP] - value) return nullptr;

    // White's capturers of the target.
    TChessMove capture{};
    int capturers = 0;
    // All capturers are counted but only the first is kept, which is enough because any count
    // other than 1 is refused below.
    auto add = [&](uint8_t from, uint8_t to) {
        if (++capturers == 1) capture = TChessMove{from, to, 0, 0};
    };
    // When another piece gives check, only a capture by the white king is considered.
    if (m_nWhiteChecker == kNoSquare || m_nWhiteChecker == target) {
        uint8_t attackers[48];
        const uint8_t count = ListUnpinnedWhiteAttackersExceptKing(tf, tr, attackers);
        for (uint8_t i = 0; i < count; ++i) add(attackers[i], target);
        if (CanWhiteKingTake(*this, target)) add(WhiteKingSquare(), target);
        const bool justDoubleStepped = IsWhiteToMove() && IsBlackPawnKind(m_aSquares[target]) &&
                                       tr == 4 && m_move.m_nTo == target &&
                                       m_move.m_nFrom == target + 16;
        if (justDoubleStepped) {
            for (int df : {-1, 1}) {
                const int f = tf + df;
                if (f < 0 || f > 7 || m_aSquares[SquareOf(f, 4)] != WP) continue;
                const TChessMove ep{SquareOf(f, 4), uint8_t(target + 8), 0, 0};
                if (!DoesWhiteMoveExposeOwnKing(ep)) add(ep.m_nFrom, ep.m_nTo);
            }
        }
    } else if (CanWhiteKingTake(*this, target)) {
        add(WhiteKingSquare(), target);
    }
    if (capturers != 1) return nullptr;
    const uint8_t taker = capture.m_nFrom;

    if (KingDistance(target, BlackKingSquare()) == 1 && LiftedFlights(*this) == 0) return nullptr;
    if (keyFigureSet && taker == m_pContext->m_nKeyWhiteFigureSquare) return nullptr;
    // The capture is built without a promotion piece, so a pawn that would promote by it is
    // refused.
    if (m_aSquares[taker] == WP && RankOf(taker) == 6) return nullptr;

    TSquareList64 free;
    // Black must be left to win something cheaper than it lost, so White's best free figure has to
    // be worth less than the target.
    if (ListMostValuableFreeWhiteFigures(free) == 0 || ValueOf(m_aSquares[free.m_aSquares[0]]) >= value)
        return nullptr;

    // White's capture.
    TSearchContext& ctx = *m_pContext;
    TChessboard* const child = &ctx.m_aBoardStack[m_shPliesLeft];
    *child = *this;
    child->m_pParent = this;
    if (!child->MakeWhiteMove(capture)) return nullptr;
    const uint8_t f0 = LiftedFlights(*this), f1 = LiftedFlights(*child);
    if (f1 > f0) return nullptr;
    // The capture must not release the black king: a white king two steps away may not move
    // further off, and a piece that bore on the king must still do so from its new square.
    if (m_aSquares[taker] == WK) {
        if (KingDistance(WhiteKingSquare(), BlackKingSquare()) == 2 &&
            KingDistance(child->WhiteKingSquare(), child->BlackKingSquare()) > 2)
            return nullptr;
    } else if (DoesWhitePieceBearOnBlackKing(int8_t(FileOf(taker)), int8_t(RankOf(taker))) &&
               !child->DoesWhitePieceBearOnBlackKing(int8_t(FileOf(capture.m_nTo)), int8_t(RankOf(capture.m_nTo)))) {
        return nullptr;
    }

    // Black's reply: the single white figure it wins.
    TSquareList64 figures;
    child->ListMostValuableFreeWhiteFigures(figures);
    uint8_t winner = kNoSquare, won = kNoSquare;
    for (uint8_t k = 0; k < figures.m_nCount; ++k) {
        const uint8_t s = figures.m_aSquares[k];
        const int8_t sf = int8_t(FileOf(s)), sr = int8_t(RankOf(s));
        uint8_t attackers[48];
        const uint8_t count = child->ListUnpinnedBlackAttackers(sf, sr, attackers);
        uint8_t first = kNoSquare;
        // The first attacker that wins the figure settles it, so the order of the attacker list
        // decides which piece makes the reply.
        for (uint8_t i = 0; i < count && first == kNoSquare; ++i) {
            const uint8_t a = attackers[i];
            const uint8_t code = child->m_aSquares[a];
            bool wins;
            if (IsBlackPawnKind(code)) {
                // A pawn is taken to win the figure even if White can recapture. The king needs
                // the square free of white attack with itself lifted, and other pieces need White
                // to have no legal move to the square.
                wins = true;
            } else if (code == BK) {
                child->m_aSquares[a] = 0;
                wins = !child->IsSquareAttackedByWhiteScanning(sf, sr);
                child->m_aSquares[a] = BK;
            } else {
                // Counts and piece squares stay in step while the piece is off.
                TPieceRemoval off(child, a);
                uint8_t mover = kNoSquare;
                wins = !child->FindLegalWhiteMoverToSquare(sf, sr, &mover);
                child->PutPiece(a, off.m_nCode);
            }
            if (wins) first = a;
        }
        if (first == kNoSquare) continue;
        if (won != kNoSquare) return nullptr; // a second figure is lost too
        won = s;
        winner = first;
    }
    if (winner == kNoSquare) return nullptr;

    // The second board uses the slot of the child's own ply count, which must differ from the
    // child's slot or the copy would overwrite its parent.
    TChessboard* const after = &ctx.m_aBoardStack[child->m_shPliesLeft];
    *after = *child;
    after->m_pParent = child;
    const uint8_t promotion =
        IsBlackPawnKind(child->m_aSquares[winner]) && RankOf(won) == 0 ? PK_QUEEN : 0;
    TChessMove reply{winner, won, promotion, 0};
    if (after->MakeBlackMove(reply, false) == 0) return nullptr;
    // The comparison is with the count before White's capture, not the one after it: with f0 = 2
    // and f1 = 1, a final count of 2 is still accepted.
    return LiftedFlights(*after) <= f0 ? after : nullptr;
}

// 255 means that no exchange was found. It cannot be mistaken for a real count, as a king has at
// most 8 neighbouring squares.
uint8_t TChessboard::FlightsAfterExchange() {
    TChessboard* const after = FindFlightReducingExchange();
    return after ? LiftedFlights(*after) : 255;
}
