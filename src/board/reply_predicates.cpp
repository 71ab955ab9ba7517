// Board predicates asked after a black reply: material that can be won, the
// black king's surroundings, pawn checks, move-list filters near the king and
// the few piece tests they share with the heuristics. All read the position;
// a piece lifted for a test is put back before returning.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace {

constexpr int kListRoom = 32; // attacker lists with batteries stay far below this

// Masking with 0x1F drops the top three bits, so white, black and marked pieces of one kind
// compare equal. Compare the full code instead where the colour or the mark matters.
inline uint8_t KindOf(uint8_t code) { return code & 0x1F; }
inline bool IsKingCode(uint8_t code) { return KindOf(code) == PK_KING; }

// List entries carry flags above the six square bits. A limit of 64 counts plain entries alone,
// while a limit of 128 also lets through those with bit 6 set.
inline int CountBelow(const uint8_t* list, uint8_t count, uint8_t limit) {
    int n = 0;
    for (uint8_t i = 0; i < count; ++i)
        if (list[i] < limit) ++n;
    return n;
}

// A king standing on the square itself has distance 0 and does not count as next to it.
inline bool IsKingNextTo(int8_t kf, int8_t kr, int square) {
    return KingDistance(SquareOf(kf, kr), square) == 1;
}

} // namespace

// ---- Material and capture tests ----

bool TChessboard::CanWhiteCaptureChecker() {
    // Values from 64 up name no single checking square. A checker that is not the piece just
    // moved, as in a discovered check, is refused as well.
    const uint8_t checker = m_nWhiteChecker;
    if (checker >= 64 || checker != m_move.m_nTo) return false;
    const int8_t f = int8_t(FileOf(checker)), r = int8_t(RankOf(checker));
    const uint8_t king = WhiteKingSquare();
    // The king may take the checker himself if black does not cover its square. He is lifted for
    // that test because a line running through him would reach the square once he has moved, and
    // he is put back before pieces other than the king are tried.
    if (KingDistance(king, checker) == 1) {
        const uint8_t code = m_aSquares[king];
        m_aSquares[king] = 0;
        const bool covered = IsSquareAttackedByBlack(f, r);
        m_aSquares[king] = code;
        if (!covered) return true;
    }
    uint8_t attacker;
    return FindUnpinnedWhiteAttackerExceptKing(f, r, &attacker) != 0;
}

// True is also the answer when the question does not arise: no parent, the promoted-figure rules,
// or a last move that did not capture a white piece immobilised by a pin. Otherwise one white
// recapture by a piece other than the king gives false, and a king as the sole recapturer gives
// true exactly when black covers the square.
bool TChessboard::IsPinnedPieceCaptureUnanswerable() const {
    if (m_pContext && m_pContext->m_bPromotedFigureRules) return true;
    if (!m_pParent) return true;
    const uint8_t d = m_move.m_nTo;
    const int8_t f = int8_t(FileOf(d)), r = int8_t(RankOf(d));
    if (!IsWhitePiece(m_pParent->m_aSquares[d]) || !m_pParent->IsWhitePieceImmobilisedByPin(f, r)) return true;
    uint8_t list[kListRoom];
    const uint8_t n = ListWhiteAttackersWithXRays(f, r, list);
    if (n == 0) return true;
    if (n > 1 || list[0] != WhiteKingSquare()) return false;
    return IsSquareAttackedByBlack(f, r);
}

// Serves both sides to move. A king move or a capture ends it at once, the capture being seen from
// the parent's board, where the landing square was already occupied.
bool TChessboard::CanLastMovedPieceBeWon() {
    if (!m_pParent) return false;
    const uint8_t d = m_move.m_nTo;
    if (IsKingCode(m_aSquares[d]) || m_pParent->m_aSquares[d] != 0) return false;
    const int8_t f = int8_t(FileOf(d)), r = int8_t(RankOf(d));
    // White moved last here, so its piece counts as lost when black attacks the square and no
    // white piece protects it.
    if (!IsWhiteToMove()) {
        if (IsSquareAttackedByWhite(f, r)) return false;
        return IsSquareAttackedByBlack(f, r);
    }
    uint8_t list[kListRoom];
    uint8_t found;
    const uint8_t checker = m_nWhiteChecker;
    // With the checker value 64 a capture by another piece is no answer, so the king alone is
    // considered, and he may not step onto a covered square.
    if (checker == 64) return IsKingNextTo(m_nWhiteKingFile, m_nWhiteKingRank, d) && !IsSquareAttackedByBlack(f, r);
    // When the check comes from another square, the exchange is judged on the checker's square. A
    // single white capturer needs that square free of unpinned black attackers; with two or more,
    // a cover by the black king alone is tolerated.
    if (checker < 64 && checker != d) {
        const int8_t cf = int8_t(FileOf(checker)), cr = int8_t(RankOf(checker));
        const uint8_t n = ListUnpinnedWhiteAttackersExceptKing(cf, cr, list);
        if (n == 0) return false;
        if (n == 1) return FindUnpinnedBlackAttacker(cf, cr, &found) == 0;
        return FindUnpinnedBlackAttackerExceptKing(cf, cr, &found) == 0;
    }
    // Entries below 128 are the attackers counted as direct. If the only one is the white king, a
    // single black attacker found on the square is enough to refuse, because he cannot capture
    // into an attack.
    const uint8_t n = ListUnpinnedWhiteAttackersWithXRays(f, r, list);
    const int direct = CountBelow(list, n, 128);
    if (direct == 0) return false;
    if (direct == 1) {
        uint8_t front = 255;
        for (uint8_t i = 0; i < n; ++i)
            if (list[i] < 128) front = list[i];
        if (front == WhiteKingSquare()) return FindBlackAttacker(f, r, &found) == 0;
    }
    // The list buffer is reused for black from here on. Entries with a flag are not counted as
    // defenders, and a black king as sole defender does not save the piece.
    const uint8_t nb = ListBlackAttackers(f, r, list);
    int defenders = 0;
    uint8_t defender = 255;
    for (uint8_t i = 0; i < nb; ++i)
        if (list[i] < 64) {
            ++defenders;
            defender = list[i];
        }
    if (defenders == 0) return true;
    return defenders == 1 && defender == BlackKingSquare();
}

// Settles the question by the cheapest capturer, in stages: a pawn capture wins at once, then an
// attacker valued below 9 wins whatever defends the square. Defenders are looked at just for the
// dearer attackers.
bool TChessboard::IsLastMovedPieceCheaplyWon() const {
    const uint8_t d = m_move.m_nTo;
    const int8_t f = int8_t(FileOf(d)), r = int8_t(RankOf(d));
    if (CanWhitePawnCaptureOnSquare(f, r)) return true;
    uint8_t white[kListRoom], black[kListRoom];
    const uint8_t nw = ListWhiteAttackersWithXRays(f, r, white);
    const uint8_t cheapest = FindCheapestListedPiece(nw, white);
    if (cheapest == 255) return false;
    const uint8_t v = g_aPieceValue[KindOf(m_aSquares[cheapest])];
    if (v < 9) return true;
    const uint8_t nb = ListBlackAttackersWithXRays(f, r, black);
    if (nb == 0) return true;
    const uint8_t defender = FindCheapestListedPiece(nb, black);
    // The cheapest defender must have value 10 and black must have fewer listed attackers than
    // white. With such a defender, two white entries against one black give true, and two against
    // two give false.
    if (defender != 255) return g_aPieceValue[KindOf(m_aSquares[defender])] == 10 && nb < nw;
    return v < 10;
}

// An empty target is handed to the reach search, a white piece on it refuses, and a black piece is
// judged as a capture. In that last case a standing check allows the capture only if the target is
// the checker.
bool TChessboard::CanWhiteOfficerReachSquare(int8_t file, int8_t rank) const {
    const uint8_t s = SquareOf(file, rank);
    const uint8_t code = m_aSquares[s];
    if (code == 0) {
        uint8_t scratch[32];
        for (uint8_t& b : scratch) b = 0xFF;
        return FindWhiteOfficerReachingSquare(file, rank, scratch);
    }
    if (IsWhitePiece(code)) return false;
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != s) return false;
    uint8_t list[kListRoom];
    const uint8_t n = ListUnpinnedWhiteAttackersExceptKing(file, rank, list);
    // Masking with 63 strips the list flags before the board is read. Codes below 0x44 do not
    // count, so a list holding nothing but those gives false.
    for (uint8_t i = 0; i < n; ++i)
        if (m_aSquares[list[i] & 63] >= 0x44) return true;
    return false;
}

// The result is a square or kNoSquare, not a truth value.
uint8_t TChessboard::TestLastBlackMoveSquareInParent() const {
    if (!m_pParent) return kNoSquare;
    const uint8_t from = m_move.m_nFrom, to = m_move.m_nTo;
    // An en passant capture shows as a black pawn that changed file onto a square empty in the
    // parent. The captured pawn stood one rank higher: after e4 takes d3, from 28 to 19, the
    // parent is asked about square 27.
    const bool enPassant = KindOf(m_aSquares[to]) == PK_PAWN && IsBlackPiece(m_aSquares[to]) &&
                           FileOf(from) != FileOf(to) && m_pParent->m_aSquares[to] == 0 && to + 8 < 64;
    return m_pParent->FindSoleDefendedWhitePiece(uint8_t(enPassant ? to + 8 : to));
}

// Returns the first white piece seen from the square that black attacks and that has exactly one
// defender. The order of the seen list therefore decides between several candidates.
uint8_t TChessboard::FindSoleDefendedWhitePiece(uint8_t square) const {
    uint8_t seen[kListRoom], list[kListRoom];
    const uint8_t count = ListWhitePiecesSeenBy(square, seen);
    const uint8_t whiteKing = WhiteKingSquare(), blackKing = BlackKingSquare();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t t = seen[i] & 63;
        const int8_t f = int8_t(FileOf(t)), r = int8_t(RankOf(t));
        // The list is filled while the arguments are evaluated, so CountBelow already reads the
        // finished entries. Black's king is left out of j and enters through the distance test on
        // the next line.
        const int j = CountBelow(list, ListBlackAttackersWithXRaysExceptKing(f, r, list), 64);
        if (j == 0 && KingDistance(blackKing, t) != 1) continue;
        const uint8_t nw = ListWhiteAttackersWithXRaysExceptKing(f, r, list);
        // If the black king is the sole attacker, flagged white defenders count too; against other
        // attackers just the plain ones do. An adjacent white king adds one: one plain defender
        // gives w = 1 and returns t, but with the king beside it w is 2 and the search goes on.
        int w = j == 0 ? nw : CountBelow(list, nw, 64);
        if (KingDistance(whiteKing, t) == 1) ++w;
        if (w == 1) return t;
    }
    return kNoSquare;
}

// Sums the values of black pieces that are neither pinned fast nor shut in. Unmarked pawns add 1
// without either test, and a marked pawn adds nothing because IsBlackPieceBlockedIn reports it as
// shut in.
uint16_t TChessboard::CountBlackFreeMaterial() const {
    uint16_t sum = 0;
    // Clearing the lowest set bit each round visits every black square once, and an empty set ends
    // the loop.
    for (uint64_t black = SquaresOfColour(*this, BLACK); black != 0; black &= black - 1) {
        const int s = std::countr_zero(black);
        const uint8_t code = m_aSquares[s];
        if (IsKingCode(code)) continue;
        if (code == BP) { // exact code 0x82
            ++sum;
            continue;
        }
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        if (!IsBlackPieceImmobilisedByPin(f, r) && !IsBlackPieceBlockedIn(f, r))
            sum = uint16_t(sum + g_aPieceValue[KindOf(code)]);
    }
    return sum;
}

// Takes back the point that each unmarked pawn added. This needs the PC_BP count to cover the same
// pawns, since a count larger than the sum would wrap the unsigned result.
uint16_t TChessboard::CountBlackFreePieceMaterial() const {
    return uint16_t(CountBlackFreeMaterial() - m_aPieceCounts[PC_BP]);
}

// ---- The black king's surroundings ----

bool TChessboard::IsBlackPieceNearBlackKing(uint8_t distance) const {
    // The scan reaches one square further than the argument says: distance 0 covers the eight
    // neighbours of the king, distance 1 the 5 by 5 block around him.
    const int reach = distance + 1;
    for (int r = m_nBlackKingRank - reach; r <= m_nBlackKingRank + reach; ++r)
        for (int f = m_nBlackKingFile - reach; f <= m_nBlackKingFile + reach; ++f) {
            if (!IsOnBoard(f, r)) continue;
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            if (IsBlackPiece(code) && !IsKingCode(code)) return true;
        }
    return false;
}

// Asks whether the piece on the square could go next to the black king and be protected there by a
// second white piece. With a check standing, the checker's square is the single target tried.
bool TChessboard::TestPieceGuardingBlackKingZone(uint8_t square) {
    if (m_nWhiteChecker == 64) return false;
    const uint8_t blackKing = BlackKingSquare();
    // Another white piece still covers n once the piece on `square` has gone there.
    auto covers = [&](uint8_t n) -> bool {
        // Only alignment and an empty path are tested, not the kind of piece, so the caller has to
        // pass a piece that can move along that line.
        if (n == square || !AreAligned(square, n)) return false;
        if (DoesWhiteMoveBreakPin(square, n)) return false;
        if (!IsBetweenEmpty(m_aSquares, square, n)) return false;
        const int8_t f = int8_t(FileOf(n)), r = int8_t(RankOf(n));
        uint8_t found;
        // The origin is emptied because the move would open lines through it for black defenders.
        // The code goes back before TPieceRemoval runs, which must find the piece in place to hand
        // its code to PutPiece afterwards.
        const uint8_t code = m_aSquares[square];
        m_aSquares[square] = 0;
        const bool defended = FindUnpinnedBlackAttackerExceptKing(f, r, &found) != 0;
        m_aSquares[square] = code;
        if (defended) return false;
        TPieceRemoval removal(this, square);
        const bool covered = FindWhiteAttacker(f, r, &found) != 0;
        PutPiece(square, removal.m_nCode);
        return covered;
    };
    if (m_nWhiteChecker != kNoSquare) {
        const uint8_t checker = m_nWhiteChecker;
        return KingDistance(checker, blackKing) <= 1 && covers(checker);
    }
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const uint8_t n = SquareOf(f, r);
            // A white piece blocks the target, while a black one stays a candidate because the
            // move would capture it.
            if (IsWhitePiece(m_aSquares[n])) continue;
            if (covers(n)) return true;
        }
    return false;
}

// Looks for a pawn that can arrive diagonally below the king, by a push or a capture, without
// breaking a pin. Checks uncovered by a pawn leaving its line are not considered.
bool TChessboard::CanWhitePawnGiveCheck() const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    // The pawn has to start at least on rank index 1 and end one rank below the king. A king on
    // index 3 is the lowest case: from rank 1 to rank 2.
    if (kr <= 2 || m_aPieceCounts[PC_WP] == 0) return false;
    auto pawnMoves = [&](int pf, int pr, int to) {
        if (!IsOnBoard(pf, pr)) return false;
        const uint8_t from = SquareOf(pf, pr);
        return m_aSquares[from] == WP && !DoesWhiteMoveBreakPin(from, uint8_t(to));
    };
    for (int side = -1; side <= 1; side += 2) {
        const int tf = kf + side;
        if (tf < 0 || tf > 7) continue;
        const int t = SquareOf(tf, kr - 1);
        const uint8_t code = m_aSquares[t];
        if (IsBlackPiece(code)) {
            // A capture onto t starts from either neighbouring file. With the king on file 4 and t
            // on file 5 these are files 4 and 6; a file beyond the edge is refused inside
            // pawnMoves.
            if (pawnMoves(kf, kr - 2, t) || pawnMoves(2 * tf - kf, kr - 2, t)) return true;
        } else if (code == 0) {
            if (pawnMoves(tf, kr - 2, t)) return true;
            // The double step lands on rank index 3, so it can only check a king on index 4, and
            // the square passed over must be empty too.
            if (kr == 4 && !m_aSquares[SquareOf(tf, 2)] && pawnMoves(tf, 1, t)) return true;
        }
    }
    return false;
}

bool TChessboard::TestQueenPawnMatePatternOnH7() const {
    // King on the seventh rank of a rook file, queen and pawn beside it on
    // that rank, the white king close to the square in front of the pawn.
    auto pattern = [&](int kingFile, int step) {
        // For file 7 the king is on h7 (55), the pawn on g7 (54) and the queen on f7 (53). The
        // white king must be within two steps of g6 (46), and g8 (62) must be empty. The other
        // call mirrors this from a7.
        const int king = SquareOf(kingFile, 6);
        const int pawn = king + step, queen = king + 2 * step;
        if (BlackKingSquare() != king || m_aSquares[queen] != WQ || m_aSquares[pawn] != WP) return false;
        if (KingDistance(WhiteKingSquare(), pawn - 8) > 2 || m_aSquares[pawn + 8]) return false;
        return !IsSquareAttackedByBlackExceptKing(int8_t(FileOf(queen)), 6) &&
               !IsSquareAttackedByBlackExceptKing(int8_t(FileOf(pawn)), 6);
    };
    return pattern(7, -1) || pattern(0, 1);
}

// ---- Move-list filters near the black king ----

uint8_t TChessboard::AppendWhiteKingMovesAtDistanceTwo(TChessMove* moves, uint8_t count) {
    // The caller's array needs room for the added moves beyond count. Duplicates are looked for
    // among the original entries alone, and the order of those entries stays as it was.
    TChessMove kingMoves[16];
    const uint8_t n = GenerateWhiteKingMoves(m_nWhiteKingFile, m_nWhiteKingRank, kingMoves);
    const uint8_t blackKing = BlackKingSquare();
    uint8_t total = count;
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove& m = kingMoves[i];
        if (KingDistance(m.m_nTo, blackKing) != 2) continue;
        bool listed = false;
        for (uint8_t j = 0; j < count && !listed; ++j)
            listed = moves[j].m_nFrom == m.m_nFrom && moves[j].m_nTo == m.m_nTo &&
                     moves[j].PromotionKind() == m.PromotionKind();
        if (!listed) moves[total++] = m;
    }
    return total;
}

// Filters in place: kept never runs ahead of i, so no entry is overwritten before it has been
// read.
uint8_t TChessboard::KeepMovesOfPiecesNearBlackKing(TChessMove* moves, uint8_t count) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t to = moves[i].m_nTo;
        if (KindOf(m_aSquares[to]) < PK_BISHOP || !DoesWhitePieceReachBlackKingZone(to)) continue;
        moves[kept++] = moves[i];
    }
    return kept;
}

// ---- Piece tests shared with the heuristics ----

bool TChessboard::CanWhitePawnCaptureOnSquare(int8_t file, int8_t rank) const {
    // A capturing pawn comes from one rank lower, and no white pawn stands on the first rank, so
    // targets on the two lowest ranks are ruled out. What stands on the target is not checked;
    // that is left to the caller.
    if (rank <= 1 || m_aPieceCounts[PC_WP] == 0) return false;
    const uint8_t to = SquareOf(file, rank);
    for (int side = -1; side <= 1; side += 2) {
        const int pf = file + side;
        if (pf < 0 || pf > 7) continue;
        const uint8_t from = SquareOf(pf, rank - 1);
        if (m_aSquares[from] == WP && !DoesWhiteMoveBreakPin(from, to)) return true;
    }
    return false;
}

// Works for a piece of either colour but lists white pieces alone, at most eight. Bit 6 marks a
// target the piece could not move to without breaking a pin, so mask with 63 to get the square. A
// king's entries are not marked.
uint8_t TChessboard::ListWhitePiecesSeenBy(uint8_t square, uint8_t* out) const {
    const uint8_t code = m_aSquares[square];
    if (!code) return 0;
    const bool white = IsWhitePiece(code);
    const uint8_t kind = KindOf(code);
    uint8_t n = 0;
    auto add = [&](int t) {
        if (!IsWhitePiece(m_aSquares[t])) return;
        const bool pinned = !IsKingCode(code) && (white ? DoesWhiteMoveBreakPin(square, uint8_t(t))
                                                         : DoesBlackMoveBreakPin(square, uint8_t(t)));
        out[n++] = uint8_t(t | (pinned ? 64 : 0));
    };
    const int f = FileOf(square), r = RankOf(square);
    if (kind == PK_PAWN) {
        const int pr = r + (white ? 1 : -1);
        if (pr >= 0 && pr <= 7) {
            if (f > 0) add(SquareOf(f - 1, pr));
            if (f < 7) add(SquareOf(f + 1, pr));
        }
    } else if (kind == PK_KNIGHT) {
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[square]];
        for (int i = 0; i < 8; ++i) {
            // A repeated jump ends a row that has fewer than eight real ones. Reading on would
            // list the same target twice.
            if (i > 0 && jumps[i] == jumps[i - 1]) break;
            add(square + jumps[i]);
        }
    } else if (kind == PK_KING) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && IsOnBoard(f + df, r + dr)) add(SquareOf(f + df, r + dr));
    } else {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const bool diagonal = df && dr;
                // The kind is tested as bits: the bishop bit opens the diagonals, the rook bit the
                // straight lines, and a kind with both gets all eight directions.
                if (!(kind & (diagonal ? PK_BISHOP : PK_ROOK))) continue;
                const uint8_t t = FirstOccupiedSquare(m_aSquares, f, r, df, dr);
                if (t != kNoSquare) add(t);
            }
    }
    return n;
}

bool TChessboard::IsBlackPieceBlockedIn(int8_t file, int8_t rank) const {
    const uint8_t code = m_aSquares[SquareOf(file, rank)];
    auto blackAt = [&](int f, int r) { return IsBlackPiece(m_aSquares[SquareOf(f, r)]); };
    // Squares off the board count as closed. An empty square or a white piece is a way out, so one
    // of them is enough for false.
    auto neighboursBlack = [&](int f, int r, bool diagonal) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || (df != 0 && dr != 0) != diagonal) continue;
                if (IsOnBoard(f + df, r + dr) && !blackAt(f + df, r + dr)) return false;
            }
        return true;
    };
    // By the exact code: a marked (blocked) pawn is no pawn here and counts as
    // shut in.
    if (code == BN) {
        const uint8_t square = SquareOf(file, rank);
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[square]];
        for (int i = 0; i < 8; ++i) {
            if (i > 0 && jumps[i] == jumps[i - 1]) break;
            if (!IsBlackPiece(m_aSquares[square + jumps[i]])) return false;
        }
        return true;
    }
    if (code == BP) {
        // Free means an empty square ahead or a white piece to capture diagonally; en passant is
        // not considered.
        if (rank == 0 || !m_aSquares[SquareOf(file, rank - 1)]) return false;
        if (file > 0 && IsWhitePiece(m_aSquares[SquareOf(file - 1, rank - 1)])) return false;
        if (file < 7 && IsWhitePiece(m_aSquares[SquareOf(file + 1, rank - 1)])) return false;
        return true;
    }
    // A rook-like piece behind its own rook or queen is not shut in if that neighbour can move
    // away. So each straight neighbour with the rook bit must be closed in as well, on its
    // diagonals too if it has the bishop bit.
    if (code & 0x08) {
        if (!neighboursBlack(file, rank, false)) return false;
        static constexpr int8_t kOrthogonal[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& step : kOrthogonal) {
            const int f = file + step[0], r = rank + step[1];
            if (!IsOnBoard(f, r)) continue;
            const uint8_t c = m_aSquares[SquareOf(f, r)];
            if ((c & 0x88) != 0x88) continue;
            if (!neighboursBlack(f, r, false)) return false;
            if ((KindOf(c) & PK_BISHOP) && !neighboursBlack(f, r, true)) return false;
        }
    }
    if ((code & 0x04) && !neighboursBlack(file, rank, true)) return false;
    return true;
}

bool TChessboard::DoesWhitePieceReachBlackKingZone(uint8_t square) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int sf = FileOf(square), sr = RankOf(square);
    const int adf = std::abs(kf - sf), adr = std::abs(kr - sr);
    const int distance = adf > adr ? adf : adr;
    // Walks from the piece by the step: true on reaching a square next to the
    // king, false at a piece in the way or the edge.
    auto walk = [&](int df, int dr) {
        for (int f = sf + df, r = sr + dr; IsOnBoard(f, r); f += df, r += dr) {
            // The zone is tested before the occupant, so a piece standing next to the king does
            // not stop the walk from succeeding there.
            if (std::abs(f - kf) <= 1 && std::abs(r - kr) <= 1) return true;
            if (m_aSquares[SquareOf(f, r)]) return false;
        }
        return false;
    };
    auto diagonalWalk = [&]() {
        // A difference above 2 cannot lead into the 3 by 3 zone. With the king on e8, a bishop on
        // c4 has distances 2 and 4 and reaches f7, while one on b2 has 3 and 6 and misses. Callers
        // have ruled out distances up to 2, so both steps are nonzero.
        if (std::abs(adf - adr) > 2) return false;
        return walk(Sign(kf - sf), Sign(kr - sr));
    };
    switch (KindOf(m_aSquares[square])) {
    case PK_BISHOP: return distance <= 2 || diagonalWalk();
    case PK_ROOK:
        if (distance <= 1) return true;
        // On the king's file or a neighbouring one the rook runs along the file. The rank
        // difference is at least 2 here, so the step cannot be zero.
        if (adf <= 1) return walk(0, Sign(kr - sr));
        if (adr <= 1) return walk(Sign(kf - sf), 0);
        return false;
    case PK_QUEEN:
        if (distance <= 2) return true;
        if (adf <= 1 && walk(0, Sign(kr - sr))) return true;
        if (adr <= 1 && walk(Sign(kf - sf), 0)) return true;
        return diagonalWalk();
    // The sum excludes the corner case of three files and three ranks away, from which no knight
    // jump reaches the zone; 3 and 2 still passes.
    case PK_KNIGHT: return distance <= 3 && adf + adr <= 5;
    default: return false;
    }
}
