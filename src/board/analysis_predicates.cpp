// Predicates of the start-position analysis: the key white figure of
// SH_KEYWHITEFIGURE, the black king's own cover and confinement, pawn and
// bishop captures, single-step mobility, the last moved piece and the guard
// of a promotion square. Only ChooseKeyWhiteFigure and
// MarkBlackKingConfinement write anything; the rest leave the position as
// they found it.
#include "board/set_up_predicates.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// Judges a position by walking lines over its squares, weighing attacker lists and, where these
// are not enough, trying moves. Ranks count from 0 and White's pawns go up, so a square minus 8
// lies one rank down. ChooseKeyWhiteFigure puts each candidate through a line walk and a capture
// test before it writes its choice to the search context; MarkBlackKingConfinement sets a flag
// there and does not clear it. DoesMoveKeepPromotionGuard and IsLineFreeWithPieceOnSquare alter
// the board while they run and put it back before they return.
constexpr uint8_t kPinnedEntry = 64;
// Both marks sit above the square number in an attacker list entry, so an entry below 64 is
// unmarked and entry & 63 gives the square: 76 is square 12 with the 64 mark.
constexpr uint8_t kXRayEntry = 128;

// Queens (code BQ) or rooks (BR) of Black that are not on the watch list.
uint8_t CountUnwatchedBlackPieces(const TChessboard& b, uint8_t code) {
    // Starts from the full piece count and takes off one for each watched square that still holds
    // such a piece; without a context the full count stands.
    const int index = code == BQ ? PC_BQ : PC_BR;
    int count = b.m_aPieceCounts[index];
    const TSearchContext* ctx = b.m_pContext;
    if (ctx) {
        // A followed watch list travels with the position.
        const uint8_t* list = ctx->m_bFollowWatchedFigures ? b.m_aWatchedFigures : ctx->m_aWatchedFigureSquares;
        const int n = ctx->m_nWatchedFigureCount < 8 ? ctx->m_nWatchedFigureCount : 8;
        for (int i = 0; i < n; ++i)
            if (list[i] < 64 && b.m_aSquares[list[i]] == code) --count;
    }
    // A square listed twice is taken off twice, so the difference is kept from going below zero.
    return uint8_t(count > 0 ? count : 0);
}

// Walk from the white figure towards the black king: the single black
// blocker of the accepted kinds, or 255 when the line is not of that shape.
uint8_t FindKeyFigureBlocker(const TChessboard& b, uint8_t figure, uint8_t blockerA, uint8_t blockerB) {
    // The two squares must share a line, which the callers test first; otherwise the walk would
    // not end at the king.
    const int king = b.BlackKingSquare();
    const int step = LineStep(figure, king);
    uint8_t blocker = kNoSquare;
    bool knightPassed = false;
    for (int q = figure + step; q != king; q += step) {
        const uint8_t code = b.m_aSquares[q];
        if (code == 0 || code == WK) continue;
        // Once the blocker is found, any further piece except the white king spoils the line, a
        // white knight included.
        if (blocker != kNoSquare) return kNoSquare;
        // One white knight may stand between the figure and the blocker; a second falls through to
        // the kind test and is refused there.
        if (code == WN && !knightPassed) {
            knightPassed = true;
            continue;
        }
        if (code != blockerA && code != blockerB) return kNoSquare;
        blocker = uint8_t(q);
    }
    return blocker;
}

// A black bishop on the first rank walled in by its own pawns (or the edge).
bool IsWalledInFirstRankBishop(const TChessboard& b, uint8_t square) {
    // From rank 0 a bishop can only leave by rank 1, so two squares decide: on file 2 it needs
    // black pawns on files 1 and 3, on file 0 just the one on file 1.
    if (b.m_aSquares[square] != BB || RankOf(square) != 0) return false;
    const int f = FileOf(square);
    for (int df = -1; df <= 1; df += 2)
        if (IsOnBoard(f + df, 1) && !IsBlackPawnKind(b.m_aSquares[SquareOf(f + df, 1)])) return false;
    return true;
}

} // namespace

// Takes the first square, in order from 0 to 63, whose rook or bishop aims at the black king
// through a single blocker and passes TestKeyWhiteFigureCandidate. Nothing is written when the
// answer is false; a found figure needs m_pContext to be set.
bool TChessboard::ChooseKeyWhiteFigure() {
    const uint8_t queens = CountUnwatchedBlackPieces(*this, BQ);
    const uint8_t rooks = CountUnwatchedBlackPieces(*this, BR);
    const bool nearPawn = IsBlackKingNearOwnAdvancedPawn();
    if (!nearPawn && (m_aPieceCounts[PC_WQ] || queens)) return false;
    // A rook qualifies if it is White's only one and Black has no unwatched rook; the black king
    // near its own advanced pawn lifts both conditions.
    const bool rooksAllowed = (rooks == 0 && m_aPieceCounts[PC_WR] == 1) || nearPawn;
    const uint8_t king = BlackKingSquare();
    uint8_t figure = kNoSquare, blocker = kNoSquare;
    uint8_t fallbackFigure = kNoSquare, fallbackBlocker = kNoSquare;
    for (uint8_t s = 0; s < 64 && figure == kNoSquare; ++s) {
        const uint8_t code = m_aSquares[s];
        // Next to the king there is no room for a blocker; this also skips the king's own square.
        if (KingDistance(s, king) <= 1) continue;
        if (code == WR && rooksAllowed && AreOnFileOrRank(s, king)) {
            // The accepted blockers cannot move along the line they block: bishop or knight on a
            // file or rank, knight or rook on a diagonal. So they cannot take the figure along it.
            const uint8_t m = FindKeyFigureBlocker(*this, s, BB, BN);
            if (m == kNoSquare || !TestKeyWhiteFigureCandidate(s, m)) continue;
            if (IsWalledInFirstRankBishop(*this, m)) {
                // A walled-in bishop can hardly open the line, so its rook is only remembered, the
                // first one found, and used if the rest of the scan gives nothing better.
                if (fallbackFigure == kNoSquare) fallbackFigure = s, fallbackBlocker = m;
                continue;
            }
            figure = s, blocker = m;
        } else if (code == WB && AreOnDiagonal(s, king)) {
            const uint8_t m = FindKeyFigureBlocker(*this, s, BN, BR);
            if (m == kNoSquare || !TestKeyWhiteFigureCandidate(s, m)) continue;
            if (m_aSquares[m] == BN && rooks) continue;
            figure = s, blocker = m;
        }
    }
    if (figure == kNoSquare) figure = fallbackFigure, blocker = fallbackBlocker;
    if (figure == kNoSquare) return false;
    m_nSpecialHeuristics |= SH_KEYWHITEFIGURE;
    m_pContext->m_nKeyWhiteFigureSquare = figure;
    // Until a reply ordering finds it elsewhere, the figure stands where it was chosen.
    m_pContext->m_sqKeyFigureOfNode = figure;
    m_pContext->m_nKeyFigureBlockerSquare = blocker;
    m_pContext->m_bKeyWhiteFigureIsRook = m_aSquares[figure] == WR ? 1 : 0;
    return true;
}

// Refuses a figure that Black can capture under the test in the last line. For a rook it also
// refuses when two white heavy pieces could reach a square beside the king that Black barely
// guards.
bool TChessboard::TestKeyWhiteFigureCandidate(uint8_t figureSquare, uint8_t blockerSquare) {
    const bool sameRank = RankOf(figureSquare) == RankOf(blockerSquare);
    const bool sameFile = FileOf(figureSquare) == FileOf(blockerSquare);
    if ((sameRank || sameFile) && m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WQ] > 1) {
        int f[2], r[2];
        if (sameRank) {
            // Figure, blocker and king share this rank, so the squares tried lie directly below
            // and above the king: for a king on file 4, rank 3 they are ranks 2 and 4 of file 4.
            // On a file they lie to its left and right.
            f[0] = f[1] = m_nBlackKingFile;
            r[0] = RankOf(blockerSquare) - 1, r[1] = RankOf(blockerSquare) + 1;
        } else {
            r[0] = r[1] = m_nBlackKingRank;
            f[0] = FileOf(blockerSquare) - 1, f[1] = FileOf(blockerSquare) + 1;
        }
        for (int i = 0; i < 2; ++i) {
            if (!IsOnBoard(f[i], r[i])) continue;
            uint8_t list[32];
            const uint8_t n = ListBlackAttackersWithXRaysExceptKing(int8_t(f[i]), int8_t(r[i]), list);
            // A square matters when no black piece but the king covers it, or when every entry is
            // marked and one of them is a pinned piece, not an x-ray, on a diagonal of the king.
            bool examined = n == 0;
            if (!examined) {
                bool allMarked = true, pinnedOnKingDiagonal = false;
                for (uint8_t j = 0; j < n; ++j) {
                    if (list[j] < 64) allMarked = false;
                    if ((list[j] & kPinnedEntry) && !(list[j] & kXRayEntry) &&
                        AreOnDiagonal(list[j] & 63, BlackKingSquare()))
                        pinnedOnKingDiagonal = true;
                }
                examined = allMarked && pinnedOnKingDiagonal;
            }
            if (examined && CanTwoWhiteHeavyPiecesReachSquare(int8_t(f[i]), int8_t(r[i]))) return false;
        }
    }
    return !CanBlackCaptureOnSquareWithoutMate(int8_t(FileOf(figureSquare)), int8_t(RankOf(figureSquare)));
}

bool TChessboard::CanTwoWhiteHeavyPiecesReachSquare(int8_t file, int8_t rank) const {
    const int target = SquareOf(file, rank);
    // Queens count as able to reach the square without any line test; only rooks are checked.
    int count = m_aPieceCounts[PC_WQ];
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WR) continue;
        if (s == target || (AreOnFileOrRank(s, target) && IsBetweenEmpty(m_aSquares, s, target))) {
            ++count;
            continue;
        }
        // A rook may also go by one turn: from file 0, rank 0 to file 3, rank 5 the corners are
        // file 0, rank 5 and file 3, rank 0.
        const int corners[2] = {SquareOf(FileOf(s), rank), SquareOf(file, RankOf(s))};
        for (int corner : corners) {
            // A corner equal to an end means the rook is already in line and the direct way was
            // blocked. A black piece on the corner is allowed, since the rook can capture it.
            if (corner == s || corner == target || IsWhitePiece(m_aSquares[corner])) continue;
            if (!IsBetweenEmpty(m_aSquares, s, corner) || !IsBetweenEmpty(m_aSquares, corner, target)) continue;
            if (IsSquareAttackedByBlack(int8_t(FileOf(corner)), int8_t(RankOf(corner)))) continue;
            ++count;
            // Leaves after the first usable corner, so that one rook is not counted twice.
            break;
        }
    }
    return count > 1;
}

bool TChessboard::IsGuardedWhitePawnNextToBlackKing() const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            // A pawn on rank 1 is skipped because its guard would have to stand on rank 0, where
            // no white pawn can be.
            if (!IsOnBoard(f, r) || r < 2 || m_aSquares[SquareOf(f, r)] != WP) continue;
            if ((f > 0 && m_aSquares[SquareOf(f - 1, r - 1)] == WP) || (f < 7 && m_aSquares[SquareOf(f + 1, r - 1)] == WP))
                return true;
        }
    return false;
}

// Sets the flag in two cases: the king has no flight and the crowd around it passes the counts
// below, or it has one flight and some check forces a single reply beside the king.
void TChessboard::MarkBlackKingConfinement() {
    const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(*this);
    if (flights == 0) {
        const uint8_t own = CountBlackPiecesNextToBlackKing();
        const uint8_t attacked = CountWhiteAttackedNeighbours(m_nBlackKingFile, m_nBlackKingRank);
        const int officers = m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN];
        // At the edge all four conditions must hold; away from it more own pieces and attacked
        // squares are asked for, but then either many officers or a tight outer ring is enough.
        if (BlackKingEdgeDistance() == 0) {
            if (own >= 3 && officers > 2 && CountWhiteOfficerAttackersOfBlackKingZone() >= 3 &&
                CountBlackKingOuterRingFreeSquares() < 3)
                m_pContext->m_bBlackKingConfined = 1;
        } else if (own >= 4 && attacked >= 5) {
            if (officers > 2 || CountBlackKingOuterRingFreeSquares() < 7) m_pContext->m_bBlackKingConfined = 1;
        }
        return;
    }
    // Room for the check and the reply below this position on the stack:
    // with fewer plies the reply's slot would lie below the stack's bottom.
    if (flights != 1 || m_shPliesLeft < 3) return;
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteSafeChecks(255, checks);
    for (uint8_t i = 0; i < n; ++i) {
        // Checks that leave a flight are dropped before the costlier step of making the move.
        if (CountBlackKingFlightSquaresAfterMove(checks[i]) != 0) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(checks[i])) continue;
        TChessMove reply{};
        // The only reply must land next to the king, so Black answers the check by filling or
        // capturing on a neighbouring square or by a king step.
        if (child.FindOnlyBlackReplyAgainstMateInOne(&reply, 255) == 1 &&
            KingDistance(reply.m_nTo, child.BlackKingSquare()) == 1) {
            m_pContext->m_bBlackKingConfined = 1;
            return;
        }
    }
}

// Answers with the pawn's square when exactly one unpinned pawn can capture, 64 when two can, and
// kNoSquare when none can. Callers must rule out both special values before using it as an index.
uint8_t TChessboard::FindWhitePawnCapturerOfSquare(int8_t file, int8_t rank) const {
    if (rank < 2 || m_aPieceCounts[PC_WP] == 0) return kNoSquare;
    const uint8_t target = SquareOf(file, rank);
    uint8_t found = kNoSquare;
    int count = 0;
    for (int df = -1; df <= 1; df += 2) {
        const int f = file + df;
        if (!IsOnBoard(f, rank - 1)) continue;
        const uint8_t pawn = SquareOf(f, rank - 1);
        if (m_aSquares[pawn] == WP && !DoesWhiteMoveBreakPin(pawn, target)) found = pawn, ++count;
    }
    return count == 2 ? 64 : found;
}

bool TChessboard::IsSquareAttackedByFreeWhiteBishop(int8_t file, int8_t rank) const {
    if (m_aPieceCounts[PC_WB] == 0) return false;
    static const int8_t kSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& step : kSteps) {
        // Looks outward from the target and stops at the first piece on each diagonal, so a bishop
        // behind another piece does not count.
        const uint8_t first = FirstOccupiedSquare(m_aSquares, file, rank, step[0], step[1]);
        if (first != kNoSquare && m_aSquares[first] == WB && !DoesWhiteMoveBreakPin(first, SquareOf(file, rank)))
            return true;
    }
    return false;
}

bool TChessboard::HasWhiteSafeCheckOrThreat() {
    // The threat search runs only when no safe check is found.
    return HasWhiteSafeCheckEx(255, 0) || HasWhiteSafeThreat();
}

// Tries the four neighbouring diagonal squares and answers false at the first one the bishop can
// use. With kingFlag zero the black king's square counts as usable; with pawnFlag zero a white
// pawn must first prove worth taking.
bool TChessboard::IsBlackBishopWithoutDiagonalStep(int8_t file, int8_t rank, uint8_t& out, TSquareList& lineRecord,
                                                   uint8_t kingFlag, uint8_t pawnFlag, uint8_t deepFlag, uint8_t d) {
    out = 1;
    static const int8_t kSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& step : kSteps) {
        const int f = file + step[0], r = rank + step[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t code = m_aSquares[SquareOf(f, r)];
        if (!(code == 0 || IsWhitePiece(code) || (code == BK && kingFlag == 0))) continue;
        if (code == WP && pawnFlag == 0) {
            uint8_t list[32];
            // Three or more listed black attackers, or a black pawn that can take from the rank
            // above, make the capture count without looking at White's guards.
            bool open = ListBlackAttackersWithXRays(int8_t(f), int8_t(r), list) > 2;
            for (int df = -1; df <= 1 && !open; df += 2)
                open = IsOnBoard(f + df, r + 1) && IsBlackPawnKind(m_aSquares[SquareOf(f + df, r + 1)]);
            if (!open) {
                bool backed = false;
                for (int df = -1; df <= 1; df += 2)
                    backed = backed || (IsOnBoard(f + df, r - 1) && m_aSquares[SquareOf(f + df, r - 1)] == WP);
                if (!backed) {
                    const uint8_t n = ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), list);
                    // Without a white pawn behind it, the pawn counts as takeable if nothing
                    // guards it, or if its one guard stands on a square Black attacks.
                    open = n == 0 ||
                           (n == 1 && IsSquareAttackedByBlack(int8_t(FileOf(list[0] & 63)), int8_t(RankOf(list[0] & 63))));
                }
            }
            if (!open) continue;
        }
        // The deep test gets the bishop's own square, not the step, and can set aside a step that
        // looked open.
        if (deepFlag && IsBlackBishopBlocked(file, rank, out, lineRecord, d)) continue;
        return false;
    }
    return true;
}

// Works by presence of guards, not by piece values or numbers: one other defender is enough
// however many white pieces attack the square.
bool TChessboard::CanBlackPieceStepSafely(uint8_t square, uint8_t target) const {
    if (DoesBlackMoveBreakPin(square, target)) return false;
    const int8_t f = int8_t(FileOf(target)), r = int8_t(RankOf(target));
    uint8_t list[32];
    const uint8_t whitePieces = ListUnpinnedWhiteAttackersExceptKing(f, r, list);
    // The attacker list leaves the king out, so his guard is added by distance.
    const bool whiteKing = KingDistance(WhiteKingSquare(), target) == 1;
    if (whitePieces == 0 && !whiteKing) return true;
    uint8_t defenders = 0;
    const uint8_t n = ListUnpinnedBlackAttackersExceptKing(f, r, list);
    // The moving piece is itself among the attackers of the target, but once it stands there it
    // cannot defend the square.
    for (uint8_t i = 0; i < n; ++i)
        if ((list[i] & 63) != square) ++defenders;
    if (defenders > 0) return true;
    // Only the white king attacks and the black king guards the square.
    return whitePieces == 0 && KingDistance(BlackKingSquare(), target) == 1;
}

bool TChessboard::CanBlackWinLastMovedPiece() const {
    const TChessboard* parent = m_pParent;
    const uint8_t a = m_move.m_nTo;
    if (!parent || a >= 64 || m_move.IsNull()) return false;
    // The square was occupied before the move, so the piece arrived by a capture; such moves are
    // not judged here.
    if (parent->m_aSquares[a] != 0) return false;
    const int af = FileOf(a);
    const uint8_t from = m_move.m_nFrom;
    if (from < 64 && parent->m_aSquares[from] == WP && RankOf(from) == 1 && RankOf(a) == 3 && m_aPieceCounts[PC_BP]) {
        // Capturing in passing takes place on the square the pawn jumped: a step from 12 to 28 is
        // taken on 20.
        const uint8_t passed = uint8_t(a - 8);
        uint8_t capturer = kNoSquare;
        if (af > 0 && IsBlackPawnKind(m_aSquares[a - 1]) && !DoesBlackMoveBreakPin(uint8_t(a - 1), passed))
            capturer = uint8_t(a - 1);
        else if (af < 7 && IsBlackPawnKind(m_aSquares[a + 1]) && !DoesBlackMoveBreakPin(uint8_t(a + 1), passed))
            capturer = uint8_t(a + 1);
        // No white pawn may retake there, and any other white attacker is tolerated only with
        // black pawns on both sides, so that the second can take back. If this fails, an ordinary
        // capture is still tried below.
        if (capturer != kNoSquare && !CanWhitePawnCaptureOnSquare(int8_t(af), 2)) {
            const bool both =
                af > 0 && af < 7 && IsBlackPawnKind(m_aSquares[a - 1]) && IsBlackPawnKind(m_aSquares[a + 1]);
            if (!IsSquareAttackedByWhite(int8_t(af), 2) || both) return true;
        }
    }
    if (m_aSquares[a] == WK || !IsWhitePiece(m_aSquares[a])) return false;
    const int8_t f = int8_t(af), r = int8_t(RankOf(a));
    uint8_t list[32];
    if (KingDistance(a, BlackKingSquare()) != 1 && FindBlackAttackerExceptKing(f, r, list) == 0) return false;
    const bool whiteKingNear = KingDistance(a, WhiteKingSquare()) == 1;
    uint8_t guard[32];
    const bool guarded = FindUnpinnedWhiteAttackerExceptKing(f, r, guard) != 0;
    const uint8_t c = ListUnpinnedBlackAttackersWithXRays(f, r, list);
    // With only the king as guard, a second black attacker is needed, since the king may not
    // retake on a square still covered.
    if (!guarded) return whiteKingNear ? c > 1 : true;
    if (whiteKingNear || c < 2) return false;
    uint8_t cheapest = 10;
    for (uint8_t i = 0; i < c; ++i)
        if (list[i] < 64 && g_aPieceValue[m_aSquares[list[i]] & 0x1F] < cheapest)
            cheapest = g_aPieceValue[m_aSquares[list[i]] & 0x1F];
    // Black captures with the cheapest unmarked attacker, the guard retakes and is captured in
    // turn. The trade pays when the guard, the first one listed, is worth at least that attacker;
    // guard 3 against attacker 5 gives false.
    return g_aPieceValue[m_aSquares[guard[0] & 63] & 0x1F] >= cheapest;
}

// For each pawn one step from promotion on an empty square guarded by the piece on from alone,
// plays the move on this board and looks whether a guard remains.
bool TChessboard::DoesMoveKeepPromotionGuard(uint8_t from, uint8_t to) {
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] != BP) continue; // a marked pawn may not advance
        // Squares rise by rank, so no later pawn can be one step from promotion.
        if (RankOf(s) > 1) break;
        if (s == to || RankOf(s) == 0) continue;
        const uint8_t promotion = uint8_t(s - 8);
        if (m_aSquares[promotion]) continue;
        const int8_t f = int8_t(FileOf(promotion)), r = 0;
        uint8_t list[32];
        if (ListUnpinnedWhiteAttackers(f, r, list) != 1 || (list[0] & 63) != from) continue;
        // A full copy is kept because lifting and placing pieces may change more than the two
        // squares.
        const TChessboard saved = *this;
        const uint8_t moving = m_aSquares[from];
        const uint8_t captured = LiftPiece(to);
        (void)captured;
        LiftPiece(from);
        PutPiece(to, moving);
        uint8_t count = ListUnpinnedWhiteAttackers(f, r, list);
        // A move that attacks the black king also counts as a guard, since Black must answer the
        // check before promoting.
        if (count == 0 && IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank)) count = 1;
        *this = saved;
        if (count == 0) return false;
    }
    return true;
}

// Asks whether the squares strictly between the two ends would be empty if square held code; code
// 0 asks it with that piece gone. Piece counts are left as they are.
bool TChessboard::IsLineFreeWithPieceOnSquare(int8_t file1, int8_t rank1, int8_t file2, int8_t rank2, uint8_t code,
                                              uint8_t square) {
    const uint8_t before = m_aSquares[square];
    m_aSquares[square] = code;
    const int df = Sign(file2 - file1), dr = Sign(rank2 - rank1);
    bool free = true;
    // Unaligned squares stop at the board's edge.
    for (int f = file1 + df, r = rank1 + dr; IsOnBoard(f, r) && (f != file2 || r != rank2); f += df, r += dr)
        if (m_aSquares[SquareOf(f, r)]) {
            free = false;
            // Leaves the loop instead of returning, so that the changed square is restored.
            break;
        }
    m_aSquares[square] = before;
    return free;
}

// Adds up the empty squares on all eight lines plus one for a white piece ending a line. Pins and
// attacked squares are not considered; two squares of room still give true, three give false.
bool TChessboard::IsBlackQueenNearlyImmobile(uint8_t square) const {
    if (m_aSquares[square] != BQ) return false;
    int room = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = FileOf(square) + df, r = RankOf(square) + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = m_aSquares[SquareOf(f, r)];
                if (code) {
                    if (IsWhitePiece(code)) ++room;
                    break;
                }
                ++room;
            }
        }
    return room < 3;
}

namespace set_up {

bool HasBlackKingFewOwnNeighbours(const TChessboard& b) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    int neighbours = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if ((f != kf || r != kr) && IsOnBoard(f, r) && IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) ++neighbours;
    const bool fileEdge = kf == 0 || kf == 7, rankEdge = kr == 0 || kr == 7;
    // The limit follows the number of neighbouring squares: none of 3 in a corner, at most one of
    // 5 at an edge, at most three of 8 elsewhere.
    if (fileEdge && rankEdge) return neighbours == 0;
    return neighbours < (fileEdge || rankEdge ? 2 : 4);
}

} // namespace set_up
