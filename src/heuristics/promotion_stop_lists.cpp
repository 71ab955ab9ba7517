// White's answers to a black pawn on its 2nd rank: can White take on the
// promotion square at once, and which White moves stop a black move. Plain
// moves are tried in place and taken back; castling and en passant are
// played on the position stack.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/discovered_check.h"
#include "board/trial_moves.h"

// Finds White's answers to a black pawn move, both the capture on the promotion square and the
// full list of stopping moves. CollectStoppingAnswers sends each candidate through
// ClassifyWhiteMoveLegality and then through tests for blocking or taking, guarding the target,
// pinning and checking; the first that fits gives the move its mark. The helpers lift pieces to
// see lines as they will be after a move, and each lift must end before a later test reads the
// full board. CanWhiteTakeOnFirstRankSquare also clears the white checker while the pawn is off,
// then restores both.
bool TChessboard::CanWhiteTakeOnFirstRankSquare(int8_t file, uint8_t pawnSquare) {
    const uint8_t pawn = LiftPiece(pawnSquare);
    const uint8_t checker = m_nWhiteChecker;
    m_nWhiteChecker = kNoSquare;
    const uint8_t target = SquareOf(file, 0);
    const uint8_t wk = WhiteKingSquare();
    bool takes = false;
    if (KingDistance(wk, target) <= 1) {
        m_aSquares[wk] = 0;
        takes = !IsSquareAttackedByBlack(file, 0);
        m_aSquares[wk] = WK;
    }
    uint8_t found[32];
    if (!takes) takes = FindUnpinnedWhiteAttackerExceptKing(file, 0, found) != 0;
    m_nWhiteChecker = checker;
    PutPiece(pawnSquare, pawn);
    return takes;
}

namespace {

// a, b and c lie on one rank, file or diagonal.
bool OnOneLine(int a, int b, int c) {
    if (!AreAligned(a, c) || !AreAligned(b, c)) return false;
    // The products differ when a and b lie on different lines through c. With c on e1, a on h4 and
    // b on e4 they are 9 and 0, so the squares are not on one line.
    return (FileOf(a) - FileOf(c)) * (RankOf(b) - RankOf(c)) == (RankOf(a) - RankOf(c)) * (FileOf(b) - FileOf(c));
}

int8_t Fi(int s) { return int8_t(FileOf(s)); }
int8_t Ra(int s) { return int8_t(RankOf(s)); }

// After a white move: can Black take the piece on d at once?
bool CanBlackTakeArrivedPiece(TChessboard& b, uint8_t d) {
    const uint8_t bk = b.BlackKingSquare();
    // Under a check from elsewhere, or a double check, taking on d with another piece does not end
    // the check, so only the king may take, and only if no white piece guards d once the king is
    // lifted.
    if (b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != d) {
        if (KingDistance(bk, d) != 1) return false;
        trial_moves::TLiftedSquare lifted(b, bk);
        return !b.IsSquareAttackedByWhiteScanning(Fi(d), Ra(d));
    }
    if (KingDistance(bk, d) == 1 && !b.IsSquareAttackedByWhite(Fi(d), Ra(d))) return true;
    uint8_t taker;
    if (b.FindUnpinnedBlackAttackerExceptKing(Fi(d), Ra(d), &taker)) return true;
    // A pawn that has just stepped two squares, taken en passant.
    if (b.m_aSquares[d] != WP || RankOf(d) != 3 || b.m_move.m_nTo != d || b.m_move.m_nFrom != d - 16) return false;
    // After e2-e4, d is 28 and the start square 12. A black pawn on d4 or f4 takes on e3, square
    // 20, provided this does not expose its own king.
    for (int side : {-1, 1}) {
        const int f = FileOf(d) + side;
        if (f < 0 || f > 7 || !IsBlackPawnKind(b.m_aSquares[SquareOf(f, 3)])) continue;
        if (!b.DoesBlackMoveExposeOwnKing(TChessMove{SquareOf(f, 3), uint8_t(d - 8), 0, 0})) return true;
    }
    return false;
}

} // namespace

// Returns 0 for illegal, 1 for legal and 255 for castling and en passant, which the caller has to
// play out to judge.
uint8_t TChessboard::ClassifyWhiteMoveLegality(const TChessMove& move) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo, code = m_aSquares[from];
    if (code == WK) {
        if (std::abs(FileOf(to) - FileOf(from)) == 2) return 255;
        return IsSquareAttackedByBlack(Fi(to), Ra(to)) ? 0 : 1;
    }
    // En passant clears two squares besides filling one, so the pin test below, which looks at a
    // single start square, cannot decide it.
    if (code == WP && FileOf(to) != FileOf(from) && m_aSquares[to] == 0) return 255;
    const uint8_t wk = WhiteKingSquare();
    // A pinned piece may still move along its line. With the king on e1, a rook pinned on e4 may
    // go to e6, but a4 leaves the line and gives 0.
    if (AreAligned(from, wk) && !OnOneLine(to, from, wk) && IsPinLineToWhiteKing(Fi(from), Ra(from))) return 0;
    return 1;
}

bool TChessboard::CanBlackTakeMovedWhitePiece(const TChessMove& move) {
    const uint8_t d = move.m_nTo;
    const bool nextToKing = KingDistance(BlackKingSquare(), d) == 1;
    bool takes;
    {
        // The mover is lifted so that lines through its start square are open and it does not
        // count as its own guard. The block ends before the code below reads that square again.
        trial_moves::TLiftedSquare lifted(*this, move.m_nFrom);
        takes = IsSquareAttackedByBlackExceptKing(Fi(d), Ra(d)) ||
                (nextToKing && !IsSquareAttackedByWhiteScanning(Fi(d), Ra(d)));
    }
    // Beside the king the first answer is final. Elsewhere a taker must also cope with a check the
    // move may have uncovered, so a discovered check turns the answer to false.
    if (!takes || nextToKing) return takes;
    const bool enPassant = m_aSquares[move.m_nFrom] == WP && FileOf(d) != FileOf(move.m_nFrom) && m_aSquares[d] == 0;
    return !(enPassant ? DoesWhiteMoveDiscoverCheck(move) : white_move_check::UncoversCheckOnBlackKing(*this, move));
}

namespace {

// White's answers to the black move s1 -> s2; in check the candidates are the
// evasions, whose legality the make-move decides.
uint8_t CollectStoppingAnswers(TChessboard& b, bool inCheck, int8_t file, int8_t rank, int8_t targetFile,
                               int8_t targetRank, TChessMove* out) {
    const uint8_t s1 = SquareOf(file, rank), s2 = SquareOf(targetFile, targetRank);
    // In check the evasions run through the same tests.
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(b, moves);
    // Without this condition Black's possible replies are not examined, and no answer receives
    // mark 1.
    const bool careful = b.IsPromotionMaterialConditionMet();
    const uint8_t bk = b.BlackKingSquare();
    const bool kingNextToS2 = KingDistance(bk, s2) == 1;
    uint8_t kept = 0;
    // Mark 0 is an answer that holds, 1 one that Black can undo, and 2 a check that does not
    // otherwise stop the move. Each candidate is appended once at most, so out needs room for n
    // moves.
    auto append = [&](TChessMove m, int mark) {
        m.m_nScore = int8_t(mark);
        out[kept++] = m;
    };
    for (int i = 0; i < n; ++i) {
        const TChessMove m = moves[i];
        const uint8_t d = m.m_nTo;
        uint8_t legality = b.ClassifyWhiteMoveLegality(m);
        if (inCheck && legality == 1) {
            // The evasions leave legality to the make-move.
            if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize) continue;
            TChessboard& child = trial_moves::ChildSlot(b);
            // A copy is played, so the move that goes into the list stays as it was generated.
            TChessMove played = m;
            if (!child.MakeWhiteMove(played)) continue;
        }
        if (legality == 0) continue;
        if (legality == 255) {
            // Castling and en passant: judged on the position they make.
            if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize) continue;
            TChessboard& child = trial_moves::ChildSlot(b);
            TChessMove played = m;
            if (!child.MakeWhiteMove(played)) continue;
            bool covered;
            {
                // The black piece is taken as gone from s1, which opens lines through that square
                // to the target.
                trial_moves::TLiftedSquare lifted(child, s1);
                covered = child.IsSquareAttackedByWhiteScanning(targetFile, targetRank);
            }
            if (!covered) {
                // A special move that does not guard the target is still kept if it gives check.
                if (child.m_nBlackChecker != kNoSquare) append(m, 2);
                continue;
            }
            bool undone = false;
            if (careful) {
                undone = CanBlackTakeArrivedPiece(child, d);
                if (!undone) {
                    trial_moves::TLiftedSquare lifted(child, d);
                    undone = child.IsSquareAttackedByBlackExceptKing(targetFile, targetRank) ||
                             (kingNextToS2 && !child.IsSquareAttackedByWhiteScanning(targetFile, targetRank));
                }
            }
            append(m, undone ? 1 : 0);
            continue;
        }
        // Taking on s1 removes the piece itself. Standing on s2 stops only a straight step down,
        // as from e2 to e1, where 4 + 8 = 12; a black capture would not be blocked.
        if (d == s1 || (d == s2 && s2 + 8 == s1)) {
            append(m, careful && b.CanBlackTakeMovedWhitePiece(m) ? 1 : 0);
            continue;
        }
        bool covers;
        {
            // The moving piece itself (or the line it opens) must guard s2;
            // a guard already standing would make every move an answer.
            trial_moves::TLiftedSquare lifted(b, s1);
            covers = b.DoesWhiteMoveCoverSquare(m, s2);
        }
        if (covers) {
            bool undone = false;
            if (careful) {
                undone = b.CanBlackTakeMovedWhitePiece(m);
                if (!undone) {
                    trial_moves::TLiftedSquare lifted(b, s1);
                    // A second black guard of the target could take back after White captures
                    // there, so the answer counts as undone.
                    undone = b.IsSquareAttackedByBlackExceptKing(targetFile, targetRank);
                }
                if (!undone && kingNextToS2) {
                    // The king can retake on s2 when no white piece other than the mover guards
                    // it.
                    trial_moves::TLiftedSquare lifted(b, m.m_nFrom);
                    undone = !b.IsSquareAttackedByWhiteScanning(targetFile, targetRank);
                }
            }
            append(m, undone ? 1 : 0);
            continue;
        }
        if (b.DoesWhiteMovePinPieceOffSquare(m, s1, s2) && !b.IsPinningAnswerRejected(m, s1, s2)) {
            bool undone = false;
            if (careful) {
                undone = b.CanBlackTakeMovedWhitePiece(m);
                if (!undone) {
                    // Lifting s1 shows whether another black piece, not the one being pinned, can
                    // take the pinning piece.
                    trial_moves::TLiftedSquare lifted(b, s1);
                    undone = b.IsSquareAttackedByBlackExceptKing(Fi(d), Ra(d));
                }
                if (!undone) undone = KingDistance(bk, d) == 1 && !b.IsSquareAttackedByWhite(Fi(d), Ra(d));
            }
            append(m, undone ? 1 : 0);
            continue;
        }
        // Only moves that neither block, guard nor pin get here; a check that Black can answer by
        // taking drops from mark 2 to 1.
        if (b.DoesWhiteMoveGiveCheck(m)) {
            bool undone = false;
            if (careful) {
                trial_moves::TLiftedSquare lifted(b, m.m_nFrom);
                undone = b.IsSquareAttackedByBlackExceptKing(Fi(d), Ra(d)) ||
                         (KingDistance(bk, d) == 1 && !b.IsSquareAttackedByWhiteScanning(Fi(d), Ra(d)));
            }
            append(m, undone ? 1 : 2);
        }
    }
    // The marks stored as scores decide the order of the finished list.
    SortMovesByScore(out, out + kept);
    return kept;
}

} // namespace

uint8_t TChessboard::ListWhiteMovesStoppingBlackMove(int8_t file, int8_t rank, int8_t targetFile, int8_t targetRank,
                                                     TChessMove* out) {
    if (m_nWhiteChecker != kNoSquare)
        return ListWhiteMovesStoppingBlackMoveInCheck(file, rank, targetFile, targetRank, out);
    return CollectStoppingAnswers(*this, false, file, rank, targetFile, targetRank, out);
}

uint8_t TChessboard::ListWhiteMovesStoppingBlackMoveInCheck(int8_t file, int8_t rank, int8_t targetFile,
                                                            int8_t targetRank, TChessMove* out) {
    // The flag makes each ordinary candidate pass the make-move first, because the legality test
    // does not ask whether an existing check is answered.
    return CollectStoppingAnswers(*this, true, file, rank, targetFile, targetRank, out);
}

