// The two material evaluators of the FindForcedMate classifier: the first
// looks at material against the black king's surroundings before the
// classifier's own material edge is asked, the second grades a material
// edge already found. Both leave the position as they found it.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "heuristics/ffm_classification.h"
#include "search/search_context.h"

using namespace ffm_class;

namespace {

// A black man counts as defended when an unpinned black man other than the king could take on its
// square. The taker itself is not needed, only the call's result.
bool IsDefendedBlackPiece(const TChessboard& b, uint8_t square) {
    uint8_t taker;
    return b.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(square)), int8_t(RankOf(square)), &taker) != 0;
}

// White pieces of the kind that their own pawn structure holds for good.
uint8_t CountWhitePiecesTrappedByPawns(TChessboard& b) {
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        switch (b.m_aSquares[s]) {
        case WB: count += b.IsWhiteBishopTrappedByPawns(s); break;
        case WR: count += b.IsWhiteRookTrappedByPawns(s); break;
        case WQ: count += b.IsWhiteQueenTrappedByPawns(s); break;
        case WN: count += b.AreAllNeighbourSquaresPawnBlocked(s); break;
        default: break;
        }
    }
    return count;
}

uint8_t CountWhiteRooksTrappedByPawns(TChessboard& b) {
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == WR) count += b.IsWhiteRookTrappedByPawns(s);
    return count;
}

bool IsWhiteQueenGuardingKingZone(TChessboard& b) {
    if (b.m_bPieceSquaresValid) {
        // The piece list is read only while it is marked valid, and an entry of 64 or more is
        // taken as no queen. Otherwise the board is scanned.
        const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
        return q < 64 && b.TestPieceGuardingBlackKingZone(q);
    }
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == WQ && b.TestPieceGuardingBlackKingZone(s)) return true;
    return false;
}

// Keeps computed files and ranks from wrapping into a wrong square: a step off the board becomes
// kNoSquare.
uint8_t OnBoardOr255(int file, int rank) { return IsOnBoard(file, rank) ? SquareOf(file, rank) : kNoSquare; }

// The rook part of the approach: along the piece's file toward the target's
// rank, or along its rank toward the target's file.
uint8_t RookApproach(const TChessboard& b, int pf, int pr, int tf, int tr) {
    const int df = std::abs(pf - tf), dr = std::abs(pr - tr);
    if (df > 1 && dr > 1) return kNoSquare;
    // A rook on file 0, rank 0 with its target on file 1, rank 5 walks up its file and gets square
    // 40. A man on rank 4 stops it one rank short, and that man's square, 32, is returned instead.
    // A man on rank 2 is too far away and gives kNoSquare.
    if (df == 0 || (df == 1 && dr > 0)) {
        const int g = Sign(tr - pr);
        if (g == 0) return SquareOf(pf, tr);
        for (int r = pr + g;; r += g) {
            if (r == tr) return SquareOf(pf, tr);
            const uint8_t s = SquareOf(pf, r);
            if (b.m_aSquares[s]) return std::abs(r - tr) == 1 ? s : kNoSquare;
        }
    }
    // Here the files differ, so the step is never zero and the walk ends at the target's file or
    // at the first man in the way.
    const int h = Sign(tf - pf);
    for (int f = pf + h;; f += h) {
        if (f == tf) return SquareOf(tf, pr);
        const uint8_t s = SquareOf(f, pr);
        if (b.m_aSquares[s]) return std::abs(f - tf) == 1 ? s : kNoSquare;
    }
}

uint8_t BishopApproach(const TChessboard& b, int pf, int pr, int tf, int tr) {
    const int df = std::abs(pf - tf), dr = std::abs(pr - tr);
    if (df > dr + 2) return kNoSquare;
    // On the same file no diagonal leads straight to the target, so the answer is one diagonal
    // step toward its rank, turned inward on file 0. From square 0 toward file 0, rank 5 this
    // gives square 9.
    if (df == 0) return OnBoardOr255(pf == 0 ? 1 : pf - 1, pr + Sign(tr - pr));
    if (dr == 0) return OnBoardOr255(pf + Sign(tf - pf), pr == 0 ? 1 : pr - 1);
    const int sf = Sign(tf - pf), sr = Sign(tr - pr);
    const uint8_t target = SquareOf(tf, tr);
    for (int f = pf + sf, r = pr + sr; IsOnBoard(f, r); f += sf, r += sr) {
        const uint8_t s = SquareOf(f, r);
        // Nearness is tested before occupancy, so an occupied square beside the target still
        // counts, while a man met earlier ends the walk. From square 0 toward file 4, rank 5 the
        // bishop passes 9, 18 and 27 and stops at 36, one step from the target.
        if (KingDistance(s, target) <= 1) return s;
        if (b.m_aSquares[s]) return kNoSquare;
    }
    return kNoSquare;
}

uint8_t KnightApproach(int pf, int pr, int tf, int tr) {
    const int df = std::abs(pf - tf), dr = std::abs(pr - tr);
    if (df > 3 || dr > 3 || df + dr == 6) return kNoSquare;
    if (df == 0 && dr == 0) return OnBoardOr255(pf, pr == 0 ? 1 : pr - 1);
    // On an axis without a difference the step goes toward the lower index, except from index 0,
    // where it goes up so that it stays on the board.
    const int g = dr != 0 ? Sign(tr - pr) : (pr == 0 ? 1 : -1);
    const int h = df != 0 ? Sign(tf - pf) : (pf == 0 ? 1 : -1);
    // The long leg of the jump goes where more distance is left. From file 1, rank 0 to a target
    // on file 4, rank 2 the jump lands on file 3, rank 1, beside the target. Whether the landing
    // square is occupied is not asked.
    if (df == 3 || (df == 2 && dr < 3)) return OnBoardOr255(pf + 2 * h, pr + g);
    if (dr == 3 || dr == 2) return OnBoardOr255(pf + h, pr + 2 * g);
    const uint8_t first = OnBoardOr255(pf + h, pr + 2 * g);
    return first != kNoSquare ? first : OnBoardOr255(pf + 2 * h, pr + g);
}

} // namespace

// The tests run in order and the first that fits decides, so moving one can change the class of
// positions that fit several. Zero is returned when no pattern applies.
uint16_t TChessboard::EvaluateFFMClassWithoutMaterialEdge(int16_t white, int16_t black, uint8_t flights) {
    const uint8_t* n = m_aPieceCounts;
    const uint8_t king = BlackKingSquare();
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    if (white < black && n[PC_BQ] + n[PC_BR] >= 2 && (m_nWhiteChecker != kNoSquare || CountBlackSafeChecks() > 3))
        return 2;
    const int p2 = CountBlackPawnsOnFirstTwoRanks();
    const int officers = WhiteOfficers(*this);
    // With two or more white officers, each black pawn on its first two ranks raises the limit by
    // 2. For black 20 and two such pawns, white 24 goes on and white 25 ends here; with a single
    // officer the limit stays 20.
    if (white > black + (officers >= 2 ? 2 * p2 : 0)) return 0;
    if (2 * white < black + 3 * p2 && (officers >= 2 || (officers == 1 && CanWhiteForcePromotion())) && p2 >= 3)
        return 1;

    // Each path through this block returns, so the tests after it can rely on a white queen being
    // on the board.
    if (n[PC_WQ] == 0) {
        if (n[PC_WR] != 2) return 0;
        const int minors = n[PC_WN] + n[PC_WB];
        if (minors >= 3 && CountWhiteOfficersNextToBlackKing() <= 2) return 1;
        if (minors >= 2 && HasWhiteRookCuttingBlackKing()) {
            TSquareList guards;
            const int guardCount = ListWhiteGuardsOfBlackKingZone(&guards);
            // Guards are left out of the checkers so that no piece counts twice. One guard, one
            // further checker and kings three steps apart add up to 3, which is enough.
            int checkers = 0;
            for (uint8_t s = 0; s < 64; ++s)
                if (IsWhitePiece(m_aSquares[s]) && !guards.Contains(s) && CanWhitePieceGiveCheck(s)) ++checkers;
            if (guardCount + (KingDistance(king, WhiteKingSquare()) == 3 ? 1 : 0) + checkers > 2)
                return black >= 2 * white - 2 ? 2 : 1;
        }
        if (flights != 0 || n[PC_BQ] == 0 || n[PC_BQ] + n[PC_BR] < 2) return 0;
        if (CountBlackPiecesAroundLiftedKing(*this, 1) >= 5) return n[PC_WN] + n[PC_WB] >= 2 ? 1 : 0;
        return 0;
    }

    // A cornered king is settled here and does not reach the later patterns.
    if (IsBlackKingInCorner(*this)) {
        const uint8_t pieces = CountInBox(
            *this, king, 3, [](uint8_t c) { return IsBlackPiece(c) && !IsBlackPawnKind(c); });
        return pieces == 1 && officers > 3 ? 1 : 0;
    }
    bool edgeTests = flights == 0;
    if (flights == 0 && white <= black && officers >= 4 && n[PC_BQ] == 0 && MenOnBoard(*this) >= 22) return 1;
    if (!edgeTests && flights >= 2) {
        // Trapped rooks are taken off the heavy pieces: a queen and two rooks, both trapped, leave
        // 1. In whiteMen the added 1 is the king.
        const int freeHeavy = n[PC_WQ] + n[PC_WR] - CountWhiteRooksTrappedByPawns(*this);
        const int whiteMen = officers + n[PC_WP] + 1;
        if (freeHeavy == 1 && CountWhitePiecesNearBlackKing() < 3 && whiteMen >= 4 &&
            officers - CountWhitePiecesTrappedByPawns(*this) > 1)
            return 1;
    }
    // The division is in integers: for white 20 the margin is 6, so black must be at least 27.
    if (!edgeTests && black > white + white / 3) {
        int pawns = 0;
        // The box is lopsided: two files to each side, one rank below the king and two above. Only
        // pawns defended by something other than the king count.
        for (int f = kf - 2; f <= kf + 2; ++f)
            for (int r = kr - 1; r <= kr + 2; ++r)
                if (IsOnBoard(f, r) && IsBlackPawnKind(m_aSquares[SquareOf(f, r)]) &&
                    IsDefendedBlackPiece(*this, SquareOf(f, r)))
                    ++pawns;
        if (pawns >= 3) {
            int defended = 0;
            for (int f = kf - 1; f <= kf + 1; ++f)
                for (int r = kr - 1; r <= kr + 1; ++r) {
                    if (!IsOnBoard(f, r)) continue;
                    const uint8_t c = m_aSquares[SquareOf(f, r)];
                    if (IsBlackPiece(c) && !IsBlackPawnKind(c) && c != BK &&
                        IsDefendedBlackPiece(*this, SquareOf(f, r)))
                        ++defended;
                }
            if (defended > 0 && officers >= 2) {
                if (n[PC_WQ] == 0) return 2;
                return IsWhiteQueenGuardingKingZone(*this) ? 1 : 2;
            }
        }
    }

    if (BlackKingEdgeDistance() != 0 || officers <= 1) return 0;
    const uint8_t near1 = CountBlackPiecesAroundLiftedKing(*this, 1);
    const uint8_t near2 = CountBlackPiecesAroundLiftedKing(*this, 2);
    if (near1 >= 3 && near2 >= 7) return 1;
    if (ScoreControlAroundBlackKing() >= 5 &&
        CountInBox(*this, king, 1, [](uint8_t c) { return IsBlackPawnKind(c); }) >= 1 &&
        CountInBox(*this, king, 2, [](uint8_t c) { return IsBlackPawnKind(c); }) >= 2 &&
        officers + BlackOfficers(*this) >= 9 && n[PC_WQ] + n[PC_WR] + n[PC_BQ] + n[PC_BR] >= 5 &&
        CountWhiteOfficerGuardsOfBlackKingZone() >= 3) {
        TSquareList defenders;
        defenders.Clear();
        if (ListBlackDefendersOfKingZone(defenders) >= 3 && !HasWhiteSafeCheckStatic()) return 3;
    }
    if (m_nWhiteKingFile > 5 || m_nWhiteKingRank > 5 || n[PC_WQ] == 0 || n[PC_BQ] == 0 ||
        BlackOfficers(*this) < 5 || officers > 3 || CountBlackPawnsOnSecondRank() < 2)
        return 0;
    bool pawnOnSeventh = false;
    for (int f = 0; f < 8; ++f) pawnOnSeventh |= m_aSquares[SquareOf(f, 6)] == WP;
    if (!pawnOnSeventh) return 0;
    // 0x302 does not fit in eight bits, so a caller must keep the full 16-bit result. The other
    // classes returned here are small numbers.
    return HasBlackSafeCheck() && !HasWhiteSafeCheckStatic() ? 0x302 : 0;
}

// Grades an edge by a chain of early returns, so each later test may assume that the earlier ones
// did not fit. The value bounds use integer division and depend on that rounding.
uint8_t TChessboard::EvaluateFFMClassByMaterial(int16_t whiteValue, int16_t blackValue, uint8_t idleRooks) {
    const uint8_t* n = m_aPieceCounts;
    const uint8_t king = BlackKingSquare();
    const int officers = WhiteOfficers(*this);
    const int minors = n[PC_WN] + n[PC_WB];
    if (n[PC_WQ] == 0 && n[PC_WR] == 0 && !CanWhiteForcePromotion()) return 2;

    if (n[PC_WP] == 0 || (BlackKingEdgeDistance() == 0 && m_nBlackKingRank == 0 && n[PC_BQ] &&
                          n[PC_BQ] + n[PC_BR] >= 3 && blackValue > (3 * whiteValue) / 2)) {
        if ((n[PC_WQ] == 0 || IsCorneredBlackKingGuardedByRook()) && n[PC_WR] == 1 && minors <= 2) {
            // A rook with two minors gives 3 and returns at once; a rook with one minor and no
            // queen gives 2 and goes on to the value test. There, with white 8, black 19 still
            // yields 2 and black 20 yields 4.
            if (minors + 1 + n[PC_WQ] > 2) return 2;
            if ((5 * whiteValue) / 2 > blackValue) return 2;
            return 4;
        }
    }
    if (blackValue > 2 * whiteValue && officers <= 3) return n[PC_WQ] ? 2 : 3;

    const uint8_t watched = SumWatchedFigureValuesAttackingSquare(king);
    // Asks whether Black stays ahead after losing the men counted in watched. For white 14 and
    // black 20, watched 5 leaves 15 and passes, while 6 leaves 14 and fails.
    if (watched == 0 || blackValue - watched > whiteValue) {
        if (n[PC_WR] <= 2 && n[PC_WQ] == 0) {
            const bool kingsClose = KingDistance(king, WhiteKingSquare()) == 2;
            // Kings two steps apart stand in for a third minor piece.
            if (minors + (kingsClose ? 1 : 0) >= 3) {
                if (!IsBlackKingInCorner(*this)) return n[PC_WR] == 2 ? 2 : 3;
                if (CountBlackOfficersNearBlackKing() == 0) {
                    TSquareList reaching;
                    reaching.Clear();
                    const uint8_t count = ListBlackOfficersReachingKingZone(reaching);
                    // The first list entry is read only when count is 1, so an empty list is not
                    // touched. One black officer on its way to the king zone is tolerated if White
                    // can stop it.
                    if (count == 0 || (count == 1 && CanWhiteStopApproach(reaching.m_aSquares[0],
                                                                         GetApproachSquare(reaching.m_aSquares[0], king))))
                        return n[PC_WR] == 2 ? 2 : 3;
                }
            }
        }
        if (n[PC_WQ] == 0 && idleRooks != 0) return 2;
    }
    if (blackValue >= 2 * whiteValue - 2) return 1;
    if (KingDistance(king, WhiteKingSquare()) == 2 && CountWhiteKingFlightSquares() < 3) return 1;
    // From 37 on the value alone decides; 35 and 36 also need a weak white attack around the king.
    if (blackValue >= 37) return 1;
    if (blackValue >= 35) {
        int attackers = 0;
        for (int f = m_nBlackKingFile - 1; f <= m_nBlackKingFile + 1; ++f)
            for (int r = m_nBlackKingRank - 1; r <= m_nBlackKingRank + 1; ++r) {
                if (!IsOnBoard(f, r) || SquareOf(f, r) == king) continue;
                uint8_t list[32];
                // Attackers are added up square by square, so one white piece that hits three
                // squares beside the king counts three times. The list is scratch space, and only
                // the returned number is used.
                attackers += ListUnpinnedWhiteAttackers(int8_t(f), int8_t(r), list);
            }
        if (attackers <= 3) return 1;
    }
    if (n[PC_WQ] == 0 && n[PC_WR] == 0) return 1;
    if ((3 * whiteValue) / 2 > blackValue) return 0;
    // From here on White has exactly one rook and no queen.
    if (!(n[PC_WR] == 1 && n[PC_WQ] == 0)) return 0;
    if (n[PC_WR] + n[PC_WP] + minors + 1 <= 4) return 1;
    // The rook is the 1 in this sum, so two minors are required. Without pawns that material has
    // already returned above, so the attack count is asked only when White also has a pawn.
    if (n[PC_WR] + minors != 3) return 0;
    return CountWhiteAttackPotential() <= 2 ? 1 : 0;
}

// Bishops, rooks and queens count from any distance, a knight only within five king steps of the
// black king and the white king only within four. A rook, a bishop and a distant knight make 2 if
// the white king is far off.
uint8_t TChessboard::CountWhiteAttackPotential() const {
    const uint8_t king = BlackKingSquare();
    uint8_t count = KingDistance(king, WhiteKingSquare()) <= 4 ? 1 : 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = m_aSquares[s];
        if (c == WB || c == WR || c == WQ) ++count;
        else if (c == WN && KingDistance(s, king) <= 5) ++count;
    }
    return count;
}

bool TChessboard::CanReachBlackKingLineByRookMove(uint8_t square) const {
    const uint8_t king = BlackKingSquare();
    if (KingDistance(square, king) <= 1) return true;
    // A rook already on the king's rank or file has no line left to reach, so the answer is false.
    // Past this point both corner squares differ from the rook's own. For square 10 and a king on
    // 62 they are 57 and 22.
    if (AreOnFileOrRank(square, king)) return false;
    const uint8_t onKingRank = SquareOf(FileOf(square), RankOf(king));
    const uint8_t onKingFile = SquareOf(FileOf(king), RankOf(square));
    return IsLineBetweenEmpty(square, onKingRank) || IsLineBetweenEmpty(square, onKingFile);
}

bool TChessboard::IsCorneredBlackKingGuardedByRook() {
    if (!IsBlackKingInCorner(*this) || KingDistance(BlackKingSquare(), WhiteKingSquare()) <= 3 ||
        WhiteOfficers(*this) > 3 || BlackOfficers(*this) < 2 || m_aPieceCounts[PC_BR] == 0)
        return false;
    // The final condition does not depend on which rook was found, so the first one that qualifies
    // settles the answer.
    for (uint8_t s = 0; s < 64; ++s)
        if (m_aSquares[s] == BR && CanReachBlackKingLineByRookMove(s))
            return HasBlackCentralPawnMass() && ListWhiteGuardsOfBlackKingZone(nullptr) <= 1;
    return false;
}

// Gives a square from which the piece would bear on the target or stand near it, judged by
// geometry and, for sliders, by men in the way. Legality is not checked, and kNoSquare means no
// approach was found.
uint8_t TChessboard::GetApproachSquare(uint8_t piece, uint8_t target) const {
    if (piece >= 64 || target >= 64) return kNoSquare;
    const int pf = FileOf(piece), pr = RankOf(piece), tf = FileOf(target), tr = RankOf(target);
    const int df = std::abs(pf - tf), dr = std::abs(pr - tr);
    const uint8_t code = m_aSquares[piece];
    switch (code & 0x1F) {
    case PK_KING: return SquareOf(pf + Sign(tf - pf), pr + Sign(tr - pr));
    case PK_PAWN: {
        const int up = IsWhitePiece(code) ? 1 : -1;
        // Measured in the pawn's own direction, so a target behind it is negative and refused. A
        // white pawn on file 3, rank 4 with a target on file 4, rank 6 gets its capture square,
        // 44.
        const int ahead = (tr - pr) * up;
        if (ahead < 0 || ahead > 2 || df > 1) return kNoSquare;
        const int side = df != 0 ? Sign(tf - pf) : (pf == 0 ? 1 : -1);
        return OnBoardOr255(pf + side, pr + up);
    }
    case PK_BISHOP: return BishopApproach(*this, pf, pr, tf, tr);
    case PK_ROOK: return RookApproach(*this, pf, pr, tf, tr);
    case PK_QUEEN:
        // The rook route is tried first when it can apply at all; if it is blocked, the queen
        // falls back on the bishop route.
        if (df <= 1 || dr <= 1) {
            const uint8_t s = RookApproach(*this, pf, pr, tf, tr);
            if (s != kNoSquare) return s;
        }
        return BishopApproach(*this, pf, pr, tf, tr);
    case PK_KNIGHT: return KnightApproach(pf, pr, tf, tr);
    default: return kNoSquare;
    }
}

bool TChessboard::CanWhiteStopApproach(uint8_t piece, uint8_t approach) {
    if (piece >= 64) return false;
    const int8_t pf = int8_t(FileOf(piece)), pr = int8_t(RankOf(piece));
    // Taking the piece where it stands is the first way to stop it and the only one for kings,
    // knights and pawns, whose moves are not blocked by the walk below.
    if (CanWhitePawnCaptureOnSquare(pf, pr) || CanWhiteReachSquareLegally(pf, pr)) return true;
    const uint8_t kind = m_aSquares[piece] & 0x1F;
    if (kind != PK_BISHOP && kind != PK_ROOK && kind != PK_QUEEN) return false;
    // No approach (255) reads as file 7, rank 31: the walk runs up the board
    // to its edge and ends there with false.
    const int sf = Sign(FileOf(approach) - pf), sr = Sign(RankOf(approach) - pr);
    if (sf == 0 && sr == 0) return false;
    const uint8_t whiteKing = WhiteKingSquare();
    for (int f = pf + sf, r = pr + sr; IsOnBoard(f, r); f += sf, r += sr) {
        const uint8_t s = SquareOf(f, r);
        if (s == approach) return false;
        // Rank 0 is skipped because the square below it, s - 8, would lie off the board. A
        // blocking square must be covered by a white pawn and be empty, with another white pawn
        // right below to push there. For a rook going from 39 to 34, a pawn on 28 can block on 36
        // if a pawn on 27 covers it.
        if (r == 0 || !CanWhitePawnCaptureOnSquare(int8_t(f), int8_t(r))) continue;
        if (m_aSquares[s] != 0 || m_aSquares[s - 8] != WP) continue;
        const uint8_t pawn = uint8_t(s - 8);
        const bool onKingLine = (FileOf(pawn) == 0 || FileOf(pawn) == 7) &&
                                (RankOf(pawn) == RankOf(whiteKing) || AreOnDiagonal(pawn, whiteKing));
        if (!onKingLine || !IsPinLineToWhiteKing(int8_t(FileOf(pawn)), int8_t(RankOf(pawn)))) return true;
    }
    return false;
}
