// How good White's checks are after a black reply, whether a check wins a
// given black piece, the best safe capture of a move list and whether White
// has a quiet or checking move that threatens mate in one. Trial moves are
// played in the position stack's child slot; nothing is undone.
#include <cstdlib>

#include "search/reply_tests_b.h"

using reply_tests::ChildSlot;
using reply_tests::MayWhitePieceGoTo;
using reply_tests::PieceValue;

namespace {

// A one-step king move counts only when it opens a line of a white slider
// onto the black king.
bool DoesKingStepUncoverCheck(const TChessboard& b, const TChessMove& m) {
    const int from = m.m_nFrom, king = b.BlackKingSquare();
    if (!AreAligned(from, king) || from == king || !IsBetweenEmpty(b.m_aSquares, from, king)) return false;
    const int to = m.m_nTo;
    // A step along the same line leaves the king masking whatever stands behind it. With the kings
    // on 20 and 52, a step to 28 keeps the line step of 8 and is refused, while a step to 19
    // leaves the line and goes on to the slider test.
    if (AreAligned(to, king) && (to == king || LineStep(to, king) == LineStep(from, king) ||
                                 IsSquareBetween(uint8_t(from), uint8_t(to), uint8_t(king))))
        return false;
    const int df = Sign(FileOf(king) - FileOf(from)), dr = Sign(RankOf(king) - RankOf(from));
    // The signs point at the black king, so negating them searches behind the white king for the
    // piece its step would uncover.
    const uint8_t behind = FirstOccupiedSquare(b.m_aSquares, FileOf(from), RankOf(from), -df, -dr);
    if (behind == kNoSquare) return false;
    const uint8_t code = b.m_aSquares[behind];
    return (df == 0 || dr == 0) ? IsWhiteStraightSlider(code) : IsWhiteDiagonalSlider(code);
}

enum class TCheckNeed { Required, AssumeDirect };

// The safe-check filter on White's move m of b. With AssumeDirect a move
// that gives no check is judged as if the moved piece gave it.
bool IsSafeWhiteCheck(TChessboard& b, const TChessMove& m, TCheckNeed need) {
    const uint8_t mover = b.m_aSquares[m.m_nFrom];
    if (mover == WK && KingDistance(m.m_nFrom, m.m_nTo) == 1 && !DoesKingStepUncoverCheck(b, m)) return false;
    TChessboard* c = ChildSlot(b);
    TChessMove played = m;
    if (!c->MakeWhiteMove(played)) return false;
    const uint8_t checker = c->m_nBlackChecker;
    if (checker == kNoSquare && need == TCheckNeed::Required) return false;
    const int to = m.m_nTo;
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    const bool kingNext = KingDistance(to, c->BlackKingSquare()) == 1;
    // Here the moved piece gives the check, or is assumed to, so it fails if Black can take it: by
    // the king when White does not cover the square, by an unpinned piece, or by a pawn en
    // passant.
    if (checker == to || checker == kNoSquare) {
        if (kingNext && !c->IsSquareAttackedByWhite(f, r)) return false;
        uint8_t taker;
        if (c->FindUnpinnedBlackAttackerExceptKing(f, r, &taker)) return false;
        if (mover == WP && RankOf(m.m_nFrom) == 1 && RankOf(to) == 3) {
            for (int side = -1; side <= 1; side += 2) {
                // The file test keeps to + side from wrapping to the next rank. After 12 to 28, a
                // black pawn on 27 or 29 could take by moving to 20, unless that exposes its own
                // king.
                if (f + side < 0 || f + side > 7) continue;
                const int x = to + side;
                if (!IsBlackPawnKind(c->m_aSquares[x])) continue;
                const TChessMove ep{uint8_t(x), uint8_t(to - 8), 0, 0};
                if (!c->DoesBlackMoveExposeOwnKing(ep)) return false;
            }
        }
        return true;
    }
    // The check comes from another square, so only the king's capture of the moved piece is
    // tested. The king is lifted because it can hide the cover: a white bishop on 0 guards 45
    // through a king on 36, and the king still could not take there.
    if (kingNext) {
        const uint8_t king = c->BlackKingSquare();
        c->m_aSquares[king] = 0;
        const bool covered = c->IsSquareAttackedByWhiteScanning(f, r);
        c->m_aSquares[king] = BK;
        if (!covered) return false;
    }
    return true;
}

// Black to move and not in check: the pass on the child slot, else null.
TChessboard* BlackPass(const TChessboard& b) {
    TChessboard* c = ChildSlot(b);
    return c->MakeBlackNullMoveIfNotInCheck() ? c : nullptr;
}

// The classes rise with the piece's worth, so callers can keep the maximum; 0 means nothing to
// capture. With minorsAsThree set, a bishop or knight ranks level with a rook.
uint8_t CaptureClass(uint8_t code, bool minorsAsThree) {
    switch (code & 0x1F) {
    case PK_KING: return 5;
    case PK_PAWN: return 1;
    case PK_BISHOP:
    case PK_KNIGHT: return minorsAsThree ? 3 : 2;
    case PK_ROOK: return 3;
    case PK_QUEEN: return 4;
    default: return 0;
    }
}

// After White's check m (played as c) and Black's evasion (played as g):
// does the target, now on d, stay winnable?
bool IsTargetStillWinnable(TChessboard& g, int d, int balance) {
    const int8_t f = int8_t(FileOf(d)), r = int8_t(RankOf(d));
    if (balance < -1) return g.CanWhiteReachSquareLegally(f, r);
    uint8_t list[64];
    uint8_t n = g.ListWhiteAttackersWithXRays(f, r, list);
    if (g.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) TChessboard::KeepWhiteRookEntries(g.m_aSquares, list, n);
    if (n == 0) return false;
    int cheapest = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i] >= 64) continue;
        if (cheapest < 0 || PieceValue(g.m_aSquares[list[i]]) < PieceValue(g.m_aSquares[cheapest])) cheapest = list[i];
    }
    if (cheapest < 0) return false;
    // A cheaper attacker gains even if it is taken back, so recapture matters only from here on.
    if (PieceValue(g.m_aSquares[cheapest]) < PieceValue(g.m_aSquares[d])) return true;
    // A lone attacker leaves its square when it captures, which can open a line for a black piece
    // behind it, so the recapture test empties that square. The black king can retake only in this
    // case, as a second attacker would guard the square.
    const bool only = n == 1;
    uint8_t taker;
    const bool takesBack = only ? g.FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(f, r, &taker, uint8_t(cheapest))
                                : g.FindUnpinnedBlackAttackerExceptKing(f, r, &taker);
    if (takesBack) return false;
    return !(only && KingDistance(d, g.BlackKingSquare()) == 1);
}

} // namespace

// Filters the list already held in the context instead of generating moves, so that list must be
// filled first. With Black to move it works on the position after a pass and returns 0 if Black is
// in check.
uint8_t TChessboard::CollectSafeWhiteChecks(uint8_t unused, TChessMove* out) {
    if (!IsWhiteToMove()) {
        TChessboard* pass = BlackPass(*this);
        return pass ? pass->CollectSafeWhiteChecks(unused, out) : 0;
    }
    const TChessMove* in = m_pContext->m_pCurrentMoveList;
    const uint8_t count = m_pContext->m_nCurrentMoveCount;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        // The move is copied before any write and kept never passes i, so no entry is overwritten
        // before it is read, even if out is the list itself.
        const TChessMove m = in[i];
        if (IsSafeWhiteCheck(*this, m, TCheckNeed::Required)) out[kept++] = m;
    }
    return kept;
}

// Generates its own checking moves. AssumeDirect means that a move for which no checker is
// recorded is not dropped but judged by whether its arrival square holds.
uint8_t TChessboard::CountSafeWhiteChecks(uint8_t unused1, uint8_t unused2) {
    if (!IsWhiteToMove()) {
        TChessboard* pass = BlackPass(*this);
        return pass ? pass->CountSafeWhiteChecks(unused1, unused2) : 0;
    }
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(moves);
    uint8_t safe = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (IsSafeWhiteCheck(*this, moves[i], TCheckNeed::AssumeDirect)) ++safe;
    return safe;
}

// Succeeds at the first check that either takes the target and holds, mates, or leaves the target
// winnable after every evasion. It does not pass for Black, so White must be to move.
bool TChessboard::CanWhiteWinPieceByCheck(uint8_t square) {
    const int s = square;
    const int8_t sf = int8_t(FileOf(s)), sr = int8_t(RankOf(s));
    const int value = PieceValue(m_aSquares[s]);
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    const uint8_t blackKing = BlackKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = ChildSlot(*this);
        TChessMove played = checks[i];
        if (!c->MakeWhiteMove(played) || c->m_nBlackChecker == kNoSquare) continue;
        const bool kingNext = KingDistance(s, c->BlackKingSquare()) == 1;
        if (checks[i].m_nTo == s) {
            if (c->m_nBlackChecker == s) {
                uint8_t taker;
                if (kingNext && !c->IsSquareAttackedByWhite(sf, sr)) continue;
                if (c->FindUnpinnedBlackAttackerExceptKing(sf, sr, &taker)) continue;
                return true;
            }
            if (kingNext) {
                const uint8_t king = c->BlackKingSquare();
                c->m_aSquares[king] = 0;
                const bool covered = c->IsSquareAttackedByWhiteScanning(sf, sr);
                c->m_aSquares[king] = BK;
                if (!covered) continue;
            }
            return true;
        }
        // Without a capture of the target in sight, the check is worth following only if the king
        // has no flight square, since it may then be mate.
        if (!c->CanWhiteTakeArrivingBlackPiece(sf, sr, blackKing) &&
            c->HasFlightSquareFrom(c->m_nBlackKingFile, c->m_nBlackKingRank))
            continue;
        // An en passant capture takes a pawn from beside the arrival square.
        const bool enPassant = m_aSquares[checks[i].m_nFrom] == WP && m_aSquares[checks[i].m_nTo] == 0 &&
                               FileOf(checks[i].m_nFrom) != FileOf(checks[i].m_nTo);
        const int gained = enPassant ? PieceValue(BP) : PieceValue(m_aSquares[checks[i].m_nTo]);
        TChessMove evasions[kMaxMoves];
        const uint8_t ne = c->GenerateBlackCheckEvasions(evasions);
        if (ne == 0) return true;
        bool wins = true;
        for (uint8_t j = 0; j < ne && wins; ++j) {
            // An en passant evasion takes the pawn from beside its arrival square.
            const TChessMove& e = evasions[j];
            const bool evadesEnPassant = IsBlackPawnKind(c->m_aSquares[e.m_nFrom]) &&
                                         c->m_aSquares[e.m_nTo] == 0 &&
                                         FileOf(e.m_nFrom) != FileOf(e.m_nTo);
            const int lost = evadesEnPassant ? PieceValue(WP) : PieceValue(c->m_aSquares[e.m_nTo]);
            // The evasion is played one slot deeper, so c stays intact for the next evasion; only
            // g is overwritten.
            TChessboard* g = ChildSlot(*c);
            TChessMove reply = evasions[j];
            const uint8_t made = g->MakeBlackMove(reply, false);
            // An evasion that cannot be made is no defence and is passed over, whereas 255 gives
            // up this check altogether.
            if (made == 0) continue;
            if (made == 255) {
                wins = false;
                break;
            }
            const int balance = gained - lost;
            // White may not pay half the target's value or more. The division drops the remainder:
            // for a value of 9 the limit is 4, so a balance of -4 ends the check and -3 goes on.
            if (balance < 0 && -balance >= value / 2) {
                wins = false;
                break;
            }
            // If the target itself made the evasion, it has to be looked for on its new square.
            const int d = evasions[j].m_nFrom == s ? evasions[j].m_nTo : s;
            wins = IsTargetStillWinnable(*g, d, balance);
        }
        if (wins) return true;
    }
    return false;
}

uint8_t TChessboard::BestWhiteCaptureClass(uint8_t, uint8_t flag) const {
    const TChessMove* list = m_pContext->m_pCurrentMoveList;
    const uint8_t count = m_pContext->m_nCurrentMoveCount;
    const bool noHeavy = m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_WR] +
                             m_aPieceCounts[PC_BR] == 0;
    const bool minorsAsThree = noHeavy && flag == 0;
    TChessboard& self = const_cast<TChessboard&>(*this);
    uint8_t best = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const int from = list[i].m_nFrom, to = list[i].m_nTo;
        const uint8_t victim = m_aSquares[to];
        // Only captures on an occupied square count, so an en passant capture adds nothing here.
        if (!IsBlackPiece(victim)) continue;
        if (m_aSquares[from] == WK) {
            // The king's own square is emptied for the test, because a line piece attacking
            // through it would also reach the square behind.
            if (self.IsSquareAttackedByBlackWithSquareEmptied(int8_t(FileOf(to)), int8_t(RankOf(to)), uint8_t(from)))
                continue;
        } else if (!MayWhitePieceGoTo(*this, from, to)) {
            continue;
        }
        const uint8_t cls = CaptureClass(victim, minorsAsThree);
        if (cls > best) best = cls;
    }
    return best;
}

bool TChessboard::HasWhiteMateThreatMove() {
    if (m_shPliesLeft <= 1) return false;
    TChessMove moves[kMaxMoves];
    int count = 0;
    if (m_nWhiteChecker != kNoSquare) {
        count = GenerateWhiteCheckEvasions(moves);
    } else {
        // Room for 32 moves is kept because a single piece can add many at once; a queen has at
        // most 27.
        for (int s = 0; s < 64 && count < kMaxMoves - 32; ++s)
            if (IsWhitePiece(m_aSquares[s])) count += GenerateWhitePieceMoves(uint8_t(s), moves + count);
    }
    for (int i = 0; i < count; ++i) {
        TChessboard* c = ChildSlot(*this);
        TChessMove played = moves[i];
        if (!c->MakeWhiteMove(played)) continue;
        // A quiet move is a threat if White would mate after Black passes.
        if (c->m_nBlackChecker == kNoSquare) {
            TChessboard* pass = BlackPass(*c);
            if (pass && pass->HasMateInOne()) return true;
            continue;
        }
        TChessMove evasions[kMaxMoves];
        const uint8_t ne = c->GenerateBlackCheckEvasions(evasions);
        if (ne == 0) return true;
        bool holds = true;
        for (uint8_t j = 0; j < ne && holds; ++j) {
            TChessboard* g = ChildSlot(*c);
            TChessMove reply = evasions[j];
            const uint8_t made = g->MakeBlackMove(reply, false);
            // A check counts only if each evasion that can be made still allows mate in one; those
            // that cannot be made do not spoil it.
            if (made == 0) continue;
            holds = made != 255 && g->HasMateInOne();
        }
        if (holds) return true;
    }
    return false;
}

// Every move of the piece that gives check once played: the piece's own
// checks and, for a piece masking a slider, its moves off the line. Only
// whether one of them is a safe check matters, so they are tried as one set.
bool TChessboard::HasSafeCheckWithPiece(uint8_t square) {
    if (!IsWhiteToMove()) {
        TChessboard* pass = BlackPass(*this);
        return pass && pass->HasSafeCheckWithPiece(square);
    }
    if (!IsWhitePiece(m_aSquares[square])) return false;
    TChessMove moves[64];
    const uint8_t n = GenerateWhitePieceMoves(square, moves);
    // Required drops moves that give no check, so checks uncovered by moving this piece are found
    // in the same pass as its own.
    for (uint8_t i = 0; i < n; ++i)
        if (IsSafeWhiteCheck(*this, moves[i], TCheckNeed::Required)) return true;
    return false;
}
