// Mate in one for White at the last ply. Out of check, only moves that can
// give check are tried, piece by piece in square order, each at once; White's
// full move list is never generated.
#include <bit>
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/flights_after_move.h"
#include "board/piece_scans.h"
#include "board/queen_check_tables.h"
#include "board/single_move_mates.h"
#include "search/search_context.h"

using single_move_mates::DoesCopiedMoveMate;
using king_flights::TFlights;

namespace {

// With Store, the found move is written as from, to and promotion kind; the
// score byte of m_foundMateMove keeps its value.
template <bool Store>
inline void KeepMove(TChessboard& board, uint8_t from, uint8_t to, uint8_t kind) {
    if constexpr (Store) {
        TChessMove& found = board.m_pContext->m_foundMateMove;
        found.m_nFrom = from;
        found.m_nTo = to;
        found.m_nPromotion = kind;
    }
}

// A move this test plays itself on a copy; with Store the whole record is
// kept, its score byte being the en passant flag that the make-move wrote.
template <bool Store> inline bool TryMove(TChessboard& board, TChessMove move) {
    if (!DoesCopiedMoveMate(board, move)) return false;
    if constexpr (Store) board.m_pContext->m_foundMateMove = move;
    return true;
}

template <bool Store> inline bool TryMove(TChessboard& board, uint8_t from, uint8_t to) {
    return TryMove<Store>(board, TChessMove{from, to, 0, 0});
}

template <bool Store>
inline bool TryPromotion(TChessboard& board, uint8_t from, uint8_t to, uint8_t kind) {
    if (!board.IsWhiteMoveMateWithPromotion(from, to, kind)) return false;
    KeepMove<Store>(board, from, to, kind);
    return true;
}

// The single-move mate tests by name: the plain test, or with Store its
// twin that also keeps the mating move.
template <bool Store> inline bool MateAt(TChessboard& board, uint8_t from, uint8_t to) {
    const int8_t ff = int8_t(FileOf(from)), fr = int8_t(RankOf(from));
    const int8_t tf = int8_t(FileOf(to)), tr = int8_t(RankOf(to));
    if constexpr (Store) return board.FindMateAt(ff, fr, tf, tr);
    else return board.IsWhiteMoveMateAt(ff, fr, tf, tr);
}

template <uint8_t PieceCode, bool Store>
inline bool PieceCheckMate(TChessboard& board, int8_t ff, int8_t fr, int8_t tf, int8_t tr) {
    static_assert(PieceCode == WR || PieceCode == WB || PieceCode == WN);
    if constexpr (PieceCode == WR)
        return Store ? board.FindRookCheckMate(ff, fr, tf, tr) : board.IsRookCheckMate(ff, fr, tf, tr);
    else if constexpr (PieceCode == WB)
        return Store ? board.FindBishopCheckMate(ff, fr, tf, tr) : board.IsBishopCheckMate(ff, fr, tf, tr);
    else
        return Store ? board.FindKnightCheckMate(ff, fr, tf, tr) : board.IsKnightCheckMate(ff, fr, tf, tr);
}

inline bool IsEdgeSquare(int file, int rank) {
    return file == 0 || file == 7 || rank == 0 || rank == 7;
}

// Every square strictly between a and b (aligned) is empty, `vacated` counting as empty.
bool IsLineOpenWithout(const TChessboard& board, uint8_t a, uint8_t b, uint8_t vacated) {
    const int df = Sign(FileOf(b) - FileOf(a)), dr = Sign(RankOf(b) - RankOf(a));
    const int step = dr * 8 + df;
    for (int s = a + step; s != b; s += step)
        if (s != vacated && board.m_aSquares[s] != 0) return false;
    return true;
}

// The squares strictly between two aligned squares are empty, read from the
// occupied set taken once per test (every try puts the board back).
inline bool IsClearBetween(uint64_t occupied, uint8_t a, uint8_t b) {
    return (attack_tables::kLines.between[a][b] & occupied) == 0;
}

// The first man from `square` (excluded) along a ray, read from the occupied set.
// No step at all (king fields that name the piece's own square) gives the
// square itself when it is occupied, as a walk that never moves would.
inline uint8_t FirstManOnRay(uint64_t occupied, uint8_t square, int fileStep, int rankStep) {
    if (fileStep == 0 && rankStep == 0) return (occupied >> square & 1) ? square : kNoSquare;
    const int first = attack_tables::FirstOnRay(attack_tables::RayDirection(fileStep, rankStep), square, occupied);
    return first < 0 ? kNoSquare : uint8_t(first);
}

// Which white pieces can still mate: every piece, the pawns and the king, or none.
enum class TCandidates { None, PawnsAndKing, All };

// Positions where king, pawns and at most one rook or minor piece cannot mate,
// judged by the black king's free neighbour squares (no black piece on them,
// not held by the white king, rooks or pawns), which one checking move has to
// take away. A king step that uncovers a line takes squares of its own
// (Ke2-d3 with a rook on e1: d4, e4 and e6 around a king on e5), and so does
// a rook checking from next to the king (Rb4xc4 against Kd4: c3, c5, e4):
// so the king is tried beside the pawns, and a rook is let through with three
// free squares, where a rule by the squares alone would miss these mates.
TCandidates ChooseCandidates(TChessboard& board) {
    const uint8_t* counts = board.m_aPieceCounts;
    if (counts[PC_WQ] != 0 || (board.m_shSearchFlags & SF_NO_REJECTION_STAGE) ||
        !board.m_bPieceSquaresValid)
        return TCandidates::All;
    const int officers = counts[PC_WR] + counts[PC_WB] + counts[PC_WN];
    if (officers > 1 || board.BlackKingEdgeDistance() == 0) return TCandidates::All;
    // A promotion may bring a queen.
    for (int s = SquareOf(0, 6); s <= SquareOf(7, 6); ++s)
        if (board.m_aSquares[s] == WP) return TCandidates::All;

    uint8_t diagonalPair = 0, rankTriple = 0;
    const int free = board.AnalyseBlackKingNeighbourhood(diagonalPair, rankTriple);
    if (officers == 0) return free >= 1 ? TCandidates::None : TCandidates::All;
    if (counts[PC_WB] != 0) {
        if (free >= 3) return TCandidates::None;
        if (free == 2 && !diagonalPair) return TCandidates::PawnsAndKing;
        return TCandidates::All;
    }
    if (counts[PC_WN] != 0) {
        if (free >= 4) return TCandidates::None;
        if (free == 3) return rankTriple ? TCandidates::PawnsAndKing : TCandidates::None;
        return TCandidates::All;
    }
    return free >= 4 ? TCandidates::None : TCandidates::All;
}

// Castling whose rook checks along the f- or d-file.
template <bool Store> bool KingChecks(TChessboard& board, uint8_t square) {
    if (square != SquareOf(4, 0)) return false;
    const uint8_t* sq = board.m_aSquares;
    const uint8_t blackKing = board.BlackKingSquare();
    if (board.m_nBlackKingFile == 5 && sq[7] == WR && sq[5] == 0 && sq[6] == 0 &&
        board.IsLineBetweenEmpty(5, blackKing) && board.IsSquareUntouchedSinceRoot(4) &&
        board.IsSquareUntouchedSinceRoot(7) && !board.IsSquareAttackedByBlack(6, 0) &&
        !board.IsSquareAttackedByBlack(5, 0) && board.IsCastlingMate(6)) {
        KeepMove<Store>(board, 4, 6, 0);
        return true;
    }
    if (board.m_nBlackKingFile == 3 && sq[0] == WR && sq[1] == 0 && sq[2] == 0 && sq[3] == 0 &&
        board.IsLineBetweenEmpty(3, blackKing) && board.IsSquareUntouchedSinceRoot(4) &&
        board.IsSquareUntouchedSinceRoot(0) && !board.IsSquareAttackedByBlack(3, 0) &&
        !board.IsSquareAttackedByBlack(2, 0) && board.IsCastlingMate(2)) {
        KeepMove<Store>(board, 4, 2, 0);
        return true;
    }
    return false;
}

template <bool Store> bool PawnChecks(TChessboard& board, uint8_t square) {
    const uint8_t* sq = board.m_aSquares;
    const int f = FileOf(square), r = RankOf(square);
    const int kf = board.m_nBlackKingFile, kr = board.m_nBlackKingRank;
    const uint8_t blackKing = board.BlackKingSquare();

    // The black pawn beside this one that has just made its double step.
    uint8_t justDoubled = kNoSquare;
    if (r == 4 && board.m_pParent != nullptr) {
        const TChessMove& last = board.m_move;
        // a marked pawn may not advance
        if (last.m_nFrom == last.m_nTo + 16 && sq[last.m_nTo] == BP && RankOf(last.m_nTo) == 4 &&
            std::abs(FileOf(last.m_nTo) - f) == 1)
            justDoubled = last.m_nTo;
    }
    // En passant that opens a line through the captured pawn's square.
    if (justDoubled != kNoSquare && (AreOnDiagonal(justDoubled, blackKing) || kr == 4) &&
        MateAt<Store>(board, square, uint8_t(justDoubled + 8)))
        return true;

    if (kr - r == 2) {
        if (std::abs(kf - f) == 1 && sq[square + 8] == 0)
            return TryMove<Store>(board, square, uint8_t(square + 8));
        if (kf == f) {
            if (f >= 1 && IsBlackPiece(sq[square + 7]) &&
                TryMove<Store>(board, square, uint8_t(square + 7)))
                return true;
            if (f <= 6 && IsBlackPiece(sq[square + 9]) &&
                TryMove<Store>(board, square, uint8_t(square + 9)))
                return true;
        }
        if (std::abs(kf - f) == 2) {
            const uint8_t target = uint8_t(square + 8 + (kf - f) / 2);
            if (IsBlackPiece(sq[target]) && MateAt<Store>(board, square, target)) return true;
        }
        if (justDoubled == square + 1 && (kf == f || kf == f + 2) &&
            board.IsWhiteMoveMate(square, square + 9)) {
            KeepMove<Store>(board, square, uint8_t(square + 9), 0);
            return true;
        }
        if (justDoubled == square - 1 && (kf == f || kf == f - 2) &&
            board.IsWhiteMoveMate(square, square + 7)) {
            KeepMove<Store>(board, square, uint8_t(square + 7), 0);
            return true;
        }
        return false;
    }
    if (kr - r == 3 && r == 1) {
        return std::abs(kf - f) == 1 && sq[square + 8] == 0 && sq[square + 16] == 0 &&
               TryMove<Store>(board, square, uint8_t(square + 16));
    }
    if (r != 6) return false;

    uint8_t targets[3];
    int count = 0;
    if (sq[square + 8] == 0) targets[count++] = uint8_t(square + 8);
    if (f >= 1 && IsBlackPiece(sq[square + 7])) targets[count++] = uint8_t(square + 7);
    if (f <= 6 && IsBlackPiece(sq[square + 9])) targets[count++] = uint8_t(square + 9);
    for (int i = 0; i < count; ++i) {
        const uint8_t target = targets[i];
        if (board.DoesWhiteMoveBreakPin(square, target)) continue;
        const int tf = FileOf(target);
        // Lines from the promotion square with the pawn's square vacated.
        const bool straight =
            (kr == 7 || kf == tf) && IsLineOpenWithout(board, target, blackKing, square);
        const bool diagonal =
            AreOnDiagonal(target, blackKing) && IsLineOpenWithout(board, target, blackKing, square);
        if ((straight || diagonal) && TryPromotion<Store>(board, square, target, PK_QUEEN))
            return true;
        if (straight && TryPromotion<Store>(board, square, target, PK_ROOK)) return true;
        if (diagonal && TryPromotion<Store>(board, square, target, PK_BISHOP)) return true;
        if (std::abs(kf - tf) * (7 - kr) == 2 &&
            TryPromotion<Store>(board, square, target, PK_KNIGHT))
            return true;
    }
    return false;
}

template <bool Store>
bool KnightChecks(TChessboard& board, uint8_t square, uint64_t occupied, TFlights& flights) {
    const int f = FileOf(square), r = RankOf(square);
    const int dx = board.m_nBlackKingFile - f, dy = board.m_nBlackKingRank - r;
    const int sx = Sign(dx), sy = Sign(dy);
    // The squares one jump from both the knight and the king.
    int to[2][2];
    int count = 2;
    switch (std::abs(dx) * 8 + std::abs(dy)) {
    case 0 * 8 + 2:
        to[0][0] = f + 2, to[0][1] = r + dy / 2, to[1][0] = f - 2, to[1][1] = r + dy / 2;
        break;
    case 2 * 8 + 0:
        to[0][0] = f + dx / 2, to[0][1] = r + 2, to[1][0] = f + dx / 2, to[1][1] = r - 2;
        break;
    case 1 * 8 + 1:
        to[0][0] = f + 2 * dx, to[0][1] = r - dy, to[1][0] = f - dx, to[1][1] = r + 2 * dy;
        break;
    case 0 * 8 + 4:
        to[0][0] = f + 1, to[0][1] = r + dy / 2, to[1][0] = f - 1, to[1][1] = r + dy / 2;
        break;
    case 4 * 8 + 0:
        to[0][0] = f + dx / 2, to[0][1] = r + 1, to[1][0] = f + dx / 2, to[1][1] = r - 1;
        break;
    case 1 * 8 + 3:
        to[0][0] = f + 2 * dx, to[0][1] = r + sy, to[1][0] = f - dx, to[1][1] = r + 2 * sy;
        break;
    case 3 * 8 + 1:
        to[0][0] = f + 2 * sx, to[0][1] = r - dy, to[1][0] = f + sx, to[1][1] = r + 2 * dy;
        break;
    case 3 * 8 + 3:
        to[0][0] = f + sx, to[0][1] = r + 2 * sy, to[1][0] = f + 2 * sx, to[1][1] = r + sy;
        break;
    case 2 * 8 + 4:
        to[0][0] = f + sx, to[0][1] = r + 2 * sy, count = 1;
        break;
    case 4 * 8 + 2:
        to[0][0] = f + 2 * sx, to[0][1] = r + sy, count = 1;
        break;
    default:
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const int tf = to[i][0], tr = to[i][1];
        if (!IsOnBoard(tf, tr) || IsWhitePiece(board.m_aSquares[SquareOf(tf, tr)])) continue;
        if (flights.Survive(WN, square, SquareOf(tf, tr), occupied)) continue;
        if (PieceCheckMate<WN, Store>(board, int8_t(f), int8_t(r), int8_t(tf), int8_t(tr)))
            return true;
    }
    return false;
}

// A rook or bishop on the king's line checks only by taking the single black
// piece between them.
template <uint8_t PieceCode, bool Store>
bool CaptureOnKingLine(TChessboard& board, int f, int r, uint64_t occupied, TFlights& flights) {
    const uint8_t blackKing = board.BlackKingSquare();
    const uint8_t hit = FirstManOnRay(occupied, SquareOf(f, r), Sign(board.m_nBlackKingFile - f),
                                      Sign(board.m_nBlackKingRank - r));
    if (hit == kNoSquare || hit == blackKing || !IsBlackPiece(board.m_aSquares[hit]) ||
        !IsClearBetween(occupied, hit, blackKing) ||
        flights.Survive(PieceCode, SquareOf(f, r), hit, occupied))
        return false;
    return PieceCheckMate<PieceCode, Store>(board, int8_t(f), int8_t(r), int8_t(FileOf(hit)),
                                            int8_t(RankOf(hit)));
}

template <bool Store>
bool BishopChecks(TChessboard& board, uint8_t square, uint64_t occupied, TFlights& flights) {
    const uint8_t blackKing = board.BlackKingSquare();
    if (SquareColour(square) != SquareColour(blackKing)) return false;
    const int f = FileOf(square), r = RankOf(square);
    const int dx = board.m_nBlackKingFile - f, dy = board.m_nBlackKingRank - r;
    if (std::abs(dx) == std::abs(dy))
        return CaptureOnKingLine<WB, Store>(board, f, r, occupied, flights);

    // The two rays that approach the king along its longer distance.
    int steps[2][2];
    if (std::abs(dy) < std::abs(dx))
        steps[0][0] = steps[1][0] = Sign(dx), steps[0][1] = -1, steps[1][1] = 1;
    else
        steps[0][0] = -1, steps[1][0] = 1, steps[0][1] = steps[1][1] = Sign(dy);
    for (const auto& step : steps) {
        for (int tf = f + step[0], tr = r + step[1]; IsOnBoard(tf, tr);
             tf += step[0], tr += step[1]) {
            const uint8_t target = SquareOf(tf, tr);
            const uint8_t code = board.m_aSquares[target];
            if (AreOnDiagonal(target, blackKing)) {
                if (!IsWhitePiece(code) && IsClearBetween(occupied, target, blackKing) &&
                    !flights.Survive(WB, square, target, occupied) &&
                    PieceCheckMate<WB, Store>(board, int8_t(f), int8_t(r), int8_t(tf), int8_t(tr)))
                    return true;
                break;
            }
            if (code != 0) break;
        }
    }
    return false;
}

template <bool Store>
bool RookChecks(TChessboard& board, uint8_t square, uint64_t occupied, TFlights& flights) {
    const int f = FileOf(square), r = RankOf(square);
    const int kf = board.m_nBlackKingFile, kr = board.m_nBlackKingRank;
    if (f == kf || r == kr) return CaptureOnKingLine<WR, Store>(board, f, r, occupied, flights);
    const uint8_t blackKing = board.BlackKingSquare();
    const uint8_t corners[2] = {SquareOf(f, kr), SquareOf(kf, r)};
    for (uint8_t target : corners) {
        if (!IsWhitePiece(board.m_aSquares[target]) && IsClearBetween(occupied, square, target) &&
            IsClearBetween(occupied, target, blackKing) &&
            !flights.Survive(WR, square, target, occupied) &&
            PieceCheckMate<WR, Store>(board, int8_t(f), int8_t(r), int8_t(FileOf(target)),
                                      int8_t(RankOf(target))))
            return true;
    }
    return false;
}

template <bool Store>
bool QueenChecks(TChessboard& board, uint8_t square, uint64_t occupied, TFlights& flights) {
    const uint8_t* sq = board.m_aSquares;
    const uint8_t blackKing = board.BlackKingSquare();
    const uint16_t entry = g_aQueenCheckSquareIndex[blackKing * 64 + square];
    if (entry == kQueenCheckNoList) return false; // kings' neighbour: not with White to move

    if (entry & kQueenCheckAligned) {
        // The queen checks by taking the one black piece that screens the king.
        const uint8_t hit = FirstManOnRay(occupied, square, Sign(FileOf(blackKing) - FileOf(square)),
                                          Sign(RankOf(blackKing) - RankOf(square)));
        if (hit != kNoSquare && hit != blackKing && IsBlackPiece(sq[hit]) &&
            IsClearBetween(occupied, hit, blackKing) &&
            !flights.Survive(WQ, square, hit, occupied) &&
            !board.DoesWhiteMoveBreakPin(square, hit) && TryMove<Store>(board, square, hit))
            return true;
    }

    const uint8_t* list = g_aQueenCheckSquareLists + (entry & kQueenCheckOffsetMask);
    const int count = list[0];
    uint8_t previous = square;
    bool rayBlocked = false;
    for (int i = 1; i <= count; ++i) {
        const uint8_t target = list[i] & 63;
        if (list[i] & kQueenCheckRayStart) {
            previous = square;
            rayBlocked = false;
        }
        if (rayBlocked) continue;
        const uint8_t code = sq[target];
        if (IsWhitePiece(code) || !IsClearBetween(occupied, previous, target)) {
            rayBlocked = true;
            continue;
        }
        if (IsClearBetween(occupied, target, blackKing) &&
            !flights.Survive(WQ, square, target, occupied) && TryMove<Store>(board, square, target))
            return true;
        if (code != 0)
            rayBlocked = true;
        else
            previous = target;
    }
    return false;
}

// Moves of the piece that uncover a white line piece onto the black king.
template <bool Store>
bool DiscoveredChecks(TChessboard& board, uint8_t square, uint8_t code, uint64_t occupied) {
    const int f = FileOf(square), r = RankOf(square);
    const int kf = board.m_nBlackKingFile, kr = board.m_nBlackKingRank;
    const int dx = f - kf, dy = r - kr;
    const uint8_t* counts = board.m_aPieceCounts;
    uint8_t mask;
    if (dx == 0 || dy == 0) {
        if (code == WR || counts[PC_WR] + counts[PC_WQ] == 0) return false;
        // Nothing stands behind an edge square unless the line is that edge.
        if (IsEdgeSquare(f, r) &&
            !((dx == 0 && (f == 0 || f == 7)) || (dy == 0 && (r == 0 || r == 7))))
            return false;
        mask = WR;
    } else if (dx == dy || dx == -dy) {
        if (code == WB || counts[PC_WB] + counts[PC_WQ] == 0 || IsEdgeSquare(f, r)) return false;
        mask = WB;
    } else {
        return false;
    }
    const uint8_t blackKing = board.BlackKingSquare();
    if (!IsClearBetween(occupied, square, blackKing)) return false;
    const uint8_t behind = FirstManOnRay(occupied, square, Sign(dx), Sign(dy));
    if (behind == kNoSquare || (board.m_aSquares[behind] & mask) != mask) return false;

    TChessMove moves[kMaxMoves];
    int count;
    switch (code) {
    case WK:
        count = board.GenerateWhiteKingMoves(int8_t(f), int8_t(r), moves);
        break;
    case WP:
        count = board.GenerateWhitePawnMovesOffLineToBlackKing(int8_t(f), int8_t(r), moves);
        break;
    case WN:
        count = board.GenerateWhiteKnightMoves(int8_t(f), int8_t(r), moves);
        break;
    case WB:
        count = board.GenerateWhiteBishopMoves(square, moves);
        break;
    case WR:
        count = board.GenerateWhiteRookMoves(square, moves);
        break;
    default:
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const TChessMove& move = moves[i];
        // A king step along the line uncovers nothing and a king gives no
        // check: it cannot mate, so it is not played.
        if (code == WK && KingDistance(move.m_nFrom, move.m_nTo) == 1 &&
            (FileOf(move.m_nTo) - kf) * dy == (RankOf(move.m_nTo) - kr) * dx)
            continue;
        if (board.IsWhiteMoveMateWithPromotion(move.m_nFrom, move.m_nTo,
                                               move.m_nPromotion & 0x1F)) {
            // Generators leave the score byte unwritten; keep a defined one.
            if constexpr (Store)
                board.m_pContext->m_foundMateMove =
                    TChessMove{move.m_nFrom, move.m_nTo, move.m_nPromotion, 0};
            return true;
        }
    }
    return false;
}

// The white men that stand alone between a listed white line piece and the
// black king: only their moves can uncover a check. Every square when the
// officer table cannot tell.
uint64_t FindDiscoverers(const TChessboard& board, uint64_t occupied) {
    using namespace attack_tables;
    constexpr uint64_t kUnknown = ~uint64_t(0);
    if (!board.m_bPieceSquaresValid) return kUnknown;
    const uint8_t king = board.BlackKingSquare();
    const uint8_t* ps = board.m_aWhitePieceSquares;
    const uint8_t* counts = board.m_aPieceCounts;
    uint64_t found = 0;
    bool known = true;
    const auto add = [&](uint8_t piece, uint8_t lines) {
        if (piece >= 64) {
            known = false;
            return;
        }
        if (!(kLines.relation[piece][king] & lines)) return;
        const uint64_t between = kLines.between[piece][king] & occupied;
        if (between != 0 && (between & (between - 1)) == 0 &&
            IsWhitePiece(board.m_aSquares[std::countr_zero(between)]))
            found |= between;
    };
    if (counts[PC_WQ]) add(ps[WPS_QUEEN], kOnFileOrRank | kOnDiagonal);
    if (counts[PC_WR]) {
        add(ps[WPS_ROOK1], kOnFileOrRank);
        if (counts[PC_WR] >= 2) add(ps[WPS_ROOK2], kOnFileOrRank);
    }
    if (counts[PC_WB]) {
        add(ps[WPS_BISHOP1], kOnDiagonal);
        if (counts[PC_WB] >= 2) add(ps[WPS_BISHOP2], kOnDiagonal);
    }
    return known ? found : kUnknown;
}

// The mating checks of the white piece `code` on `square`, its own and the lines it uncovers.
template <bool Store>
bool PieceMates(TChessboard& board, uint8_t square, uint8_t code, uint64_t occupied,
                TFlights& flights, uint64_t discoverers) {
    switch (code) {
    case WK:
        if (KingChecks<Store>(board, square)) return true;
        break;
    case WP:
        if (PawnChecks<Store>(board, square)) return true;
        break;
    case WN:
        if (KnightChecks<Store>(board, square, occupied, flights)) return true;
        break;
    case WB:
        if (BishopChecks<Store>(board, square, occupied, flights)) return true;
        break;
    case WR:
        if (RookChecks<Store>(board, square, occupied, flights)) return true;
        break;
    case WQ:
        return QueenChecks<Store>(board, square, occupied,
                                  flights); // a queen uncovers no line of another piece
    default:
        return false;
    }
    return (discoverers >> square & 1) != 0 &&
           DiscoveredChecks<Store>(board, square, code, occupied);
}

template <bool Store> bool MateInOne(TChessboard& board) {
    if (board.m_nWhiteChecker != 0xFF) {
        TChessMove moves[kMaxMoves];
        const int count = board.GenerateWhiteCheckEvasions(moves);
        // Only an evasion that checks can mate; the geometric test is much
        // cheaper than playing the move on a copy. Most evasions are king
        // steps, which check only by uncovering a line: the discoverers,
        // found once, rule most of them out.
        const uint64_t discoverers =
            FindDiscoverers(board, attack_tables::ReadOccupied(board.m_aSquares));
        for (int i = 0; i < count; ++i) {
            const uint8_t from = moves[i].m_nFrom;
            if (from < 64 && board.m_aSquares[from] == WK && (discoverers >> from & 1) == 0)
                continue;
            if (board.DoesWhiteMoveGiveCheck(moves[i]) && TryMove<Store>(board, moves[i]))
                return true;
        }
        return false;
    }

    const TCandidates candidates = ChooseCandidates(board);
    if (candidates == TCandidates::None) return false;
    // The white pieces in square order; this runs at every leaf of the search.
    // Every try puts the position back, so the set stays true.
    const uint64_t occupied = attack_tables::ReadOccupied(board.m_aSquares);
    TFlights flights(board);
    const uint64_t discoverers = FindDiscoverers(board, occupied);
    for (uint64_t white = SquaresOfColour(board, WHITE); white != 0; white &= white - 1) {
        const uint8_t square = uint8_t(std::countr_zero(white));
        const uint8_t code = board.m_aSquares[square];
        if (candidates == TCandidates::PawnsAndKing && code != WP && code != WK) continue;
        if (PieceMates<Store>(board, square, code, occupied, flights, discoverers)) return true;
    }
    return false;
}

} // namespace

bool TChessboard::HasMateInOne() {
    return MateInOne<false>(*this);
}

bool TChessboard::FindMateInOne() {
    return MateInOne<true>(*this);
}
