// Which black officers cannot move usefully: the seed of the watched-figure
// list of SH_DONTLETFIGUREUNBLOCK, and at the root a per-kind summary that the
// cut-off tests, the reply orderings and the relaxation read.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/line_repetition.h"
#include "search/search_context.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

inline bool IsBlackOfficerCode(uint8_t code) { return code == BB || code == BR || code == BQ || code == BN; }

inline bool IsCornerSquare(int s) { return IsEdgeCoordinate(FileOf(s)) && IsEdgeCoordinate(RankOf(s)); }

// Black's counts sit one slot after the matching white ones, so o picks the side. A queen, two
// rooks, four minor officers and eight pawns give 9 + 10 + 12 + 8 = 39.
int16_t Material(const TChessboard& b, bool black) {
    const uint8_t* c = b.m_aPieceCounts;
    const int o = black ? 1 : 0;
    return int16_t(9 * c[PC_WQ + o] + 5 * c[PC_WR + o] + 3 * (c[PC_WB + o] + c[PC_WN + o]) + c[PC_WP + o]);
}

// Diagonal neighbours also have king distance 1 but fail the line test, so this accepts the
// squares beside, above and below the king.
inline bool IsNextToOnLine(int piece, int king) {
    return KingDistance(piece, king) == 1 && AreOnFileOrRank(piece, king);
}

// The rook's or the bishop's neighbour holds a white pawn: may the bishop go
// for it? 1 capturable, 0 skip the neighbour.
bool IsPawnNeighbourCapturable(TChessboard& b, int square) {
    const int f = FileOf(square), r = RankOf(square);
    uint8_t list[32];
    // The bishop that asks stands diagonally next to the pawn and so attacks it already. More than
    // two attackers, x-rays included, settle the matter before any defender is counted.
    if (b.ListBlackAttackersWithXRays(Fi(square), Ra(square), list) > 2) return true;
    // Black pawns capture towards lower ranks, so a pawn that could take stands one rank higher.
    // No pawn can stand on the last rank, so the bound of 6 loses nothing.
    if (r < 6)
        for (int side : {-1, 1})
            if (IsOnBoard(f + side, r + 1) &&
                IsBlackPawnKind(b.m_aSquares[SquareOf(f + side, r + 1)]))
                return true;
    // A white pawn one rank lower guards the square and ends the test. This comes after the black
    // pawn test, so a guarded pawn that a black pawn attacks still counts as capturable.
    if (r > 1)
        for (int side : {-1, 1})
            if (IsOnBoard(f + side, r - 1) && b.m_aSquares[SquareOf(f + side, r - 1)] == WP) return false;
    const uint8_t w = b.ListWhiteAttackersWithXRays(Fi(square), Ra(square), list);
    if (w == 0) return true;
    if (w > 1) return false;
    // The low six bits hold the square and the mask drops whatever flags came with it. A lone
    // defender does not protect the pawn here if Black attacks that defender.
    const int defender = list[0] & 63;
    return b.IsSquareAttackedByBlack(Fi(defender), Ra(defender));
}

// The knight trapping rule after a white move: the knight is trapped in some
// position White can reach by a move that does not land on it.
bool IsKnightTrappedAfterWhiteMove(TChessboard& b, int knight) {
    if (!b.m_pContext || !b.IsWhiteToMove()) return false; // no white move to play here
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(b, moves);
    for (int i = 0; i < n; ++i) {
        // After a capture on this square there is no knight left to ask about.
        if (moves[i].m_nTo == knight) continue;
        TChessboard& child = trial_moves::ChildSlot(b);
        // A move that cannot be made says nothing about the knight. The first playable move that
        // leaves it trapped is enough, so the answer is about what White can reach, not about what
        // White must play.
        if (!child.MakeWhiteMove(moves[i])) continue;
        if (child.IsBlackKnightTrapped(Fi(knight), Ra(knight))) return true;
    }
    return false;
}


} // namespace

// Looks one king step around the square and at the knight jumps for a figure marked in blocked
// that would guard it. A rook, bishop or queen further off along a line is not seen. The blocked
// array has one entry for each square, nonzero for a blocked figure.
bool TChessboard::IsGuardedByBlockedBlackFigure(int8_t file, int8_t rank, const uint8_t* blocked) const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const int s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            if (!blocked[s] || !IsBlackPiece(code)) continue;
            const bool diagonal = df && dr;
            // The direction decides which code bit must be set: 0x04 for a diagonal neighbour,
            // 0x08 for one on the file or rank. The knight is ruled out by name because its guard
            // is tested by jumps below.
            if (diagonal ? (code & 0x04) && code != BN : (code & 0x08) && code != BN) return true;
        }
    for (const auto& j : kKnightJumpsAscending) {
        const int f = file + j[0], r = rank + j[1];
        if (IsOnBoard(f, r) && blocked[SquareOf(f, r)] && m_aSquares[SquareOf(f, r)] == BN) return true;
    }
    return false;
}

// Tells whether the figure stands between the key white figure and the black king and cannot move
// along that line. FindBlockedBlackFigures does not count such a figure as mobile, even when it is
// not blocked.
bool TChessboard::IsBlackFigureShieldingKeyLine(int8_t file, int8_t rank) const {
    if (!(m_nSpecialHeuristics & SH_KEYWHITEFIGURE) || !m_pContext) return false; // the key figure lives in the context
    const uint8_t key = m_pContext->m_nKeyWhiteFigureSquare;
    if (key >= 64) return false;
    const bool rookKey = m_pContext->m_bKeyWhiteFigureIsRook != 0;
    const int s = SquareOf(file, rank), king = BlackKingSquare();
    bool qualifies = false;
    // A knight leaves whichever line it stands on, so it qualifies against both kinds of key
    // figure. A bishop cannot follow a file or rank and a rook cannot follow a diagonal, so they
    // qualify against the other kind alone. A queen can follow both, so it has no case.
    switch (m_aSquares[s]) {
    case BN: qualifies = rookKey ? AreOnFileOrRank(s, king) : AreOnDiagonal(s, king); break;
    case BB: qualifies = rookKey && AreOnFileOrRank(s, king); break;
    case BR: qualifies = !rookKey && AreOnDiagonal(s, king); break;
    default: break;
    }
    // The switch relates the figure to the king; this adds the key figure, which must be on the
    // far side of the same line.
    return qualifies && IsSquareBetween(uint8_t(s), key, uint8_t(king));
}

// True when the rook has at most one empty neighbour and can go no further than that. With a rook
// on a8, a black piece on a7, b8 empty and a black piece on c8, the rook is boxed in; with c8
// empty or white it is not.
bool TChessboard::IsBlackRookBoxedIn(int8_t file, int8_t rank) const {
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int empty = 0;
    for (const auto& st : kSteps) {
        const int f = file + st[0], r = rank + st[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t code = m_aSquares[SquareOf(f, r)];
        // A white neighbour can be a capture, so it ends the test at once, even if the other sides
        // are closed.
        if (IsWhitePiece(code)) return false;
        if (IsBlackPiece(code)) continue;
        if (++empty > 1) return false;
        const int f2 = f + st[0], r2 = r + st[1];
        if (IsOnBoard(f2, r2) && !IsBlackPiece(m_aSquares[SquareOf(f2, r2)])) return false;
    }
    return true;
}

// Adds the squares to out without clearing it first, so the caller passes an empty list. Black
// must be to move for the trial moves; the two later branches reach such a position and call the
// method again on the child.
TSquareList64& TChessboard::ListBlackPieceDestinations(TSquareList64& out, uint8_t square) {
    if (!m_pContext || square >= 64) return out; // the trial moves play on the context's stack
    if (!IsWhiteToMove()) {
        TChessMove moves[kMaxMoves];
        const uint8_t n = GenerateBlackPieceMoves(square, moves);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard& child = trial_moves::ChildSlot(*this);
            if (child.MakeBlackMove(moves[i], false) != 0) out.Insert(moves[i].m_nTo);
        }
        return out;
    }
    // White passes here, which leaves the black piece's surroundings as they are. That works only
    // while the white king is not in check.
    if (m_nWhiteChecker == kNoSquare) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (child.MakeWhiteNullMove()) child.ListBlackPieceDestinations(out, square);
        return out;
    }
    // In check White has no pass, so the first evasion that can be made stands in for it. The
    // destinations then belong to the position after that one evasion, since the loop stops there.
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckEvasions(moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        // The evasion may have taken the piece.
        if (IsBlackPiece(child.m_aSquares[square])) child.ListBlackPieceDestinations(out, square);
        break;
    }
    return out;
}

// Searches for a white first move that leaves Black next to no choice, and writes it to out only
// on success. The recursion goes on through checks answered by a single defence, and the plies
// left bound its depth.
bool TChessboard::FindForcingWhiteLine(TChessMove& out) {
    if (m_shPliesLeft <= 1 || !m_pContext) return false; // the line is played on the context's stack
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        TChessMove defence{};
        // A quiet move is judged on the spot: result 2 succeeds, and so does a single defence made
        // by the king. A single defence by another piece is not followed further.
        if (child.m_nBlackChecker == kNoSquare) {
            const uint8_t r = child.FindOnlyBlackDefence<2>(&defence);
            if (r == 2 || (r == 1 && child.m_aSquares[defence.m_nFrom] == BK)) {
                out = moves[i];
                return true;
            }
            continue;
        }
        const uint8_t r = child.FindOnlyBlackDefence(&defence);
        if (r == 2) {
            out = moves[i];
            return true;
        }
        // One defence to a check is played out and the search goes on from there, as long as the
        // plies allow another white move.
        if (r != 1 || child.m_shPliesLeft <= 1) continue;
        TChessboard& grandchild = trial_moves::ChildSlot(child);
        const uint8_t made = grandchild.MakeBlackMove(defence, false);
        if (made == 0) continue;
        // Without a problem attached the limit becomes the largest 16-bit value. A line that
        // repeats is dropped, since otherwise the same checks could be followed round again.
        const uint16_t problemPlies = m_pProblem ? m_pProblem->m_shPlies : uint16_t(0xFFFF);
        if (line_repetition::RepeatsFourPliesUp(grandchild, problemPlies)) continue;
        TChessMove deeper{};
        // The deeper move only proves that the line continues; the caller gets the first move of
        // the line.
        if (grandchild.FindForcingWhiteLine(deeper)) {
            out = moves[i];
            return true;
        }
    }
    return false;
}

namespace {

// The neighbours of the square (all eight, or the four orthogonal ones) that
// hold no black piece and that White does not attack with the square emptied.
template <bool OrthogonalOnly> uint8_t CountBlackEscapesNearSquare(TChessboard& b, uint8_t square) {
    // The piece is lifted so that attacks pass through its square. With a white rook on e1 and the
    // queen on e5, e6 counts as attacked, which the queen itself would hide. The object must
    // outlive the loop.
    trial_moves::TLiftedSquare lifted(b, square);
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || (OrthogonalOnly && df && dr)) continue;
            const int f = FileOf(square) + df, r = RankOf(square) + dr;
            // A neighbour held by a white piece stays in the count: if White does not guard it,
            // taking that piece is an escape.
            if (!IsOnBoard(f, r) || IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) continue;
            if (!b.IsSquareAttackedByWhite(int8_t(f), int8_t(r))) ++count;
        }
    return count;
}

} // namespace

// Gives 0 to 8. The queen test in FindBlockedBlackFigures uses it as well, because a queen can
// also step to all eight neighbours.
uint8_t TChessboard::CountBlackKingEscapesNearSquare(uint8_t square) {
    return CountBlackEscapesNearSquare<false>(*this, square);
}

// Gives 0 to 4, since a rook has no diagonal step.
uint8_t TChessboard::CountBlackRookEscapesNearSquare(uint8_t square) {
    return CountBlackEscapesNearSquare<true>(*this, square);
}

// Works in stages that must keep their order. Pass 0 marks the blocked officers and counts the
// mobile ones, the listing passes read those totals, later steps add or remove entries, and the
// root summary comes near the end. The list holds at most eight squares. Without a context the
// list is still built, but nothing is recorded outside it.
uint8_t TChessboard::FindBlockedBlackFigures(TSquareList& out, uint8_t flag) {
    out.Clear();
    std::memset(out.m_aSquares, 0, 8);
    TSearchContext* ctx = m_pContext;
    const bool atRoot = ctx && m_shPliesLeft == m_shPliesAtRoot;
    if (atRoot) ctx->m_bBlockedFiguresAnalysed = 1;

    uint8_t blocked[64] = {};
    // Only a rook that is not blocked, not exempt and not boxed in gets a computed value. A
    // boxed-in rook keeps the 1, so it counts as mobile but not as free, and the listing does not
    // take it for a rook without a good move.
    uint8_t escape[64];
    std::memset(escape, 1, sizeof(escape));
    TSquareList queenVisits{}, lineScratch{}, minorList{};
    int mobileQueens = 0, mobileRooks = 0, mobileBishops = 0, mobileKnights = 0, freeRooks = 0, blockedCount = 0;
    // Found blocked, per kind (queens, rooks, bishops, knights); an exempt
    // figure is not found blocked and does not count as mobile.
    int blockedOfKind[4] = {0, 0, 0, 0};
    const int king = BlackKingSquare();
    const bool kingInCorner = IsCornerSquare(king);
    const bool keyActive = (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) != 0;
    auto exempt = [&](int s) { return keyActive && IsBlackFigureShieldingKeyLine(Fi(s), Ra(s)); };
    const uint8_t* c = m_aPieceCounts;
    const int blackOfficers = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];

    // Pass 0: which officers are blocked.
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        const int file = FileOf(s), rank = RankOf(s);
        uint8_t count = 0;
        if (code == BR) {
            static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            bool isBlocked = true;
            for (const auto& st : kSteps) {
                const int f = file + st[0], r = rank + st[1];
                if (!IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
                // The test is of the rook's own square: one answer serves every neighbour.
                isBlocked = IsBlackRookBlocked(Fi(s), Ra(s), count, lineScratch);
                break;
            }
            blocked[s] = isBlocked;
            blockedOfKind[1] += isBlocked ? 1 : 0;
            if (!isBlocked && !exempt(s)) {
                ++mobileRooks;
                if (!IsBlackRookBoxedIn(Fi(s), Ra(s))) {
                    // A free rook must have a move that does not allow mate in one; having room to
                    // move is not enough.
                    escape[s] = HasBlackPieceMoveAvoidingMateInOne(uint8_t(s)) ? 1 : 0;
                    if (escape[s]) ++freeRooks;
                }
            }
        } else if (code == BQ) {
            queenVisits.Insert(uint8_t(s));
            bool isBlocked = true;
            bool asked = false;
            for (int df = -1; df <= 1 && !asked; ++df)
                for (int dr = -1; dr <= 1 && !asked; ++dr) {
                    const int f = file + df, r = rank + dr;
                    if ((!df && !dr) || !IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
                    asked = true;
                    // A queen with somewhere to go still counts as blocked if none of her moves
                    // avoids mate in one and at most one neighbouring square is open to her. One
                    // such square leaves her blocked, two make her mobile.
                    if (!IsBlackQueenBlocked(Fi(s), Ra(s), queenVisits, lineScratch))
                        isBlocked = !HasBlackPieceMoveAvoidingMateInOne(uint8_t(s)) &&
                                    CountBlackKingEscapesNearSquare(uint8_t(s)) <= 1;
                }
            blocked[s] = isBlocked;
            blockedOfKind[0] += isBlocked ? 1 : 0;
            // No exemption is asked for, because the shielding test has no case for a queen.
            if (!isBlocked) ++mobileQueens;
        } else if (code == BB) {
            bool isBlocked = true;
            bool asked = false;
            for (int df : {-1, 1})
                for (int dr : {-1, 1}) {
                    const int f = file + df, r = rank + dr;
                    if (asked || !IsOnBoard(f, r)) continue;
                    const int n = SquareOf(f, r);
                    const uint8_t ncode = m_aSquares[n];
                    if (IsBlackPiece(ncode)) continue;
                    // A pawn that is not worth taking closes the diagonal as a black piece would.
                    // If all the diagonals are closed, the bishop stays blocked without the longer
                    // test.
                    if (ncode == WP && !IsPawnNeighbourCapturable(*this, n)) continue;
                    asked = true;
                    isBlocked = IsBlackBishopBlocked(Fi(s), Ra(s), count, lineScratch, 1);
                }
            // A bishop beside a cornered king may only be able to shuffle around it. With the king
            // on a8 and the bishop on b8, a7 as the sole destination makes it blocked; c7 as the
            // sole one does not, being two steps from the king. An empty list changes nothing
            // here.
            if (!isBlocked && kingInCorner && IsNextToOnLine(s, king)) {
                TSquareList64 destinations{};
                ListBlackPieceDestinations(destinations, uint8_t(s));
                if (destinations.m_nCount == 1 && KingDistance(destinations.m_aSquares[0], king) == 1)
                    isBlocked = true;
            }
            blocked[s] = isBlocked;
            blockedOfKind[2] += isBlocked ? 1 : 0;
            if (!isBlocked && !exempt(s)) ++mobileBishops;
        } else if (code == BN) {
            bool isBlocked = true;
            for (const auto& j : kKnightJumpsAscending) {
                const int f = file + j[0], r = rank + j[1];
                if (IsOnBoard(f, r) && !IsBlackPiece(m_aSquares[SquareOf(f, r)])) isBlocked = false;
            }
            // The costlier trapping tests are kept for a knight that is Black's last officer and
            // stands on the edge. A black pawn on squares 0 to 15 switches them off.
            if (!isBlocked && blackOfficers == 1 && (IsEdgeCoordinate(file) || IsEdgeCoordinate(rank))) {
                bool pawnLow = false;
                for (int q = 0; q < 16 && !pawnLow; ++q) pawnLow = IsBlackPawnKind(m_aSquares[q]);
                if (!pawnLow)
                    isBlocked = IsBlackKnightTrapped(Fi(s), Ra(s)) ||
                                IsKnightTrappedAfterWhiteMove(*this, s);
            }
            blocked[s] = isBlocked;
            blockedOfKind[3] += isBlocked ? 1 : 0;
            if (!isBlocked && !exempt(s)) ++mobileKnights;
        }
    }

    // Both totals are taken before the listing because both passes compare them.
    const int16_t whiteMaterial = Material(*this, false), blackMaterial = Material(*this, true);
    const bool kingOnEdge = BlackKingEdgeDistance() == 0;
    const bool blackHasHeavy = c[PC_BQ] + c[PC_BR] > 0;
    uint8_t listed = 0;
    auto isListed = [&](int s) {
        for (uint8_t i = 0; i < listed; ++i)
            if (out.m_aSquares[i] == s) return true;
        return false;
    };
    // The second pass lists again a minor the first pass listed only for its
    // blocked guard; the removal of such minors below takes the first entry,
    // so the second one stays.
    auto list = [&](int s) { out.m_aSquares[listed++] = uint8_t(s); };
    // The list in the context is added to and not cleared here. The second pass may offer the same
    // rook again, so duplicates are refused, and a full list ignores further rooks.
    auto addReleasableRook = [&](int s) {
        if (!ctx) return; // the releasable rooks live in the context
        for (uint8_t i = 0; i < ctx->m_nReleasableRookCount; ++i)
            if (ctx->m_aReleasableRookSquares[i] == s) return;
        if (ctx->m_nReleasableRookCount < sizeof(ctx->m_aReleasableRookSquares))
            ctx->m_aReleasableRookSquares[ctx->m_nReleasableRookCount++] = uint8_t(s);
    };

    // Queens and rooks face the same conditions in both passes; the passes differ in how they
    // treat bishops and knights. The scan stops once eight squares are listed.
    auto listingPass = [&](int pass) {
        for (int s = 0; s < 64 && listed < 8; ++s) {
            const uint8_t code = m_aSquares[s];
            if (!IsBlackOfficerCode(code)) continue;
            // Counting in the first pass alone keeps a figure from being counted twice. The count
            // goes on past 16, where the array stops taking squares.
            if (pass == 1 && blocked[s]) {
                if (ctx && blockedCount < 16) ctx->m_aBlockedFigureSquares[blockedCount] = uint8_t(s);
                ++blockedCount;
            }
            if (code == BQ) {
                if (blocked[s]) list(s);
            } else if (code == BR) {
                // With a mobile queen on the board, a blocked rook matters only if a blocked
                // figure guards it.
                if (mobileQueens > 0 && !IsGuardedByBlockedBlackFigure(Fi(s), Ra(s), blocked)) continue;
                // A free rook together with a mobile minor officer raises the bar, as does a free
                // rook when this one stands next to an edge king that has no flight. The rook then
                // needs a blocked guard worth no less than itself, and is recorded as releasable.
                if (freeRooks > 0 &&
                    (mobileBishops + mobileKnights > 0 ||
                     (kingOnEdge && KingDistance(s, king) == 1 &&
                      !HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank)))) {
                    if (!HasBlockedGuardOfNoLowerValue(uint8_t(s), blocked)) continue;
                    addReleasableRook(s);
                }
                // A rook that can move is listed too if its moves all allow mate in one and Black
                // is well ahead. The division rounds down: against white material 9 the bound is
                // 13, so Black needs at least 14.
                if (blocked[s] || (escape[s] == 0 && blackMaterial > int16_t(whiteMaterial * 3 / 2))) list(s);
            } else if (pass == 1) {
                if (!blocked[s]) continue;
                if (freeRooks + mobileQueens == 0 &&
                    (IsGuardedByBlockedBlackFigure(Fi(s), Ra(s), blocked) || mobileBishops + mobileKnights <= 2)) {
                    list(s);
                    continue;
                }
                if (kingInCorner && IsNextToOnLine(s, king)) {
                    TSquareList64 destinations{};
                    ListBlackPieceDestinations(destinations, uint8_t(s));
                    // Starting from true means a figure without destinations is listed as well,
                    // unlike in pass 0, where exactly one destination was required.
                    bool allNext = true;
                    for (uint8_t i = 0; i < destinations.m_nCount; ++i)
                        allNext = allNext && KingDistance(destinations.m_aSquares[i], king) == 1;
                    if (allNext) {
                        list(s);
                        continue;
                    }
                }
                // This is the weakest reason to list a minor officer. If Black owns a queen or
                // rook the entry is provisional and also goes into minorList, from which it may be
                // removed later.
                if (HasBlockedGuardOfNoLowerValue(uint8_t(s), blocked)) {
                    list(s);
                    if (blackHasHeavy) minorList.Insert(uint8_t(s));
                }
            } else {
                // The second pass lists blocked minor officers on general grounds: no mobile
                // queen, a king that still has a flight square, and White not ahead in material.
                if (mobileQueens > 0 || !HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank) ||
                    whiteMaterial > blackMaterial)
                    continue;
                if (blocked[s]) list(s);
            }
        }
    };
    listingPass(1);
    // Each minorList entry was listed too, so this holds when the first pass gave nothing beyond
    // provisional entries.
    if (blockedCount > 0 && listed <= minorList.m_nCount) {
        listingPass(2);
        if (listed > 0 && ctx) ctx->m_bBlockedListFromSecondPass = 1;
    }

    // Only with the flag: a forcing white line whose single non-king defence
    // frees a figure; every other officer is watched too.
    if (flag && listed >= 1 && listed <= 7) {
        bool allNext = true;
        for (uint8_t i = 0; i < listed; ++i) allNext = allNext && KingDistance(out.m_aSquares[i], king) == 1;
        if (allNext && ctx) {
            uint8_t excluded = kNoSquare;
            TChessMove forcing{};
            // The search returns just the move, so it is played again here to find the defence it
            // forces.
            if (FindForcingWhiteLine(forcing)) {
                TChessboard& child = trial_moves::ChildSlot(*this);
                if (child.MakeWhiteMove(forcing)) {
                    TChessMove defence{};
                    const uint8_t r = child.m_nBlackChecker == kNoSquare ? child.FindOnlyBlackDefence<2>(&defence)
                                                                         : child.FindOnlyBlackDefence(&defence);
                    if (r == 1 && child.m_aSquares[defence.m_nFrom] != BK) excluded = defence.m_nFrom;
                }
            }
            // This runs even if no forcing line was found; then no officer is left out. The
            // officers fill the list up to eight, skipping those already in it.
            for (int s = 0; s < 64 && listed < 8; ++s)
                if (IsBlackOfficerCode(m_aSquares[s]) && s != excluded && !isListed(s)) list(s);
        }
    }

    if (minorList.m_nCount > 0) {
        bool heavyListed = false;
        for (uint8_t i = 0; i < listed; ++i) heavyListed = heavyListed || (m_aSquares[out.m_aSquares[i]] & 0x08);
        if (!heavyListed)
            for (uint8_t m = 0; m < minorList.m_nCount; ++m)
                for (uint8_t i = 0; i < listed; ++i)
                    if (out.m_aSquares[i] == minorList.m_aSquares[m]) {
                        // The tail closes the gap and the freed last slot is zeroed. With three
                        // entries and a match at index 0, two bytes move and the count drops to 2.
                        std::memmove(out.m_aSquares + i, out.m_aSquares + i + 1, listed - i - 1);
                        out.m_aSquares[--listed] = 0;
                        break;
                    }
    }

    if (atRoot) {
        // The officers not found blocked, and the kind's figures less the
        // mobile ones (an exempt figure is in the second, not the first).
        const int mobile[4] = {mobileQueens, mobileRooks, mobileBishops, mobileKnights};
        const uint8_t figures[4] = {c[PC_BQ], c[PC_BR], c[PC_BB], c[PC_BN]};
        // Take two rooks, one mobile and one exempt, neither blocked. The first figure is 2 - 0 =
        // 2 and the second is 2 - 1 = 1, so the exempt rook appears in both.
        for (int k = 0; k < 4; ++k) {
            const int found = std::min<int>(blockedOfKind[k], figures[k]);
            ctx->m_aRootMobileBlackOfficerCounts[k] = uint8_t(figures[k] - found);
            ctx->BlockedBlackFigures(k) = uint8_t(std::max<int>(figures[k] - mobile[k], 0));
        }
        ctx->m_nBlockedFigureCount = uint8_t(std::min(blockedCount, 255));
        ctx->m_nUnblockedBlackOfficers = uint8_t(std::max(blackOfficers - blockedCount, 0));
        ctx->m_nMobileBlackOfficersAtRoot = ctx->m_nUnblockedBlackOfficers;
        ctx->m_nImmobileWhiteOfficers = CountImmobileWhiteFigures();
        ChooseAdditionalWatchedFigures(out.m_aSquares, listed);
    }

    // With more than five figures listed, exactly as many as Black has officers, and four or more
    // white officers, one knight is given up. The check on each listed square is needed because
    // equal counts do not prove that the entries are officers.
    if (listed > 5 && listed == blackOfficers &&
        c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] >= 4 && !HasMobileBlackOfficer()) {
        bool allOfficers = true;
        for (uint8_t i = 0; i < listed; ++i) allOfficers = allOfficers && IsBlackOfficerCode(m_aSquares[out.m_aSquares[i]]);
        if (allOfficers) {
            DropKnightFarthestFromBlackKing(out.m_aSquares, &listed);
            out.m_aSquares[listed] = 0;
        }
    }
    // Until here listed is the real length and out's own count is still that of the cleared list,
    // so code added above must use listed.
    out.m_nCount = listed;
    return listed;
}

// Returns how many figures would be listed after the reply; the squares themselves are dropped.
// Zero also stands for a reply that could not be played.
uint8_t TChessboard::FindBlockedBlackFiguresAfterReply(const TChessMove& reply) {
    if (!m_pContext) return 0; // the reply is played on the context's stack
    TChessboard& child = trial_moves::ChildSlot(*this);
    TChessMove move = reply;
    const uint8_t made = child.MakeBlackMove(move, false);
    if (made == 0 || made == 255) return 0;
    TSearchContext& c = *m_pContext;
    // The watched-figure state stays as the search left it.
    const uint8_t count = c.m_nWatchedFigureCount, saved = c.m_nSavedWatchedFigureCount;
    uint8_t squares[8], roots[8];
    std::memcpy(squares, c.m_aWatchedFigureSquares, 8);
    std::memcpy(roots, c.m_aWatchedFigureRootSquares, 8);
    const uint8_t pawns = c.m_bWatchedPawnAtRoot, atRoot = c.m_bWatchedListSetAtRoot;
    const uint16_t plies = c.m_shWatchedListPlies;
    TSquareList local{};
    // A flag of 0 leaves out the forcing-line search and the extra officers it would add.
    const uint8_t n = child.FindBlockedBlackFigures(local, 0);
    c.m_nWatchedFigureCount = count;
    c.m_nSavedWatchedFigureCount = saved;
    std::memcpy(c.m_aWatchedFigureSquares, squares, 8);
    std::memcpy(c.m_aWatchedFigureRootSquares, roots, 8);
    c.m_bWatchedPawnAtRoot = pawns;
    c.m_bWatchedListSetAtRoot = atRoot;
    c.m_shWatchedListPlies = plies;
    return n;
}
