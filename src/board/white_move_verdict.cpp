// The verdict on a White candidate that the per-move analysis asks first:
// does Black win material at once, and has Black a counter-chance that
// makes the move doubtful? It looks one or two plies past the immediate
// capture evaluation.
#include <algorithm>

#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "search/move_analysis.h"
#include "search/search_context.h"

namespace {

// The mask 0x1F drops the side bits and the 0x20 mark, so a marked piece is still classed by its
// kind.
bool IsBlackOfficer(uint8_t code) { return IsBlackPiece(code) && (code & 0x1F) >= PK_BISHOP; }

int TaxicabDistance(int a, int b) { return std::abs(FileOf(a) - FileOf(b)) + std::abs(RankOf(a) - RankOf(b)); }

bool AttackedByWhite(const TChessboard& b, int square) {
    return b.IsSquareAttackedByWhite(int8_t(FileOf(square)), int8_t(RankOf(square)));
}
bool AttackedByBlack(const TChessboard& b, int square) {
    return b.IsSquareAttackedByBlack(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

// The pin rule: the black piece on `from` may move to `to`.
bool MayBlackPieceMove(const TChessboard& b, uint8_t from, uint8_t to) {
    // The king and any piece not aligned with it pass without a pin search. So does a move that
    // keeps the same step from the king: with the king on e8, e7 to e5 stays on the ray, while e7
    // to d6 leaves it and has to ask for a pin line.
    const uint8_t king = b.BlackKingSquare();
    if (from == king || !AreAligned(from, king)) return true;
    if (AreAligned(to, king) && LineStep(king, from) == LineStep(king, to)) return true;
    return !b.IsPinLineToBlackKing(int8_t(FileOf(from)), int8_t(RankOf(from)));
}

// A black pawn may take on s under the pin rule: the left one, or when
// that one is missing or pinned, the right one.
bool CanBlackPawnTakeOn(const TChessboard& b, uint8_t s) {
    // Ranks count from 0 and a black pawn takes downwards, so it must stand one rank above s. For
    // s on rank 6 that would be rank 7, where no black pawn can be.
    if (b.m_aPieceCounts[PC_BP] == 0 || RankOf(s) >= 6) return false;
    for (int df = -1; df <= 1; df += 2) {
        const int f = FileOf(s) + df, r = RankOf(s) + 1;
        if (!IsOnBoard(f, r)) continue;
        const uint8_t p = SquareOf(f, r);
        if (IsBlackPawnKind(b.m_aSquares[p]) && MayBlackPieceMove(b, p, s)) return true;
    }
    return false;
}

// The black pawn beside s whose file the rook test walks: the left one
// when it stands there (pinned or not), else the right one; 255 for none.
uint8_t BlackPawnFileBeside(const TChessboard& b, uint8_t s) {
    for (int df = -1; df <= 1; df += 2) {
        const int f = FileOf(s) + df, r = RankOf(s) + 1;
        if (IsOnBoard(f, r) && IsBlackPawnKind(b.m_aSquares[SquareOf(f, r)])) return SquareOf(f, r);
    }
    return kNoSquare;
}

} // namespace

// This object is the position before White's move, Q the one after it. The distance D from the
// landing square to the black king picks the tests: 5 and more, 3 to 4, or 2 and less.
// m_bMaterialLoss is first set from Black's immediate capture and may be cleared again.
// m_bSacrificeAccepted is only ever raised here, and it is read too, so the caller must have
// initialised it.
void TChessboard::AnalyseWhiteMoveForFilter(TWhiteMoveAnalysis& A, TChessboard& Q) {
    const uint8_t T = A.m_move.m_nTo;
    const uint8_t bk = BlackKingSquare();
    const int D = KingDistance(T, bk);
    // Only a verdict of 2 or more counts as a loss. A verdict of 1 leaves the flag off and, below
    // distance 5, ends the analysis.
    const uint8_t v = Q.EvaluateBlackImmediateCapture(0);
    A.m_bMaterialLoss = v > 1;
    // Square on which Black's captures are tried near the king: the landing square, unless a loss
    // was found and the context names another square on the board.
    uint8_t c = T;
    if (v > 1 && m_pContext && m_pContext->m_nCapturableHeavyPieceSquare < 64)
        c = m_pContext->m_nCapturableHeavyPieceSquare;

    // This branch returns on its own whatever v is, so a distant move can be marked as an accepted
    // sacrifice even when no loss was found.
    if (D >= 5) {
        uint8_t list[40];
        const uint8_t L = Q.ListBlackAttackersWithXRays(int8_t(FileOf(T)), int8_t(RankOf(T)), list);
        // A lone entry is never an x-ray; a pinned one is judged by playing
        // its capture, which the pin refuses.
        if (L == 1) {
            // The low six bits of an entry are the square and the upper two are marks, which must
            // go before the value can index the board.
            const uint8_t K = list[0] & 0x3F;
            // True when the move itself created the attack on the capturer's square: White did not
            // attack it before and does now.
            const bool gained = !AttackedByWhite(*this, K) && AttackedByWhite(Q, K);
            if (KingDistance(K, bk) <= 3 && gained && Material(*this, 0) >= 20 && Material(*this, 1) >= 20 &&
                Officers(*this, 1) > 0) {
                int near = 0;
                // The window reaches three squares each way and is clamped to the board. For a
                // king on g8 (file 6, rank 7) it covers files 3 to 7 and ranks 4 to 7.
                for (int f = std::max(0, FileOf(bk) - 3); f <= std::min(7, FileOf(bk) + 3); ++f)
                    for (int r = std::max(0, RankOf(bk) - 3); r <= std::min(7, RankOf(bk) + 3); ++r)
                        if (IsBlackOfficer(m_aSquares[SquareOf(f, r)])) ++near;
                if (near == 1) A.m_bSacrificeAccepted = 1;
            }
            if (!A.m_bSacrificeAccepted && gained) {
                // Answer 2 withdraws the loss but accepts no sacrifice, answer 1 accepts the
                // sacrifice and leaves the loss standing, and 0 changes neither flag.
                const uint8_t r = Q.EvaluateBlackCaptureOfMovedPiece(T, K);
                if (r == 2) A.m_bMaterialLoss = 0;
                if (r == 1) A.m_bSacrificeAccepted = 1;
            }
        } else if (L >= 2 && (A.m_move.m_nPromotion & 0x1F) == PK_QUEEN) {
            // A new queen counts as an accepted sacrifice when exactly one unmarked entry attacks
            // it, that piece is not the king, and it stands nearer to its king than the queen
            // does, so that taking draws it away. An unmarked entry has its upper bits clear and
            // is therefore a plain square.
            int direct = 0;
            uint8_t piece = kNoSquare;
            for (uint8_t i = 0; i < L; ++i)
                if (!(list[i] & 0xC0)) {
                    ++direct;
                    piece = list[i];
                }
            if (direct == 1 && Q.m_aSquares[piece] != BK && TaxicabDistance(piece, bk) < TaxicabDistance(T, bk))
                A.m_bSacrificeAccepted = 1;
        }
        return;
    }
    // Without a loss there is nothing to excuse; the tests below only look for reasons to withdraw
    // it.
    if (v <= 1) return;
    if (D >= 3) {
        if (RankOf(bk) != 7 || RankOf(T) == 6 || m_aPieceCounts[PC_WR] == 0 || Officers(*this, 0) < 3) return;
        if (!CanBlackPawnTakeOn(Q, T)) return;
        // The pawn's capture on T would leave its file, which may open it for a white heavy piece
        // below. Since CanBlackPawnTakeOn has just succeeded, a pawn is found and the result is a
        // real square.
        const uint8_t pawn = BlackPawnFileBeside(Q, T);
        // The rook or queen behind the capturing pawn's file.
        uint8_t first = kNoSquare;
        for (int r = RankOf(pawn) - 1; r >= 0; --r)
            if (m_aSquares[SquareOf(FileOf(pawn), r)] != 0) {
                first = SquareOf(FileOf(pawn), r);
                break;
            }
        if (first == kNoSquare || (m_aSquares[first] != WR && m_aSquares[first] != WQ)) return;
        // The heavy piece must be able to reach rank 6 beside the king and look along it. With a
        // king on g8, a rook on d1 and a pawn on d6 that takes on e5, the files strictly between 3
        // and 6 are 4 and 5: e7 and f7 must be empty, and Black must not attack d7.
        const int file = FileOf(first), kingFile = FileOf(bk);
        if (file == kingFile) return;
        for (int f = std::min(file, kingFile) + 1; f < std::max(file, kingFile); ++f)
            if (m_aSquares[SquareOf(f, 6)] != 0) return;
        if (AttackedByBlack(Q, SquareOf(file, 6))) return;
        uint8_t out = kNoSquare;
        if (Q.FindUnpinnedBlackAttacker(int8_t(FileOf(T)), int8_t(RankOf(T)), &out) == 0) return;
        A.m_bMaterialLoss = 0;
        A.m_bSacrificeAccepted = 1;
        return;
    }
    // Two steps or fewer from the black king: only after a capture.
    if (A.m_move.IsNull() || m_aSquares[T] == 0) return;
    // The board before the move still has the mover on its from-square. A capture en passant lands
    // on an empty square, so it has already returned above.
    const uint8_t moving = m_aSquares[A.m_move.m_nFrom];
    // When the only queen makes the capture it is itself the piece at stake, so the king attack
    // tests are skipped and just the recapture test at the end remains.
    const bool soleQueen = moving == WQ && m_aPieceCounts[PC_WQ] == 1;
    if (m_aPieceCounts[PC_WQ] > 0 && !soleQueen && Officers(*this, 0) >= 4) {
        bool attacked = false;
        // Looks for one square next to the black king, free of black pieces, that White already
        // attacked. The first hit ends both loops; that is enough, because the inner test does not
        // depend on which square was found.
        for (int df = -1; df <= 1 && !attacked; ++df)
            for (int dr = -1; dr <= 1 && !attacked; ++dr) {
                const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
                if (!IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
                attacked = true;
                TSquareList guards{};
                if (!A.m_bNodeKingFlag && D == 1 && Q.ListWhiteGuardsOfBlackKingZone(&guards) >= 5 &&
                    Q.DoAllBlackCapturesAllowSafeCheck(c)) {
                    A.m_bMaterialLoss = 0;
                    A.m_bSacrificeAccepted = 1;
                }
            }
        if (!attacked) {
            // Asked of the position before the move, as every test of this
            // analysis that does not name the position after it.
            bool blockade = false;
            if (RankOf(T) == 1 && !IsWhiteBlockadeBelowSquare(int8_t(FileOf(T)), 1)) {
                for (int df = -1; df <= 1; df += 2) {
                    const int f = FileOf(T) + df;
                    if (!IsOnBoard(f, 2) || !IsBlackPawnKind(m_aSquares[SquareOf(f, 2)])) continue;
                    blockade = IsWhiteBlockadeBelowSquare(int8_t(f), 2);
                    break;
                }
            }
            // A blockade settles the matter without trial moves. Otherwise Black's captures are
            // played out, but not when the node's king flag is set.
            if (blockade || (!A.m_bNodeKingFlag && Q.DoAllBlackCapturesAllowSafeCheck(c))) {
                A.m_bMaterialLoss = 0;
                A.m_bSacrificeAccepted = 1;
            }
        }
    }
    // Last resort, and the costliest as it plays two plies. It runs only while the loss still
    // stands.
    if (A.m_bMaterialLoss && Q.CanWhiteRecaptureDecisively(c)) {
        A.m_bMaterialLoss = 0;
        A.m_bSacrificeAccepted = 1;
    }
}

// Plays the capture and grades it for White: 2 when it is refused or allows mate in one, 1 when
// only a check on White holds up that mate and a black line piece stands behind a white screen of
// the king, 0 otherwise. Zero is also the answer when the trial cannot be made.
uint8_t TChessboard::EvaluateBlackCaptureOfMovedPiece(uint8_t target, uint8_t capturer) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 1 || m_shPliesLeft >= kBoardStackSize) return 0;
    // Only a white piece other than the king can be taken.
    if (target >= 64 || capturer >= 64 || !IsWhitePiece(m_aSquares[target]) || m_aSquares[target] == WK ||
        !IsBlackPiece(m_aSquares[capturer]))
        return 0;
    TChessboard& child = trial_moves::ChildSlot(*this);
    const uint8_t promotion = (IsBlackPawnKind(m_aSquares[capturer]) && RankOf(target) == 0) ? PK_QUEEN : 0;
    TChessMove capture{capturer, target, promotion, 0};
    const uint8_t made = child.MakeBlackMove(capture, false);
    // A refused capture is good news for White, as the piece cannot be taken this way. A result of
    // 255 counts against White, here and in the two functions below.
    if (made == 0) return 2;
    if (made == 255) return 0;
    if (child.HasMateInOne()) return 2;
    if (child.m_nWhiteChecker == kNoSquare) return 0;
    {
        // The check is hidden for one query, to learn whether White would mate if it were not in
        // check. The checker has to be restored before any return.
        const uint8_t checker = child.m_nWhiteChecker;
        child.m_nWhiteChecker = kNoSquare;
        const bool mates = child.HasMateInOne();
        child.m_nWhiteChecker = checker;
        if (!mates) return 0;
    }
    // A black line piece behind a white screen of the king.
    const uint8_t wk = child.WhiteKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            // The kind bit must fit the ray: 0x04 on a diagonal, 0x08 on a file or rank.
            const uint8_t kind = (df != 0 && dr != 0) ? 0x04 : 0x08;
            bool screened = false;
            for (int f = FileOf(wk) + df, r = RankOf(wk) + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = child.m_aSquares[SquareOf(f, r)];
                if (!screened) {
                    screened = IsWhitePiece(code);
                    continue;
                }
                if (IsBlackPiece(code) && (code & kind)) return 1;
            }
        }
    return 0;
}

// One legal capture that leaves White no safe check makes the answer false. With no legal capture
// at all the answer is true.
bool TChessboard::DoAllBlackCapturesAllowSafeCheck(uint8_t square) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 1 || m_shPliesLeft >= kBoardStackSize)
        return false;
    if (square >= 64 || m_aSquares[square] == WK) return false; // the king is never taken
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateBlackMovesToSquare(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove m = moves[i];
        const uint8_t made = child.MakeBlackMove(m, false);
        if (made == 0) continue;
        if (made == 255 || !child.HasWhiteSafeCheck()) return false;
    }
    return true;
}

bool TChessboard::CanWhiteRecaptureDecisively(uint8_t c) {
    // Two plies are needed, one for Black's capture and one for White's retake.
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize)
        return false;
    if (c >= 64 || m_aSquares[c] == WK) return false; // the king is never taken
    const uint8_t X = m_aSquares[c];
    const int eighth = RankOf(c) == 7 ? 1 : 0;
    // Counts White's officers once the piece on c is gone, plus one if a retake on the last rank
    // may promote. Five officers less a lost rook give 4 and pass; four give 3 and fail, unless c
    // is on rank 7.
    if (Officers(*this, 0) - (X >= 0x44 ? 1 : 0) + eighth < 4) return false;
    if (m_aPieceCounts[PC_WQ] - (X >= 0x48 ? 1 : 0) + m_aPieceCounts[PC_WR] + eighth == 0) return false;
    // A second mobile black officer ends the test before any move is generated.
    int mobile = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsBlackOfficer(m_aSquares[s]) &&
            IsBlackPieceMobileByKind(int8_t(FileOf(s)), int8_t(RankOf(s))) && ++mobile > 1)
            return false;
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateBlackMovesToSquare(c, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove m = moves[i];
        const uint8_t made = child.MakeBlackMove(m, false);
        if (made == 0) continue;
        if (made == 255) return false;
        TChessMove recaptures[kMaxMoves];
        const uint8_t k = child.GenerateLegalWhiteMovesToSquare(c, recaptures);
        bool answered = false;
        // One good retake is enough for this capture, but each legal capture needs its own. A
        // retake that fails a condition moves on to the next.
        for (uint8_t j = 0; j < k && !answered; ++j) {
            TChessboard& G = trial_moves::ChildSlot(child);
            TChessMove w = recaptures[j];
            if (!G.MakeWhiteMove(w)) continue;
            // Counted again on the real position, since the estimate above could not know whether
            // the retake promotes.
            if (G.m_aPieceCounts[PC_WQ] + G.m_aPieceCounts[PC_WR] == 0 || Officers(G, 0) <= 3) continue;
            const int8_t f = int8_t(FileOf(c)), r = int8_t(RankOf(c));
            const uint8_t bk = G.BlackKingSquare();
            const bool kingNext = KingDistance(bk, c) == 1;
            if (G.m_nBlackChecker == kNoSquare || G.m_nBlackChecker == c) {
                if (kingNext && !G.IsSquareAttackedByWhite(f, r)) continue;
                uint8_t out = kNoSquare;
                if (G.FindUnpinnedBlackAttackerExceptKing(f, r, &out) != 0) continue;
                if (G.m_aSquares[c] == WP && RankOf(c) == 3 && w.m_nFrom + 16 == c) {
                    bool ep = false;
                    for (int df = -1; df <= 1 && !ep; df += 2) {
                        const int pf = FileOf(c) + df;
                        if (!IsOnBoard(pf, 3) || !IsBlackPawnKind(G.m_aSquares[SquareOf(pf, 3)])) continue;
                        ep = !G.DoesBlackMoveExposeOwnKing(TChessMove{SquareOf(pf, 3), uint8_t(c - 8), 0, 0});
                    }
                    if (ep) continue;
                }
            } else if (kingNext) {
                // With another piece giving check only the king may take on c. It is lifted so
                // that it does not hide c from a line piece: with the king on e7 and a rook on e1,
                // e8 is attacked only once e7 is empty.
                const uint8_t saved = G.m_aSquares[bk];
                G.m_aSquares[bk] = 0;
                const bool guarded = G.IsSquareAttackedByWhiteScanning(f, r);
                G.m_aSquares[bk] = saved;
                if (!guarded) continue;
            }
            if (G.CountWhiteOfficerAttackersOfBlackKingZone() < 3) continue;
            // Stricter than the earlier count, which let one mobile officer pass: after the retake
            // no black officer may be able to move.
            bool blackMobile = false;
            for (uint8_t s = 0; s < 64 && !blackMobile; ++s)
                blackMobile = IsBlackOfficer(G.m_aSquares[s]) &&
                              G.IsBlackPieceMobileByKind(int8_t(FileOf(s)), int8_t(RankOf(s)));
            if (!blackMobile) answered = true;
        }
        if (!answered) return false;
    }
    return true;
}
