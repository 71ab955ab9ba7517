// Can the white king, to move after a black reply, step next to two black
// officers (or an officer and a promotion square) that Black cannot all save?
// Moves are tried in place on the position and undone by hand.
#include "board/chessboard.h"

bool TChessboard::CanWhiteKingForkBlackOfficers() {
    const uint8_t wk = WhiteKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nWhiteKingFile + df, r = m_nWhiteKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || IsWhitePiece(m_aSquares[SquareOf(f, r)])) continue;
            if (IsSquareAttackedByBlackWithSquareEmptied(int8_t(f), int8_t(r), wk)) continue;
            if (DoesKingSquareForkBlackOfficers(int8_t(f), int8_t(r))) return true;
        }
    return false;
}

bool TChessboard::DoesKingSquareForkBlackOfficers(int8_t file, int8_t rank) {
    const uint8_t wk = WhiteKingSquare();
    uint8_t targets[8];
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            if (m_aSquares[s] >= BB) {
                if (!IsSquareAttackedByBlackWithSquareEmptied(int8_t(f), int8_t(r), wk)) targets[n++] = s;
            } else if (r == 7 && m_aSquares[s] == 0 && m_aSquares[s - 8] == WP) {
                uint8_t list[32];
                if (ListUnpinnedBlackAttackersWithXRays(int8_t(f), int8_t(r), list) == 1) targets[n++] = s;
            }
        }
    if (n < 2) return false;
    if (n >= 3) return true;
    const TChessMove kingMove{wk, SquareOf(file, rank), 0, 0};
    return !CanBlackMeetWhiteKingFork(n, targets, kingMove);
}

bool TChessboard::CanBlackMeetWhiteKingFork(uint8_t count, const uint8_t* targets, const TChessMove& kingMove) {
    const uint8_t from = kingMove.m_nFrom, to = kingMove.m_nTo;
    const uint8_t savedChecker = m_nWhiteChecker;
    const uint8_t taken = m_aSquares[to];
    // The black piece on the king's new square is lifted with its count.
    if (taken != 0) LiftPiece(to);
    m_aSquares[from] = 0;
    m_aSquares[to] = WK;
    m_nWhiteKingFile = int8_t(FileOf(to));
    m_nWhiteKingRank = int8_t(RankOf(to));
    m_nWhiteChecker = kNoSquare;
    const bool meets = !IsSquareAttackedByWhite(int8_t(m_nBlackKingFile), int8_t(m_nBlackKingRank)) &&
                       CanBlackSaveForkedTargets(count, targets);
    m_nWhiteChecker = savedChecker;
    m_nWhiteKingFile = int8_t(FileOf(from));
    m_nWhiteKingRank = int8_t(RankOf(from));
    m_aSquares[from] = WK;
    m_aSquares[to] = 0;
    if (taken != 0) PutPiece(to, taken);
    return meets;
}

bool TChessboard::CanBlackSaveForkedTargets(uint8_t count, const uint8_t* targets) {
    if (count != 2) return false;
    auto isPromotionSquare = [&](uint8_t s) { return m_aSquares[s] == 0 && RankOf(s) == 7 && m_aSquares[s - 8] == WP; };
    if (isPromotionSquare(targets[0]) && isPromotionSquare(targets[1])) return false;
    // The resources of a forked pair (counter-moves, checks, guarding moves)
    // need move services that are not there yet: Black is taken to save the
    // pair, so only the certain forks count.
    return true;
}
