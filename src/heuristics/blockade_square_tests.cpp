// Square tests of the blockade analysis (can a black piece arriving on a
// square be taken at a profit?), the white king moved out of the way of a
// test placement, and a white move that keeps a mate in four.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

constexpr uint8_t kXRay = 0x80;
constexpr uint8_t kPinned = 64;

// Moves the white king and back; the squares and the king's file and rank only.
void PlaceWhiteKing(TChessboard& b, int from, int to) {
    // The two squares must differ, since the next assignment would otherwise wipe the king off the
    // board.
    b.m_aSquares[to] = b.m_aSquares[from];
    b.m_aSquares[from] = 0;
    b.m_nWhiteKingFile = Fi(to);
    b.m_nWhiteKingRank = Ra(to);
}

// Looks among the neighbouring squares for one that is empty, not attacked and leaves Black no
// safe check; failing that, the first unattacked one is taken. After true the king may stand on a
// new square, and putting him back is left to the caller.
template <bool KeepDistance>
bool RelocateWhiteKing(TChessboard& b, int8_t file, int8_t rank) {
    const int target = SquareOf(file, rank);
    const int king = b.WhiteKingSquare();
    // With the king on file 4 and the target on file 5 of the same rank, the distance is 1: the
    // first form has to move him, the second returns at once.
    if (KeepDistance ? KingDistance(king, target) >= 2 : king != target) return true;
    int remembered = -1;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const int n = SquareOf(f, r);
            if (n == target || b.m_aSquares[n] != 0) continue;
            if (KeepDistance && KingDistance(n, target) < 2) continue;
            bool attacked;
            {
                // With the king still in place a rook's line would end at him, and the square
                // behind him would look free. The inner block ends the lift before he is moved.
                trial_moves::TLiftedSquare lifted(b, uint8_t(king));
                attacked = b.IsSquareAttackedByBlack(Fi(n), Ra(n));
            }
            if (attacked) continue;
            const uint8_t checker = b.m_nBlackChecker;
            PlaceWhiteKing(b, king, n);
            // The king may have stood between a white line piece and the black king, so the check
            // is worked out anew before Black's own checks are tried.
            b.m_nBlackChecker = b.ComputeWhiteCheckerCode(b.m_nBlackKingFile, b.m_nBlackKingRank);
            if (!b.HasBlackSafeCheck()) return true;
            if (remembered < 0) remembered = n;
            PlaceWhiteKing(b, n, king);
            b.m_nBlackChecker = checker;
        }
    if (remembered < 0) return false;
    PlaceWhiteKing(b, king, remembered);
    return true;
}

} // namespace

uint8_t TChessboard::SelectCheapestWhiteAttacker(uint8_t count, const uint8_t* attackers, uint8_t origin) const {
    const int king = WhiteKingSquare();
    uint8_t best = kNoSquare, bestValue = 255;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t entry = attackers[i];
        if (entry & kXRay) continue;
        // With the king on file 4, rank 0, this piece on rank 2 and the origin on rank 6 of that
        // file, both steps point the same way, so a pinned piece counts.
        const int s = entry & 63;
        // A pinned piece is free when the black piece leaving the origin is
        // the one that pins it.
        if ((entry & kPinned) && !(s != king && AreAligned(king, s) && AreAligned(s, origin) &&
                                   LineStep(king, s) == LineStep(s, origin)))
            continue;
        const uint8_t value = g_aPieceValue[m_aSquares[s] & 0x1F];
        if (value < bestValue) {
            bestValue = value;
            best = uint8_t(s);
        }
    }
    return best;
}

// True means no usable white attacker was found or the black defence is enough. A pawn, or an
// attacker of a square on which no black piece bears, goes into the list before the answer false.
bool TChessboard::CheckWhiteAttackerOfSquare(int8_t file, int8_t rank, int8_t originFile, int8_t originRank,
                                             uint8_t& single, TSquareList& list) {
    uint8_t white[32], black[32];
    const uint8_t n = ListWhiteAttackersWithXRays(file, rank, white);
    if (n == 0) return true;
    const uint8_t origin = SquareOf(originFile, originRank);
    const uint8_t k = SelectCheapestWhiteAttacker(n, white, origin);
    if (k == kNoSquare) return true;
    if (m_aSquares[k] == WP) {
        list.Insert(k);
        single = 0;
        return false;
    }
    const uint8_t m = ListBlackAttackersWithXRays(file, rank, black);
    // The whole list is counted, x-ray and pinned entries included, not just the usable ones.
    single = n == 1 ? 1 : 0;
    if (m == 0) {
        list.Insert(k);
        return false;
    }
    if (m == 1) return black[0] != origin;
    return true;
}

// The list is put back as it was when a square is found; otherwise it keeps the attackers noted on
// all four walks.
bool TChessboard::HasSafeSquareOnRankOrFile(int8_t file, int8_t rank, int8_t originFile, int8_t originRank,
                                            bool anyOfficer, TSquareList& list) {
    const TSquareList saved = list;
    const int origin = SquareOf(originFile, originRank);
    static constexpr int8_t kWalks[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& w : kWalks) {
        for (int f = file + w[0], r = rank + w[1]; IsOnBoard(f, r); f += w[0], r += w[1]) {
            const int s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            if (IsBlackPiece(code)) break;
            if (code == 0 && KingDistance(s, origin) <= 1) continue;
            // The flag chooses which white pieces count as an escape outright. Other white pieces
            // are judged by their square's attackers, just like an empty square.
            const bool accepted = IsWhitePiece(code) && (anyOfficer ? code > 67 : (code & 0x08) != 0);
            uint8_t single = 0;
            if (accepted || CheckWhiteAttackerOfSquare(int8_t(f), int8_t(r), originFile, originRank, single, list)) {
                list = saved;
                return true;
            }
            if (code) break;
        }
    }
    return false;
}

bool TChessboard::MoveWhiteKingAwayFromSquare(int8_t file, int8_t rank) {
    return RelocateWhiteKing<true>(*this, file, rank);
}

bool TChessboard::MoveWhiteKingOffSquare(int8_t file, int8_t rank) { return RelocateWhiteKing<false>(*this, file, rank); }

// Stops at the first move that works, without looking for a better one, and leaves it in the
// context. Moves and replies are played on child slots, so this position stays as it is.
bool TChessboard::FindSafeWhiteMoveForcingMate() {
    if (!m_pContext || m_shPliesLeft < 1) return false;
    TChessMove moves[kMaxMoves];
    for (int s = 0; s < 64; ++s) {
        if (!IsWhitePiece(m_aSquares[s])) continue;
        // The piece's captures only: a quiet move is never taken as the answer.
        const uint8_t n = GenerateWhitePiecePseudoMoves(uint8_t(s), moves);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard& child = trial_moves::ChildSlot(*this);
            // A copy is played, so that entry i stays as generated for the tests and the result
            // below. Nothing here asks whether the move captures.
            TChessMove move = moves[i];
            if (!child.MakeWhiteMove(move) || !child.IsWhiteCheckSafe(moves[i].m_nTo)) continue;
            TChessMove replies[kMaxMoves];
            const int nr = trial_moves::GenerateBlackMoves(child, replies);
            if (nr < 0) continue;
            bool accepted = false, rejected = false;
            for (int j = 0; j < nr && !rejected; ++j) {
                TChessboard& grandchild = trial_moves::ChildSlot(child);
                const uint8_t made = grandchild.MakeBlackMove(replies[j], false);
                if (made == 0) continue;
                accepted = true;
                // One reply that gets out of the mate in four, or one answered 255, is enough to
                // drop the move.
                rejected = made == 255 || !grandchild.IsMateInFour();
            }
            // Without a playable reply the move counts only if Black is in check, which is mate;
            // otherwise it is stalemate.
            if (rejected || (!accepted && child.m_nBlackChecker == kNoSquare)) continue;
            m_pContext->m_foundMateMove = moves[i];
            return true;
        }
    }
    return false;
}
